# Sourced by ./test: starts a throwaway PostgreSQL server and a throwaway MariaDB server on loopback and
# writes an isolated ODBC configuration (ODBCINI / ODBCSYSINI in a temporary folder), so the user's own
# data sources are never touched. kalma_stop_servers stops the servers by their process ids; ./test calls
# it on every exit path.

kalma_scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

kalma_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

kalma_start_servers() {
  KALMA_TEST_DIR=$(mktemp -d /tmp/kalma-test.XXXXXX)
  chmod 755 "$KALMA_TEST_DIR"
  export KALMA_TEST_DIR
  # MariaDB's data folders are made while PostgreSQL's is.
  { kalma_install_mariadb mariadb 0 & kalma_install_mariadb mariadb-lc1 1 & wait; } &
  KALMA_MARIADB_INSTALL_PID=$!
  local pgbin
  pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  local pgdata="$KALMA_TEST_DIR/pgdata" sock="$KALMA_TEST_DIR/pgsock"
  mkdir -p "$pgdata" "$sock" "$KALMA_TEST_DIR/pglog"
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$pgdata" "$sock" "$KALMA_TEST_DIR/pglog"
    run=(runuser -u postgres --)
  fi
  local port; port=$(kalma_free_port)
  local password; password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  "${run[@]}" "$pgbin/initdb" -D "$pgdata" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
     -E UTF8 --locale=C.UTF-8 >"$KALMA_TEST_DIR/pglog/initdb.log" 2>&1 || { cat "$KALMA_TEST_DIR/pglog/initdb.log"; return 1; }
  "${run[@]}" "$pgbin/pg_ctl" -D "$pgdata" -l "$KALMA_TEST_DIR/pglog/postgres.log" -w -t 60 \
     -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$sock -c fsync=off -c max_connections=200" \
     start >/dev/null
  KALMA_PG_PID=$(head -n 1 "$pgdata/postmaster.pid")
  export KALMA_PG_PID
  local psql=("${run[@]}" "$pgbin/psql" -q -h "$sock" -p "$port" -U postgres -v ON_ERROR_STOP=1)
  "${psql[@]}" -d postgres -c "CREATE ROLE sysdba LOGIN SUPERUSER PASSWORD '$password'" >/dev/null

  local odbc="$KALMA_TEST_DIR/odbc"
  mkdir -p "$odbc"
  cp /etc/odbcinst.ini "$odbc/odbcinst.ini"
  : > "$odbc/odbc.ini"
  : > "$odbc/user.odbc.ini"
  chmod 600 "$odbc/user.odbc.ini"
  # One database and data source per slot, so test programs running at once never share a database.
  local slots=${KALMA_PG_SLOTS:-6} i
  for i in $(seq 1 "$slots"); do
    "${psql[@]}" -d postgres -c "CREATE DATABASE kalma$i OWNER sysdba" >/dev/null
    cat >>"$odbc/user.odbc.ini" <<INI
[KALMA_PG$i]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=kalma$i
Username=sysdba
Password=$password

INI
  done
  # The database of the data sources that name their driver by its library (kalma_library_sources).
  "${psql[@]}" -d postgres -c "CREATE DATABASE kalmalib OWNER sysdba" >/dev/null
  # A data source of the SQLite driver: tests open their own files through it (its path replaces the file).
  # Connecting makes no database file, so its own is made here, empty.
  : >"$KALMA_TEST_DIR/kalma.db"
  cat >>"$odbc/user.odbc.ini" <<INI
[KALMA_SQLITE]
Driver=SQLite3
Database=$KALMA_TEST_DIR/kalma.db
Timeout=10000

INI
  # The same name as a user and as a system data source: the user's one must win.
  printf '[KALMA_DUAL]\nDriver=SQLite3\nDatabase=%s/dual.db\n\n' "$KALMA_TEST_DIR" >>"$odbc/user.odbc.ini"
  printf '[KALMA_DUAL]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n\n' >>"$odbc/odbc.ini"
  printf '[KALMA_SYSONLY]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n\n' >>"$odbc/odbc.ini"
  export ODBCSYSINI="$odbc" ODBCINI="$odbc/user.odbc.ini"
  export KALMA_TEST_PG_SLOTS=$slots KALMA_TEST_PG_PORT=$port KALMA_TEST_PG_PASSWORD=$password
  export KALMA_TEST_PG_SOCKET=$sock
  wait "$KALMA_MARIADB_INSTALL_PID"
  KALMA_MARIADB_INSTALL_PID=
  # Both MariaDB servers take the same user and password; each has its own data sources of the same names.
  local mypassword; mypassword=$(kalma_random)
  kalma_start_mariadb mariadb 0 "$mypassword" "$odbc/my.odbc.ini" "$slots"
  KALMA_MARIADB_PID=$KALMA_MY_PID
  export KALMA_MARIADB_PID KALMA_TEST_MY_SLOTS=$slots KALMA_TEST_MY_PORT=$KALMA_MY_PORT
  export KALMA_TEST_MY_PASSWORD=$mypassword KALMA_TEST_MY_SOCKET=$KALMA_MY_SOCKET
  kalma_start_mariadb mariadb-lc1 1 "$mypassword" "$odbc/my-lc1.odbc.ini" "$slots"
  KALMA_MARIADB_LC1_PID=$KALMA_MY_PID
  export KALMA_MARIADB_LC1_PID
  kalma_library_sources "$odbc"
  # The data-source list in effect names the main server's databases; another one, the same but for
  # them, names the second server's (kalma_use_mariadb_lc1 puts it in effect).
  cat "$odbc/user.odbc.ini" "$odbc/my-lc1.odbc.ini" >"$odbc/lc1.odbc.ini"
  cat "$odbc/my.odbc.ini" >>"$odbc/user.odbc.ini"
  chmod 600 "$odbc/lc1.odbc.ini"
  KALMA_TEST_MY_LC1_ODBCINI="$odbc/lc1.odbc.ini" KALMA_TEST_MY_LC1_PORT=$KALMA_MY_PORT
  KALMA_TEST_MY_LC1_SOCKET=$KALMA_MY_SOCKET
  export KALMA_TEST_MY_LC1_ODBCINI KALMA_TEST_MY_LC1_PORT KALMA_TEST_MY_LC1_SOCKET
  # Settings and data folders of the program, away from the user's own.
  export HOME="$KALMA_TEST_DIR/home" XDG_CONFIG_HOME="$KALMA_TEST_DIR/home/.config" \
         XDG_DATA_HOME="$KALMA_TEST_DIR/home/.local/share"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
  kalma_start_net_servers
}

