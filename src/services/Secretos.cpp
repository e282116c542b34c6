#include "services/Secretos.h"

#include "services/Settings.h"

namespace kalma {
namespace {

std::string clave(const std::string& ambito) {
    // The scope is a section of the secrets' own root; an empty one still gets a section of its own.
    return "Secretos\\" + (ambito.empty() ? std::string("-") : ambito);
}

}  // namespace

std::string leo_secreto(const std::string& ambito, const std::string& nombre) {
    return registro_leo(clave(ambito), nombre).value_or(std::string());
}

bool grabo_secreto(const std::string& ambito, const std::string& nombre, const std::string& valor) {
    return registro_grabo(clave(ambito), nombre, valor);
}

}  // namespace kalma
