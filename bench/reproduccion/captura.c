/* Loaded into a program with LD_PRELOAD, writes down every statement the program hands the ODBC driver
 * manager, and where its transactions begin and end, into the file KALMA_CAPTURA names, for the replay
 * (reproduzco.c). The program itself is unchanged: each call goes on to the driver manager.
 *
 * Records, one after another: a letter, a space, a decimal byte count, a newline, that many bytes, a newline.
 *   S  a statement run directly (its text, UTF-8)   P  a statement prepared (its text)
 *   E  a prepared statement run                     B  a transaction begins (autocommit off)
 *   A  autocommit on again                          C  commit          R  rollback
 * S, P and E records carry after the count a space and the call's return code. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static pthread_mutex_t cerrojo = PTHREAD_MUTEX_INITIALIZER;
static FILE* salida;

static FILE* archivo(void) {
    if (!salida) {
        const char* ruta = getenv("KALMA_CAPTURA");
        if (ruta && *ruta) salida = fopen(ruta, "a");
    }
    return salida;
}

static void anoto(char tipo, const char* texto, size_t n, int rc) {
    pthread_mutex_lock(&cerrojo);
    FILE* f = archivo();
    if (f) {
        if (tipo == 'S' || tipo == 'P' || tipo == 'E')
            fprintf(f, "%c %zu %d\n", tipo, n, rc);
        else
            fprintf(f, "%c %zu\n", tipo, n);
        if (n) fwrite(texto, 1, n, f);
        fputc('\n', f);
        fflush(f);
    }
    pthread_mutex_unlock(&cerrojo);
}

/* UTF-16 (the driver manager's wide characters) to UTF-8. */
static char* utf8(const SQLWCHAR* s, SQLINTEGER largo, size_t* n) {
    size_t u = 0;
    if (largo == SQL_NTS)
        while (s[u]) ++u;
    else
        u = (size_t)largo;
    char* out = malloc(u * 3 + 1);
    size_t o = 0;
    for (size_t i = 0; i < u; ++i) {
        unsigned long c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < u && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out[o++] = (char)c;
        } else if (c < 0x800) {
            out[o++] = (char)(0xC0 | (c >> 6));
            out[o++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[o++] = (char)(0xE0 | (c >> 12));
            out[o++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[o++] = (char)(0x80 | (c & 0x3F));
        } else {
            out[o++] = (char)(0xF0 | (c >> 18));
            out[o++] = (char)(0x80 | ((c >> 12) & 0x3F));
            out[o++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[o++] = (char)(0x80 | (c & 0x3F));
        }
    }
    *n = o;
    return out;
}

static size_t largo_narrow(const SQLCHAR* s, SQLINTEGER largo) {
    return largo == SQL_NTS ? strlen((const char*)s) : (size_t)largo;
}

/* The driver manager's own function of that name (copied, as ISO C converts no object pointer to a
 * function pointer). */
#define SIGUIENTE(nombre, tipo)                           \
    static tipo real_##nombre;                            \
    if (!real_##nombre) {                                 \
        void* p = dlsym(RTLD_NEXT, #nombre);              \
        memcpy(&real_##nombre, &p, sizeof real_##nombre); \
    }

typedef SQLRETURN (*ExecDirect)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
typedef SQLRETURN (*ExecDirectW)(SQLHSTMT, SQLWCHAR*, SQLINTEGER);
typedef SQLRETURN (*Execute)(SQLHSTMT);
typedef SQLRETURN (*SetConnectAttr)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER);
typedef SQLRETURN (*EndTran)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT);

SQLRETURN SQLExecDirect(SQLHSTMT st, SQLCHAR* texto, SQLINTEGER largo) {
    SIGUIENTE(SQLExecDirect, ExecDirect);
    const SQLRETURN rc = real_SQLExecDirect(st, texto, largo);
    anoto('S', (const char*)texto, largo_narrow(texto, largo), rc);
    return rc;
}

SQLRETURN SQLExecDirectW(SQLHSTMT st, SQLWCHAR* texto, SQLINTEGER largo) {
    SIGUIENTE(SQLExecDirectW, ExecDirectW);
    const SQLRETURN rc = real_SQLExecDirectW(st, texto, largo);
    size_t n = 0;
    char* t = utf8(texto, largo, &n);
    anoto('S', t, n, rc);
    free(t);
    return rc;
}

SQLRETURN SQLPrepare(SQLHSTMT st, SQLCHAR* texto, SQLINTEGER largo) {
    SIGUIENTE(SQLPrepare, ExecDirect);
    const SQLRETURN rc = real_SQLPrepare(st, texto, largo);
    anoto('P', (const char*)texto, largo_narrow(texto, largo), rc);
    return rc;
}

SQLRETURN SQLPrepareW(SQLHSTMT st, SQLWCHAR* texto, SQLINTEGER largo) {
    SIGUIENTE(SQLPrepareW, ExecDirectW);
    const SQLRETURN rc = real_SQLPrepareW(st, texto, largo);
    size_t n = 0;
    char* t = utf8(texto, largo, &n);
    anoto('P', t, n, rc);
    free(t);
    return rc;
}

SQLRETURN SQLExecute(SQLHSTMT st) {
    SIGUIENTE(SQLExecute, Execute);
    const SQLRETURN rc = real_SQLExecute(st);
    anoto('E', "", 0, rc);
    return rc;
}

static void autocommit(SQLINTEGER atributo, SQLPOINTER valor, SQLRETURN rc) {
    if (atributo != SQL_ATTR_AUTOCOMMIT || (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)) return;
    anoto((SQLULEN)valor == SQL_AUTOCOMMIT_OFF ? 'B' : 'A', "", 0, 0);
}

SQLRETURN SQLSetConnectAttr(SQLHDBC c, SQLINTEGER atributo, SQLPOINTER valor, SQLINTEGER largo) {
    SIGUIENTE(SQLSetConnectAttr, SetConnectAttr);
    const SQLRETURN rc = real_SQLSetConnectAttr(c, atributo, valor, largo);
    autocommit(atributo, valor, rc);
    return rc;
}

SQLRETURN SQLSetConnectAttrW(SQLHDBC c, SQLINTEGER atributo, SQLPOINTER valor, SQLINTEGER largo) {
    SIGUIENTE(SQLSetConnectAttrW, SetConnectAttr);
    const SQLRETURN rc = real_SQLSetConnectAttrW(c, atributo, valor, largo);
    autocommit(atributo, valor, rc);
    return rc;
}

SQLRETURN SQLEndTran(SQLSMALLINT tipo, SQLHANDLE h, SQLSMALLINT fin) {
    SIGUIENTE(SQLEndTran, EndTran);
    const SQLRETURN rc = real_SQLEndTran(tipo, h, fin);
    anoto(fin == SQL_COMMIT ? 'C' : 'R', "", 0, 0);
    return rc;
}