# MariaDB servers of their own: data folders made by mariadb-install-db in the test folder, listening on
# 127.0.0.1 and on a socket there, no options files read. One database and data source per slot, as for
# PostgreSQL; the databases default to utf8mb4 with the binary no-pad collation, the server keeps its own
# defaults (latin1, its own sql_mode), as a broker's server may. The main server keeps table names as
# written (lower_case_table_names=0, the default on Linux), so a name written in another case than the
# schema's fails there; the second folds them to lower case (lower_case_table_names=1, the default on
# Windows and the setting of many brokers' servers) and runs the tests of making a database and importing
# into it (kalma_use_mariadb_lc1).
kalma_mariadb_user() {
  [ "$(id -u)" -eq 0 ] && echo --user=mysql
}

kalma_install_mariadb() {
  local dir="$KALMA_TEST_DIR/$1" lctn=$2
  mkdir -p "$dir/data" "$dir/run" "$dir/log" "$dir/tmp"
  [ "$(id -u)" -eq 0 ] && chown mysql:mysql "$dir/data" "$dir/run" "$dir/log" "$dir/tmp"
  # The administrator is whoever runs the tests, by the socket only: nobody logs in over TCP without
  # the password made here. Each server has a temporary folder of its own: two made at once in the same
  # one take each other's files.
  TMPDIR="$dir/tmp" mariadb-install-db --no-defaults $(kalma_mariadb_user) --datadir="$dir/data" \
     --auth-root-authentication-method=socket --auth-root-socket-user="$(id -un)" --skip-test-db \
     --skip-name-resolve --lower-case-table-names="$lctn" >"$dir/log/install.log" 2>&1 ||
     { cat "$dir/log/install.log"; return 1; }
}

