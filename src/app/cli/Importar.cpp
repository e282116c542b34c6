// kalma importar: reads a courier manifest workbook as `kalma leer` does and stores its guides as one
// manifest of the courier database, as the window's import button does.
#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/cli/OpcionesManifiesto.h"
#include "app/cli/Progreso.h"
#include "app/core/Arranque.h"
#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "app/core/LargoTextos.h"
#include "app/core/LectorGuias.h"
#include "app/core/LeoPlanilla.h"
#include "app/core/ManifiestosRecientes.h"
#include "app/core/RevisoGuias.h"
#include "data/TImpQuery.h"
#include "services/Errors.h"
#include "services/Models.h"
#include "services/Utilidades.h"

namespace kalma::cli {
namespace {

// Splits the --guias value on commas, drops empty parts and trims the rest; the set merges
// duplicates. A value such as ",," yields no parts and raises UsageError.
std::set<std::string> guias_pedidas(const QString& lista) {
    std::set<std::string> out;
    for (const QString& g : lista.split(',', Qt::SkipEmptyParts)) out.insert(g.trimmed().toStdString());
    if (out.empty()) throw UsageError("--guias no nombra ninguna guía");
    return out;
}

// Unmarks the marked guides that have faults: answers what to tell about them (empty when there is none)
// and their bill numbers.
std::pair<std::string, std::vector<std::string>> omito_guias_con_errores(const TGuias& guias,
                                                                         std::vector<bool>& marcadas) {
    // marcadas is indexed by i without a bounds check, so it must hold one flag per guide. The
    // collected pointers refer into guias.
    std::vector<const TGuia*> malas;
    std::vector<std::string> omitidas;
    for (int i = 0; i < guias.Count(); ++i) {
        const TGuia& g = guias.Get_item(i);
        if (!marcadas[static_cast<size_t>(i)] || g.errores.empty()) continue;
        marcadas[static_cast<size_t>(i)] = false;
        malas.push_back(&g);
        omitidas.push_back(g.Conocimiento);
    }
    return {mensaje_guias_con_errores(malas, std::string::npos), std::move(omitidas)};
}

// `repetidas`: the checked guides already stored in another manifest; `guardadas` whether they were stored
// in this one too.
void escribo_json(const ResultadoImportacion& r, const std::vector<GuiaRepetida>& repetidas, bool guardadas) {
    // Writes the JSON by hand to stdout, passing texts through json_texto and writing numbers as
    // they are. Every repeated guide gets the same guardada value, taken from the
    // --permitir-repetidas choice, and its other manifests carry dates formatted as yyyy-MM-dd.
    std::cout << "{\"idManif\": " << r.idManif << ", \"guardadas\": " << r.guardadas << ", \"guias\": [";
    for (size_t i = 0; i < r.guias.size(); ++i)
        std::cout << (i ? ", " : "") << "{\"Conocimiento\": " << json_texto(r.guias[i].Conocimiento)
                  << ", \"id\": " << r.guias[i].id << "}";
    std::cout << "], \"repetidas\": [";
    for (size_t i = 0; i < repetidas.size(); ++i) {
        std::cout << (i ? ", " : "") << "{\"Conocimiento\": " << json_texto(repetidas[i].Conocimiento)
                  << ", \"guardada\": " << (guardadas ? "true" : "false") << ", \"manifiestos\": [";
        for (size_t j = 0; j < repetidas[i].manifiestos.size(); ++j) {
            const ManifiestoDeGuia& m = repetidas[i].manifiestos[j];
            std::cout << (j ? ", " : "") << "{\"id\": " << m.id << ", \"numero\": " << json_texto(m.numero)
                      << ", \"fecha\": " << json_texto(formateo_yyyymmdd(m.fecha, "yyyy-MM-dd")) << "}";
        }
        std::cout << "]}";
    }
    std::cout << "]}\n";
}

// A manifest field given on the command line that is wider than its column is the command line's fault,
// not the workbook's: refused before anything is read, naming the option.
void reviso_largos(const CamposManifiesto& campos) {
    // Maps a column to the option that fills it. A long column missing from this map is named by
    // its own description, t.que.
    static const std::map<std::string, const char*> kOpciones = {
        {"MANIFIESTOS.numero_manif", "--manifiesto"},
        {"MANIFIESTOS.transportista", "--transportista"},
        {"MANIFIESTOS.partida", "--partida"},
        {"MANIFIESTOS.destino", "--destino"},
        {"CONOCIMIENTOS.master", "--master"}};
    std::string m;
    for (const TextoLargo& t : campos_largos(campos)) {
        const auto it = kOpciones.find(t.columna);
        // Every field that is too long goes into one message, one per line, so the user sees all
        // of them before running again.
        m += std::string(m.empty() ? "" : "\n") + "El valor de " +
             (it == kOpciones.end() ? t.que : it->second) + " tiene " + std::to_string(t.largo) +
             " caracteres y la base admite " + std::to_string(t.limite) + ": acórtelo.";
    }
    if (!m.empty()) throw UsageError(m);
}

int importar(const QStringList& args) {
    Opciones parser("importar",
                    "Lee una planilla de manifiesto del courier y guarda sus guías como un manifiesto de la "
                    "base Courier.");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("manifiesto", "Número de manifiesto.", "N"));
    parser.agrego(QCommandLineOption("master", "Número de guía master.", "M"));
    parser.agrego(QCommandLineOption("partida", "Aeropuerto de partida del vuelo.", "P"));
    parser.agrego(QCommandLineOption("destino", "Aeropuerto de destino del vuelo.", "D"));
    parser.agrego(QCommandLineOption("transportista", "RUT del transportista.", "RUT"));
    parser.agrego(
        QCommandLineOption("tipo", "Tipo de manifiesto: ingreso (por defecto) o egreso.", "TIPO", "ingreso"));
    parser.agrego(QCommandLineOption("fecha", "Fecha del manifiesto (por defecto hoy).", "AAAA-MM-DD"));
    parser.agrego(QCommandLineOption(
        "guias", "Solo estas guías (Conocimiento, con o sin el prefijo KQZ, separadas por comas).",
        "N1,N2,..."));
    parser.agrego(
        QCommandLineOption("omitir-invalidas",
                           "Guarda las demás guías cuando algunas tienen datos que no se pueden leer "
                           "(sin esta opción no se guarda ninguna)."));
    parser.agrego(QCommandLineOption(
        "permitir-repetidas",
        "Guarda también las guías cuyo número ya está guardado en otro manifiesto (sin esta opción esas "
        "guías no se guardan y las demás sí)."));
    parser.agrego(QCommandLineOption("json", "Muestra el resultado como JSON."));
    parser.agrego_posicional("ARCHIVO", "Planilla .xlsx, .xls, .ods o .csv.");
    // If analizo returns a value, the command ends with that exit code. If it returns none, the
    // options are parsed and the import continues.
    if (const auto salida = parser.analizo(args)) return *salida;

