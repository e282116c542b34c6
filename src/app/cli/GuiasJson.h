#pragma once
// Guides as JSON for `kalma leer --json`: {"guias":[...]}, each guide keyed by its field names in their
// declared order, goods lines by idMercaderia and descripcion, payment lines by FormaPago, Emisor, Tarjeta.
#include <string>

namespace kalma {
class TGuias;
}

namespace kalma::cli {

// One guide per line.
std::string guias_json(const TGuias& guias);

}  // namespace kalma::cli
