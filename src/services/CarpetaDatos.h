#pragma once
// The program's data folder: where the embedded database and the files the program writes for the user
// live unless the user names another place.
#include <filesystem>

namespace kalma {

// $XDG_DATA_HOME/importacionKalma; XDG_DATA_HOME (when absolute) defaults to ~/.local/share.
std::filesystem::path carpeta_de_datos();

}  // namespace kalma