    CamposManifiesto campos;
    Lectura lectura;
    std::set<std::string> pedidas;
    const QStringList archivos = parser.positionalArguments();
    // Every check that needs neither the database nor the workbook runs inside this try block, so
    // bad input exits with kUso before any connection is made.
    try {
        if (archivos.isEmpty())
            throw UsageError("Indique una planilla: kalma importar ARCHIVO --manifiesto N ...");
        campos.numero = parser.value("manifiesto").toStdString();
        campos.master = parser.value("master").toStdString();
        campos.partida = parser.value("partida").toStdString();
        campos.destino = parser.value("destino").toStdString();
        campos.transportista = parser.value("transportista").toStdString();
        campos.tipo = tipo_de_manifiesto(parser.value("tipo"));
        campos.fecha =
            parser.isSet("fecha") ? fecha_de_manifiesto(parser.value("fecha").toStdString()) : Date();
        if (parser.isSet("guias")) pedidas = guias_pedidas(parser.value("guias"));
        // Number and master cannot come from the database: say so before connecting.
        if (auto fallo = verifico_campos(campos);
            fallo && (fallo->campo == CampoManifiesto::Manifiesto || fallo->campo == CampoManifiesto::Master))
            throw UsageError(fallo->mensaje);
        reviso_largos(campos);
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    // The read takes the manifest's type and date from the fields that were just checked.
    lectura.tipo = campos.tipo;
    lectura.fecha = campos.fecha;
    // Ctrl-C stops the read, or the import after the guide being stored; a person at the terminal sees
    // how far each got.
    const bool json = parser.isSet("json");
    // Progress is shown only when --json is not set. Two separate counters cover reading the
    // workbook and storing the guides.
    AvanceEnTerminal avanceLectura("Leyendo la planilla", "filas", !json);
    AvanceEnTerminal avance("Guardando", "guías", !json);
    lectura.avance = &avanceLectura;

    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    // When the connection fails, the command ends with kSinBase before anything is read.
    if (!compartidos) return kSinBase;
    TImpQuery cons(&db, true);

    // As choosing the number in the window does, but only for what the command line left out.
    if (auto d = doy_ultimo_manifiesto(cons, campos.numero)) {
        if (!parser.isSet("transportista")) campos.transportista = d->transportista;
        if (!parser.isSet("partida")) campos.partida = d->partida;
        if (!parser.isSet("destino")) campos.destino = d->destino;
    }
    // This second check covers the complete set of fields, now including those filled in from the
    // database.
    if (auto fallo = verifico_campos(campos)) {
        std::cerr << fallo->mensaje << "\n";
        return kUso;
    }

    TGuias guias;
    ListModel lista;
    std::string status;
    ResultadoLectura leida;
    try {
        // leo_planilla fills guias and returns the read's warnings and whether it was stopped. A
        // stopped read stores nothing.
        leida = leo_planilla(*compartidos, archivos[0].toStdString(), lectura, guias, lista, status);
        if (leida.detenida) {
            std::cerr
                << "Importación detenida durante la lectura de la planilla: no se guardó ninguna guía.\n";
            return kDetenida;
        }
    } catch (const WorkbookError& e) {
        // The read's progress line is erased before the workbook error message is written.
        avanceLectura.borro();
        std::cerr << e.what() << "\n";
        return kPlanilla;
    }

    if (guias.Count() == 0) {
        std::cerr << kPlanillaSinGuias << ": no hay nada que importar\n";
        return kPlanilla;
    }
    for (const std::string& a : leida.avisos) std::cerr << a << "\n";
    // Without --guias every guide starts marked. With it, none is marked until the loop below
    // names it.
    std::vector<bool> marcadas(static_cast<size_t>(guias.Count()), pedidas.empty());
    // A guide is named by its bill number, or by the workbook's key as the courier's sheet writes it.
    std::map<std::string, size_t> indice;
    // emplace keeps the first position when a bill number appears more than once in the workbook,
    // so a name always selects the earliest such guide.
    for (int i = 0; i < guias.Count(); ++i)
        indice.emplace(guias.Get_item(i).Conocimiento, static_cast<size_t>(i));
    std::vector<std::string> faltan;
    for (const auto& g : pedidas) {
        auto it = indice.find(g);
        // A name not found as given is looked up again with kPrefijoCourier in front of it.
        if (it == indice.end()) it = indice.find(std::string(kPrefijoCourier) + g);
        if (it == indice.end())
            faltan.push_back(g);
        else
            marcadas[it->second] = true;
    }
    // Any unknown name stops the run before anything is stored, and all the unknown names are
    // listed together.
    if (!faltan.empty()) {
        std::cerr << "Guías que no están en la planilla:";
        for (const auto& g : faltan) std::cerr << ' ' << g;
        std::cerr << "\n";
        return kUso;
    }
    // A guide with faults is never stored; the others only when the user says so.
    if (const auto [errores, omitidas] = omito_guias_con_errores(guias, marcadas); !errores.empty()) {
        if (!parser.isSet("omitir-invalidas")) {
            std::cerr << errores
                      << "\nNo se guardó ninguna guía. Corrija la planilla, o importe las demás "
                         "con --omitir-invalidas.\n";
            return kPlanilla;
        }
        std::cerr << errores << "\nSe omiten:";
        for (const std::string& c : omitidas) std::cerr << ' ' << c;
        std::cerr << "\n";
        // If no marked guide remains, the run ends with kPlanilla before importo_guias is called.
        if (std::find(marcadas.begin(), marcadas.end(), true) == marcadas.end()) {
            std::cerr << "No queda ninguna guía que importar.\n";
            return kPlanilla;
        }
    }

    // A bill number already stored in another manifest: a mistyped manifest number would store the flight
    // twice. Those guides are stored here too only when the user says so.
    const std::vector<GuiaRepetida> repetidas = guias_repetidas(db, guias, marcadas, campos);
    const bool permitidas = parser.isSet("permitir-repetidas");
    if (!repetidas.empty()) {
        std::cerr << "Aviso: "
                  << (repetidas.size() == 1 ? std::string("1 guía ya está guardada")
                                            : std::to_string(repetidas.size()) + " guías ya están guardadas")
                  << " en otro manifiesto: " << texto_repetidas(repetidas) << ".\n";
        if (!permitidas) {
            // g.indice is a position in guias, so it clears that guide's flag in marcadas.
            for (const GuiaRepetida& g : repetidas) marcadas[static_cast<size_t>(g.indice)] = false;
            std::cerr << "No se guardan en el manifiesto " << campos.numero
                      << "; para guardarlas también en él: --permitir-repetidas.\n";
            if (std::find(marcadas.begin(), marcadas.end(), true) == marcadas.end()) {
                std::cerr << "No queda ninguna guía que importar.\n";
                return kPlanilla;
            }
        }
    }

    ResultadoImportacion r;
    try {
        // The inner catch erases the progress line for any exception and rethrows it, so the outer
        // handlers sort it by type. An exception of another type propagates out of importar.
        try {
            r = importo_guias(cons, guias, marcadas, campos, &avance);
        } catch (...) {
            avance.borro();
            throw;
        }
    } catch (const TextosLargos& e) {
        std::cerr << e.what() << "\n";
        return kPlanilla;
    } catch (const FalloGuia& e) {
        // e.guardadas counts the guides stored before the failing one, so adding 1 gives its place
        // among the marked guides: 4 stored prints 5.
        std::cerr << "No se guardó la guía " << e.Conocimiento << " (" << e.guardadas + 1
                  << " de las marcadas): " << e.what() << "\n";
        // A negative enManifiesto means the number of guides left in the manifest could not be
        // found.
        if (e.enManifiesto >= 0)
            std::cerr << (e.enManifiesto == 1 ? "Quedó " : "Quedaron ") << guias_guardadas(e.enManifiesto)
                      << " en el manifiesto " << campos.numero << " (id " << e.idManif
                      << "); vuelva a importar para completar.\n";
        else
            std::cerr << "No se pudo saber cuántas guías quedaron guardadas en el manifiesto "
                      << campos.numero << " (id " << e.idManif
                      << "); vuelva a importar: nada se guarda dos veces.\n";
        return kFalloBase;
    } catch (const DatabaseError& e) {
        std::cerr << "No se guardó el manifiesto " << campos.numero << ": " << e.what() << "\n";
        return kFalloBase;
    }
    // What was stored is told even when the run was stopped before the end.
    if (r.idManif != 0) {
        if (parser.isSet("json"))
            escribo_json(r, repetidas, permitidas);
        else
            std::cout << guias_guardadas(r.guardadas) << " en el manifiesto " << campos.numero << " (id "
                      << r.idManif << ").\n";
    }
    // The flush happens before the stop message and before the stream check, so a failed write to
    // stdout shows up in !std::cout.
    std::cout.flush();
    if (r.detenida) {
        std::cerr << "Importación detenida: "
                  << (r.guardadas == 1 ? "quedó guardada " : "quedaron guardadas ") << r.guardadas << " de "
                  << (r.marcadas == 1 ? "la guía marcada"
                                      : "las " + std::to_string(r.marcadas) + " guías marcadas")
                  << "; vuelva a importar para completar.\n";
        return kDetenida;
    }
    // A failed write to stdout gives kFalloBase even though the guides were already stored.
    if (!std::cout) return kFalloBase;
    // Guides left out for being stored elsewhere: the run did not store all that was asked.
    return repetidas.empty() || permitidas ? kOk : kPlanilla;
}

// This namespace-scope Registro is built during static initialization, passing the command's name,
// summary and entry function.
Registro registro({"importar", "Lee una planilla de manifiesto y guarda sus guías en la base Courier",
                   importar, true});

}  // namespace
}  // namespace kalma::cli
