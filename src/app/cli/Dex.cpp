// kalma dex listar | pendientes | xml | guardar | borrar: the export declarations of the courier database,
// listed as the declaration window lists them, written as the XML for the customs service, created or
// changed from a JSON document, and deleted.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <any>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/core/Compartidos.h"
#include "records/Configuracion.h"
#include "records/Dex.h"
#include "services/Errors.h"
#include "services/Json.h"
#include "services/Utilidades.h"

namespace kalma::cli {
namespace {

// A day given as AAAAMMDD.
std::string dia(Opciones& parser, const char* opcion) {
    // A day that yyyymmdd_a_fecha turns into 0 is rejected. The text is returned as typed, not the
    // converted day.
    const std::string s = parser.value(opcion).toStdString();
    if (yyyymmdd_a_fecha(s) == 0)
        throw UsageError(std::string("Fecha inválida en --") + opcion + ": " + s + " (se espera AAAAMMDD)");
    return s;
}

// Both bounds are inclusive: with a range of 0 to 3, the value 4 is rejected with a message that
// names the range.
int entero_en(Opciones& parser, const char* opcion, int desde, int hasta) {
    bool ok = false;
    const int v = parser.value(opcion).toInt(&ok);
    if (!ok || v < desde || v > hasta)
        throw UsageError(std::string("Valor inválido en --") + opcion + ": " +
                         parser.value(opcion).toStdString() + " (se espera de " + std::to_string(desde) +
                         " a " + std::to_string(hasta) + ")");
    return v;
}

// A row whose adjunto holds another type makes any_cast throw std::bad_any_cast.
const Reg& reg_de(const ListRow& r) {
    return std::any_cast<const Reg&>(r.adjunto);
}

// Rows of a declaration list: tab-separated with a header, or a JSON array of objects.
struct ColumnaLista {
    const char* clave;
    // A numeric column is written bare in JSON; every other column is quoted through json_texto.
    bool numero;
};

// valores must return one string per column, in the same order as columnas.
void imprimo(const ListModel& lista, const std::vector<ColumnaLista>& columnas,
             const std::function<std::vector<std::string>(const ListRow&)>& valores, bool json) {
    if (json) {
        std::cout << "[";
        for (size_t i = 0; i < lista.rows.size(); ++i) {
            const auto v = valores(lista.rows[i]);
            std::cout << (i ? ",\n " : "") << "{";
            for (size_t c = 0; c < columnas.size(); ++c)
                std::cout << (c ? ", " : "") << json_texto(columnas[c].clave) << ": "
                          << (columnas[c].numero ? v[c] : json_texto(v[c]));
            std::cout << "}";
        }
        std::cout << "]\n";
        return;
    }
    // The plain form is a header of the keys followed by one tab-separated row per declaration;
    // the values are not escaped.
    for (size_t c = 0; c < columnas.size(); ++c) std::cout << (c ? "\t" : "") << columnas[c].clave;
    std::cout << "\n";
    for (const auto& r : lista.rows) {
        const auto v = valores(r);
        for (size_t c = 0; c < v.size(); ++c) std::cout << (c ? "\t" : "") << v[c];
        std::cout << "\n";
    }
}

int listar(const QStringList& args) {
    Opciones parser("dex listar",
                    "Lista las declaraciones de exportación por día de creación, estado y guía, "
                    "la más nueva primero.");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("desde", "Creadas desde este día (AAAAMMDD).", "AAAAMMDD"));
    parser.agrego(QCommandLineOption("hasta", "Creadas hasta este día (AAAAMMDD).", "AAAAMMDD"));
    parser.agrego(QCommandLineOption(
        "estado", "0 todas, 1 sin numerar, 2 numeradas y no en estado 9, 3 en estado 9.", "0-3"));
    parser.agrego(QCommandLineOption("guia", "Solo las guías que contienen este texto.", "TEXTO"));
    parser.agrego(QCommandLineOption("json", "En JSON: una lista con un objeto por declaración."));
    if (const auto salida = parser.analizo(args)) return *salida;
    // These defaults leave the range open: an empty start, and an end that no AAAAMMDD day
    // exceeds.
    std::string desde, hasta = "99999999";
    int estado = 0;
    try {
        if (parser.isSet("desde")) desde = dia(parser, "desde");
        if (parser.isSet("hasta")) hasta = dia(parser, "hasta");
        if (parser.isSet("estado")) estado = entero_en(parser, "estado", 0, 3);
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    if (!compartidos) return kSinBase;
    ListModel lista;
    // Without --guia, the guide text is empty.
    compartidos->dex().cargo_lista(lista, desde, hasta, estado, parser.value("guia").toStdString());
    imprimo(
        lista,
        {{"codigo", true},
         {"nombre", false},
         {"numero", true},
         {"ano", true},
         {"remitente", false},
         {"guia", false},
         {"canal", false}},
        [](const ListRow& r) {
            const Reg& g = reg_de(r);
            // The remitente column comes from the row's subItems[1], not from the record.
            return std::vector<std::string>{std::to_string(g.codigo),
                                            r.caption,
                                            std::to_string(g.Numero),
                                            std::to_string(g.Ano),
                                            r.subItems[1],
                                            g.Guia,
                                            g.canal};
        },
        parser.isSet("json"));
    return termino();
}

int pendientes(const QStringList& args) {
    Opciones parser("dex pendientes",
                    "Lista las declaraciones con trámite aduanero pendiente, la más nueva "
                    "primero.");
    parser.agrego_alias();
    parser.agrego(
        QCommandLineOption("oper", "1: alta o baja pendiente; 2: numeradas que esperan el canal.", "1|2"));
    parser.agrego(QCommandLineOption("json", "En JSON: una lista con un objeto por declaración."));
    if (const auto salida = parser.analizo(args)) return *salida;
    int oper = 0;
    try {
        if (!parser.isSet("oper")) throw UsageError("Indique la operación: kalma dex pendientes --oper 1|2");
        // Only 1 and 2 are accepted, after the option was shown to be present.
        oper = entero_en(parser, "oper", 1, 2);
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    if (!compartidos) return kSinBase;
    ListModel lista;
    compartidos->dex().cargo_listaDNA(lista, oper, 0);
    imprimo(
        lista,
        {{"codigo", true},
         {"nombre", false},
         {"numero", true},
         {"ano", true},
         {"remitente", false},
         {"operacion", false},
         {"guia", false},
         {"esperaSacas", true}},
        [](const ListRow& r) {
            const Reg& g = reg_de(r);
            return std::vector<std::string>{std::to_string(g.codigo),
                                            r.caption,
                                            std::to_string(g.Numero),
                                            std::to_string(g.Ano),
                                            r.subItems[1],
                                            r.subItems[2],
                                            g.Guia,
                                            r.imageIndex == 1 ? "true" : "false"};
        },
        parser.isSet("json"));
    return termino();
}

// Parses GUIA; answers the exit code when the command stops here.
std::optional<int> leo_guia(Opciones& parser, const QStringList& args, const char* uso, std::string& guia) {
    parser.agrego_alias();
    parser.agrego_posicional("GUIA", "Número de guía de la declaración.");
    // The command stops here when parsing already ended it.
    if (const auto salida = parser.analizo(args)) return salida;
    if (parser.positionalArguments().isEmpty()) {
        std::cerr << "Indique la guía: " << uso << "\n";
        return kUso;
    }
    guia = parser.positionalArguments()[0].toStdString();
    return std::nullopt;
}

int xml(const QStringList& args) {
    Opciones parser("dex xml",
                    "Escribe el XML de la declaración de exportación de una guía, tal como se envía "
                    "a la aduana.");
    parser.agrego(QCommandLineOption("garante",
                                     "Correo del garante que recibe los avisos (por omisión el de la "
                                     "configuración).",
                                     "CORREO"));
    parser.agrego(QCommandLineOption("salida", "Lo escribe en este archivo en lugar de la salida estándar.",
                                     "ARCHIVO"));
    std::string guia;
    if (const auto salida = leo_guia(parser, args, "kalma dex xml GUIA", guia)) return *salida;
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    if (!compartidos) return kSinBase;
    T_DEX& dex = compartidos->dex();
    // A guide without a declaration gives 0. A code whose record then fails to load is reported
    // the same way, with kNoEncontrado.
    const int cod = dex.existe_dex_por_guia(guia);
    if (cod == 0 || !dex.cargo(cod)) {
        std::cerr << "No hay declaración de exportación de la guía " << guia << "\n";
        return kNoEncontrado;
    }
    const std::string garante =
        parser.isSet("garante") ? parser.value("garante").toStdString() : compartidos->configuracion().email;
    std::string doc;
    try {
        // A declaration that cannot be written as XML raises UsageError, which is reported with
        // the guide and ends with kUso.
        doc = dex.xml(garante);
    } catch (const UsageError& e) {
        std::cerr << "No se puede escribir el XML de la guía " << guia << ": " << e.what() << "\n";
        return kUso;
    }
    if (!parser.isSet("salida")) {
        std::cout << doc;
        return termino();
    }
    const std::string archivo = parser.value("salida").toStdString();
    // Binary mode writes the XML bytes unchanged, and trunc replaces any existing content of the
    // file.
    std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
    f << doc;
    f.close();
    // The stream is closed before it is checked, so a failure while writing out the last data is
    // caught too.
    if (!f) {
        std::cerr << "No se pudo escribir el archivo " << archivo << "\n";
        return kFalloBase;
    }
    std::cout << "XML de la guía " << guia << " escrito en " << archivo << "\n";
    return termino();
}

// ---- guardar: a declaration from a JSON document ----

std::string texto_de(const QJsonValue& v, const std::string& campo) {
    // Each reader checks the JSON type and throws UsageError naming the field by its full path, so
    // one bad value stops the command before the database is opened.
    if (!v.isString()) throw UsageError("El campo " + campo + " debe ser un texto");
    return v.toString().toStdString();
}

int entero_de(const QJsonValue& v, const std::string& campo) {
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        throw UsageError("El campo " + campo + " debe ser un número entero");
    return static_cast<int>(d);
}

double numero_de(const QJsonValue& v, const std::string& campo) {
    if (!v.isDouble()) throw UsageError("El campo " + campo + " debe ser un número");
    return v.toDouble();
}

bool logico_de(const QJsonValue& v, const std::string& campo) {
    if (!v.isBool()) throw UsageError("El campo " + campo + " debe ser true o false");
    return v.toBool();
}

QJsonArray lista_de(const QJsonValue& v, const std::string& campo) {
    if (!v.isArray()) throw UsageError("El campo " + campo + " debe ser una lista");
    return v.toArray();
}

QJsonObject objeto_de(const QJsonValue& v, const std::string& campo) {
    if (!v.isObject()) throw UsageError("El elemento " + campo + " debe ser un objeto");
    return v.toObject();
}

// A setter of the field of column `c`, its value read from `v` and its type checked now.
template <class R>
std::function<void(R&)> cambio_de(const Columna<R>& c, const QJsonValue& v, const std::string& campo) {
    // The column holds a member pointer; the type of that member picks the reader. The value is
    // read and checked now, and only the captured result is applied later. A member that is not a
    // string, int or double is read as true or false.
    return std::visit(
        [&](auto m) -> std::function<void(R&)> {
            using T = std::remove_cvref_t<decltype(std::declval<R&>().*m)>;
            if constexpr (std::is_same_v<T, std::string>)
                return [m, x = texto_de(v, campo)](R& r) { r.*m = x; };
            else if constexpr (std::is_same_v<T, int>)
                return [m, x = entero_de(v, campo)](R& r) { r.*m = x; };
            else if constexpr (std::is_same_v<T, double>)
                return [m, x = numero_de(v, campo)](R& r) { r.*m = x; };
            else
                return [m, x = logico_de(v, campo)](R& r) { r.*m = x; };
        },
        c.campo);
}

// The changes `o` makes to a record of the table `t`: each key names a column (case aside) that is not a key
// of the table, except those in `aparte`, which the caller reads.
template <class R>
std::vector<std::function<void(R&)>> cambios_de(const Tabla<R>& t, const QJsonObject& o,
                                                const std::string& prefijo,
                                                std::initializer_list<const char*> aparte = {}) {
    std::vector<std::function<void(R&)>> v;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string clave = it.key().toStdString();
        // Keys listed in aparte are left for the caller to read.
        if (std::find(aparte.begin(), aparte.end(), clave) != aparte.end()) continue;
        const Columna<R>* c = t.columna(clave);
        // A key that names no column, or names a key column, is rejected with its path, for
        // example "mercaderias[2].Foo".
        if (!c || c->es(kClave)) throw UsageError("Campo desconocido: " + prefijo + clave);
        v.push_back(cambio_de(*c, *it, prefijo + clave));
    }
    return v;
}

// The lines of a collection from the array `campo` of the document, each element an object of the fields of
// the table `t`.
template <class C, class R>
C lineas_de(const QJsonValue& valor, const std::string& campo, const Tabla<R>& t) {
    const QJsonArray a = lista_de(valor, campo);
    C lineas;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // The element paths count from 1, so the second element is "mercaderias[2]".
        const std::string prefijo = campo + "[" + std::to_string(i + 1) + "]";
        // add appends a new line to the collection, and the fields of the element are then set on
        // it.
        R& r = lineas.add();
        for (const auto& cambio : cambios_de(t, objeto_de(a[i], prefijo), prefijo + ".")) cambio(r);
    }
    return lineas;
}

using Cambio = std::function<void(T_DEX&)>;

// What the document changes, each key and type checked before the database is touched.
std::vector<Cambio> cambios_de(const QJsonObject& o) {
    // codigo is read by guardar to find the declaration, and the two lists are handled below
    // because they replace whole collections.
    std::vector<Cambio> v = cambios_de(T_DEX::tabla(), o, "", {"codigo", "mercaderias", "sacas"});
    if (o.contains("mercaderias"))
        v.push_back(
            [l = lineas_de<T_MercaderiasDex>(o["mercaderias"], "mercaderias", tabla_mercaderias_dex())](
                T_DEX& d) { d.Mercaderias = l; });
    if (o.contains("sacas"))
        v.push_back([l = lineas_de<T_Sacas>(o["sacas"], "sacas", tabla_sacas())](T_DEX& d) { d.Sacas = l; });
    return v;
}

QJsonObject leo_documento(const std::string& archivo) {
    QFile f(QString::fromStdString(archivo));
    // An unreadable file, invalid JSON or a top-level value that is not an object all become usage
    // errors. Invalid JSON is reported with the parser's message and offset.
    if (!f.open(QIODevice::ReadOnly)) throw UsageError("No se pudo leer el archivo " + archivo);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw UsageError("El archivo " + archivo +
                         " no es un JSON válido: " + error.errorString().toStdString() + " (posición " +
                         std::to_string(error.offset) + ")");
    if (!doc.isObject())
        throw UsageError("El archivo " + archivo + " debe tener un objeto JSON con la declaración");
    return doc.object();
}

int guardar(const QStringList& args) {
    Opciones parser(
        "dex guardar",
        "Crea o modifica una declaración de exportación desde un documento JSON y muestra su código. "
        "Las claves son los campos de la declaración (codigo, Nombre, NumeroGuia, numerado, Remitente, "
        "PaisDestinoMercaderia, DestinatarioNombre, DestinatarioDireccion, DestinatarioTelefono, "
        "Operacion, PesoBruto, Bultos, TipoBulto, estado, Canal, DeclaracionAno, DeclaracionNumero, "
        "fechacreado); las mercaderías van en 'mercaderias' (TipoMercaderia, Descripcion, Cantidad, "
        "Unidad, Moneda, Valor) y las sacas en 'sacas' (idSaca). Con 'codigo' modifica esa "
        "declaración; sin él, la de la misma NumeroGuia, o crea una nueva (con la fecha de hoy). Los "
        "campos que el documento no nombra quedan como estaban; 'mercaderias' y 'sacas' reemplazan las "
        "líneas.");
    parser.agrego_alias();
    parser.agrego_posicional("ARCHIVO.json", "El documento de la declaración.");
    if (const auto salida = parser.analizo(args)) return *salida;
    if (parser.positionalArguments().isEmpty()) {
        std::cerr << "Indique el archivo: kalma dex guardar ARCHIVO.json\n";
        return kUso;
    }
    const std::string archivo = parser.positionalArguments()[0].toStdString();
    std::vector<Cambio> cambios;
    int codigo = 0;
    std::string guia;
    try {
        const QJsonObject o = leo_documento(archivo);
        cambios = cambios_de(o);
        // codigo is read here as well, since the general changes skip it.
        if (o.contains("codigo")) codigo = entero_de(o["codigo"], "codigo");
        // NumeroGuia is also among the changes applied to the record; it is read here to find the
        // declaration.
        if (o.contains("NumeroGuia")) guia = texto_de(o["NumeroGuia"], "NumeroGuia");
        if (codigo <= 0 && guia.empty())
            throw UsageError(
                "El documento debe tener 'codigo' o 'NumeroGuia' para saber qué declaración guardar");
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    if (!compartidos) return kSinBase;
    T_DEX& d = compartidos->dex();
    // Without a code, the declaration is looked up by guide; 0 means there is none.
    if (codigo == 0) codigo = d.existe_dex_por_guia(guia);
    if (codigo != 0) {
        if (!d.cargo(codigo)) {
            std::cerr << "No hay declaración de exportación con código " << codigo << "\n";
            return kNoEncontrado;
        }
    } else {
        // A new declaration starts from inicializo, which the help says dates it today.
        d.inicializo();
    }
    // The changes are applied in the order of the document's keys, after loading, so fields the
    // document does not name keep their stored values.
    for (const auto& c : cambios) c(d);
    try {
        // A TextosLargos from salvo is reported as a usage error.
        d.salvo();
    } catch (const TextosLargos& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    // Only the code is printed, so a script can capture it directly.
    std::cout << d.Id() << "\n";
    return termino();
}

int borrar(const QStringList& args) {
    Opciones parser("dex borrar",
                    "Borra la declaración de exportación de una guía con sus mercaderías y sacas.");
    std::string guia;
    if (const auto salida = leo_guia(parser, args, "kalma dex borrar GUIA", guia)) return *salida;
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    if (!compartidos) return kSinBase;
    T_DEX& d = compartidos->dex();
    const int cod = d.existe_dex_por_guia(guia);
    // As in xml, a declaration that is missing or fails to load ends with kNoEncontrado before
    // anything is deleted.
    if (cod == 0 || !d.cargo(cod)) {
        std::cerr << "No hay declaración de exportación de la guía " << guia << "\n";
        return kNoEncontrado;
    }
    // elimino removes the declaration loaded just above.
    d.elimino();
    std::cout << "Declaración " << cod << " de la guía " << guia << " borrada con sus mercaderías y sacas\n";
    return termino();
}

// These registrations are namespace-scope objects, built before main runs.
Registro registroListar({"dex listar", "Lista las declaraciones de exportación", listar});
Registro registroPendientes({"dex pendientes", "Lista las declaraciones con trámite aduanero pendiente",
                             pendientes});
Registro registroXml({"dex xml", "Escribe el XML de la declaración de exportación de una guía", xml});
Registro registroGuardar({"dex guardar", "Crea o modifica una declaración de exportación desde JSON",
                          guardar});
Registro registroBorrar({"dex borrar", "Borra la declaración de exportación de una guía", borrar});

}  // namespace
}  // namespace kalma::cli
