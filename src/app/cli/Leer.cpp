// kalma leer: reads a courier manifest workbook into guides, as the window's open button does, and prints
// them (the list's six columns and the shipment type, or JSON). Stores no manifest and no guide; connecting
// brings the catalog tables up to date, as every start of the program does.
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string_view>

#include "app/cli/Comandos.h"
#include "app/cli/GuiasJson.h"
#include "app/cli/Opciones.h"
#include "app/cli/OpcionesManifiesto.h"
#include "app/cli/Progreso.h"
#include "app/core/Arranque.h"
#include "app/core/BaseCourier.h"
#include "app/core/BaseSqlite.h"
#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/LectorGuias.h"
#include "app/core/LeoPlanilla.h"
#include "data/DBConn.h"
#include "services/Errors.h"
#include "services/Models.h"
#include "workbook/Workbook.h"

namespace kalma::cli {
namespace {

// A text on one line: tabs and line breaks inside a cell would split the guide's line.
void enLinea(std::string& out, const std::string& s) {
    for (char c : s) out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
}

// The list's lines (the window's list rows, made one at a time) and each guide's shipment type, handed to
// `escribo` in pieces of some hundred kilobytes; false when a write failed.
bool listo(const TGuias& guias, const std::function<bool(std::string_view)>& escribo) {
    constexpr std::size_t kPieza = 256 << 10;
    std::string out;
    out.reserve(kPieza + 4096);
    int i = 0;
    for (const TGuia& g : guias) {
        const ListRow row = fila_de_guia(g, i++);
        enLinea(out, row.caption);
        for (const std::string& s : row.subItems) {
            out += '\t';
            enLinea(out, s);
        }
        out += '\t';
        out += std::to_string(g.TipoEnvio);
        out += '\n';
        if (out.size() >= kPieza) {
            if (!escribo(out)) return false;
            out.clear();
        }
    }
    return escribo(out);
}

int leer(const QStringList& args) {
    Opciones parser("leer",
                    "Lee una planilla de manifiesto del courier y lista sus guías: Conocimiento, Remitente, "
                    "Consignatario, Mercadería, Bultos, Peso y tipo de envío, separados por tabuladores.");
    parser.agrego_alias();
    parser.agrego(
        QCommandLineOption("tipo", "Tipo de manifiesto: ingreso (por defecto) o egreso.", "TIPO", "ingreso"));
    parser.agrego(QCommandLineOption("fecha", "Fecha del manifiesto (por defecto hoy).", "AAAA-MM-DD"));
    parser.agrego(QCommandLineOption(
        "json",
        "Muestra las guías como JSON: {\"guias\":[...],\"avisos\":[...]}; una guía con datos que no se "
        "pueden leer lleva \"errores\":[...]."));
    parser.agrego_posicional("ARCHIVO", "Planilla .xlsx, .xls, .ods o .csv.");
    if (const auto salida = parser.analizo(args)) return *salida;
    const QStringList archivos = parser.positionalArguments();
    Lectura lectura;
    AvanceEnTerminal avance("Leyendo la planilla", "filas", !parser.isSet("json"));
    lectura.avance = &avance;
    try {
        if (archivos.isEmpty()) throw UsageError("Indique una planilla: kalma leer ARCHIVO");
        lectura.tipo = tipo_de_manifiesto(parser.value("tipo"));
        lectura.fecha =
            parser.isSet("fecha") ? fecha_de_manifiesto(parser.value("fecha").toStdString()) : Date();
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }

    // The workbook is opened while the database connects: neither needs the other. The connection's
    // process-wide set-up (its character set) is done before the second thread starts.
    DBConn::PrepareProcess();
    auto abierta = std::async(std::launch::async,
                              [archivo = archivos[0].toStdString()] { return Workbook::open(archivo); });
    // Without a courier database the workbook is read with the reference catalogs that a new database gets,
    // in a throwaway one (removed after the connection closes).
    std::optional<QTemporaryDir> referencia;
    DBConn db;
    std::unique_ptr<Compartidos> compartidos;
    if (const std::string motivo = sin_base_courier(parser.alias()); !motivo.empty()) {
        referencia.emplace();
        if (!referencia->isValid() ||
            !abro_sqlite(db, "KALMA_REFERENCIA", referencia->filePath("referencia.db").toStdString())) {
            std::cerr << "No se pudo crear una base temporal para leer sin base Courier\n";
            return kSinBase;
        }
        provisiono_base(db);
        std::cerr << "Aviso: " << motivo << "\n"
                  << "La planilla se lee con los catálogos de referencia de una base nueva; no se guarda "
                     "nada.\n";
        compartidos = creo_compartidos_o_aviso(db);
    } else {
        compartidos = conecto_o_aviso(db, parser.alias());
    }
    if (!compartidos) return kSinBase;

    // The guides of a large manifest are some hundred thousand small blocks, and the program ends once they
    // are printed: they are left to the system at exit instead of being freed one by one (a tenth of the
    // run on a 20,000-guide manifest). Held by a static reference, they stay reachable to the end, so leak
    // checkers do not count them. The list rows are made as they are printed, never all at once.
    static TGuias& guias = *new TGuias;
    std::string status;
    ResultadoLectura r;
    try {
        r = leo_planilla(*compartidos, abierta.get(), lectura, guias, status);
    } catch (const WorkbookError& e) {
        avance.borro();
        std::cerr << e.what() << "\n";
        return kPlanilla;
    }
    if (r.detenida) {
        std::cerr << "Lectura detenida: no se listó ninguna guía.\n";
        return kDetenida;
    }
    if (guias.Count() == 0) {
        std::cerr << kPlanillaSinGuias << "\n";
        return kPlanilla;
    }
    for (const std::string& a : r.avisos) std::cerr << a << "\n";
    if (!r.sinProrratear.empty()) {
        std::cerr << "Guías sin bultos del embarque, con el peso sin prorratear:";
        for (const auto& c : r.sinProrratear) std::cerr << ' ' << c;
        std::cerr << "\n";
    }
    // Every guide is listed, those with faults too (with "errores" in the JSON); the exit says they exist.
    const std::string errores = mensaje_guias_con_errores(guias, std::string::npos);
    if (!errores.empty()) std::cerr << errores << "\n";
    // Written as it is made: the output of a large manifest is tens to hundreds of megabytes.
    const auto escribo = [](std::string_view pieza) {
        return std::fwrite(pieza.data(), 1, pieza.size(), stdout) == pieza.size();
    };
    const bool escrito = parser.isSet("json") ? guias_json(guias, r.avisos, escribo) : listo(guias, escribo);
    if (std::fflush(stdout) != 0 || !escrito) {
        std::cerr << "No se pudo escribir la salida\n";
        return kFalloBase;
    }
    return errores.empty() ? kOk : kPlanilla;
}

Registro registro({"leer", "Lee una planilla de manifiesto y lista sus guías", leer, true});

}  // namespace
}  // namespace kalma::cli
