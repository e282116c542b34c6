#pragma once
// The embedded courier database: an SQLite file in WAL mode, reached through a user data source that
// names it with the SQLite3 driver.
#include <string>

#include "data/DBConn.h"

namespace kalma {

// $XDG_DATA_HOME/importacionKalma/courier.db; XDG_DATA_HOME defaults to ~/.local/share.
std::string archivo_base_por_defecto();

// The driver description of a data source (user ones first, then the system ones); empty when none.
std::string driver_del_dsn(const std::string& nombre);

enum class EstadoDsn { Creado, Reemplazado, SinCambios };

// Registers the user data source `nombre` for the SQLite file `archivo` (driver SQLite3, busy wait
// Timeout=10000). An earlier entry of that name is replaced only when it reaches SQLite; otherwise
// UsageError. Honours ODBCINI. Throws UsageError when the entry cannot be written.
EstadoDsn registro_dsn_sqlite(const std::string& nombre, const std::string& archivo);

// Opens (creating the file and its folder when missing) the SQLite database `archivo` on `db`, under
// the alias `alias`, and puts it in WAL journal mode. False when the file cannot be opened.
bool abro_sqlite(DBConn& db, const std::string& alias, const std::string& archivo);

}  // namespace kalma
