/*
 * Checks the window's manifest fields in a fixed order and copies them onto a manifest row, adding
 * the fixed values an import uses.
 */
#include "app/core/CamposManifiesto.h"

#include <algorithm>

#include "records/Manifiesto.h"

namespace kalma {
namespace {

// True for the empty string as well; '\t' to '\r' covers tab, line feed, vertical tab, form feed
// and carriage return.
bool vacio(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

std::optional<FalloCampo> verifico_campos(const CamposManifiesto& c) {
    if (vacio(c.numero)) return FalloCampo{CampoManifiesto::Manifiesto, "Debe indicar Nro de Manifiesto"};
    if (vacio(c.master)) return FalloCampo{CampoManifiesto::Master, "Debe indicar Nro de Master"};
    if (vacio(c.partida))
        return FalloCampo{CampoManifiesto::Partida, "Debe indicar Aerop. de partida del Vuelo"};
    if (vacio(c.destino))
        return FalloCampo{CampoManifiesto::Destino, "Debe indicar Aerop. de destino del Vuelo"};
    return std::nullopt;
}

// Only these fields are set; every other field of `m` keeps what it held.
void como_manifiesto(const CamposManifiesto& c, FilaManifiesto& m) {
    m.tipo_transp = kTransporteManifiesto;
    m.tipo_manif = c.tipo;
    m.estado = 2;
    m.numero_manif = c.numero;
    m.recinto = kRecintoManifiesto;
    m.RUCTransp = c.transportista;
    m.partida = c.partida;
    m.destino = c.destino;
    m.operacion = "A";
    m.numerado = false;
    m.archivado = 0;
    m.arribo = c.fecha;
}

}  // namespace kalma
