/*
 * Each call builds a T_manifiesto on the query's connection and hands it the work; only the
 * carrier and airports are copied back from the found manifest.
 */
#include "app/core/ManifiestosRecientes.h"

#include "data/TImpQuery.h"
#include "records/Manifiesto.h"

namespace kalma {

void cargo_manifiestos(TImpQuery& Cons, ComboModel& combo, TDateTime hoy) {
    T_manifiesto(Cons.Database).numeros_recientes(combo, hoy);
}

std::optional<DatosManifiesto> doy_ultimo_manifiesto(TImpQuery& Cons, const std::string& numero) {
    T_manifiesto m(Cons.Database);
    if (!m.cargo_ultimo_con_transportista(numero)) return std::nullopt;
    return DatosManifiesto{m.RUCTransp, m.partida, m.destino};
}

}  // namespace kalma
