// The registry stand-in: one INI file per key root under the user's config folder.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "services/Settings.h"

namespace kalma {
namespace {

struct Value {
    std::string name, value;
};
struct Section {
    std::string name;  // empty for the values above the first header
    std::vector<Value> values;
};

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// %XX for '%', control characters and the characters that would end the field here.
std::string encode(const std::string& s, const char* special) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const bool leadingMark = i == 0 && special[0] == '=' && (c == '[' || c == ';' || c == '#');
        if (c < 0x20 || c == 0x7F || c == '%' ||
            std::string_view(special).find(c) != std::string_view::npos || leadingMark) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        int hi, lo;
        if (s[i] == '%' && i + 2 < s.size() && (hi = hexValue(s[i + 1])) >= 0 &&
            (lo = hexValue(s[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<Section> parse(const std::string& text) {
    std::vector<Section> sections(1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']' && line.size() >= 2) {
            sections.push_back({decode(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        sections.back().values.push_back({decode(line.substr(0, eq)), decode(line.substr(eq + 1))});
    }
    return sections;
}

std::string render(const std::vector<Section>& sections) {
    std::string out;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) {
            out += "[";
            out += encode(sections[i].name, "]");
            out += "]\n";
        }
        for (const auto& v : sections[i].values)
            out += encode(v.name, "=") + "=" + encode(v.value, "") + "\n";
        if (i > 0 || !sections[i].values.empty()) out += "\n";
    }
    return out;
}

Section* findSection(std::vector<Section>& sections, const std::string& name) {
    if (name.empty()) return &sections.front();
    for (size_t i = 1; i < sections.size(); ++i)
        if (sameName(sections[i].name, name)) return &sections[i];
    return nullptr;
}

// Root file and section of a registry-style key path.
void splitKey(std::string key, std::string& root, std::string& section) {
    static const std::string head = "Software\\Quintaros\\";
    if (key.size() >= head.size() && sameName(key.substr(0, head.size()), head)) key.erase(0, head.size());
    const size_t first = key.find_first_not_of('\\');
    const size_t last = key.find_last_not_of('\\');
    key = first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
    const size_t bs = key.find('\\');
    root = key.substr(0, bs);
    section = bs == std::string::npos ? std::string() : key.substr(bs + 1);
    // The root names a file inside the settings folder, never a path.
    for (char& c : root)
        if (c == '/' || c == '\0') c = '_';
    if (root.empty()) root.push_back('_');
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// Writes `text` to `path` through a 0600 temporary file renamed over it.
bool writeAtomically(const std::string& path, const std::string& text) {
    std::string tmpl = path + ".XXXXXX";
    const int fd = mkstemp(tmpl.data());  // created 0600
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0)
            ok = errno == EINTR;
        else
            done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(tmpl.c_str(), path.c_str()) == 0) {
        const std::string dir = path.substr(0, path.rfind('/'));
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            ::close(dfd);
        }
        return true;
    }
    std::remove(tmpl.c_str());
    return false;
}

std::string homeDir() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

bool makeDirs(const std::string& dir, mode_t lastMode) {
    // Parents get the usual mode; only our own folder is private.
    for (size_t p = 1; (p = dir.find('/', p)) != std::string::npos; ++p) {
        const std::string part = dir.substr(0, p);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(dir.c_str(), lastMode) != 0 && errno != EEXIST) return false;
    return true;
}

// Whether the settings folder is this user's alone to change: another user who could write into it could
// put settings (a trusted certificate file, a proxy) or secrets in place of the user's own.
bool ownFolder(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Key roots are case-insensitive like registry keys: an existing file spelt in another case is the same root.
std::string filePath(const std::string& root) {
    const std::string dir = doy_dir_registro();
    std::string exact = dir + "/" + root + ".ini";
    if (::access(exact.c_str(), F_OK) == 0) return exact;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() == root.size() + 4 && n.compare(root.size(), 4, ".ini") == 0 &&
            sameName(n.substr(0, root.size()), root))
            return e.path().string();
    }
    return exact;
}

}  // namespace

std::string doy_dir_registro() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : homeDir() + "/.config";
    return base + "/Quintaros";
}

std::optional<std::string> registro_leo(const std::string& key, const std::string& name) {
    std::string root, section, text;
    splitKey(key, root, section);
    if (!ownFolder(doy_dir_registro())) return std::nullopt;
    if (!readFile(filePath(root), text)) return std::nullopt;
    auto sections = parse(text);
    const Section* s = findSection(sections, section);
    if (!s) return std::nullopt;
    // The last line of a name wins, as a hand-edited file with a repeated line would expect.
    std::optional<std::string> found;
    for (const auto& v : s->values)
        if (sameName(v.name, name)) found = v.value;
    return found;
}

bool registro_grabo(const std::string& key, const std::string& name, const std::string& value) {
    std::string root, section;
    splitKey(key, root, section);
    const std::string dir = doy_dir_registro();
    if (!makeDirs(dir, 0700) || !ownFolder(dir)) return false;
    const std::string path = filePath(root);

    // Serialise writers (the window and the command line may share the file) across read-modify-write.
    // A link in the lock's place is not followed: nothing is created wherever it points.
    const int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return false;
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string text;
    readFile(path, text);
    auto sections = parse(text);
    Section* s = findSection(sections, section);
    if (!s) {
        sections.push_back({section, {}});
        s = &sections.back();
    }
    bool replaced = false;
    for (auto& v : s->values)
        if (sameName(v.name, name)) {
            v.value = value;
            replaced = true;
        }
    if (!replaced) s->values.push_back({name, value});
    const bool ok = writeAtomically(path, render(sections));
    ::close(lock);  // releases the lock
    return ok;
}

}  // namespace kalma
