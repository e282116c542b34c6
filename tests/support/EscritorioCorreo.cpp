/*
 * Gives a test its own desktop for the mail hand-over and reads back what was handed over. The
 * constructor saves and clears the variables that could point the hand-over at the host's desktop,
 * mail or browser choices. It then sets the XDG folders to a temporary folder and installs a
 * recording script as the mailto: handler. The destructor puts every saved variable back. A test
 * builds this object, triggers the hand-over, then calls espero_argumentos and splits the recorded
 * link with Mailto.
 */
#include "support/EscritorioCorreo.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace kalma::test {
namespace {

// Every one of these is saved and unset in the constructor; a few are then set again to the test's
// own values.
const char* const kVariables[] = {
    "XDG_DATA_HOME",           "XDG_DATA_DIRS",   "XDG_CONFIG_HOME",  "DISPLAY",
    "XDG_CURRENT_DESKTOP",     "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
    "MATE_DESKTOP_SESSION_ID", "MAILER",          "BROWSER",          "WAYLAND_DISPLAY"};

// Percent-decoding, e.g. "a%40b" gives "a@b"; a '%' without two characters after it is copied as
// is, and '+' is left alone.
std::string decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

EscritorioCorreo::EscritorioCorreo() {
    for (const char* v : kVariables) {
        const char* old = std::getenv(v);
        // The marker "\x01" records that the variable was unset, so the destructor can tell that
        // apart from a variable set to an empty string.
        saved_.emplace_back(v, old ? old : "\x01");
        unsetenv(v);
    }
    for (const char* d : {"datos/applications", "sistema/applications", "config"})
        std::filesystem::create_directories(dir_.file(d));
    setenv("XDG_DATA_HOME", dir_.file("datos").c_str(), 1);
    setenv("XDG_DATA_DIRS", dir_.file("sistema").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
    setenv("DISPLAY", ":97", 1);  // the recorder needs none; xdg-open only asks whether there is one
    const std::string recorder = dir_.file("grabador.sh");
    // Written aside and renamed, so a reader never sees half of them.
    std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                            << dir_.file("argumentos.tmp") << "' && mv '" << dir_.file("argumentos.tmp")
                            << "' '" << dir_.file("argumentos.txt") << "'\n";
    // The desktop entry's Exec line runs this path directly, so it must be executable.
    chmod(recorder.c_str(), 0755);
    // %u passes the link as a single argument, and the MimeType line registers the entry for the
    // mailto scheme in the user's data folder.
    entrada("grabador.desktop", "[Desktop Entry]\nType=Application\nName=Grabador\nExec=" + recorder +
                                    " %u\nMimeType=x-scheme-handler/mailto;\n");
}

EscritorioCorreo::~EscritorioCorreo() {
    for (const auto& [name, value] : saved_) {
        if (value == "\x01")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

void EscritorioCorreo::entrada(const std::string& id, const std::string& contenido, bool sistema) {
    // The entry goes to datos/applications, or to sistema/applications with `sistema`; these
    // folders are XDG_DATA_HOME and XDG_DATA_DIRS.
    std::ofstream(dir_.file((sistema ? "sistema" : "datos") + std::string("/applications/") + id))
        << contenido;
}

std::vector<std::string> EscritorioCorreo::espero_argumentos() const {
    // The hand-over may come back while the mail program is still starting (a loaded machine).
    const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(dir_.file("argumentos.txt")) && std::chrono::steady_clock::now() < hasta)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return argumentos();
}

std::vector<std::string> EscritorioCorreo::argumentos() const {
    // A missing file leaves the stream failed, so the loop reads nothing and the result is empty.
    std::ifstream in(dir_.file("argumentos.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

Mailto::Mailto(const std::string& url) {
    // The scheme is stripped only when the link starts with it.
    std::string rest = url.rfind("mailto:", 0) == 0 ? url.substr(7) : url;
    const size_t q = rest.find('?');
    to = decode(rest.substr(0, q));
    if (q == std::string::npos) return;
    std::string query = rest.substr(q + 1);
    size_t start = 0;
    // The check uses <= so the last piece is parsed even when it is empty. An empty query
    // therefore yields one ("", "") field, and so does a trailing '&'. For
    // "mailto:a%40b?subject=Hi&cc=x", to is "a@b" and the fields are (subject, Hi) and (cc, x).
    while (start <= query.size()) {
        size_t e = query.find('&', start);
        if (e == std::string::npos) e = query.size();
        const std::string piece = query.substr(start, e - start);
        const size_t eq = piece.find('=');
        // Only values are decoded; a piece without '=' becomes a name with an empty value.
        fields.emplace_back(piece.substr(0, eq), eq == std::string::npos ? "" : decode(piece.substr(eq + 1)));
        start = e + 1;
    }
}

// Keeps every value with that name, in link order, so repeated fields such as cc all come back.
std::vector<std::string> Mailto::all(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : fields)
        if (k == name) out.push_back(v);
    return out;
}

}  // namespace kalma::test
