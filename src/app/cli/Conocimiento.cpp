// kalma conocimiento mostrar | borrar: one stored bill with its six lists of detail lines, read back from the
// courier database as the bill record loads it, or deleted with them.
#include <iostream>
#include <utility>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/cli/OpcionesManifiesto.h"
#include "app/core/Guias.h"
#include "catalogs/Consultas.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"
#include "services/Errors.h"

namespace kalma::cli {
namespace {

using Campos = std::vector<ValorMostrado>;

// One detail list of a bill, already turned into shown values, so that the JSON writer and the
// plain writer both work from a single pass over the record's collections.
struct Lista {
    const char* clave;   // JSON
    const char* titulo;  // plain listing
    std::vector<Campos> lineas;
};

// Each line of the collection becomes its shown fields through the table that describes its type.
// C only needs to be iterable over T, so any of the record's collection types fits here.
template <class C, class T>
Lista lista(const char* clave, const char* titulo, const C& lineas, const Tabla<T>& tabla) {
    Lista l{clave, titulo, {}};
    for (const T& linea : lineas) l.lineas.push_back(tabla.muestro(linea));
    return l;
}

// The order of these six entries sets both the order of the keys in the JSON object and the order
// of the sections in the plain listing. The lists are rebuilt from the record as it is loaded at
// the moment of the call.
std::vector<Lista> listas_de(const T_conocimiento& c) {
    return {lista("partidas", "Partidas arancelarias", c.partidas, tabla_partidas()),
            lista("mercaderias", "Mercaderías", c.mercaderias, tabla_mercaderias()),
            lista("pagos", "Pagos", c.pagos, tabla_pagos()),
            lista("asociaciones", "Documentos asociados", c.Asoc, tabla_asociaciones()),
            lista("imagenes", "Imágenes", c.imagenes, tabla_imagenes()),
            lista("vuces", "Permisos (VUCE)", c.vuces, tabla_vuces())};
}

void en_json(std::ostream& out, const T_conocimiento& c) {
    // The bill's own fields come out as one JSON object. The last character, its closing brace, is
    // dropped so that the six lists can be appended inside the same object; the brace is written
    // again after them.
    std::string s = tabla_conocimientos().json(c);
    s.pop_back();
    for (const auto& l : listas_de(c)) {
        s += ", " + json_texto(l.clave) + ": [";
        for (size_t i = 0; i < l.lineas.size(); ++i) s += (i ? ", " : "") + objeto_json(l.lineas[i]);
        s += "]";
    }
    out << s << "}";
}

void en_texto(std::ostream& out, const T_conocimiento& c) {
    out << "Conocimiento " << c.numero << " (id " << c.id << ") del manifiesto " << c.manifiesto << "\n";
    for (const ValorMostrado& v : tabla_conocimientos().muestro(c))
        out << "  " << v.nombre << ": " << v.texto << "\n";
    for (const auto& l : listas_de(c)) {
        out << l.titulo << " (" << l.lineas.size() << ")\n";
        // Lines are numbered from 1 for the reader, so the third line of a list shows as "  3.".
        for (size_t i = 0; i < l.lineas.size(); ++i) {
            out << "  " << i + 1 << ".";
            for (const ValorMostrado& v : l.lineas[i]) out << " " << v.nombre << "=" << v.texto;
            out << "\n";
        }
    }
}

struct Pedido {
    std::string numero;
    int manifiesto = 0;  // 0: any
};

// Parses NUMERO and --manifiesto; answers the exit code when the command stops here.
std::optional<int> leo_pedido(Opciones& parser, const QStringList& args, const char* uso, Pedido& p) {
    // The alias option and the manifest option must be added before analizo parses, or they would
    // be rejected as unknown.
    parser.agrego_alias();
    parser.agrego(QCommandLineOption(
        "manifiesto", "Solo el del manifiesto de este id (el que muestra 'kalma manifiesto mostrar').", "N"));
    parser.agrego_posicional("NUMERO", "Número del conocimiento, con o sin el prefijo KQZ.");
    // analizo answers a code when parsing already ended the command, and that code is passed up
    // unchanged.
    if (const auto salida = parser.analizo(args)) return salida;
    try {
        const QStringList numeros = parser.positionalArguments();
        // Only the first positional argument is used; any further ones are ignored.
        if (numeros.isEmpty()) throw UsageError(std::string("Indique el número: ") + uso);
        p.numero = numeros[0].toStdString();
        if (parser.isSet("manifiesto")) {
            bool ok = false;
            // The ok flag of toInt rejects text that is not a number, and the bound rejects 0 and
            // negatives. For example "--manifiesto abc" and "--manifiesto -3" both stop here, and
            // 0 stays free to mean any manifest.
            p.manifiesto = parser.value("manifiesto").toInt(&ok);
            if (!ok || p.manifiesto <= 0)
                throw UsageError("Id de manifiesto inválido: " + parser.value("manifiesto").toStdString() +
                                 " (se espera un entero positivo)");
        }
    } catch (const UsageError& e) {
        // Usage problems are reported on stderr and end the command with kUso, before any
        // connection to the database is made.
        std::cerr << e.what() << "\n";
        return kUso;
    }
    return std::nullopt;
}

// The ids of the stored bills of that exact number (in that manifest when one is given), in id order.
std::vector<int> ids_del_numero(DBConn& db, const Pedido& p) {
    TImpQuery q(&db, true);
    // The number is quoted through the query's StrQuoted rather than pasted in bare. The manifest
    // id is an int, so it is appended as digits.
    std::vector<std::string> lineas{"select id from CONOCIMIENTOS", "where numero=" + q.StrQuoted(p.numero)};
    if (p.manifiesto) lineas.push_back("and manifiesto=" + std::to_string(p.manifiesto));
    lineas.push_back("order by id");
    return consultas::enteros(q, lineas, "id");
}

// As ids_del_numero; when there is no bill of that number, the number may be the workbook's key without
// the courier's prefix, and `p` then names the bill number found.
std::vector<int> ids_de(DBConn& db, Pedido& p) {
    // The number as given is tried first. Only when nothing matches is the courier prefix put in
    // front of it, so a stored bill whose number really lacks the prefix wins.
    auto ids = ids_del_numero(db, p);
    if (!ids.empty()) return ids;
    Pedido conPrefijo = p;
    conPrefijo.numero = std::string(kPrefijoCourier) + p.numero;
    ids = ids_del_numero(db, conPrefijo);
    // When the prefixed form matches, p takes the stored number, so the messages that follow name
    // the bill as it is stored.
    if (!ids.empty()) p = conPrefijo;
    return ids;
}

void no_hay(const Pedido& p) {
    std::cerr << "No hay conocimiento " << p.numero << " guardado";
    if (p.manifiesto) std::cerr << " en el manifiesto " << p.manifiesto;
    std::cerr << "\n";
}

int mostrar(const QStringList& args) {
    Opciones parser("conocimiento mostrar",
                    "Muestra un conocimiento guardado con sus seis listas de líneas.");
    // Added before leo_pedido, so it is parsed together with the shared options.
    parser.agrego(QCommandLineOption("json", "En JSON: una lista con un objeto por conocimiento."));
    Pedido p;
    if (const auto salida = leo_pedido(parser, args, "kalma conocimiento mostrar NUMERO", p)) return *salida;
    DBConn db;
    // When the connection fails, the command ends with kSinBase.
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    const auto ids = ids_de(db, p);
    if (ids.empty()) {
        no_hay(p);
        // A number that is not found ends with kUso, the same code as a usage error.
        return kUso;
    }
    // One record object serves for every id; each cargo loads the next bill over the previous one.
    T_conocimiento c(&db, false);
    const bool json = parser.isSet("json");
    // The JSON form is always a list, even for a single bill, so callers parse one shape.
    if (json) std::cout << "[";
    for (size_t i = 0; i < ids.size(); ++i) {
        // A bill that fails to load is skipped, and the remaining ids are still shown.
        if (!c.cargo(ids[i])) continue;  // deleted meanwhile
        if (json) {
            std::cout << (i ? ",\n " : "");
            en_json(std::cout, c);
        } else {
            if (i) std::cout << "\n";
            en_texto(std::cout, c);
        }
    }
    if (json) std::cout << "]\n";
    return termino();
}

int borrar(const QStringList& args) {
    Opciones parser("conocimiento borrar", "Borra un conocimiento guardado con todas sus líneas.");
    Pedido p;
    if (const auto salida = leo_pedido(parser, args, "kalma conocimiento borrar NUMERO", p)) return *salida;
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    const auto ids = ids_de(db, p);
    if (ids.empty()) {
        no_hay(p);
        return kUso;
    }
    T_conocimiento c(&db, false);
    // When several stored bills share the number, the command refuses to choose one. It lists the
    // manifest of each bill that loads, so the user can name one with --manifiesto.
    if (ids.size() > 1) {
        std::cerr << "Hay " << ids.size() << " conocimientos " << p.numero
                  << " guardados; indique cuál con --manifiesto:";
        for (int id : ids)
            if (c.cargo(id, false, true)) std::cerr << " " << c.manifiesto;
        std::cerr << "\n";
        return kUso;
    }
    // Only reached with exactly one id, so baja acts on that single bill.
    c.baja(ids[0]);
    std::cout << "Conocimiento " << p.numero << " (id " << ids[0] << ") borrado con sus líneas\n";
    return termino();
}

// These are namespace-scope objects, so they are built before main runs.
Registro registroMostrar({"conocimiento mostrar", "Muestra un conocimiento guardado y sus líneas", mostrar});
Registro registroBorrar({"conocimiento borrar", "Borra un conocimiento guardado y sus líneas", borrar});

}  // namespace
}  // namespace kalma::cli
