#!/bin/bash
# The import against its floor, in paired whole-process runs (bench/paired.py: A B A B ..., medians, min
# and max), on SQLite, PostgreSQL and MariaDB, printed as the Markdown table of bench/README.md:
#   A  `kalma importar` of a generated courier workbook (read included), on a fresh courier database;
#   B  the replay (reproduccion/reproduzco.c) through the engine's own client library of every statement a
#      reference build of kalma importar sent for the same workbook on the same fresh database, captured
#      by reproduccion/captura.c loaded into it; so B is the reference's statement plan with no driver,
#      no reading and no program around it.
# Both a first import (a new database made as `kalma base crear` makes it) and a re-import (the same
# database after a first import by the reference). Every run starts from that database again, untimed.
# After the pairs, every table that kalma left is compared with what the replay left, row by row.
#
# Usage: bench/import-goals.sh [BUILD_DIR] [RUNS] [REFERENCE_KALMA]   (defaults: build 5 BUILD_DIR/kalma)
# ROWS (default 10000) sizes the workbook (about 2.5 rows a guide); ENGINES (default "sqlite postgresql
# mariadb") chooses the engines. Starts its own throwaway servers as ./test does (scripts/test-servers.sh)
# and stops them at the end. Not part of ./test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

if [ "${1:-}" = __estado ]; then  # __estado ENGINE primera|segunda: the database as a run starts from it
    e=$2 etapa=$3 dir=$KALMA_BENCH_DIR
    case $e in
        sqlite)
            rm -f "$dir/sqlite.db-wal" "$dir/sqlite.db-shm"
            cp "$dir/sqlite-$etapa.db" "$dir/sqlite.db" ;;
        postgresql)
            psql -X -q -h "$KALMA_TEST_PG_SOCKET" -p "$KALMA_TEST_PG_PORT" -U postgres -d postgres \
                -v ON_ERROR_STOP=1 -c "DROP DATABASE IF EXISTS kalma1 WITH (FORCE)" \
                -c "CREATE DATABASE kalma1 OWNER sysdba TEMPLATE pg_$etapa" ;;
        mariadb)
            mariadb --no-defaults --socket="$KALMA_TEST_MY_SOCKET" -e "DROP DATABASE IF EXISTS kalma1;
                CREATE DATABASE kalma1 CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin"
            mariadb --no-defaults --socket="$KALMA_TEST_MY_SOCKET" kalma1 <"$dir/my-$etapa.sql" ;;
    esac
    exit 0
fi

build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
kalma="$build/kalma"
referencia=${3:-$kalma}
rows=${ROWS:-10000}
captura="$build/bench/libkalmacaptura.so"
reproduzco="$build/bench/reproduzco"
py=/usr/bin/python3
for f in "$kalma" "$referencia" "$captura" "$reproduzco"; do
    [ -e "$f" ] || { echo "no existe $f (compile primero)" >&2; exit 2; }
done
books="$build/bench/workbooks"
mkdir -p "$books"
book="$books/courier-$rows.xlsx"
if [ ! -f "$book" ]; then
    "$py" "$here/make_courier_workbook.py" "$book.tmp" "$rows" >&2
    mv "$book.tmp" "$book"
fi

source "$root/scripts/test-servers.sh"
trap kalma_stop_servers EXIT
trap 'exit 130' INT TERM
kalma_start_servers >/dev/null 2>&1
export KALMA_BENCH_DIR="$KALMA_TEST_DIR/bench"
dir=$KALMA_BENCH_DIR
mkdir -p "$dir"
export KALMA_REPLAY_SQLITE="$dir/sqlite.db"
export PGHOST=127.0.0.1 PGPORT=$KALMA_TEST_PG_PORT PGUSER=sysdba PGPASSWORD=$KALMA_TEST_PG_PASSWORD PGDATABASE=kalma1
export KALMA_REPLAY_MY_HOST=127.0.0.1 KALMA_REPLAY_MY_PORT=$KALMA_TEST_MY_PORT KALMA_REPLAY_MY_USER=sysdba \
    KALMA_REPLAY_MY_PASSWORD=$KALMA_TEST_MY_PASSWORD KALMA_REPLAY_MY_DB=kalma1
opciones=(--manifiesto "UX 1234" --master "369-12345675" --partida MIA --destino MVD
          --transportista 210000000019 --fecha 2024-03-15 --omitir-invalidas)
