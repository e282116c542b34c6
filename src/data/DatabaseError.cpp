/*
 * Holds the Spanish sentences for each failure class, and the checks that a DatabaseError runs
 * over the diagnostic records it carries.
 */
#include "data/DatabaseError.h"

namespace kalma {

std::string failureText(DbFailure f) {
    switch (f) {
        case DbFailure::ConnectionLost:
            return "Se perdió la conexión con la base de datos";
        case DbFailure::Locked:
            return "La base está bloqueada por otro programa";
        case DbFailure::DiskFull:
            return "Disco lleno";
        case DbFailure::WrongLogin:
            return "La base de datos rechazó el usuario o la contraseña";
        case DbFailure::ServerDown:
            return "El servidor de la base de datos no responde: está detenido o no se lo alcanza";
        case DbFailure::NoDataSource:
            return "No existe el origen de datos";
        case DbFailure::CannotOpen:
            return "No se pudo abrir el archivo de la base de datos";
        case DbFailure::NoTable:
            return "Falta una tabla en la base de datos";
        case DbFailure::NoColumn:
            return "Falta una columna en la base de datos";
        case DbFailure::Other:
            break;
    }
    // Other, and any value no case names, gets this general sentence.
    return "La base de datos devolvió un error";
}

DatabaseError::DatabaseError(const std::string& what, std::vector<DiagRecord> records, DbFailure failure)
    : std::runtime_error(what), records_(std::move(records)), failure_(failure) {}

std::string DatabaseError::sqlState() const {
    // Only the first record's state is reported, even when later records carry others.
    return records_.empty() ? std::string() : records_.front().sqlState;
}

bool DatabaseError::isKeyConflict() const {
    // Every record is checked, and the first one that matches any test answers true. The message
    // tests apply whatever the record's state is.
    for (const auto& r : records_) {
        // 23505 unique violation (PostgreSQL); 23000 with MariaDB's duplicate-key code.
        if (r.sqlState == "23505") return true;
        if (r.sqlState == "23000" && (r.nativeCode == 1062 || r.nativeCode == 1586)) return true;
        // The SQLite driver reports constraint failures as HY000 with SQLite's own code and message.
        if (r.message.find("UNIQUE constraint failed") != std::string::npos ||
            r.message.find("PRIMARY KEY must be unique") != std::string::npos ||
            r.message.find("is not unique") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace kalma
