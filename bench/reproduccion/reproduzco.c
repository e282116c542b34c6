/* The floor an import is compared with: the statements a program sent (as captura.c wrote them down), sent
 * again in the same order and the same transactions through the engine's own client library, with nothing
 * in between. A statement that failed when captured is expected to fail again (on PostgreSQL inside a
 * savepoint, as the program's driver kept the transaction going); any other outcome is counted and makes
 * the exit code 1.
 *
 * Usage: reproduzco sqlite|postgresql|mariadb CAPTURA
 *   sqlite      the database file KALMA_REPLAY_SQLITE names
 *   postgresql  libpq's own variables (PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE)
 *   mariadb     KALMA_REPLAY_MY_HOST, _PORT, _USER, _PASSWORD, _DB */
#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Chosen by the first argument. Only its connection among lite, pg and my is opened, so the others
   stay null at cleanup. */
enum motor { SQLITE, POSTGRESQL, MARIADB };

static enum motor motor;
static sqlite3* lite;
static PGconn* pg;
static MYSQL* my;
/* Counts statements that failed on replay though they ran when captured, and statements captured
   as failing that ran on replay. */
static long fallas_inesperadas, fallas_esperadas_que_no;

static const char* var(const char* nombre) {
    const char* v = getenv(nombre);
    return v ? v : "";
}

/* Runs one statement, reads and drops what it answers; 0 when it ran. */
static int ejecuto(const char* texto, size_t n) {
    switch (motor) {
        case SQLITE: {
            const char* resto = texto;
            const char* fin = texto + n;
            while (resto < fin) {
                sqlite3_stmt* st = NULL;
                /* sqlite3_prepare_v2 compiles only the first statement and points resto past it,
                   so the loop runs each statement of the text in turn. st is null when only
                   whitespace or comments remain. */
                if (sqlite3_prepare_v2(lite, resto, (int)(fin - resto), &st, &resto) != SQLITE_OK) return 1;
                if (!st) break;
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                }
                sqlite3_finalize(st);
                if (rc != SQLITE_DONE) return 1;
            }
            return 0;
        }
        case POSTGRESQL: {
            /* PQexec needs a NUL-terminated string, but the record's text is followed by a
               newline, so it is copied with a NUL added. */
            char* t = malloc(n + 1);
            memcpy(t, texto, n);
            t[n] = 0;
            PGresult* r = PQexec(pg, t);
            free(t);
            const ExecStatusType s = PQresultStatus(r);
            PQclear(r);
            return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK ? 0 : 1;
        }
        case MARIADB: {
            int falla = mysql_real_query(my, texto, (unsigned long)n) != 0;
            /* Each result set is fetched and freed so the connection can take the next query.
               After a failed query the loop stops after one pass. */
            do {
                MYSQL_RES* r = mysql_store_result(my);
                if (r) mysql_free_result(r);
            } while (!falla && mysql_next_result(my) == 0);
            return falla;
        }
    }
    return 1;
}

static int ejecuto_texto(const char* t) {
    return ejecuto(t, strlen(t));
}