# Starts the server of the data folder $1 with lower_case_table_names=$2, makes the user sysdba with the
# password $3 and one database per slot ($5 of them), and writes their data sources to $4. Sets
# KALMA_MY_PID, KALMA_MY_PORT and KALMA_MY_SOCKET.
kalma_start_mariadb() {
  local lctn=$2 password=$3 odbcini=$4 slots=$5
  local dir="$KALMA_TEST_DIR/$1"
  local data="$dir/data" sock="$dir/run" log="$dir/log"
  local user=($(kalma_mariadb_user))
  local me; me=$(id -un)
  local port; port=$(kalma_free_port)
  /usr/sbin/mariadbd --no-defaults "${user[@]}" --datadir="$data" --socket="$sock/mysqld.sock" \
     --pid-file="$sock/mysqld.pid" --log-error="$log/error.log" --tmpdir="$dir/tmp" --port="$port" \
     --bind-address=127.0.0.1 \
     --lower-case-table-names="$lctn" --skip-name-resolve --skip-log-bin --max-connections=300 \
     --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --innodb-buffer-pool-size=64M \
     --innodb-lock-wait-timeout=20 </dev/null >/dev/null 2>&1 &
  KALMA_MY_PID=$!
  local client=(mariadb --no-defaults -u"$me" --socket="$sock/mysqld.sock")
  local i
  for i in $(seq 1 300); do
    "${client[@]}" -e 'select 1' >/dev/null 2>&1 && break
    kill -0 "$KALMA_MY_PID" 2>/dev/null || { cat "$log/error.log"; return 1; }
    sleep 0.1
  done
  "${client[@]}" -e "CREATE USER sysdba@'127.0.0.1' IDENTIFIED BY '$password';
     GRANT ALL PRIVILEGES ON *.* TO sysdba@'127.0.0.1' WITH GRANT OPTION;" || { cat "$log/error.log"; return 1; }
  for i in $(seq 1 "$slots"); do
    "${client[@]}" -e "CREATE DATABASE kalma$i CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin"
    cat >>"$odbcini" <<INI
[KALMA_MY$i]
Driver=MariaDB Unicode
Server=127.0.0.1
Port=$port
Database=kalma$i
User=sysdba
Password=$password

INI
  done
  "${client[@]}" -e "CREATE DATABASE kalmalib CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin"
  KALMA_MY_PORT=$port KALMA_MY_SOCKET="$sock/mysqld.sock"
}

# Runs a command with the second MariaDB server's data sources in effect in place of the main one's.
kalma_use_mariadb_lc1() {
  ODBCINI=$KALMA_TEST_MY_LC1_ODBCINI KALMA_TEST_MY_PORT=$KALMA_TEST_MY_LC1_PORT \
    KALMA_TEST_MY_SOCKET=$KALMA_TEST_MY_LC1_SOCKET "$@"
}

# The full path of an installed driver's library, as odbcinst.ini names it (often without a folder).
kalma_driver_library() {
  local lib d
  lib=$(sed -n "/^\[$1\]/,/^\[/s/^Driver[[:space:]]*=[[:space:]]*//p" /etc/odbcinst.ini | head -n 1)
  case $lib in
    /*) echo "$lib"; return ;;
  esac
  for d in /usr/lib/*/odbc /usr/lib/odbc /usr/lib64 /usr/lib; do
    [ -e "$d/$lib" ] && { echo "$d/$lib"; return; }
  done
}

