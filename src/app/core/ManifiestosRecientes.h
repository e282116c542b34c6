#pragma once
// The stored manifests behind the main window's manifest fields: the numbers offered in the combo, and
// the carrier and airports that choosing a number fills in.
#include <optional>
#include <string>

#include "services/DateTime.h"

namespace kalma {

class ComboModel;
class TImpQuery;

// Appends to `combo` (without clearing it) each manifest number dated after `hoy` minus 30 days, once
// each, in number order.
void cargo_manifiestos(TImpQuery& Cons, ComboModel& combo, TDateTime hoy);

struct DatosManifiesto {
    std::string transportista;
    std::string partida;
    std::string destino;
};

// Carrier and airports of the last stored manifest (highest id) with this number and a carrier; nothing
// when there is none.
std::optional<DatosManifiesto> doy_ultimo_manifiesto(TImpQuery& Cons, const std::string& numero);

}  // namespace kalma
