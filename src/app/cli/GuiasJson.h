#pragma once
// Guides as JSON for `kalma leer --json`: {"guias":[...],"avisos":[...]}, each guide keyed by its field
// names in their declared order, goods lines by idMercaderia and descripcion, payment lines by FormaPago,
// Emisor, Tarjeta; a guide with faults also has "errores", a list of texts. "avisos" lists the read's
// warnings (texts).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalma {
class TGuias;
}

namespace kalma::cli {

// One guide per line.
std::string guias_json(const TGuias& guias, const std::vector<std::string>& avisos = {});
// The same handed to `escribo` in pieces of some hundred kilobytes, in order, as it is made (the JSON of a
// large manifest is hundreds of megabytes). `escribo` answers false to stop; so does the call then.
bool guias_json(const TGuias& guias, const std::vector<std::string>& avisos,
                const std::function<bool(std::string_view)>& escribo);

}  // namespace kalma::cli