# Data sources that name their driver by its library, as administrators often write them: the installed
# library by its full path (KALMA_*_LIB), and a copy of it that no odbcinst.ini entry names
# (KALMA_*_COPY). They reach a database (kalmalib) or a file of their own.
kalma_library_sources() {
  local odbc=$1 engine name lib copies=0
  for engine in "PG:PostgreSQL Unicode" "MY:MariaDB Unicode" "SQLITE:SQLite3"; do
    name=${engine%%:*}
    lib=$(kalma_driver_library "${engine#*:}")
    [ -n "$lib" ] || continue
    # The copy's name tells nothing of its engine.
    cp "$lib" "$odbc/driver-$((++copies)).so"
    local v
    for v in LIB COPY; do
      local driver=$lib
      [ "$v" = COPY ] && driver="$odbc/driver-$copies.so"
      case $name in
        PG) printf '[KALMA_PG_%s]\nDriver=%s\nServername=127.0.0.1\nPort=%s\nDatabase=kalmalib\nUsername=sysdba\nPassword=%s\n\n' \
              "$v" "$driver" "$KALMA_TEST_PG_PORT" "$KALMA_TEST_PG_PASSWORD" ;;
        MY) printf '[KALMA_MY_%s]\nDriver=%s\nServer=127.0.0.1\nPort=%s\nDatabase=kalmalib\nUser=sysdba\nPassword=%s\n\n' \
              "$v" "$driver" "$KALMA_TEST_MY_PORT" "$KALMA_TEST_MY_PASSWORD" ;;
        SQLITE) : >"$KALMA_TEST_DIR/biblioteca-$v.db"  # connecting makes no file: it is made here
          printf '[KALMA_SQLITE_%s]\nDriver=%s\nDatabase=%s/biblioteca-%s.db\nTimeout=10000\n\n' \
              "$v" "$driver" "$KALMA_TEST_DIR" "$v" ;;
      esac
    done >>"$odbc/user.odbc.ini"
  done
}

kalma_stop_servers() {
  kalma_stop_net_servers
  # A data folder still being made (PostgreSQL failed to start meanwhile) is waited for: it ends alone.
  [ -n "${KALMA_MARIADB_INSTALL_PID:-}" ] && wait "$KALMA_MARIADB_INSTALL_PID" 2>/dev/null
  KALMA_MARIADB_INSTALL_PID=
  local pid
  for pid in "${KALMA_MARIADB_PID:-}" "${KALMA_MARIADB_LC1_PID:-}" "${KALMA_MY_PID:-}"; do
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || continue
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
  done
  KALMA_MARIADB_PID= KALMA_MARIADB_LC1_PID= KALMA_MY_PID=
  if [ -n "${KALMA_PG_PID:-}" ] && kill -0 "$KALMA_PG_PID" 2>/dev/null; then
    kill -INT "$KALMA_PG_PID" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$KALMA_PG_PID" 2>/dev/null || break; sleep 0.1; done
  fi
  KALMA_PG_PID=
  [ -n "${KALMA_TEST_DIR:-}" ] && rm -rf "$KALMA_TEST_DIR"
  KALMA_TEST_DIR=
}

# The HTTPS servers of the tests (tests/servers/servidor_https.py, one process) and an authenticating
# proxy (tinyproxy), on 127.0.0.1. A test CA is made here: "principal" has a certificate it signed for
# 127.0.0.1 and localhost, "otro-nombre" one it signed for another name, "propio" a self-signed one and
# "tls11" the CA's certificate with TLS 1.1 only. The data service's SQLite files live in
# $KALMA_TEST_SERVICIO_DIR, one per alias.
kalma_random() {
  head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16
}

