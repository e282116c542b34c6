#pragma once
// The start-up of both programs: the alias from the command line and the shared connection.
#include <string>
#include <vector>

#include "data/DBConn.h"

namespace kalma {

constexpr const char* kAliasPorDefecto = "DBCOURIER";
constexpr const char* kNoSeConecto = "No se conecto a base de datos Courier";

// The alias named by the last /ALIAS= argument (upper-cased), or DBCOURIER. The scan stops at the first
// empty argument; `args` excludes the program's own path.
std::string alias_de_argumentos(const std::vector<std::string>& args);

// The command that makes (or completes) the courier database behind `alias`.
std::string para_crearla(const std::string& alias);

// Connects `db` as the start-up does (the alias, user "sysdba", the configured default password) and
// makes sure it reached a courier database. Refused, without creating any file: an empty alias, a data
// source that is not registered or whose SQLite file is missing, and a database that holds none of the
// courier's tables. When refused, `motivo` (if given) gets why and what to do, in Spanish; it stays empty
// when the driver refused for a reason of its own.
bool conecto_base(DBConn& db, const std::string& alias, std::string* motivo = nullptr);

// When there is no courier database behind `alias` at all (the data source is not registered, or it is an
// SQLite one whose file is missing), why, in Spanish with what to run; empty otherwise. A database that is
// there but cannot be reached is not this case.
std::string sin_base_courier(const std::string& alias);

// Connects as conecto_base does without asking for the courier's tables: for the command that makes them.
bool conecto_alias(DBConn& db, const std::string& alias);

}  // namespace kalma
