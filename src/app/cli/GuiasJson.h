#pragma once
// Guides as JSON for `kalma leer --json`: {"guias":[...],"avisos":[...]}, each guide keyed by its field
// names in their declared order, goods lines by idMercaderia and descripcion, payment lines by FormaPago,
// Emisor, Tarjeta; a guide with faults also has "errores", a list of texts. "avisos" lists the read's
// warnings (texts).
#include <string>
#include <vector>

namespace kalma {
class TGuias;
}

namespace kalma::cli {

// One guide per line.
std::string guias_json(const TGuias& guias, const std::vector<std::string>& avisos = {});

}  // namespace kalma::cli