kalma_start_net_servers() {
  local dir="$KALMA_TEST_DIR/https"
  mkdir -p "$dir/datos"
  (
    cd "$dir"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=Kalma CA de prueba" -keyout ca.key -out ca.pem
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -keyout propio.key \
      -out propio.pem
    local name
    for name in principal:"IP:127.0.0.1,DNS:localhost" otro:"DNS:otro.invalid"; do
      openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=${name%%:*}" \
        -keyout "${name%%:*}.key" -out "${name%%:*}.csr"
      printf 'subjectAltName=%s\n' "${name#*:}" >"${name%%:*}.ext"
      openssl x509 -req -in "${name%%:*}.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile "${name%%:*}.ext" -out "${name%%:*}.pem"
    done
  ) >"$dir/openssl.log" 2>&1 || { cat "$dir/openssl.log"; return 1; }
  KALMA_TEST_SERVICIO_USER=sysdba KALMA_TEST_SERVICIO_PASSWORD=$(kalma_random)
  KALMA_TEST_HTTP_USER=aduana KALMA_TEST_HTTP_PASSWORD=$(kalma_random)
  /usr/bin/python3 "$kalma_scripts_dir/../tests/servers/servidor_https.py" --puertos "$dir/puertos" --datos "$dir/datos" \
    --escucha "principal:$dir/principal.pem:$dir/principal.key" \
    --escucha "otro_nombre:$dir/otro.pem:$dir/otro.key" \
    --escucha "propio:$dir/propio.pem:$dir/propio.key" \
    --escucha "tls11:$dir/principal.pem:$dir/principal.key:tls11" \
    --usuario-datos "$KALMA_TEST_SERVICIO_USER" --clave-datos "$KALMA_TEST_SERVICIO_PASSWORD" \
    --usuario-http "$KALMA_TEST_HTTP_USER" --clave-http "$KALMA_TEST_HTTP_PASSWORD" \
    </dev/null >"$dir/servidor.log" 2>&1 &
  KALMA_HTTPS_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -f "$dir/puertos" ] && break
    kill -0 "$KALMA_HTTPS_PID" 2>/dev/null || { cat "$dir/servidor.log"; return 1; }
    sleep 0.05
  done
  [ -f "$dir/puertos" ] || { cat "$dir/servidor.log"; return 1; }
  KALMA_TEST_HTTPS_PORT=$(sed -n 's/^principal=//p' "$dir/puertos")
  KALMA_TEST_HTTPS_OTRO_NOMBRE_PORT=$(sed -n 's/^otro_nombre=//p' "$dir/puertos")
  KALMA_TEST_HTTPS_PROPIO_PORT=$(sed -n 's/^propio=//p' "$dir/puertos")
  KALMA_TEST_HTTPS_TLS11_PORT=$(sed -n 's/^tls11=//p' "$dir/puertos")
  export KALMA_HTTPS_PID KALMA_TEST_HTTPS_PORT KALMA_TEST_HTTPS_OTRO_NOMBRE_PORT KALMA_TEST_HTTPS_PROPIO_PORT
  export KALMA_TEST_HTTPS_TLS11_PORT KALMA_TEST_SERVICIO_USER KALMA_TEST_SERVICIO_PASSWORD
  export KALMA_TEST_HTTP_USER KALMA_TEST_HTTP_PASSWORD
  export KALMA_TEST_HTTPS_CA="$dir/ca.pem" KALMA_TEST_SERVICIO_DIR="$dir/datos"

  # The proxy asks for basic authentication; tinyproxy drops its privileges when started as root.
  local port; port=$(kalma_free_port)
  KALMA_TEST_PROXY_USER=proxy KALMA_TEST_PROXY_PASSWORD=$(kalma_random)
  {
    printf 'Port %s\nListen 127.0.0.1\nBind 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 50\n' "$port"
    printf 'BasicAuth %s %s\nLogLevel Connect\nLogFile "%s/tinyproxy.log"\n' \
      "$KALMA_TEST_PROXY_USER" "$KALMA_TEST_PROXY_PASSWORD" "$dir"
    [ "$(id -u)" -eq 0 ] && printf 'User nobody\nGroup nogroup\n'
  } >"$dir/tinyproxy.conf"
  chmod 755 "$dir"
  touch "$dir/tinyproxy.log" && chmod 666 "$dir/tinyproxy.log"
  tinyproxy -d -c "$dir/tinyproxy.conf" </dev/null >"$dir/tinyproxy.out" 2>&1 &
  KALMA_PROXY_PID=$!
  for i in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$KALMA_PROXY_PID" 2>/dev/null || { cat "$dir/tinyproxy.out"; return 1; }
    sleep 0.05
  done
  export KALMA_PROXY_PID KALMA_TEST_PROXY_PORT=$port KALMA_TEST_PROXY_USER KALMA_TEST_PROXY_PASSWORD
  export KALMA_TEST_PROXY_LOG="$dir/tinyproxy.log"
}

kalma_stop_net_servers() {
  local pid
  for pid in "${KALMA_PROXY_PID:-}" "${KALMA_HTTPS_PID:-}"; do
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || continue
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
  done
  KALMA_PROXY_PID= KALMA_HTTPS_PID=
}
