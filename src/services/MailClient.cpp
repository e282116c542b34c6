#include "services/MailClient.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <thread>

#include "services/Settings.h"
#include "services/Utilidades.h"

extern char** environ;

namespace kalma {
namespace {

namespace fs = std::filesystem;

const char kMailto[] = "x-scheme-handler/mailto";
// How long a hand-over is waited for: a mail program that was not running may keep the launcher until
// the user closes it, and the window must not wait for that.
constexpr auto kHandOverWait = std::chrono::seconds(10);

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::vector<std::string> applicationDirs() {
    const std::string home = envOr("HOME", "");
    std::vector<std::string> dirs{envOr("XDG_DATA_HOME", home + "/.local/share")};
    const std::string rest = envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    size_t start = 0;
    while (start <= rest.size()) {
        size_t e = rest.find(':', start);
        if (e == std::string::npos) e = rest.size();
        if (e > start) dirs.push_back(rest.substr(start, e - start));
        start = e + 1;
    }
    for (auto& d : dirs) d += "/applications";
    return dirs;
}

struct Entry {
    std::string name;
    bool mailto = false;
    bool hidden = false;
    bool application = false;
};

Entry readEntry(const fs::path& file) {
    Entry e;
    std::ifstream in(file);
    std::string line;
    bool main = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            main = line == "[Desktop Entry]";
            continue;
        }
        if (!main) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = recorto(line.substr(0, eq));
        const std::string value = recorto(line.substr(eq + 1));
        if (key == "Name")
            e.name = value;
        else if (key == "Type")
            e.application = value == "Application";
        else if (key == "Hidden")
            e.hidden = value == "true";
        else if (key == "MimeType")
            e.mailto = (";" + value + ";").find(std::string(";") + kMailto + ";") != std::string::npos;
    }
    return e;
}

// An address passed to xdg-email as it is: one that holds an "@" and nothing that could make it an option,
// a link of its own or part of another field.
bool plainAddress(const std::string& a) {
    if (a.empty() || a[0] == '-' || a.find('@') == std::string::npos) return false;
    if (mayusculas_ascii(a.substr(0, 7)) == "MAILTO:") return false;
    return std::none_of(a.begin(), a.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x21 || u == 0x7F || std::string("?&<>\"(),;:").find(c) != std::string::npos;
    });
}

// How many bytes at `i` make a character that must not reach a mail program's compose text; 0 when the
// character may. Desktop mail handlers that take one compose string ("to='...',attachment='file:...'")
// would read a quote, a comma or a line break in a name as the end of the attachment and the start of
// other fields or files; URL characters and the Unicode line breaks are kept out as well.
size_t unsafeAt(const std::string& p, size_t i) {
    const auto at = [&](size_t k) { return i + k < p.size() ? static_cast<unsigned char>(p[i + k]) : 0; };
    const unsigned char u = at(0);
    if (u < 0x20 || u == 0x7F || std::string_view("'\",;\\`=&?#%<>|").find(p[i]) != std::string_view::npos)
        return 1;
    if (u == 0xC2 && at(1) >= 0x80 && at(1) <= 0x9F) return 2;  // C1 controls, NEL among them
    if (u == 0xE2 && at(1) == 0x80 && (at(2) == 0xA8 || at(2) == 0xA9)) return 3;  // U+2028, U+2029
    return 0;
}

bool plainPath(const std::string& p) {
    for (size_t i = 0; i < p.size(); ++i)
        if (unsafeAt(p, i)) return false;
    return true;
}

// The name with each character that unsafeAt refuses replaced by "_".
std::string safeName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        if (const size_t n = unsafeAt(name, i)) {
            out += '_';
            i += n;
        } else {
            out += name[i++];
        }
    }
    return out.empty() || out == "." || out == ".." ? "adjunto" : out;
}

// A folder only this user can read, made for the attachments of one message. It is left in place: the
// mail program reads the files when the message is sent, after this program may have ended, and the
// system's temporary folder is cleaned by the system.
std::string privateFolder(std::string& error) {
    std::string base = envOr("TMPDIR", "/tmp");
    if (!plainPath(base)) base = "/tmp";
    std::string templ = base + "/kalma-adjuntos-XXXXXX";
    if (!mkdtemp(templ.data())) {
        error = std::string("no se pudo crear una carpeta temporal en ") + base;
        return {};
    }
    return templ;
}

// The program's own key, where the chosen mail program is remembered.
std::string programKey() {
    return "Software\\Quintaros\\" + doy_nombre_programa();
}

}  // namespace

void TAttachments::AddAttachment(const std::string& FileName, const std::string& DisplayName) {
    items_.push_back({FileName, DisplayName.empty() ? FileName : DisplayName});
}

void TRecipients::AddMail(const std::string& Email, const std::string& Name) {
    const std::string email = recorto(Email);
    if (email.empty()) return;
    const std::string name = recorto(Name);
    items_.push_back({email, name.empty() ? email : name});
}

