/*
 * Registers and opens the SQLite courier database through the ODBC installer library.
 * registro_dsn_sqlite refuses a name already taken by an engine that is not file-based, then reads
 * and writes only the user data sources (ModoUsuario held for the call) and writes Driver,
 * Database and Timeout only when one of them differs. abro_sqlite makes the folders and an empty
 * file itself before connecting, then sets WAL mode on the connection.
 */
#include "app/core/BaseSqlite.h"

#include <odbcinst.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "data/DatabaseError.h"
#include "data/Dialect.h"
#include "data/Odbc.h"
#include "data/TImpQuery.h"
#include "services/CarpetaDatos.h"
#include "services/Errors.h"

namespace kalma {
namespace {

constexpr const char* kDriverSqlite = "SQLite3";
constexpr const char* kTimeout = "10000";
// reviso_nombre_dsn counts this limit in UTF-8 characters, not in bytes.
constexpr size_t kLargoDsn = 32;  // ODBC's SQL_MAX_DSN_LENGTH

std::string valor_usuario(const std::string& seccion, const std::string& clave) {
    char buf[4096] = {};
    // A missing section or key reads as the empty default, which registro_dsn_sqlite takes as no
    // entry.
    SQLGetPrivateProfileString(seccion.c_str(), clave.c_str(), "", buf, sizeof buf, "odbc.ini");
    return buf;
}

std::string error_instalador() {
    DWORD codigo = 0;
    char msg[SQL_MAX_MESSAGE_LENGTH] = {};
    WORD largo = 0;
    // Only the first queued installer error (record 1) is reported; when none can be read, a
    // generic text stands in.
    if (SQLInstallerError(1, &codigo, msg, sizeof msg, &largo) == SQL_SUCCESS) return msg;
    return "error desconocido";
}

// The installer library keeps one mode for the process; each call here sets the user one and puts
// back the default, so other callers see both kinds of data sources.
struct ModoUsuario {
    ModoUsuario() { SQLSetConfigMode(ODBC_USER_DSN); }
    ~ModoUsuario() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};

}  // namespace

std::string archivo_base_por_defecto() {
    return (carpeta_de_datos() / "courier.db").string();
}

std::string driver_del_dsn(const std::string& nombre) {
    return odbc::dataSourceDriver(nombre);
}

std::string archivo_del_dsn(const std::string& nombre) {
    char buf[4096] = {};
    SQLGetPrivateProfileString(nombre.c_str(), "Database", "", buf, sizeof buf, "odbc.ini");
    return buf;
}

std::string reviso_nombre_dsn(const std::string& nombre) {
    const std::string no = "El nombre de origen de datos \"" + nombre + "\" no es válido: ";
    if (nombre.empty()) return "Falta el nombre del origen de datos.";
    size_t caracteres = 0;
    // A byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character: "Añ" is three
    // bytes, two characters (C3 counts, B1 does not).
    for (unsigned char c : nombre) {
        if (c < 0x20 || c == 0x7F)
            return no + "tiene un carácter de control (un salto de línea, un tabulador).";
        if (std::strchr("[]{}(),;?*=!@\\", c))
            return no + "no puede tener ninguno de los caracteres []{}(),;?*=!@\\";
        if ((c & 0xC0) != 0x80) ++caracteres;
    }
    // Safe to read front and back: the empty name was answered above.
    if (nombre.front() == ' ' || nombre.back() == ' ')
        return no + "no puede empezar ni terminar con blancos.";
    if (caracteres > kLargoDsn) return no + "tiene más de " + std::to_string(kLargoDsn) + " caracteres.";
    return {};
}

EstadoDsn registro_dsn_sqlite(const std::string& nombre, const std::string& archivo) {
    // Looked up among user and system sources; a name not registered gives empty and goes on to be
    // written.
    const std::string previo = driver_del_dsn(nombre);
    if (!previo.empty() && !Dialect::forDriver(previo).databaseIsFile())
        throw UsageError("El origen de datos " + nombre + " ya existe con el driver " + previo +
                         "; no se reemplaza por una base SQLite.");
    ModoUsuario modo;
    // Read in user mode, so a system entry of the same name does not make the result Reemplazado.
    const bool existia = !valor_usuario(nombre, "Driver").empty();
    // All three values already as wanted: nothing is written and the entry keeps any other options
    // it holds.
    if (valor_usuario(nombre, "Driver") == kDriverSqlite && valor_usuario(nombre, "Database") == archivo &&
        valor_usuario(nombre, "Timeout") == kTimeout)
        return EstadoDsn::SinCambios;
    // Writing the entry anew drops whatever options the earlier SQLite entry held.
    if (!SQLWriteDSNToIni(nombre.c_str(), kDriverSqlite) ||
        !SQLWritePrivateProfileString(nombre.c_str(), "Database", archivo.c_str(), "odbc.ini") ||
        !SQLWritePrivateProfileString(nombre.c_str(), "Timeout", kTimeout, "odbc.ini"))
        throw UsageError("No se pudo registrar el origen de datos " + nombre + ": " + error_instalador());
    return existia ? EstadoDsn::Reemplazado : EstadoDsn::Creado;
}

bool abro_sqlite(DBConn& db, const std::string& alias, const std::string& archivo) {
    // Connecting never makes a database file: the missing folders and an empty file are made here, for
    // the owner only.
    std::filesystem::path carpeta;
    for (const auto& parte : std::filesystem::path(archivo).parent_path()) {
        carpeta /= parte;
        // Each prefix of the folder in turn: for /a/b/courier.db, "/" then "/a" then "/a/b";
        // EEXIST on a folder already there is not a failure.
        if (::mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // O_EXCL creates the file only when absent; EEXIST means it is there and it is left untouched.
    const int fd = ::open(archivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST)
        return false;
    TDBParameters p;
    p.Alias = alias;
    p.Path = archivo;
    if (!db.Connect(p)) return false;
    TImpQuery q(&db, true);
    q.Abro({"PRAGMA journal_mode=WAL"});
    q.Close();
    return true;
}

}  // namespace kalma
