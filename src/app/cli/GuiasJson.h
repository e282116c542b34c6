#pragma once
// Guides as JSON for `kalma leer --json`: {"guias":[...]}, each guide keyed by its field names in their
// declared order, goods lines by idMercaderia and descripcion, payment lines by FormaPago, Emisor, Tarjeta.
#include <ostream>

namespace kalma {
class TGuias;
}

namespace kalma::cli {

void escribo_json(std::ostream& out, const TGuias& guias);

}  // namespace kalma::cli