static void conecto(void) {
    switch (motor) {
        case SQLITE:
            /* The file is opened read-write without create, so it must already exist. The busy
               timeout waits up to 10000 ms on another connection's lock. */
            if (sqlite3_open_v2(var("KALMA_REPLAY_SQLITE"), &lite, SQLITE_OPEN_READWRITE, NULL) !=
                SQLITE_OK) {
                fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(lite));
                exit(2);
            }
            sqlite3_busy_timeout(lite, 10000);
            return;
        case POSTGRESQL:
            /* An empty conninfo leaves host, user and database to libpq's environment variables
               and defaults. */
            pg = PQconnectdb("");
            if (PQstatus(pg) != CONNECTION_OK) {
                fprintf(stderr, "postgresql: %s", PQerrorMessage(pg));
                exit(2);
            }
            return;
        case MARIADB:
            my = mysql_init(NULL);
            mysql_options(my, MYSQL_SET_CHARSET_NAME, "utf8mb4");
            if (!mysql_real_connect(my, var("KALMA_REPLAY_MY_HOST"), var("KALMA_REPLAY_MY_USER"),
                                    var("KALMA_REPLAY_MY_PASSWORD"), var("KALMA_REPLAY_MY_DB"),
                                    (unsigned)atoi(var("KALMA_REPLAY_MY_PORT")), NULL, 0)) {
                fprintf(stderr, "mariadb: %s\n", mysql_error(my));
                exit(2);
            }
            return;
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "uso: reproduzco sqlite|postgresql|mariadb CAPTURA\n");
        return 2;
    }
    if (!strcmp(argv[1], "sqlite"))
        motor = SQLITE;
    else if (!strcmp(argv[1], "postgresql"))
        motor = POSTGRESQL;
    else if (!strcmp(argv[1], "mariadb"))
        motor = MARIADB;
    else {
        fprintf(stderr, "motor desconocido: %s\n", argv[1]);
        return 2;
    }
    FILE* f = fopen(argv[2], "rb");
    if (!f) {
        perror(argv[2]);
        return 2;
    }
    fseek(f, 0, SEEK_END);
    const long total = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* datos = malloc((size_t)total + 1);
    if (fread(datos, 1, (size_t)total, f) != (size_t)total) {
        perror(argv[2]);
        return 2;
    }
    fclose(f);
    conecto();

    int enTransaccion = 0;
    long sentencias = 0;
    for (char* p = datos; p < datos + total;) {
        const char tipo = *p;
        char* fin;
        /* texto starts after the header's newline, and the next record starts n + 1 bytes later,
           past the text's trailing newline. Example: "S 8 0\nSELECT 1\n" gives n = 8, rc = 0 and
           texto "SELECT 1"; "B 0\n\n" gives n = 0. */
        const size_t n = strtoul(p + 2, &fin, 10);
        int rc = 0;
        if (*fin == ' ') rc = (int)strtol(fin + 1, &fin, 10);
        char* texto = fin + 1;
        p = texto + n + 1;
        switch (tipo) {
            case 'S': {
                /* -1 is ODBC's SQL_ERROR. PostgreSQL aborts a transaction at a failed statement,
                   so rolling back to the savepoint lets the statements that follow still run. */
                const int debeFallar = rc == -1;
                const int salvo = debeFallar && enTransaccion && motor == POSTGRESQL;
                if (salvo) ejecuto_texto("SAVEPOINT kalma_reproduccion");
                const int fallo = ejecuto(texto, n);
                if (salvo) ejecuto_texto("ROLLBACK TO SAVEPOINT kalma_reproduccion");
                if (fallo && !debeFallar) {
                    ++fallas_inesperadas;
                    /* Only the first three unexpected failures are printed; all of them are
                       counted. */
                    if (fallas_inesperadas <= 3) fprintf(stderr, "falla: %.*s\n", (int)n, texto);
                }
                if (!fallo && debeFallar) ++fallas_esperadas_que_no;
                ++sentencias;
                break;
            }
            case 'B':
                ejecuto_texto(motor == MARIADB ? "START TRANSACTION" : "BEGIN");
                enTransaccion = 1;
                break;
            case 'C':
            case 'R':
                /* A commit or rollback is sent only after a B began a transaction; with autocommit
                   on there is none to end. */
                if (enTransaccion) ejecuto_texto(tipo == 'C' ? "COMMIT" : "ROLLBACK");
                enTransaccion = 0;
                break;
            /* Nothing is sent: after C or R, enTransaccion is already 0. */
            case 'A':
                break;
            default:
                /* Prepared and executed records (P, E), and any other letter, stop the replay with
                   exit code 2. */
                fprintf(stderr, "la captura tiene sentencias preparadas (%c): no se reproducen\n", tipo);
                return 2;
        }
    }
    fprintf(stderr, "%ld sentencias; fallas inesperadas %ld; fallas esperadas que no ocurrieron %ld\n",
            sentencias, fallas_inesperadas, fallas_esperadas_que_no);
    if (lite) sqlite3_close(lite);
    if (pg) PQfinish(pg);
    if (my) mysql_close(my);
    free(datos);
    /* Only unexpected failures set exit code 1. Expected failures that did not happen are reported
       but leave the exit code at 0. */
    return fallas_inesperadas ? 1 : 0;
}
