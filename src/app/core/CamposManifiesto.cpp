#include "app/core/CamposManifiesto.h"

namespace kalma {

std::optional<FalloCampo> verifico_campos(const CamposManifiesto& c) {
    if (c.numero.empty()) return FalloCampo{CampoManifiesto::Manifiesto, "Debe indicar Nro de Manifiesto"};
    if (c.master.empty()) return FalloCampo{CampoManifiesto::Master, "Debe indicar Nro de Master"};
    if (c.partida.empty())
        return FalloCampo{CampoManifiesto::Partida, "Debe indicar Aerop. de partida del Vuelo"};
    if (c.destino.empty())
        return FalloCampo{CampoManifiesto::Destino, "Debe indicar Aerop. de destino del Vuelo"};
    return std::nullopt;
}

}  // namespace kalma