estado() { "$0" __estado "$@"; }
alias_de() {
    case $1 in sqlite) echo BENCH_SQLITE ;; postgresql) echo KALMA_PG1 ;; mariadb) echo KALMA_MY1 ;; esac
}
importo() {  # importo KALMA ENGINE: one import into the engine's database
    "$1" importar "$book" --alias "$(alias_de "$2")" "${opciones[@]}" >/dev/null
}
guardo() {  # guardo ENGINE ETAPA: the engine's database as it is now, for runs to start from
    case $1 in
        sqlite) cp "$dir/sqlite.db" "$dir/sqlite-$2.db" ;;
        postgresql)
            psql -X -q -h "$KALMA_TEST_PG_SOCKET" -p "$KALMA_TEST_PG_PORT" -U postgres -d postgres \
                -v ON_ERROR_STOP=1 -c "DROP DATABASE IF EXISTS pg_$2" \
                -c "CREATE DATABASE pg_$2 TEMPLATE kalma1" ;;
        mariadb) mariadb-dump --no-defaults --socket="$KALMA_TEST_MY_SOCKET" kalma1 >"$dir/my-$2.sql" ;;
    esac
}
vuelco() {  # vuelco ENGINE: every row of every table, one line each, sorted
    case $1 in
        sqlite) sqlite3 "$dir/sqlite.db" .dump | grep '^INSERT' ;;
        postgresql)
            pg_dump -h "$KALMA_TEST_PG_SOCKET" -p "$KALMA_TEST_PG_PORT" -U postgres --data-only \
                --inserts --rows-per-insert=1 kalma1 | grep '^INSERT' ;;
        mariadb)
            mariadb-dump --no-defaults --socket="$KALMA_TEST_MY_SOCKET" --no-create-info \
                --skip-extended-insert --skip-dump-date kalma1 | grep '^INSERT' ;;
    esac | LC_ALL=C sort
}
field() {
    "$py" -c 'import json,sys; v=json.loads(sys.argv[1])
for k in sys.argv[2].split("."): v=v[k]
print(v)' "$1" "$2"
}
fmt() { awk -v v="$1" 'BEGIN { printf "%.2f", v }'; }

guias=$(( rows * 2 / 5 ))
echo "Figures of $(date -u +%Y-%m-%d), $(nproc) cores, $runs pairs each, a workbook of $rows rows" \
     "(about $guias guides); ratios as median (min-max)."
echo
echo "| engine | import | figure | median | min-max | rows equal |"
echo "| --- | --- | --- | --- | --- | --- |"
for e in ${ENGINES:-sqlite postgresql mariadb}; do
    # The new database, made once by kalma base crear.
    case $e in
        sqlite) "$kalma" base crear --alias BENCH_SQLITE --archivo "$dir/sqlite.db" >/dev/null ;;
        *) "$kalma" base crear --alias "$(alias_de "$e")" >/dev/null ;;
    esac
    guardo "$e" primera
    # What the reference sends: a first import, then a re-import of the same workbook.
    rm -f "$dir/$e-primera.cap" "$dir/$e-segunda.cap"
    KALMA_CAPTURA="$dir/$e-primera.cap" LD_PRELOAD="$captura" importo "$referencia" "$e"
    guardo "$e" segunda
    KALMA_CAPTURA="$dir/$e-segunda.cap" LD_PRELOAD="$captura" importo "$referencia" "$e"
    for etapa in primera segunda; do
        r=$("$py" "$here/paired.py" --runs "$runs" --setup "$0 __estado $e $etapa" \
            --a "$kalma importar $book --alias $(alias_de "$e") $(printf '%q ' "${opciones[@]}")" \
            --b "$reproduzco $e $dir/$e-$etapa.cap")
        estado "$e" "$etapa"
        importo "$kalma" "$e"
        vuelco "$e" >"$dir/kalma.rows"
        estado "$e" "$etapa"
        "$reproduzco" "$e" "$dir/$e-$etapa.cap" 2>/dev/null
        vuelco "$e" >"$dir/piso.rows"
        if cmp -s "$dir/kalma.rows" "$dir/piso.rows"; then
            iguales="yes ($(wc -l <"$dir/kalma.rows") rows)"
        else
            iguales="NO ($(diff "$dir/kalma.rows" "$dir/piso.rows" | grep -c '^[<>]') lines differ)"
        fi
        nombre=first; [ "$etapa" = segunda ] && nombre=re-import
        echo "| $e | $nombre | kalma importar / replay, wall |" \
             "$(fmt "$(field "$r" ratio.wall.median)") |" \
             "$(fmt "$(field "$r" ratio.wall.min)")-$(fmt "$(field "$r" ratio.wall.max)") | $iguales |"
    done
done
