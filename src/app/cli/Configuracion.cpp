// kalma configuracion mostrar / fijar: the broker's configuration as the courier library holds it, shown
// and changed one field at a time. The customs-service password is never printed: only whether one is
// kept.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <variant>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "records/Configuracion.h"
#include "services/Errors.h"
#include "services/Utf8.h"
#include "services/Utilidades.h"

namespace kalma::cli {
namespace {

using Miembro = std::variant<std::string T_configuracion::*, int T_configuracion::*, bool T_configuracion::*>;

// A field by name and pointer to member. largo is counted with caracteres, not in bytes. A
// soloLectura field is shown but cannot be set.
struct Campo {
    const char* nombre;
    Miembro miembro;
    int largo = 0;  // characters the column holds; 0: no limit of the program's
    bool soloLectura = false;
};

// The fields in their declared order; the password and the checks are shown apart.
const std::vector<Campo>& campos() {
    using C = T_configuracion;
    // The list order is the order mostrar prints, and every listing walks this list.
    static const std::vector<Campo> lista = {
        {"declarante", &C::declarante, 100},
        {"casilla", &C::casilla, 100},
        {"ruc", &C::ruc, 20},
        {"prefijo", &C::prefijo, 20},
        {"agrega_prefijo", &C::agrega_prefijo},
        {"quitar_espacios", &C::quitar_espacios},
        {"cliente_msg_imp", &C::cliente_msg_imp},
        {"cliente_msg_exp", &C::cliente_msg_exp},
        {"lugar_guia_igual_manif", &C::lugar_guia_igual_manif},
        {"sustituir_especiales", &C::sustituir_especiales},
        {"car_especiales", &C::car_especiales, 100},
        {"email", &C::email, 240},
        {"dir_in", &C::dir_in},
        {"dir_out", &C::dir_out},
        {"dir_temp", &C::dir_temp},
        {"dir_resp", &C::dir_resp},
        {"userdna", &C::userdna, 100},
        {"passdna", &C::passdna},
        {"tipo_envio_dna", &C::tipo_envio_dna},
        {"cantEnvios", &C::cantEnvios},
        {"usar_firmador_externo", &C::usar_firmador_externo, 0, true},
        {"Id_firmador_externo", &C::Id_firmador_externo, 0, true},
        {"Addr_firmador_externo", &C::Addr_firmador_externo, 0, true},
        {"enviar_a_desa", &C::enviar_a_desa},
        {"salvar_resp", &C::salvar_resp},
    };
    return lista;
}

constexpr const char* kPassdna = "passdna";
constexpr const char* kPrefijoChequeo = "VALIDACION.";

// Compared after ASCII uppercasing, so "RUC" or "Ruc" finds "ruc". The first match in list order
// is returned, or null when none matches.
const Campo* busco_campo(const std::string& nombre) {
    for (const auto& c : campos())
        if (mayusculas_ascii(c.nombre) == mayusculas_ascii(nombre)) return &c;
    return nullptr;
}

// Read-only fields are left out, since fijar refuses them.
std::string nombres_de_campos() {
    std::string s;
    for (const auto& c : campos())
        if (!c.soloLectura) s += (s.empty() ? "" : ", ") + std::string(c.nombre);
    return s;
}

// A stored text as the terminal may show it: control characters (escape sequences among them, and the
// C1 controls in their UTF-8 form) written as \xHH or \u00HH, so that nothing stored acts on the terminal.
std::string visible(const std::string& s) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto u = static_cast<unsigned char>(s[i]);
        // Past the end, sigue is 0, so a lone 0xC2 as the last byte is copied unchanged.
        const auto sigue = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else if (u == 0xc2 && sigue >= 0x80 && sigue <= 0x9f) {
            out += "\\u00";
            out += hex[sigue >> 4];
            out += hex[sigue & 15];
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string como_texto(const T_configuracion& conf, const Campo& c) {
    // c.nombre is a const char*, so it is compared through std::string and not as a pointer. The
    // password text itself is never returned.
    if (c.nombre == std::string(kPassdna)) return conf.passdna.empty() ? "(vacía)" : "(guardada)";
    // std::visit picks the member's type, so bools print as sí or no, ints in decimal, and texts
    // as stored.
    return std::visit(
        [&](auto m) -> std::string {
            const auto& v = conf.*m;
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? "sí" : "no";
            else if constexpr (std::is_same_v<T, int>)
                return std::to_string(v);
            else
                return v;
        },
        c.miembro);
}

// Bools and ints keep their JSON types. The password appears only as the boolean passdna_guardada.
// Read-only fields are included, and the checks go last as an array of {campo, validar}.
QJsonObject como_json(const T_configuracion& conf) {
    QJsonObject o;
    for (const auto& c : campos()) {
        if (c.nombre == std::string(kPassdna)) {
            o.insert("passdna_guardada", !conf.passdna.empty());
            continue;
        }
        std::visit(
            [&](auto m) {
                const auto& v = conf.*m;
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>)
                    o.insert(c.nombre, QString::fromStdString(v));
                else
                    o.insert(c.nombre, v);
            },
            c.miembro);
    }
    QJsonArray checks;
    for (int i = 0; i < conf.validaciones.Count(); ++i)
        checks.append(QJsonObject{{"campo", QString::fromStdString(conf.validaciones.getitem(i).campo)},
                                  {"validar", conf.validaciones.getitem(i).validar}});
    o.insert("validaciones", checks);
    return o;
}

int mostrar(const QStringList& args) {
    Opciones parser("configuracion mostrar", "Muestra la configuración del despachante.");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("json", "En JSON, un objeto con un valor por campo."));
    if (const auto salida = parser.analizo(args)) return *salida;
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    const T_configuracion conf(&db);
    if (parser.isSet("json")) {
        std::cout << QJsonDocument(como_json(conf)).toJson(QJsonDocument::Compact).toStdString() << "\n";
    } else {
        // Names are padded to two columns past the longest one. "validaciones" is 12 characters,
        // fewer than the longest field name (lugar_guia_igual_manif, 22), so its padding stays
        // positive.
        size_t ancho = 0;
        for (const auto& c : campos()) ancho = std::max(ancho, std::string(c.nombre).size());
        for (const auto& c : campos())
            std::cout << c.nombre << std::string(ancho + 2 - std::string(c.nombre).size(), ' ')
                      << visible(como_texto(conf, c)) << "\n";
        std::cout << "validaciones";
        if (conf.validaciones.Count() == 0) std::cout << std::string(ancho + 2 - 12, ' ') << "(ninguna)";
        std::cout << "\n";
        for (int i = 0; i < conf.validaciones.Count(); ++i) {
            const auto& v = conf.validaciones.getitem(i);
            const std::string campo = visible(v.campo);
            // Check names are stored text, so they are measured in characters after escaping; n
            // counts the two-space indent too. With ancho 22, "PAIS" gives n = 6 and 18 spaces. A
            // name that overflows the column still gets one space.
            const size_t n = caracteres(campo) + 2;
            std::cout << "  " << campo << std::string(ancho + 2 > n ? ancho + 2 - n : 1, ' ')
                      << (v.validar ? "sí" : "no") << "\n";
        }
    }
    return termino();
}

bool marca(const std::string& valor, bool& b) {
    const std::string v = mayusculas_ascii(valor);
    // Uppercasing is ASCII only, so the í of "sí" stays as it is; both UTF-8 forms, Í (C3 8D) and
    // í (C3 AD), are listed. Anything unrecognized leaves b unchanged and answers false.
    if (v == "1" || v == "SI" || v == "S\xc3\x8d" || v == "S\xc3\xad") {
        b = true;
        return true;
    }
    if (v == "0" || v == "NO") {
        b = false;
        return true;
    }
    return false;
}

bool entero(const std::string& valor, int& n) {
    const auto [fin, ec] = std::from_chars(valor.data(), valor.data() + valor.size(), n);
    // The whole text must be an integer: "12 ", "+3" and "" fail, "-5" passes, and a value outside
    // int's range fails with result_out_of_range.
    return !valor.empty() && ec == std::errc() && fin == valor.data() + valor.size();
}

// What a text field's value must look like beyond its length; empty when it may be stored. An empty
// value always may: it clears the field.
std::string reparo(const std::string& nombre, const std::string& valor) {
    if (valor.empty()) return {};
    if (nombre == "email") {
        // Exactly one '@', neither first nor last, with no blanks, controls, ',', ';', '<' or '>'.
        // So "a@b" passes, while "@b", "a@", "a@b@c" and "a b@c" do not.
        const size_t arroba = valor.find('@');
        const bool forma =
            arroba != std::string::npos && arroba > 0 && arroba + 1 < valor.size() &&
            valor.find('@', arroba + 1) == std::string::npos &&
            std::none_of(valor.begin(), valor.end(), [](char ch) {
                const auto u = static_cast<unsigned char>(ch);
                return u <= 0x20 || u == 0x7f || ch == ',' || ch == ';' || ch == '<' || ch == '>';
            });
        if (!forma) return "una dirección de correo tiene la forma nombre@dominio, sin espacios";
    } else if (nombre == "ruc") {
        // Exactly 12 ASCII digits: "210000000013" passes, and dots or dashes fail.
        const bool forma = valor.size() == 12 && std::all_of(valor.begin(), valor.end(),
                                                             [](char ch) { return ch >= '0' && ch <= '9'; });
        if (!forma) return "el RUC son 12 dígitos, sin puntos ni guiones";
    } else if (nombre.rfind("dir_", 0) == 0) {
        std::error_code ec;
        // Every field whose name starts with dir_ must name a directory that exists now. With the
        // error_code overload, a failed check reports the folder as missing rather than throwing.
        if (!std::filesystem::is_directory(valor, ec)) return "la carpeta " + valor + " no existe";
    }
    return {};
}

// Sets the field from the typed value; a value that does not fit raises UsageError.
void asigno(T_configuracion& conf, const Campo& c, const std::string& valor) {
    const std::string nombre = c.nombre;
    std::visit(
        [&](auto m) {
            auto& v = conf.*m;
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                if (!marca(valor, v))
                    throw UsageError("Valor inválido para " + nombre + ": use 1 o 0 (sí o no)");
            } else if constexpr (std::is_same_v<T, int>) {
                if (!entero(valor, v))
                    throw UsageError("Valor inválido para " + nombre + ": debe ser un número entero");
            } else {
                // Length is checked before form, and in characters, so a multi-byte letter counts
                // once. A largo of 0, as on the dir_ fields, sets no limit here.
                if (c.largo > 0 && caracteres(valor) > static_cast<std::size_t>(c.largo))
                    throw UsageError("El valor de " + nombre + " tiene " + std::to_string(caracteres(valor)) +
                                     " caracteres; caben " + std::to_string(c.largo));
                if (const std::string r = reparo(nombre, valor); !r.empty())
                    throw UsageError("Valor inválido para " + nombre + ": " + r);
                // A text field is written only after both checks pass. Bools and ints are written
                // by marca and entero themselves.
                v = valor;
            }
        },
        c.miembro);
}

