#pragma once
// Making a table together with what must come with it (its indexes, its first rows), so that neither
// another workstation nor a later run after the program was killed ever finds it half made.
#include <functional>
#include <string>
#include <vector>

#include "data/DBConn.h"

namespace kalma {

// The statements of a table named `nombre`: its creation first, then its indexes and rows.
using SentenciasDeTabla = std::function<std::vector<std::string>(const std::string& nombre)>;

// Whether the database has a table of that name.
bool existe_tabla(DBConn& db, const std::string& tabla);

// Creates `tabla` by `sentencias` unless it is already there; answers whether it created it. Where the
// engine undoes table changes with the transaction, all of it is one transaction. Elsewhere (MariaDB) it
// is built whole under a name of its own and then renamed, one step that either happens or not; what a
// killed run left under that name is dropped first. A named lock keeps two workstations apart. Errors
// reach the caller, with nothing of the table left behind.
bool creo_tabla_entera(DBConn& db, const std::string& tabla, const SentenciasDeTabla& sentencias);

// The name under which a table is built on engines that cannot undo a table's creation.
std::string nombre_en_obra(const std::string& tabla);

}  // namespace kalma