std::vector<MailProgram> mailPrograms() {
    std::vector<MailProgram> out;
    std::set<std::string> seen;
    for (const auto& dir : applicationDirs()) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".desktop") files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            const std::string id = f.filename().string();
            if (!seen.insert(id).second) continue;  // an entry of the same id earlier in the path hides it
            const Entry e = readEntry(f);
            if (e.mailto && e.application && !e.hidden && !e.name.empty()) out.push_back({e.name, id});
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const MailProgram& a, const MailProgram& b) { return a.name < b.name; });
    return out;
}

TMailClient::TMailClient() : FMailClients(mailPrograms()) {
    const std::string chosen = registro_leo(programKey(), "MailClient").value_or("");
    fClientIndex = FMailClients.empty() ? -1 : 0;
    for (size_t i = 0; i < FMailClients.size(); ++i)
        if (FMailClients[i].name == chosen) fClientIndex = static_cast<int>(i);
}

void TMailClient::Clear() {
    AttachmentFiles.Clear();
    Body.clear();
    MailTo.Clear();
    MailCC.Clear();
    MailBCC.Clear();
}

void TMailClient::Cargo_Combo_Programas(ComboModel& Combo) const {
    Combo.clear();
    for (const auto& p : FMailClients) Combo.add(p.name);
    Combo.itemIndex = fClientIndex;
    Combo.text = fClientIndex >= 0 ? FMailClients[static_cast<size_t>(fClientIndex)].name : std::string();
}

void TMailClient::ChooseProgram(int index) {
    if (index < 0 || index >= static_cast<int>(FMailClients.size())) return;
    fClientIndex = index;
    registro_grabo(programKey(), "MailClient", FMailClients[static_cast<size_t>(index)].name);
}

bool TMailClient::Send() {
    if (fClientIndex < 0 || fClientIndex >= static_cast<int>(FMailClients.size())) {
        muestro_error("Falta definir el cliente de correo a utilizar (Outlook, Hotmail, Thunderbird, etc)");
        return false;
    }
    std::vector<std::string> args{"--utf8"};
    for (const auto* list : {&MailTo, &MailCC, &MailBCC})
        for (const auto& r : list->items())
            if (!plainAddress(r.email)) {
                muestro_error("La dirección de correo no es válida: " + r.email);
                return false;
            }
    std::string folder;
    std::set<std::string> copied;
    for (const auto& a : AttachmentFiles.items()) {
        std::error_code ec;
        if (a.FileName.empty() || !fs::is_regular_file(a.FileName, ec)) {
            muestro_error("No existe el archivo adjunto: " + a.FileName);
            return false;
        }
        std::string path = fs::absolute(a.FileName, ec).string();
        if (!plainPath(path)) {
            // Handed over as a copy under a name that reads as one file only.
            std::string why;
            if (folder.empty()) folder = privateFolder(why);
            std::string name = safeName(fs::path(path).filename().string());
            for (int n = 2; !copied.insert(name).second; ++n)
                name = std::to_string(n) + "-" + safeName(fs::path(path).filename().string());
            const std::string copy = folder + "/" + name;
            if (folder.empty() || !fs::copy_file(path, copy, fs::copy_options::none, ec) ||
                !plainPath(copy)) {
                muestro_error("No se pudo adjuntar " + path +
                              ": su nombre no puede pasar así al programa "
                              "de correo y no se pudo copiar con otro nombre (" +
                              (why.empty() ? ec.message() : why) + ")");
                return false;
            }
            path = copy;
        }
        args.push_back("--attach");
        args.push_back(path);
    }
    if (!Subject.empty()) {
        args.push_back("--subject");
        args.push_back(Subject);
    }
    std::string body;
    for (size_t i = 0; i < Body.size(); ++i) body += (i ? "\n" : "") + Body[i];
    if (!body.empty()) {
        args.push_back("--body");
        args.push_back(body);
    }
    for (const auto& r : MailCC.items()) args.insert(args.end(), {"--cc", r.email});
    for (const auto& r : MailBCC.items()) args.insert(args.end(), {"--bcc", r.email});
    for (const auto& r : MailTo.items()) args.push_back(r.email);

    // The chosen program becomes the desktop's handler of mailto: links, which xdg-email opens.
    const MailProgram& program = FMailClients[static_cast<size_t>(fClientIndex)];
    if (runProgram("xdg-mime", {"default", program.id, kMailto}) != 0) {
        muestro_error("No se pudo elegir " + program.name + " como programa de correo");
        return false;
    }
    const int status = runProgram("xdg-email", args, true);
    if (status != 0) {
        muestro_error("No se pudo abrir el mensaje en " + program.name +
                      (status > 0 ? " (xdg-email terminó con el código " + std::to_string(status) + ")"
                                  : std::string(" (no se pudo ejecutar xdg-email)")));
        return false;
    }
    return true;
}

int runProgram(const std::string& program, const std::vector<std::string>& args, bool mayStayOpen) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + kHandOverWait;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return -1;
        if (mayStayOpen && std::chrono::steady_clock::now() >= deadline) {
            // Still open after the hand-over: it is the mail program itself; reaped when it ends.
            std::thread([pid] {
                int ignored = 0;
                waitpid(pid, &ignored, 0);
            }).detach();
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kalma
