/*
 * Builds the data folder path from the environment without creating it.
 */
#include "services/CarpetaDatos.h"

#include <cstdlib>

namespace kalma {

std::filesystem::path carpeta_de_datos() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // Without HOME the folder becomes relative: ./.local/share/importacionKalma.
        base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
    }
    return base / "importacionKalma";
}

}  // namespace kalma
