#include "app/core/BaseSqlite.h"

#include <odbcinst.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "data/DatabaseError.h"
#include "data/Odbc.h"
#include "data/TImpQuery.h"
#include "services/Errors.h"

namespace kalma {
namespace {

constexpr const char* kDriverSqlite = "SQLite3";
constexpr const char* kTimeout = "10000";

std::string valor_usuario(const std::string& seccion, const std::string& clave) {
    char buf[4096] = {};
    SQLGetPrivateProfileString(seccion.c_str(), clave.c_str(), "", buf, sizeof buf, "odbc.ini");
    return buf;
}

std::string error_instalador() {
    DWORD codigo = 0;
    char msg[SQL_MAX_MESSAGE_LENGTH] = {};
    WORD largo = 0;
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
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
    }
    return (base / "importacionKalma" / "courier.db").string();
}

std::string driver_del_dsn(const std::string& nombre) {
    return odbc::dataSourceDriver(nombre);
}

EstadoDsn registro_dsn_sqlite(const std::string& nombre, const std::string& archivo) {
    const std::string previo = driver_del_dsn(nombre);
    if (!previo.empty() && DBConn::EngineForDriver(previo) != "SQLITE")
        throw UsageError("El origen de datos " + nombre + " ya existe con el driver " + previo +
                         "; no se reemplaza por una base SQLite.");
    ModoUsuario modo;
    const bool existia = !valor_usuario(nombre, "Driver").empty();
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
    std::error_code ec;
    const auto carpeta = std::filesystem::path(archivo).parent_path();
    if (!carpeta.empty()) std::filesystem::create_directories(carpeta, ec);
    TDBParameters p;
    p.Alias = alias;
    p.Path = archivo;
    if (!db.Connect(p)) return false;
    // The data source may not exist yet (it is registered after the database is made).
    db.TipoMotor = "SQLITE";
    TImpQuery q(&db, true);
    q.Abro({"PRAGMA journal_mode=WAL"});
    q.Close();
    return true;
}

}  // namespace kalma
