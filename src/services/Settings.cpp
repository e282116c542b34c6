// leo_ini / grabo_ini: the settings store first, the program's ini file as fallback.
#include "services/Settings.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "services/Utilidades.h"

namespace kalma {
namespace {

struct Program {
    std::mutex mutex;
    std::string name = "importacionKalma";
    std::string folder;  // empty: the executable's folder
    std::string windows = "/etc/quintaros";
};

Program& program() {
    static Program p;
    return p;
}

// `fileName` without folder (either slash) and without extension; the program's name when empty.
std::string baseName(const std::string& fileName) {
    if (fileName.empty()) return doy_nombre_programa();
    std::string base = fileName.substr(fileName.find_last_of("/\\") + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return base;
}

std::string storeKey(const std::string& fileName, const std::string& section) {
    std::string key = "Software\\Quintaros\\";
    key += baseName(fileName);
    key += "\\Ini\\";
    key += section;
    return key;
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string fallbackFile(const std::string& fileName) {
    if (!fileName.empty()) {
        if (isFile(fileName)) return fileName;
        return doy_dir_windows() + "/" + fileName.substr(fileName.find_last_of("/\\") + 1);
    }
    const std::string own = doy_nombre_programa() + ".ini";
    const std::string beside = doy_dir_programa() + "/" + own;
    return isFile(beside) ? beside : doy_dir_windows() + "/" + own;
}

// The first line after the first "[section]" line whose name before "=" is `key`, both without regard to
// case; the search runs on past later section headers, as it always did.
bool readIniFile(const std::string& path, const std::string& section, const std::string& key,
                 std::string& value) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string header = "[";
    header += mayusculas_ascii(section);
    header += "]";
    const std::string wanted = mayusculas_ascii(key);
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inSection) {
            inSection = mayusculas_ascii(line) == header;
            continue;
        }
        if (mayusculas_ascii(doy_pieza(line, 1, '=', true)) != wanted) continue;
        // The value starts after the first "=" outside quotes; blanks between "=" and the value go.
        bool quoted = false;
        size_t eq = std::string::npos;
        for (size_t i = 0; i < line.size() && eq == std::string::npos; ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == '=' && !quoted)
                eq = i;
        }
        if (eq == std::string::npos) {
            value.clear();
        } else {
            const size_t start = line.find_first_not_of(" \t", eq + 1);
            value = start == std::string::npos ? std::string() : line.substr(start);
        }
        return true;
    }
    return false;
}

}  // namespace

void seteo_programa(const std::string& name, const std::string& folder) {
    std::lock_guard<std::mutex> g(program().mutex);
    program().name = name;
    program().folder = folder;
}

std::string doy_nombre_programa() {
    std::lock_guard<std::mutex> g(program().mutex);
    return program().name;
}

std::string doy_dir_programa() {
    {
        std::lock_guard<std::mutex> g(program().mutex);
        if (!program().folder.empty()) return program().folder;
    }
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string doy_dir_windows() {
    std::lock_guard<std::mutex> g(program().mutex);
    return program().windows.substr(0, 255);
}

void seteo_dir_windows(const std::string& folder) {
    std::lock_guard<std::mutex> g(program().mutex);
    program().windows = folder.empty() ? "/etc/quintaros" : folder;
}

std::string leo_ini(const std::string& fileName, const std::string& section, const std::string& key) {
    const std::string storeAt = storeKey(fileName, section);
    std::string value;
    if (auto stored = registro_leo(storeAt, key))
        value = *stored;
    else
        registro_grabo(storeAt, key, "");  // the value is made on first read, as the registry was
    if (!value.empty()) return value;

    if (readIniFile(fallbackFile(fileName), section, key, value)) registro_grabo(storeAt, key, value);
    return value;
}

bool grabo_ini(const std::string& fileName, const std::string& section, const std::string& key,
               const std::string& value) {
    return registro_grabo(storeKey(fileName, section), key, value);
}

}  // namespace kalma