int fijar(const QStringList& args) {
    Opciones parser("configuracion fijar",
                    "Cambia un campo de la configuración del despachante. Sin VALOR, la contraseña de "
                    "Aduana (passdna) se lee de la entrada estándar, para que no quede en la lista de "
                    "procesos ni en el historial.");
    parser.agrego_alias();
    parser.agrego_posicional("CAMPO", "Nombre del campo, como lo muestra 'kalma configuracion mostrar'.");
    parser.agrego_posicional(
        "VALOR",
        "Valor nuevo: texto, número entero, o 1/0 (sí/no) en las marcas. Un valor que empieza con - va "
        "tras --: kalma configuracion fijar -- cliente_msg_exp -5. Una validación se fija con "
        "validacion.CAMPO: kalma configuracion fijar validacion.PAIS 1");
    if (const auto salida = parser.analizo(args)) return *salida;
    // The positional arguments are read directly rather than through a required list, because
    // VALOR may be left out for passdna.
    const QStringList pos = parser.positionalArguments();
    const Campo* campo = nullptr;
    std::optional<std::string> chequeo;  // the field of a check, for validacion.CAMPO
    std::string valor;
    try {
        if (pos.isEmpty()) throw UsageError("Indique el campo: kalma configuracion fijar CAMPO VALOR");
        const std::string nombre = pos[0].toStdString();
        // The prefix is matched uppercased, so validacion.PAIS and VALIDACION.pais both count. The
        // rest after the 11 prefix characters keeps its case: "validacion.PAIS" gives "PAIS".
        if (mayusculas_ascii(nombre).rfind(kPrefijoChequeo, 0) == 0) {
            chequeo = nombre.substr(std::string(kPrefijoChequeo).size());
            // A check name with blanks or control characters is refused, along with an empty one
            // such as "validacion.".
            const bool raro = std::any_of(chequeo->begin(), chequeo->end(), [](char ch) {
                return static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f;
            });
            if (chequeo->empty() || raro)
                throw UsageError(
                    "Indique el campo de la validación: kalma configuracion fijar validacion.PAIS 1");
            if (pos.size() < 2)
                throw UsageError("Falta el valor: kalma configuracion fijar " + nombre + " VALOR");
            valor = pos[1].toStdString();
        } else {
            campo = busco_campo(nombre);
            if (!campo) throw UsageError("Campo desconocido: " + nombre + "\nCampos: " + nombres_de_campos());
            if (campo->soloLectura)
                throw UsageError(std::string("El campo ") + campo->nombre + " es de solo lectura");
            if (pos.size() > 1) {
                valor = pos[1].toStdString();
            } else if (campo->nombre == std::string(kPassdna)) {
                // One line is read, and a trailing '\r' from a CRLF line ending is dropped. An
                // empty line stores an empty password, which reparo lets through.
                std::getline(std::cin, valor);
                if (!valor.empty() && valor.back() == '\r') valor.pop_back();
            } else {
                throw UsageError(std::string("Falta el valor: kalma configuracion fijar ") + campo->nombre +
                                 " VALOR");
            }
        }
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    T_configuracion conf(&db);
    // A check's value is validated only after connecting, and it is saved through salvo_validacion
    // rather than into a field of conf.
    if (chequeo) {
        bool validar = false;
        if (!marca(valor, validar)) {
            std::cerr << "Valor inválido para " << pos[0].toStdString() << ": use 1 o 0 (sí o no)\n";
            return kUso;
        }
        conf.salvo_validacion(*chequeo, validar);
        // The check name is printed uppercased, whatever case it was typed in.
        std::cout << "Guardado validacion." << mayusculas_ascii(*chequeo) << ": " << (validar ? "sí" : "no")
                  << "\n";
        return termino();
    }
    try {
        asigno(conf, *campo, valor);
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    // Only this field is written: what other workstations change at the same time stays.
    conf.salvo_campo(campo->nombre);
    // The field is reread through como_texto, so passdna prints only (guardada) or (vacía).
    std::cout << "Guardado " << campo->nombre << ": " << visible(como_texto(conf, *campo)) << "\n";
    return termino();
}

// Both commands register themselves statically, like the rest of the CLI.
Registro registroMostrar({"configuracion mostrar", "Muestra la configuración del despachante", mostrar});
Registro registroFijar({"configuracion fijar", "Cambia un campo de la configuración del despachante", fijar});

}  // namespace
}  // namespace kalma::cli
