#include "app/core/Arranque.h"

#include <filesystem>

#include "app/core/BaseCourier.h"
#include "app/core/BaseSqlite.h"
#include "data/DBSettings.h"
#include "data/DatabaseError.h"
#include "data/Dialect.h"
#include "data/TImpQuery.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// Why there is no courier database behind the data source, or empty when there may be one.
std::string sin_base(const std::string& alias) {
    const std::string driver = driver_del_dsn(alias);
    if (driver.empty())
        return "El origen de datos " + alias +
               " no está registrado. Para crear la base Courier: " + para_crearla(alias) + ".";
    if (Dialect::forDriver(driver).databaseIsFile()) {
        const std::string archivo = archivo_del_dsn(alias);
        std::error_code ec;
        if (archivo.empty() || !std::filesystem::exists(archivo, ec))
            return "No existe la base " + alias + (archivo.empty() ? "" : " (" + archivo + ")") +
                   ". Para crearla: " + para_crearla(alias) + ".";
    }
    return {};
}

// Why the data source cannot reach a database before trying it, or empty when it may.
std::string antes_de_conectar(const std::string& alias) {
    if (alias.empty()) return "No se indicó el origen de datos (/ALIAS= sin nombre).";
    return sin_base(alias);
}

// Whether any table of the courier's schema is there. Each is probed by name: the driver's table list may
// hold other databases' tables (MariaDB's lists every database the user sees).
bool tiene_tablas_courier(DBConn& db) {
    TImpQuery q(&db, true);
    const Dialect& d = db.dialect();
    for (const auto& t : tablas_del_esquema()) {
        try {
            q.Abro({d.tableProbe(t)});
            q.Close();
            return true;
        } catch (const DatabaseError& e) {
            q.Close();
            if (!e.isMissingObject()) throw;
        }
    }
    return false;
}

}  // namespace

std::string para_crearla(const std::string& alias) {
    return mayusculas_ascii(alias) == kAliasPorDefecto ? "kalma base crear"
                                                       : "kalma base crear --alias " + alias;
}

std::string sin_base_courier(const std::string& alias) {
    return alias.empty() ? std::string() : sin_base(alias);
}

std::string alias_de_argumentos(const std::vector<std::string>& args) {
    std::string alias = kAliasPorDefecto;
    for (const auto& arg : args) {
        if (arg.empty()) break;
        const std::string up = mayusculas_ascii(arg);
        if (doy_pieza(up, 1, '=', true) == "/ALIAS") alias = doy_pieza(up, 2, '=', true);
    }
    return alias;
}

bool conecto_alias(DBConn& db, const std::string& alias) {
    TDBParameters p;
    p.Alias = alias;
    p.Username = "sysdba";
    p.Password = defaultDatabasePassword();
    return db.Connect(p);
}

bool conecto_base(DBConn& db, const std::string& alias, std::string* motivo) {
    std::string porque = antes_de_conectar(alias);
    bool conectada = porque.empty() && conecto_alias(db, alias);
    if (conectada) {
        try {
            if (!tiene_tablas_courier(db))
                porque = "La base " + alias +
                         " está vacía: no tiene las tablas de la base Courier. Para crearlas: " +
                         para_crearla(alias) + ".";
        } catch (const DatabaseError& e) {
            // Asking failed for another reason (the connection broke, say): that is what the clerk hears.
            porque = e.what();
        }
        if (!porque.empty()) {
            conectada = false;
            try {
                db.DeConnect();
            } catch (const DatabaseError&) {
                // Already broken: nothing is left to close.
            }
        }
    }
    if (!conectada && porque.empty()) porque = db.ConnectError();
    if (motivo) *motivo = porque;
    return conectada;
}

}  // namespace kalma
