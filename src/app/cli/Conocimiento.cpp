// kalma conocimiento mostrar | borrar: one stored bill with its six lists of detail lines, read back from the
// courier database as the bill record loads it, or deleted with them.
#include <charconv>
#include <iostream>
#include <utility>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/cli/OpcionesManifiesto.h"
#include "catalogs/Consultas.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"
#include "services/Errors.h"

namespace kalma::cli {
namespace {

// A value as JSON writes it; texts are kept apart so the plain listing prints them bare.
struct Valor {
    std::string json;
    std::string texto;
};
using Campos = std::vector<std::pair<std::string, Valor>>;

Valor t(const std::string& s) {
    return {json_texto(s), s};
}
Valor e(long v) {
    return {std::to_string(v), std::to_string(v)};
}
Valor b(bool v) {
    return {v ? "true" : "false", v ? "sí" : "no"};
}
// The shortest text that reads back as the same double.
Valor r(double v) {
    char buf[64];
    const auto fin = std::to_chars(buf, buf + sizeof buf, v);
    const std::string s(buf, fin.ptr);
    return {s, s};
}

Campos de_la_guia(const T_conocimiento& c) {
    return {{"id", e(c.id)},
            {"manifiesto", e(c.manifiesto)},
            {"numero", t(c.numero)},
            {"nombrecons", t(c.NombreCons)},
            {"CodDocCons", e(c.CodDocCons)},
            {"NumeroCons", t(c.NumeroCons)},
            {"DireccionConsig", t(c.DireccionConsig)},
            {"TelefonoCons", t(c.TelefonoCons)},
            {"MailConsig", t(c.CorreoCons)},
            {"Numerado", b(c.Numerado)},
            {"estado", e(c.estado)},
            {"NumeroDNA", e(c.NumeroDNA)},
            {"Pais", e(c.Pais)},
            {"embarque", t(c.embarque)},
            {"descarga", t(c.descarga)},
            {"master", t(c.master)},
            {"operacion", t(c.operacion)},
            {"tipo_registro", t(c.tipo_registro)},
            {"NombreRemitente", t(c.NombreRemitente)},
            {"DirRemitente", t(c.DirRemitente)},
            {"TelRemitente", t(c.TelRemitente)},
            {"opera", e(c.opera)},
            {"PesoBruto", r(c.PesoBruto)},
            {"TipoBulto", t(c.TipoBulto)},
            {"Bultos", r(c.Bultos)},
            {"Descripcion", t(c.Descripcion)},
            {"sust_peli", t(c.sust_peli)},
            {"dnamaster", e(c.dnamaster)},
            {"TipoEnvio", e(c.TipoEnvio)},
            {"MonedaFOB", e(c.MonedaFOB)},
            {"ValorFOB", r(c.ValorFOB)},
            {"MonedaFlete", e(c.MonedaFlete)},
            {"ValorFlete", r(c.ValorFlete)},
            {"padre", e(c.padre)},
            {"obsequio", b(c.obsequio)},
            {"noexpresa", b(c.noexpresa)},
            {"pagoConfirmado", b(c.pagoConfirmado)},
            {"TipoDocRemitente", e(c.TipoDocRemitente)},
            {"DocumentoRemitente", t(c.DocumentoRemitente)},
            {"fechaNacimientoCons", t(c.fechaNacimientoCons)},
            {"validoFecha", e(c.validoFecha)},
            {"cantEncomiendas", e(c.cantEncomiendas)}};
}

struct Lista {
    const char* clave;   // JSON
    const char* titulo;  // plain listing
    std::vector<Campos> lineas;
};

std::vector<Lista> listas_de(const T_conocimiento& c) {
    std::vector<Lista> v;
    Lista partidas{"partidas", "Partidas arancelarias", {}};
    for (const auto& p : c.partidas)
        partidas.lineas.push_back({{"partida", t(p.partida)},
                                   {"origen", e(p.pais_origen)},
                                   {"operacion", t(p.operacion)},
                                   {"numerado", b(p.numerado)},
                                   {"estado", e(p.estado)}});
    v.push_back(std::move(partidas));
    Lista mercaderias{"mercaderias", "Mercaderías", {}};
    for (const auto& m : c.mercaderias)
        mercaderias.lineas.push_back({{"orden", e(m.orden)},
                                      {"IdMercaderia", t(m.tipoDeMercaderia)},
                                      {"descripcion", t(m.descripcion)},
                                      {"moneda", e(m.moneda)},
                                      {"uc", e(m.uc)},
                                      {"valor", r(m.valor)},
                                      {"cantidad", e(m.cantidad)},
                                      {"tipo_registro", t(m.tipo_registro)},
                                      {"estado", e(m.estado)},
                                      {"numerado", b(m.numerado)}});
    v.push_back(std::move(mercaderias));
    Lista pagos{"pagos", "Pagos", {}};
    for (const auto& p : c.pagos)
        pagos.lineas.push_back({{"orden", e(p.orden)},
                                {"formaPago", t(p.formaDePago)},
                                {"emisor", t(p.emisor)},
                                {"tarjeta", t(p.tarjeta)},
                                {"tipo_registro", t(p.tipo_registro)},
                                {"estado", e(p.estado)},
                                {"numerado", b(p.numerado)}});
    v.push_back(std::move(pagos));
    Lista asoc{"asociaciones", "Documentos asociados", {}};
    for (const auto& a : c.Asoc)
        asoc.lineas.push_back({{"tipo_doc", e(a.tipo_doc)},
                               {"cantidad", r(a.cantidad)},
                               {"num_doc", t(a.numero_doc)},
                               {"aduana", e(a.aduana)},
                               {"ano", e(a.ano_prese)},
                               {"serie", e(a.nume_serie)},
                               {"estado", e(a.estado)},
                               {"numerado", b(a.numerado)},
                               {"operacion", t(a.operacion)}});
    v.push_back(std::move(asoc));
    Lista imagenes{"imagenes", "Imágenes", {}};
    for (const auto& i : c.imagenes)
        imagenes.lineas.push_back({{"secuencial", e(i.secuencial)},
                                   {"numero", e(i.numero)},
                                   {"tipo_registro", t(i.tipo_registro)},
                                   {"estado", e(i.estado)},
                                   {"numerado", b(i.numerado)}});
    v.push_back(std::move(imagenes));
    Lista vuces{"vuces", "Permisos (VUCE)", {}};
    for (const auto& u : c.vuces)
        vuces.lineas.push_back({{"codigo", t(u.codigo)},
                                {"numero", t(u.numero)},
                                {"linea", e(u.linea)},
                                {"cantidad", r(u.cantidad)},
                                {"valor", r(u.valor)},
                                {"peso", r(u.peso)},
                                {"tipo_registro", t(u.tipo_registro)},
                                {"estado", e(u.estado)},
                                {"numerado", b(u.numerado)}});
    v.push_back(std::move(vuces));
    return v;
}

std::string objeto(const Campos& campos) {
    std::string s = "{";
    for (size_t i = 0; i < campos.size(); ++i)
        s += (i ? ", " : "") + json_texto(campos[i].first) + ": " + campos[i].second.json;
    return s + "}";
}

void en_json(std::ostream& out, const T_conocimiento& c) {
    std::string s = objeto(de_la_guia(c));
    s.pop_back();
    for (const auto& l : listas_de(c)) {
        s += ", " + json_texto(l.clave) + ": [";
        for (size_t i = 0; i < l.lineas.size(); ++i) s += (i ? ", " : "") + objeto(l.lineas[i]);
        s += "]";
    }
    out << s << "}";
}

void en_texto(std::ostream& out, const T_conocimiento& c) {
    out << "Conocimiento " << c.numero << " (id " << c.id << ") del manifiesto " << c.manifiesto << "\n";
    for (const auto& [clave, valor] : de_la_guia(c)) out << "  " << clave << ": " << valor.texto << "\n";
    for (const auto& l : listas_de(c)) {
        out << l.titulo << " (" << l.lineas.size() << ")\n";
        for (size_t i = 0; i < l.lineas.size(); ++i) {
            out << "  " << i + 1 << ".";
            for (const auto& [clave, valor] : l.lineas[i]) out << " " << clave << "=" << valor.texto;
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
    parser.agrego_alias();
    parser.agrego(QCommandLineOption(
        "manifiesto", "Solo el del manifiesto de este id (el que muestra 'kalma manifiesto mostrar').", "N"));
    parser.agrego_posicional("NUMERO", "Número del conocimiento.");
    if (const auto salida = parser.analizo(args)) return salida;
    try {
        const QStringList numeros = parser.positionalArguments();
        if (numeros.isEmpty()) throw UsageError(std::string("Indique el número: ") + uso);
        p.numero = numeros[0].toStdString();
        if (parser.isSet("manifiesto")) {
            bool ok = false;
            p.manifiesto = parser.value("manifiesto").toInt(&ok);
            if (!ok || p.manifiesto <= 0)
                throw UsageError("Id de manifiesto inválido: " + parser.value("manifiesto").toStdString() +
                                 " (se espera un entero positivo)");
        }
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    return std::nullopt;
}

// The ids of the stored bills of that exact number (in that manifest when one is given), in id order.
std::vector<int> ids_de(DBConn& db, const Pedido& p) {
    TImpQuery q(&db, true);
    std::vector<std::string> lineas{"select id from CONOCIMIENTOS", "where numero=" + q.StrQuoted(p.numero)};
    if (p.manifiesto) lineas.push_back("and manifiesto=" + std::to_string(p.manifiesto));
    lineas.push_back("order by id");
    return consultas::enteros(q, lineas, "id");
}

void no_hay(const Pedido& p) {
    std::cerr << "No hay conocimiento " << p.numero << " guardado";
    if (p.manifiesto) std::cerr << " en el manifiesto " << p.manifiesto;
    std::cerr << "\n";
}

int mostrar(const QStringList& args) {
    Opciones parser("conocimiento mostrar",
                    "Muestra un conocimiento guardado con sus seis listas de líneas.");
    parser.agrego(QCommandLineOption("json", "En JSON: una lista con un objeto por conocimiento."));
    Pedido p;
    if (const auto salida = leo_pedido(parser, args, "kalma conocimiento mostrar NUMERO", p)) return *salida;
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    const auto ids = ids_de(db, p);
    if (ids.empty()) {
        no_hay(p);
        return kUso;
    }
    T_conocimiento c(&db, false);
    const bool json = parser.isSet("json");
    if (json) std::cout << "[";
    for (size_t i = 0; i < ids.size(); ++i) {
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
    std::cout.flush();
    return std::cout ? kOk : kFalloBase;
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
    if (ids.size() > 1) {
        std::cerr << "Hay " << ids.size() << " conocimientos " << p.numero
                  << " guardados; indique cuál con --manifiesto:";
        for (int id : ids)
            if (c.cargo(id, false, true)) std::cerr << " " << c.manifiesto;
        std::cerr << "\n";
        return kUso;
    }
    c.baja(ids[0]);
    std::cout << "Conocimiento " << p.numero << " (id " << ids[0] << ") borrado con sus líneas\n";
    std::cout.flush();
    return std::cout ? kOk : kFalloBase;
}

Registro registroMostrar({"conocimiento mostrar", "Muestra un conocimiento guardado y sus líneas", mostrar});
Registro registroBorrar({"conocimiento borrar", "Borra un conocimiento guardado y sus líneas", borrar});

}  // namespace
}  // namespace kalma::cli
