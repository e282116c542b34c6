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
// The database file (Database=) of an SQLite data source (user ones first); empty when it names none.
std::string archivo_del_dsn(const std::string& nombre);

// Why `nombre` cannot be a data source's name (empty, longer than 32 characters, blanks at either end,
// a control character or one of []{}(),;?*=!@\ that the data-source list gives a meaning), or empty
// when it can.
std::string reviso_nombre_dsn(const std::string& nombre);

enum class EstadoDsn { Creado, Reemplazado, SinCambios };

// Registers the user data source `nombre` for the SQLite file `archivo` (driver SQLite3, busy wait
// Timeout=10000). An earlier entry of that name is replaced only when it reaches SQLite; otherwise
// UsageError. Honours ODBCINI. Throws UsageError when the entry cannot be written.
EstadoDsn registro_dsn_sqlite(const std::string& nombre, const std::string& archivo);

// Opens (creating the file and its folder when missing) the SQLite database `archivo` on `db`, under
// the alias `alias`, and puts it in WAL journal mode. False when the file cannot be opened. What it creates
// is the owner's only (folders 0700, the file 0600; SQLite gives its -wal and -shm files the file's mode):
// the consignees' data is personal data.
bool abro_sqlite(DBConn& db, const std::string& alias, const std::string& archivo);

}  // namespace kalma
