// kalma informe mercaderias|envios: the goods report (goods lines of shipment-type-8 bills counted by goods
// type) and the bills of one shipment type over a range of manifest dates, as the bill record's lists
// make them.
#include <iostream>
#include <optional>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/cli/OpcionesManifiesto.h"
#include "app/core/Compartidos.h"
#include "data/DatabaseError.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"
#include "services/Errors.h"
#include "services/Json.h"

namespace kalma::cli {
namespace {

// A whole number above zero given to option `nombre`; UsageError otherwise.
int entero_positivo(const Opciones& parser, const QString& nombre) {
    bool ok = false;
    const int v = parser.value(nombre).toInt(&ok);
    if (!ok || v < 1)
        throw UsageError("--" + nombre.toStdString() + " espera un número entero mayor que cero, no \"" +
                         parser.value(nombre).toStdString() + "\"");
    return v;
}

// --desde and --hasta, both or neither, the first not after the second.
std::optional<std::pair<TDateTime, TDateTime>> rango(const Opciones& parser) {
    // With neither date given the answer is empty, which callers read as no date filter. With only
    // one of the two given, the call is a usage error.
    if (!parser.isSet("desde") && !parser.isSet("hasta")) return std::nullopt;
    if (!parser.isSet("desde") || !parser.isSet("hasta"))
        throw UsageError("Indique las dos fechas: --desde AAAA-MM-DD --hasta AAAA-MM-DD");
    const TDateTime d = fecha_de_manifiesto(parser.value("desde").toStdString());
    const TDateTime h = fecha_de_manifiesto(parser.value("hasta").toStdString());
    // Equal dates pass this check, so --desde and --hasta on the same day select a one-day range.
    if (d > h) throw UsageError("La fecha --desde es posterior a --hasta");
    return std::make_pair(d, h);
}

// The dates the user gave, written back in the same AAAA-MM-DD form for the JSON fields "desde"
// and "hasta".
std::string iso(TDateTime f) {
    return FormatDateTime("yyyy-MM-dd", f);
}

// A date as the lists show it (dd/MM/yyyy) in AAAA-MM-DD; any other text as it is.
std::string iso_de_lista(const std::string& s) {
    // Only the length and the two slash positions are checked, not whether the other characters
    // are digits. The year comes from characters 6 to 9, the month from 3 and 4, and the day from
    // 0 and 1.
    if (s.size() == 10 && s[2] == '/' && s[5] == '/')
        return s.substr(6, 4) + "-" + s.substr(3, 2) + "-" + s.substr(0, 2);
    return s;
}

// Tabs and line breaks become blanks, so a text field cannot split a tab-separated output line or
// add a line.
std::string celda(std::string s) {
    for (char& ch : s)
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

// A missing sub-item reads as empty text rather than indexing past the end. The empty string is
// static, so the returned reference stays valid after the call.
const std::string& sub(const ListRow& f, size_t i) {
    static const std::string vacio;
    return i < f.subItems.size() ? f.subItems[i] : vacio;
}

// Checks the options first, then connects, then confirms the named manifest exists. It asks the
// bill record for the counts and prints them as JSON or as tab-separated text.
int mercaderias(const QStringList& args) {
    Opciones parser("informe mercaderias",
                    "Cuenta las líneas de mercadería de los conocimientos de tipo de envío 8 por tipo de "
                    "mercadería: de un manifiesto (--manifiesto, su id como lo muestra 'kalma manifiesto "
                    "listar') o de los manifiestos de un rango de fechas; sin ninguno, de todos.");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("manifiesto", "Id del manifiesto.", "N"));
    parser.agrego(QCommandLineOption("desde", "Primera fecha de manifiesto.", "AAAA-MM-DD"));
    parser.agrego(QCommandLineOption("hasta", "Última fecha de manifiesto.", "AAAA-MM-DD"));
    parser.agrego(QCommandLineOption("tipo", "Solo este tipo de mercadería (su código).", "CODIGO"));
    parser.agrego(QCommandLineOption(
        "json",
        "En JSON: {\"manifiesto\", \"desde\", \"hasta\", \"tipo\", \"tipos\": [{\"codigo\", "
        "\"descripcion\", \"cantidad\"}], \"total\"}."));
    // When parsing answers an exit code, the command ends with it before any checks or connection.
    if (const auto salida = parser.analizo(args)) return *salida;
    std::optional<int> manifiesto;
    std::optional<std::pair<TDateTime, TDateTime>> fechas;
    try {
        if (parser.isSet("manifiesto")) manifiesto = entero_positivo(parser, "manifiesto");
        fechas = rango(parser);
        // A single manifest and a date range exclude each other; giving both is a usage error.
        if (manifiesto && fechas)
            throw UsageError("Indique --manifiesto o el rango --desde --hasta, no los dos");
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    // When --tipo is absent this is empty text, and the JSON then shows "tipo" as null.
    const std::string tipo = parser.value("tipo").toStdString();
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    // Without a connection the command ends with kSinBase and prints nothing on standard output.
    if (!compartidos) return kSinBase;
    try {
        if (manifiesto) {
            TImpQuery q(&db, true);
            // The id comes from entero_positivo, so the text joined into the query holds only
            // digits.
            q.Abro({"select id from MANIFIESTOS", "where id=" + std::to_string(*manifiesto)});
            const bool existe = !q.Eof();
            q.Close();
            // An unknown id gets its own exit code, kNoEncontrado, instead of printing a report
            // with no counts.
            if (!existe) {
                std::cerr << "No hay manifiesto con id " << *manifiesto << "\n";
                return kNoEncontrado;
            }
        }
        // A manifest on its own counts whatever its date.
        const TDateTime desde = fechas ? fechas->first : EncodeDate(1900, 1, 1);
        // With no range given, the bounds from 1900-01-01 to 9999-12-31 let every manifest date
        // through.
        const TDateTime hasta = fechas ? fechas->second : EncodeDate(9999, 12, 31);
        ListModel lista;
        // When no manifest was named, 0 is passed in its place.
        compartidos->conocimiento().cantidadPorTiposDeMercaderia(lista, manifiesto.value_or(0), desde, hasta,
                                                                 tipo);
        // The last row of the list is read as the total row. The JSON loop below stops one row
        // short of it, and the text output prints it as its last line.
        const ListRow& total = lista.rows.back();
        if (parser.isSet("json")) {
            std::cout << "{\"manifiesto\": " << (manifiesto ? std::to_string(*manifiesto) : "null")
                      << ", \"desde\": " << (fechas ? json_texto(iso(fechas->first)) : "null")
                      << ", \"hasta\": " << (fechas ? json_texto(iso(fechas->second)) : "null")
                      << ", \"tipo\": " << (tipo.empty() ? "null" : json_texto(tipo)) << ",\n \"tipos\": [";
            // Each code is printed through json_texto, but the count goes in as written, unquoted,
            // so it stands as a JSON number.
            for (size_t i = 0; i + 1 < lista.rows.size(); ++i) {
                const ListRow& f = lista.rows[i];
                std::cout << (i ? ",\n  " : "\n  ") << "{\"codigo\": " << json_texto(f.caption)
                          << ", \"descripcion\": " << json_texto(sub(f, 0)) << ", \"cantidad\": " << sub(f, 1)
                          << "}";
            }
            std::cout << "],\n \"total\": " << sub(total, 1) << "}\n";
        } else {
            std::cout << "Código\tDescripción\tCantidad\n";
            for (const auto& f : lista.rows)
                std::cout << celda(f.caption) << "\t" << celda(sub(f, 0)) << "\t" << sub(f, 1) << "\n";
        }
    } catch (const DatabaseError& e) {
        std::cerr << "Falló una sentencia en la base: " << e.what() << "\n";
        return kFalloBase;
    }
    return termino();
}

// Unlike the goods report, the shipment type and both dates are required here. Missing any of them
// is a usage error before the database is touched.
int envios(const QStringList& args) {
    Opciones parser("informe envios",
                    "Lista los conocimientos de un tipo de envío en los manifiestos de un rango de fechas, "
                    "los más recientes primero, con sus pagos y las sumas de peso, valor FOB y flete.");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("tipo-envio", "Código del tipo de envío.", "N"));
    parser.agrego(QCommandLineOption("desde", "Primera fecha de manifiesto.", "AAAA-MM-DD"));
    parser.agrego(QCommandLineOption("hasta", "Última fecha de manifiesto.", "AAAA-MM-DD"));
    parser.agrego(QCommandLineOption(
        "json",
        "En JSON: {\"tipo_envio\", \"desde\", \"hasta\", \"conocimientos\": [{\"id\", "
        "\"id_manifiesto\", \"manifiesto\", \"fecha\", \"numero\", \"nombre\", \"documento\", "
        "\"fecha_nacimiento\", \"pagos\", \"peso\", \"valor_fob\", \"valor_flete\"}], \"totales\": "
        "{\"guias\", \"peso\", \"valor_fob\", \"valor_flete\"}}."));
    if (const auto salida = parser.analizo(args)) return *salida;
    int tipoEnvio = 0;
    std::pair<TDateTime, TDateTime> fechas;
    try {
        if (!parser.isSet("tipo-envio")) throw UsageError("Falta el tipo de envío: --tipo-envio N");
        tipoEnvio = entero_positivo(parser, "tipo-envio");
        const auto r = rango(parser);
        if (!r) throw UsageError("Falta el rango de fechas: --desde AAAA-MM-DD --hasta AAAA-MM-DD");
        fechas = *r;
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    if (!compartidos) return kSinBase;
    try {
        ListModel lista;
        StatusBarModel barra;
        // Both bounds go to the record as yyyyMMdd text, and it fills the status bar model with
        // its sums.
        compartidos->conocimiento().cargoListaDeConocimientos(
            lista, tipoEnvio, FormatDateTime("yyyyMMdd", fechas.first),
            FormatDateTime("yyyyMMdd", fechas.second), &barra);
        // The sums as the status bar writes them, after their captions.
        auto suma = [&](int panel) {
            const std::string& t = barra.panel(panel);
            return t.substr(t.find(": ") + 2);
        };
        if (parser.isSet("json")) {
            std::cout << "{\"tipo_envio\": " << tipoEnvio << ", \"desde\": " << json_texto(iso(fechas.first))
                      << ", \"hasta\": " << json_texto(iso(fechas.second)) << ",\n \"conocimientos\": [";
            for (size_t i = 0; i < lista.rows.size(); ++i) {
                const ListRow& f = lista.rows[i];
                // A bill's id is read from stateIndex and its manifest's id from data, both
                // written as bare numbers.
                std::cout << (i ? ",\n  " : "\n  ") << "{\"id\": " << f.stateIndex
                          << ", \"id_manifiesto\": " << f.data
                          << ", \"manifiesto\": " << json_texto(f.caption)
                          << ", \"fecha\": " << json_texto(iso_de_lista(sub(f, 0)))
                          << ", \"numero\": " << json_texto(sub(f, 1))
                          << ", \"nombre\": " << json_texto(sub(f, 2))
                          << ", \"documento\": " << json_texto(sub(f, 3))
                          << ", \"fecha_nacimiento\": " << json_texto(iso_de_lista(sub(f, 4)))
                          << ", \"pagos\": " << json_texto(sub(f, 5)) << ", \"peso\": " << sub(f, 6)
                          << ", \"valor_fob\": " << sub(f, 7) << ", \"valor_flete\": " << sub(f, 8) << "}";
            }
            // The number of guides is counted from the rows. Weight, FOB value and freight come
            // from status panels 1 to 3; panel 0 is only printed in the text output.
            std::cout << "],\n \"totales\": {\"guias\": " << lista.count() << ", \"peso\": " << suma(1)
                      << ", \"valor_fob\": " << suma(2) << ", \"valor_flete\": " << suma(3) << "}}\n";
        } else {
            std::cout << "Manifiesto\tFecha\tGuía\tConsignatario\tDocumento\tNacimiento\tPagos\tPeso\tValor "
                         "FOB\tValor flete\n";
            for (const auto& f : lista.rows) {
                std::cout << celda(f.caption);
                for (const auto& s : f.subItems) std::cout << "\t" << celda(s);
                std::cout << "\n";
            }
            // Text mode prints the four status panels exactly as the record wrote them, captions
            // included.
            for (int i = 0; i < 4; ++i) std::cout << barra.panel(i) << "\n";
        }
    } catch (const DatabaseError& e) {
        std::cerr << "Falló una sentencia en la base: " << e.what() << "\n";
        return kFalloBase;
    }
    return termino();
}

// Each Registro pairs a command's words and summary with the function that runs it.
Registro registroMercaderias({"informe mercaderias", "Cuenta las líneas de mercadería por tipo de mercadería",
                              mercaderias});
Registro registroEnvios({"informe envios",
                         "Lista los conocimientos de un tipo de envío en un rango de fechas", envios});

}  // namespace
}  // namespace kalma::cli
