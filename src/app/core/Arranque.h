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

// Connects `db` as the start-up does: the alias, user "sysdba", the configured default password.
bool conecto_base(DBConn& db, const std::string& alias);

}  // namespace kalma
