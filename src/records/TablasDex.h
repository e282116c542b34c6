#pragma once
// The four tables of the export declarations: DEX00001 (one row per declaration), DEX00002 (its goods
// lines), DEX00003 (its bags) and DEX00004 (the message ids taken). Each is described once beside its record;
// the declaration record makes whichever is missing from that description.
#include <string>
#include <vector>

#include "data/Dialect.h"
#include "records/Tabla.h"

namespace kalma {

class DBConn;

// A message id taken, with the moment it was taken ("dd/MM/yyyy hh:nn:ss").
struct T_MensajeDex {
    int codigo = 0;
    std::string fecha;
};
const Tabla<T_MensajeDex>& tabla_mensajes_dex();

// The statements that make the table of `columnas` under the name `nombre`: the table, with double precision
// where the declaration keeps weights, quantities and values, then its unique index (named after `tabla`)
// on the key columns.
std::vector<std::string> sentencias_de(const char* tabla, std::span<const DatosColumna* const> columnas,
                                       const std::string& nombre, const Dialect& d);

template <class R>
std::vector<std::string> sentencias_de(const Tabla<R>& t, const std::string& nombre, const Dialect& d) {
    std::vector<const DatosColumna*> columnas;
    for (const Columna<R>& c : t.columnas()) columnas.push_back(&c);
    return sentencias_de(t.nombre(), columnas, nombre, d);
}

// Makes whichever of the four tables is missing, each whole with its index; answers the ones made. An error
// of a creation reaches the caller.
std::vector<std::string> completo_tablas_dex(DBConn& db);

}  // namespace kalma
