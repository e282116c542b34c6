#include "records/TablasDex.h"

#include "data/DBConn.h"
#include "data/Dialect.h"
#include "data/TImpQuery.h"
#include "data/TablaNueva.h"
#include "services/Errors.h"
#include "services/Utf8.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

using T = TipoColumnaDex;

constexpr ColumnaDex k00001[] = {
    {"codigo", T::Entero, 0},
    {"nombre", T::Texto, 100},
    {"numeroguia", T::Texto, 100},
    {"numerado", T::Texto, 8},
    {"remitente", T::Entero, 0},
    {"paisdestinomercaderia", T::Entero, 0},
    {"destinatarionombre", T::Texto, 100},
    {"destinatariodireccion", T::Texto, 100},
    {"operacion", T::Texto, 3},
    {"pesobruto", T::Doble, 0},
    {"bultos", T::Doble, 0},
    {"tipobulto", T::Texto, 3},
    {"declaracionano", T::Entero, 0},
    {"declaracionnumero", T::Entero, 0},
    {"estado", T::Entero, 0},
    {"canal", T::Texto, 100},
    {"fechacreado", T::Texto, 8},
    {"destinatariotelefono", T::Texto, 100},
};

constexpr ColumnaDex k00002[] = {
    {"codigo", T::Entero, 0},       {"orden", T::Entero, 0},   {"tipomercaderia", T::Texto, 10},
    {"descripcion", T::Texto, 240}, {"cantidad", T::Doble, 0}, {"unidad", T::Entero, 0},
    {"moneda", T::Entero, 0},       {"valor", T::Doble, 0},
};

constexpr ColumnaDex k00003[] = {
    {"codigo", T::Entero, 0},
    {"orden", T::Entero, 0},
    {"idsaca", T::Texto, 100},
};

constexpr ColumnaDex k00004[] = {
    {"codigo", T::Entero, 0},
    {"fecha", T::Texto, 20},
};

}  // namespace

const TablaDex kDex00001{"DEX00001", k00001, "codigo"};
const TablaDex kDex00002{"DEX00002", k00002, "codigo,orden"};
const TablaDex kDex00003{"DEX00003", k00003, "codigo,orden"};
const TablaDex kDex00004{"DEX00004", k00004, "codigo"};

std::vector<std::string> sentencias_de(const TablaDex& t, const std::string& nombre, const Dialect& d) {
    std::string s = "create table " + nombre + " (";
    bool primera = true;
    for (const auto& c : t.columnas) {
        s += primera ? "" : ", ";
        primera = false;
        s += c.nombre;
        switch (c.tipo) {
            case T::Entero:
                s += " integer";
                break;
            case T::Texto:
                s += " varchar(" + std::to_string(c.ancho) + ")";
                break;
            case T::Doble:
                // MariaDB's float keeps about 7 digits: weights and values need double precision.
                s += " " + d.doubleType();
                break;
        }
    }
    s += ")" + d.tableOptions();
    return {s, std::string("create unique index ") + t.nombre + "PX on " + nombre + " (" + t.claves + ")"};
}

std::vector<std::string> completo_tablas_dex(DBConn& db) {
    std::vector<std::string> hechas;
    TImpQuery q(&db, true);
    const Dialect& d = q.dialect();
    for (const TablaDex* t : {&kDex00001, &kDex00003, &kDex00002, &kDex00004}) {
        if (existe_tabla(db, t->nombre)) continue;
        if (creo_tabla_entera(db, t->nombre,
                              [&](const std::string& nombre) { return sentencias_de(*t, nombre, d); }))
            hechas.push_back(t->nombre);
    }
    return hechas;
}

const ColumnaDex* columna_de(const TablaDex& t, const std::string& nombre) {
    const std::string buscada = mayusculas_ascii(nombre);
    for (const auto& c : t.columnas)
        if (mayusculas_ascii(c.nombre) == buscada) return &c;
    return nullptr;
}

std::string insert_de(const TablaDex& t) {
    std::string s = std::string("insert into ") + t.nombre + " (";
    bool primera = true;
    for (const auto& c : t.columnas) {
        s += primera ? "" : ",";
        primera = false;
        s += c.nombre;
    }
    return s + ") values (";
}

void compruebo_ancho(const TablaDex& t, const char* columna, const std::string& valor,
                     const std::string& campo) {
    const ColumnaDex* c = columna_de(t, columna);
    if (!c || c->tipo != TipoColumnaDex::Texto) return;
    const std::size_t n = caracteres(valor);
    if (n > static_cast<std::size_t>(c->ancho))
        throw UsageError("El campo " + campo + " admite hasta " + std::to_string(c->ancho) +
                         " caracteres y tiene " + std::to_string(n));
}

}  // namespace kalma
