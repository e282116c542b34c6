// kalma conocimiento validar: the findings of the checks before sending, for stored bills given by number or
// for every bill of a manifest, as the bill record finds them.
#include <iostream>
#include <map>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/cli/OpcionesManifiesto.h"
#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "catalogs/Consultas.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"
#include "services/Errors.h"

namespace kalma::cli {
namespace {

// This exit code is the 5 promised in the command's help text.
constexpr int kConErrores = 5;  // some bill has an error

// An empty numeros together with a manifest means every bill of that manifest.
struct Pedido {
    std::vector<std::string> numeros;
    int manifiesto = 0;  // 0: any
    bool envio = false;
    bool json = false;
};

std::optional<int> leo_pedido(Opciones& parser, const QStringList& args, Pedido& p) {
    parser.agrego_alias();
    parser.agrego(QCommandLineOption(
        "manifiesto",
        "Los del manifiesto de este id (el que muestra 'kalma manifiesto mostrar'): todos sus conocimientos, "
        "o solo los números indicados.",
        "N"));
    parser.agrego(QCommandLineOption("envio", "Valida para el envío: también que la guía tenga manifiesto."));
    parser.agrego(QCommandLineOption("json", "En JSON: una lista con un objeto por conocimiento."));
    parser.agrego_posicional("NUMERO...", "Números de los conocimientos, con o sin el prefijo KQZ.", true);
    if (const auto salida = parser.analizo(args)) return salida;
    try {
        // All positional numbers are kept in the order given, and that order sets the output
        // order.
        for (const QString& n : parser.positionalArguments()) p.numeros.push_back(n.toStdString());
        if (parser.isSet("manifiesto")) {
            bool ok = false;
            p.manifiesto = parser.value("manifiesto").toInt(&ok);
            if (!ok || p.manifiesto <= 0)
                throw UsageError("Id de manifiesto inválido: " + parser.value("manifiesto").toStdString() +
                                 " (se espera un entero positivo)");
        }
        // Either numbers or a manifest are required. When both are given, the manifest narrows
        // each number to the bills in it.
        if (p.numeros.empty() && !p.manifiesto)
            throw UsageError(
                "Indique los números o el manifiesto: kalma conocimiento validar NUMERO... | "
                "--manifiesto N");
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    // These two flags are read after validation, since reading them cannot fail.
    p.envio = parser.isSet("envio");
    p.json = parser.isSet("json");
    return std::nullopt;
}

// The ids of the bills asked for: each number in the order given (every stored bill of that number, in id
// order), or the manifest's bills by number. Nothing when some number or the manifest is not stored, after
// saying which.
std::optional<std::vector<int>> ids_pedidos(DBConn& db, const Pedido& p) {
    TImpQuery q(&db, true);
    // This text is built even when manifiesto is 0, but it is appended only when a manifest was
    // given.
    const std::string enManifiesto = "and manifiesto=" + std::to_string(p.manifiesto);
    if (p.numeros.empty()) {
        // With no numbers, the manifest must first be shown to exist, so an unknown id is reported
        // instead of coming back as an empty, clean result.
        if (consultas::enteros(q, {"select id from MANIFIESTOS", "where id=" + std::to_string(p.manifiesto)},
                               "id")
                .empty()) {
            std::cerr << "No hay manifiesto de id " << p.manifiesto << " guardado\n";
            return std::nullopt;
        }
        // Bills are ordered by number, and by id among bills that share a number.
        return consultas::enteros(q,
                                  {"select id from CONOCIMIENTOS",
                                   "where manifiesto=" + std::to_string(p.manifiesto), "order by numero, id"},
                                  "id");
    }
    std::vector<int> ids;
    bool faltan = false;
    // A number given twice adds its ids twice, so those bills are validated and printed twice.
    for (const auto& numero : p.numeros) {
        std::vector<std::string> lineas{"select id from CONOCIMIENTOS",
                                        "where numero=" + q.StrQuoted(numero)};
        if (p.manifiesto) lineas.push_back(enManifiesto);
        lineas.push_back("order by id");
        auto deEste = consultas::enteros(q, lineas, "id");
        if (deEste.empty()) {
            // The workbook's key without the courier's prefix names the bill too.
            lineas[1] = "where numero=" + q.StrQuoted(std::string(kPrefijoCourier) + numero);
            deEste = consultas::enteros(q, lineas, "id");
        }
        if (deEste.empty()) {
            std::cerr << "No hay conocimiento " << numero << " guardado";
            if (p.manifiesto) std::cerr << " en el manifiesto " << p.manifiesto;
            std::cerr << "\n";
            // Each missing number is reported before giving up, not just the first one.
            faltan = true;
        }
        ids.insert(ids.end(), deEste.begin(), deEste.end());
    }
    if (faltan) return std::nullopt;
    return ids;
}

// The kind of the manifest (0 entry, 1 exit), which decides whose address a bill must carry; -1 for a bill
// without a stored manifest.
int tipo_de(TImpQuery& q, std::map<int, int>& leidos, int manifiesto) {
    // The map caches one kind per manifest id, so each manifest is queried at most once across all
    // the bills.
    const auto it = leidos.find(manifiesto);
    if (it != leidos.end()) return it->second;
    const auto tipos = consultas::enteros(
        q, {"select tipo_manif from MANIFIESTOS", "where id=" + std::to_string(manifiesto)}, "tipo_manif");
    // A missing manifest row is cached as -1 too, so it is not looked up again.
    const int tipo = tipos.empty() ? -1 : tipos[0];
    leidos.emplace(manifiesto, tipo);
    return tipo;
}

// primero decides whether a separating comma goes before this object.
void en_json(std::ostream& out, const T_conocimiento& c, int resultado, bool primero) {
    out << (primero ? "" : ", ") << "{\"numero\": " << json_texto(c.numero)
        << ", \"resultado\": " << resultado << ", \"hallazgos\": [";
    bool uno = true;
    // Each finding becomes an object with its text and its estado; with no findings, hallazgos is
    // "[]".
    for (const auto& e : c.errores) {
        out << (uno ? "" : ", ") << "{\"texto\": " << json_texto(e.texto_error)
            << ", \"estado\": " << e.estado << "}";
        uno = false;
    }
    out << "]}";
}

void en_texto(std::ostream& out, const T_conocimiento& c, int resultado) {
    out << "Conocimiento " << c.numero << " (id " << c.id << "): "
        << (resultado == 0   ? "sin observaciones"
            : resultado == 1 ? "con errores, no se envía"
                             : "solo avisos")
        << "\n";
    for (const auto& e : c.errores)
        out << "  " << (e.estado == 1 ? "Error: " : "Aviso: ") << e.texto_error << "\n";
}

int validar(const QStringList& args) {
    Opciones parser(
        "conocimiento validar",
        "Valida conocimientos guardados antes de enviarlos: errores (impiden el envío) y avisos.\n"
        "Sale con 0 cuando ninguno tiene errores (puede haber avisos) y con 5 cuando alguno los "
        "tiene.");
    Pedido p;
    if (const auto salida = leo_pedido(parser, args, p)) return *salida;
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    // A false value means the connection failed, and the command ends with kSinBase.
    if (!compartidos) return kSinBase;
    const auto ids = ids_pedidos(db, p);
    // ids_pedidos has already said what is missing, so only the exit code is left to return.
    if (!ids) return kUso;
    compartidos->configuracion();  // the switches of the configurable checks
    // The shared bill record is reused, loaded afresh for each id.
    T_conocimiento& c = compartidos->conocimiento();
    TImpQuery q(&db, true);
    std::map<int, int> tipos;
    bool hayErrores = false;
    if (p.json) std::cout << "[";
    bool primero = true;
    for (int id : *ids) {
        if (!c.cargo(id)) continue;  // deleted meanwhile
        // The manifest's kind is set on the bill before the checks run, because it decides whose
        // address the bill must carry.
        c.tipo = tipo_de(q, tipos, c.manifiesto);
        const int resultado = c.errores_conoc(p.envio);
        // Once any bill returns 1, the flag stays set for the rest of the run.
        hayErrores = hayErrores || resultado == 1;
        if (p.json)
            en_json(std::cout, c, resultado, primero);
        else
            en_texto(std::cout, c, resultado);
        // primero turns false only after a bill was printed, so a bill skipped because it failed
        // to load adds no stray comma.
        primero = false;
    }
    if (p.json) std::cout << "]\n";
    // The stream is flushed first so that a failed write shows in its state and ends the command
    // with kFalloBase rather than a normal code.
    std::cout.flush();
    if (!std::cout) return kFalloBase;
    // Warnings alone still end with kOk; only errors give kConErrores.
    return hayErrores ? kConErrores : kOk;
}

Registro registro({"conocimiento validar", "Valida conocimientos guardados antes de enviarlos", validar});

}  // namespace
}  // namespace kalma::cli
