#pragma once
// The per-user settings store and the program's ini fallback.
//
// The store stands in for the current user's registry keys under Software\Quintaros. A key
//   Software\Quintaros\<root>\<sub>\<sub>...
// lives in the file $XDG_CONFIG_HOME/Quintaros/<root>.ini (default ~/.config/Quintaros/<root>.ini), in the
// section named by the rest of the key path, backslashes kept: the setting read by
// leo_ini("", "VAN", "ENTRADA") is the line ENTRADA=... of section [Ini\VAN] of importacionKalma.ini.
// A key with no sub-key (Software\Quintaros\Proxy) keeps its values above the first section header.
// Section and value names are matched without regard to ASCII case, as the registry does, and keep the case
// they were first written with. In the file, '%', '=' (in names), ']' (in section names) and control
// characters (line breaks) are written as %XX so that any UTF-8 value round-trips.
// The folder is created 0700 and the files 0600; every write replaces the file atomically (a temporary
// file renamed over it) under an advisory lock, so a crash never leaves a half-written file and the window
// and the command line can share it.
#include <optional>
#include <string>

namespace kalma {

// The program's name (without extension) and folder: the settings root when leo_ini/grabo_ini get no file
// name, and where <name>.ini is looked for first. Default "importacionKalma" and the executable's folder, so
// that `kalma` and the window share their settings.
void seteo_programa(const std::string& name, const std::string& folder = {});
std::string doy_nombre_programa();
std::string doy_dir_programa();

// The fixed fallback folder for ini files (the "Windows folder"): /etc/quintaros unless set otherwise.
std::string doy_dir_windows();
void seteo_dir_windows(const std::string& folder);

// The folder of the settings files: $XDG_CONFIG_HOME/Quintaros, or ~/.config/Quintaros.
std::string doy_dir_registro();

// Raw access to the store. `key` is a registry-style path, with or without the Software\Quintaros\ head.
// Reading answers nothing when the file, section or value is missing; writing answers false when the file
// could not be written (its previous content is then intact).
std::optional<std::string> registro_leo(const std::string& key, const std::string& name);
bool registro_grabo(const std::string& key, const std::string& name, const std::string& value);

// A setting: the store first; when it holds nothing there, the ini file (`fileName`, or <program>.ini
// beside the program, else the same file name in doy_dir_windows()), whose value is then kept in the store.
// A missing value is created empty in the store.
std::string leo_ini(const std::string& fileName, const std::string& section, const std::string& key);

// Writes a setting to the store only. Answers false when it could not be written.
bool grabo_ini(const std::string& fileName, const std::string& section, const std::string& key,
               const std::string& value);

}  // namespace kalma
