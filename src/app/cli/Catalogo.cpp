// kalma catalogo listar, kalma lugar resolver, kalma peso convertir: the reference catalogs from the
// command line, answered by the same catalog objects the window uses.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>
#include <functional>
#include <iostream>
#include <map>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "catalogs/Clientes.h"
#include "catalogs/CouPesos.h"
#include "catalogs/Lugares.h"
#include "catalogs/Operaciones.h"
#include "catalogs/TipoDocDna.h"
#include "catalogs/TipoPagos.h"
#include "catalogs/Transportista.h"
#include "catalogs/Uc.h"
#include "data/DatabaseError.h"
#include "services/Errors.h"
#include "services/Utilidades.h"

namespace kalma::cli {
namespace {

// One listed element: the code is always kept as text, and numerico only decides how JSON writes
// it.
struct Fila {
    std::string codigo;
    std::string nombre;
    bool numerico = false;  // the code is a number (written as one in JSON)
};

// An item with no codeText takes its numeric code: code 7 with empty codeText gives {"7", text,
// true}. An item with codeText "UY" gives {"UY", text, false}.
std::vector<Fila> de_combo(const ComboModel& c) {
    std::vector<Fila> filas;
    for (const auto& i : c.items)
        filas.push_back(i.codeText.empty() ? Fila{std::to_string(i.code), i.text, true}
                                           : Fila{i.codeText, i.text});
    return filas;
}

// The row caption is the code, and the first sub-item is the name; a row without sub-items gets an
// empty name.
std::vector<Fila> de_lista(const ListModel& l) {
    std::vector<Fila> filas;
    for (const auto& r : l.rows)
        filas.push_back({r.caption, r.subItems.empty() ? std::string() : r.subItems[0]});
    return filas;
}

using Lister = std::function<std::vector<Fila>(DBConn&, const std::string& pais)>;

// Each catalog by its command-line name, listed by its own fill.
const std::map<std::string, Lister>& catalogos() {
    // Built once on first use. std::map keeps the names sorted, so help and error texts list them
    // alphabetically.
    static const std::map<std::string, Lister> m{
        {"transportistas",
         [](DBConn& db, const std::string&) {
             ListModel l;
             T_transportista(&db).listoCodigoDescripcion(l);
             return de_lista(l);
         }},
        {"operaciones",
         [](DBConn& db, const std::string&) {
             std::vector<Fila> filas;
             const T_operaciones o(&db);
             // Operations are read straight from their loaded data rather than through a list or
             // combo model.
             for (int i = 0; i < o.Datos().Count(); ++i)
                 filas.push_back({o.Datos().get_item(i).codigo, o.Datos().get_item(i).nombre});
             return filas;
         }},
        {"tarjetas",
         [](DBConn& db, const std::string&) {
             ComboModel c;
             T_tipo_pagos(&db).cargo_combo(c);
             return de_combo(c);
         }},
        {"emisores",
         [](DBConn& db, const std::string&) {
             ComboModel c;
             T_tipo_pagos(&db).cargo_combo_codigo_emisores(c);
             return de_combo(c);
         }},
        {"unidades",
         [](DBConn& db, const std::string&) {
             ComboModel c;
             TUc(&db, false).cargo_combo(c);
             return de_combo(c);
         }},
        {"documentos",
         [](DBConn& db, const std::string&) {
             ComboModel c;
             T_tipo_doc_dna(&db).cargo_combo(c);
             return de_combo(c);
         }},
        {"pesos",
         [](DBConn& db, const std::string&) {
             ListModel l;
             T_cou_pesos(&db).listoCodigoDescripcion(l);
             return de_lista(l);
         }},
        {"clientes",
         [](DBConn& db, const std::string&) {
             ComboModel c;
             T_cliente(&db).cargo_combo(c);
             return de_combo(c);
         }},
        {"lugares",
         [](DBConn& db, const std::string& pais) {
             ListModel l;
             T_lugares lugares(&db, &db);
             // With no country every place is listed; with one, only that country's places.
             if (pais.empty())
                 lugares.listoCodigoDescripcion(l);
             else
                 lugares.cargoLugarPorPais(pais, l);
             return de_lista(l);
         }},
    };
    return m;
}

// The names come from the map itself, so a catalog added there appears in help and errors with no
// other change.
std::string nombres_de_catalogos() {
    std::string s;
    for (const auto& [nombre, lister] : catalogos()) s += (s.empty() ? "" : ", ") + nombre;
    return s;
}

// A two-letter country code as --pais takes it; empty when none was given. Throws UsageError.
std::string pais_de(const Opciones& parser) {
    if (!parser.isSet("pais")) return {};
    // The value is trimmed and uppercased before the check, so " uy " is taken as "UY". The error
    // quotes the value as typed.
    const std::string pais = mayusculas_ascii(recorto(parser.value("pais").toStdString()));
    // The cast to unsigned char keeps isalpha defined for bytes above 0x7f, which then count as
    // non-letters here.
    if (pais.size() != 2 || !std::isalpha(static_cast<unsigned char>(pais[0])) ||
        !std::isalpha(static_cast<unsigned char>(pais[1])))
        throw UsageError("El país debe ser un código ISO de dos letras (por ejemplo UY), no \"" +
                         parser.value("pais").toStdString() + "\"");
    return pais;
}

QCommandLineOption opcion_pais(const QString& para) {
    return QCommandLineOption("pais", "Código ISO de dos letras del país " + para + ".", "ISO");
}

// The positional arguments, or a usage error naming the first one missing.
QStringList argumentos(const Opciones& parser, const std::vector<const char*>& nombres,
                       const std::string& uso) {
    // A short list names the first missing argument by its index. For example, "peso convertir 12"
    // has size 1, so the error names "UNIDAD". Extra arguments are not rejected here.
    const QStringList a = parser.positionalArguments();
    if (a.size() < static_cast<qsizetype>(nombres.size()))
        throw UsageError(std::string("Falta el argumento ") + nombres[static_cast<size_t>(a.size())] +
                         ": kalma " + uso);
    return a;
}

int catalogoListar(const QStringList& args) {
    Opciones parser("catalogo listar",
                    "Lista el código y el nombre de cada elemento de un catálogo, como lo llena su lista: " +
                        nombres_de_catalogos() + ".");
    parser.agrego_alias();
    parser.agrego(
        QCommandLineOption("json", "Muestra la lista como JSON: [{\"codigo\":...,\"nombre\":...}]."));
    parser.agrego(opcion_pais("de los lugares (solo con lugares)"));
    parser.agrego_posicional("NOMBRE", "Catálogo: " + QString::fromStdString(nombres_de_catalogos()) + ".");
    if (const auto salida = parser.analizo(args)) return *salida;
    // lister points into the static map, so it stays valid after the try block ends.
    std::string pais;
    const Lister* lister = nullptr;
    // Every usage check runs before connecting, so a bad name or option ends with kUso without
    // touching the database.
    try {
        const std::string nombre = argumentos(parser, {"NOMBRE"}, "catalogo listar NOMBRE")[0].toStdString();
        const auto it = catalogos().find(nombre);
        if (it == catalogos().end())
            throw UsageError("Catálogo desconocido: " + nombre + " (son " + nombres_de_catalogos() + ")");
        lister = &it->second;
        pais = pais_de(parser);
        // --pais given for any other catalog is an error rather than being silently ignored.
        if (!pais.empty() && nombre != "lugares") throw UsageError("La opción --pais solo vale para lugares");
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    // Called outside the try, so a UsageError from a catalog's fill is not turned into kUso here.
    const std::vector<Fila> filas = (*lister)(db, pais);
    if (parser.isSet("json")) {
        QJsonArray a;
        for (const auto& f : filas) {
            QJsonObject o;
            // Only codes that de_combo wrote from an integer are marked numerico, so stoll reads
            // back what to_string produced. For example, "7" becomes 7 in JSON.
            if (f.numerico)
                o.insert("codigo", static_cast<qint64>(std::stoll(f.codigo)));
            else
                o.insert("codigo", QString::fromStdString(f.codigo));
            o.insert("nombre", QString::fromStdString(f.nombre));
            a.append(o);
        }
        // Compact JSON keeps the whole array on one line.
        std::cout << QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString() << "\n";
    } else {
        // The text form is one tab-separated code and name per line.
        for (const auto& f : filas) std::cout << f.codigo << "\t" << f.nombre << "\n";
    }
    return kOk;
}

int lugarResolver(const QStringList& args) {
    Opciones parser(
        "lugar resolver",
        "Muestra el código de un lugar (país, un blanco y lugar: UY MVD) dado con o sin blanco, como "
        "código de tres letras o por su nombre, y aprende la referencia como lo hace la importación. "
        "Sale con 5 cuando el lugar no está en el catálogo.");
    parser.agrego_alias();
    parser.agrego(opcion_pais("donde buscarlo"));
    parser.agrego_posicional("TEXTO", "El lugar como llega: UY MVD, UYMVD, MVD o MONTEVIDEO.");
    if (const auto salida = parser.analizo(args)) return *salida;
    std::string texto, pais;
    try {
        // The text is passed on as typed; it is only required not to be blank once trimmed.
        texto = argumentos(parser, {"TEXTO"}, "lugar resolver TEXTO")[0].toStdString();
        if (recorto(texto).empty()) throw UsageError("Falta el lugar a resolver");
        pais = pais_de(parser);
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    T_lugares lugares(&db, &db);
    // First read as a code, with or without the blank between country and place.
    std::string codigo = lugares.doy_cod_lugar(texto, pais);
    // A name is looked up as it is; it is not learned as a reference, which holds codes.
    if (codigo.empty()) codigo = lugares.doy_iso_de_lugar_por_nombre(texto, pais);
    if (codigo.empty()) {
        std::cerr << "No se encontró el lugar \"" << texto << "\"" << (pais.empty() ? "" : " en " + pais)
                  << " en el catálogo de lugares.\n";
        // Exit code 5, which the command's help promises for a place not in the catalog.
        return kNoEncontrado;
    }
    std::cout << codigo << "\n";
    return kOk;
}

int pesoConvertir(const QStringList& args) {
    Opciones parser("peso convertir",
                    "Convierte un peso a kilogramos con el coeficiente de su unidad (tabla PESO). El número "
                    "admite punto o coma decimal. Sale con 5 cuando la unidad no está en la tabla.");
    parser.agrego_alias();
    parser.agrego_posicional("VALOR", "El peso: 12.5 o 12,5.");
    parser.agrego_posicional("UNIDAD", "Código de la unidad: KG, LB, G, OZ...");
    if (const auto salida = parser.analizo(args)) return *salida;
    std::string valor, unidad;
    try {
        const QStringList a = argumentos(parser, {"VALOR", "UNIDAD"}, "peso convertir VALOR UNIDAD");
        valor = a[0].toStdString();
        unidad = recorto(a[1].toStdString());
        // Digits and one decimal separator only: a sign or a unit glued to it is not a weight.
        if (valor.find_first_not_of("0123456789.,") != std::string::npos)
            throw UsageError("\"" + valor + "\" no es un número de peso válido");
        // Its result is not kept; the call sits inside the try, so a UsageError it raises ends
        // with kUso before any connection is made.
        leo_numero_peso(valor);
        if (unidad.empty()) throw UsageError("Falta la unidad del peso");
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    T_cou_pesos pesos(&db);
    // The unit is checked first, so an unknown unit ends with exit code 5 as the help says.
    if (!pesos.existe_unidad(unidad)) {
        std::cerr << "La unidad " << unidad
                  << " no está en la tabla de pesos; vea kalma catalogo listar pesos\n";
        return kNoEncontrado;
    }
    double kilos = 0;
    try {
        // The value and unit are rejoined with one blank, for example "12,5" and "LB" into "12,5
        // LB".
        kilos = pesos.transformo_peso(valor + " " + unidad);
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    // Up to 15 significant digits in the shortest form, so 0.1 prints as 0.1 rather than as its
    // full binary expansion.
    std::cout << QString::number(kilos, 'g', 15).toStdString() << "\n";
    return kOk;
}

// Each object registers one command at static initialization, as in the other command files.
Registro registroListar({"catalogo listar", "Lista el código y el nombre de un catálogo", catalogoListar});
Registro registroLugar({"lugar resolver", "Muestra el código de un lugar como lo resuelve la importación",
                        lugarResolver});
Registro registroPeso({"peso convertir", "Convierte un peso a kilogramos", pesoConvertir});

}  // namespace
}  // namespace kalma::cli
