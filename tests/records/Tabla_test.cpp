// The table descriptions: each agrees with the schema the program provisions, and what is written through
// one lands in its own column on a broker's table whose columns are in another order or that has columns
// of its own.
#include "records/Tabla.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/core/EsquemaSql.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "records/Manifiesto.h"
#include "services/Utilidades.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

// Parses esquema.sql once and keeps only the statements leo_tabla accepts as tables. The lookup
// ignores case, so "conocimientos" finds "CONOCIMIENTOS". An unknown name throws, which fails the
// calling test with that name instead of returning a reference to nothing.
const TablaSql& tabla_del_esquema(const std::string& nombre) {
    // The function-local static is built on the first call only, so every later test reuses the
    // parse, and the returned references stay valid for the whole run.
    static const std::vector<TablaSql> tablas = [] {
        std::vector<TablaSql> out;
        for (const auto& s : sentencias_sql(texto_sql("esquema.sql"))) {
            TablaSql t;
            if (leo_tabla(s, t)) out.push_back(std::move(t));
        }
        return out;
    }();
    for (const auto& t : tablas)
        if (mayusculas_ascii(t.nombre) == mayusculas_ascii(nombre)) return t;
    throw std::runtime_error("El esquema no tiene la tabla " + nombre);
}

// The kind and width a column of the schema gives a description: "varchar(100)" is a text of 100.
std::string forma_del_esquema(const std::string& tipo) {
    const std::string t = mayusculas_ascii(tipo);
    // rfind(..., 0) == 0 is a prefix test. The width is the text between the 8 characters of
    // "VARCHAR(" and the first ')'. For "VARCHAR(100)" the ')' is at 11, so substr(8, 3) gives
    // "100" and the result is "texto 100".
    if (t.rfind("VARCHAR(", 0) == 0) return "texto " + t.substr(8, t.find(')') - 8);
    if (t.rfind("DOUBLE PRECISION", 0) == 0) return "real";
    if (t.rfind("INTEGER", 0) == 0) return "entero";
    // Any other type keeps its own spelling after "otro ", so it never equals a forma_descrita
    // result, and the failure message shows the schema's type.
    return "otro " + tipo;
}

// Maps a described column onto the same words as forma_del_esquema, so both sides compare as plain
// strings. Logical columns count as integers.
std::string forma_descrita(const DatosColumna& c) {
    switch (c.tipo) {
        case TipoColumna::Texto:
        case TipoColumna::Fecha:
            // A date is always compared as a text of width 8 and ignores ancho. A Texto uses its
            // ancho, so ancho 100 gives "texto 100".
            return "texto " + std::to_string(c.tipo == TipoColumna::Fecha ? 8 : c.ancho);
        case TipoColumna::Real:
            return "real";
        case TipoColumna::Entero:
        case TipoColumna::Logico:
            return "entero";
    }
    // Reached only when tipo holds no listed enumerator; "?" matches no schema form, so the check
    // fails.
    return "?";
}

// Each described column is in the schema, spelt the same, with the same kind and width.
template <class R>
void coincide_con_el_esquema(const Tabla<R>& tabla) {
    SCOPED_TRACE(tabla.nombre());
    const TablaSql& t = tabla_del_esquema(tabla.nombre());
    EXPECT_EQ(t.nombre, tabla.nombre());
    // Only described columns are checked against the schema. Schema columns that no description
    // names are not looked at.
    for (const auto& c : tabla.columnas()) {
        const auto it = std::find_if(t.columnas.begin(), t.columnas.end(), [&](const ColumnaSql& s) {
            return mayusculas_ascii(s.nombre) == mayusculas_ascii(c.nombre);
        });
        // ASSERT_NE returns from this helper, so `it` is never dereferenced at end().
        ASSERT_NE(it, t.columnas.end()) << c.nombre;
        // The lookup above ignores case; this also demands the exact spelling.
        EXPECT_EQ(it->nombre, c.nombre);
        EXPECT_EQ(forma_del_esquema(it->tipo), forma_descrita(c)) << c.nombre;
    }
}

TEST(DescripcionDeTablas, CoincidenConElEsquemaProvisto) {
    coincide_con_el_esquema(tabla_conocimientos());
    coincide_con_el_esquema(tabla_manifiestos());
    coincide_con_el_esquema(tabla_partidas());
    coincide_con_el_esquema(tabla_mercaderias());
    coincide_con_el_esquema(tabla_pagos());
    coincide_con_el_esquema(tabla_asociaciones());
    coincide_con_el_esquema(tabla_imagenes());
    coincide_con_el_esquema(tabla_vuces());
    coincide_con_el_esquema(tabla_vistasconoc());
}

class TablaAjena : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        // Each test gets its own database for the engine parameter, provisioned before any table
        // is rebuilt.
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
    }
    // Makes `nombre` again with its columns in the opposite order and a column of the broker's own first,
    // which the program never names.
    void reordeno(const std::string& nombre) {
        const TablaSql& s = tabla_del_esquema(nombre);
        // `propia` comes first and has a default. Because the program never names it, every
        // inserted row should carry 'del corredor', which the checks below read back.
        std::string cols = "propia varchar(20) default 'del corredor'";
        // Walking rbegin to rend writes the schema's columns last to first, each with its schema
        // type text.
        for (auto it = s.columnas.rbegin(); it != s.columnas.rend(); ++it)
            cols += ", " + it->nombre + " " + it->tipo;
        // The table is rebuilt from the parsed name and column texts alone, and it is empty
        // afterwards.
        t->exec("drop table " + s.nombre);
        t->exec("create table " + s.nombre + " (" + cols + ")");
    }
    std::unique_ptr<TestDatabase> t;
};

TEST_P(TablaAjena, CadaValorQuedaEnSuColumnaAunqueElOrdenYLasColumnasDifieran) {
    // Only these seven tables are rebuilt; the other provisioned tables keep their schema order.
    for (const char* n : {"CONOCIMIENTOS", "PARTIDAS_ARANC", "CONOC_MERCADERIAS", "CONOC_PAGOS", "CONOC_ASOC",
                          "CONOC_IMAGENES", "CONOC_VUCE"})
        reordeno(n);
    T_conocimiento c(&t->conn(), false);
    c.inicializo();
    c.numero = "KQZ1";
    // The braces fill the line by position. The PARTIDAS_ARANC row below shows where each value
    // lands: "0101.10" in partida, 32 in origen, "A" in operacion, true in numerado as 1, 9 in
    // estado.
    c.partidas.add() = {"0101.10", 32, "A", true, 9};
    auto& m = c.mercaderias.add();
    m.tipoDeMercaderia = "0007", m.descripcion = "Libros", m.moneda = 2225, m.uc = 4, m.valor = 19.75;
    m.cantidad = 3, m.tipo_registro = "A", m.estado = 9, m.numerado = true;
    auto& p = c.pagos.add();
    p.formaDePago = "TC", p.emisor = "VISA", p.tarjeta = "4111", p.tipo_registro = "M", p.estado = 8;
    auto& a = c.Asoc.add();
    a.tipo_doc = 5, a.cantidad = 1.5, a.numero_doc = "DUA 1", a.aduana = 1, a.ano_prese = 2024;
    a.nume_serie = 7, a.estado = 9, a.numerado = true, a.operacion = "B";
    // Read back as "2|101|A|9|1" for secuencial, numero, tipo_registro, estado, numerado; the
    // leading 0 is not in that select.
    c.imagenes.add() = {0, 2, 101, "A", 9, true};
    auto& v = c.vuces.add();
    v.codigo = "V1", v.numero = "P-9", v.linea = 2, v.cantidad = 3, v.valor = 4.5, v.peso = 0.125;
    v.tipo_registro = "A", v.estado = 9, v.numerado = true;
    c.salvo();
    // The tables were just recreated empty, and every row checked below is keyed by this id 1.
    ASSERT_EQ(c.id, 1);

    // The test never set TipoBulto or CodDocCons, so "PCS" and -1 are the values the record itself
    // stores for them.
    EXPECT_EQ(t->rows("select id,numero,TipoBulto,CodDocCons,propia from CONOCIMIENTOS"),
              std::vector<std::string>{"1|KQZ1|PCS|-1|del corredor"});

    EXPECT_EQ(
        t->rows("select idConoc,Orden,partida,origen,operacion,numerado,estado,propia from PARTIDAS_ARANC"),
        std::vector<std::string>{"1|1|0101.10|32|A|1|9|del corredor"});
    // Reals are compared as scaled integers, so no engine's float formatting matters: 19.75 * 100
    // gives 1975.
    EXPECT_EQ(t->rows("select idCono,orden,IdMercaderia,descripcion,tipo_registro,estado,numerado,moneda,uc,"
                      "cast(round(valor*100) as integer) as valor,cantidad from CONOC_MERCADERIAS"),
              std::vector<std::string>{"1|1|0007|Libros|A|9|1|2225|4|1975|3"});
    // numerado was never set on this payment, so it is stored as 0.
    EXPECT_EQ(
        t->rows(
            "select idCono,orden,formaPago,emisor,tarjeta,tipo_registro,estado,numerado from CONOC_PAGOS"),
        std::vector<std::string>{"1|1|TC|VISA|4111|M|8|0"});
    // Here orden is 0, where the other detail tables start at 1. Fields go to differently named
    // columns: numero_doc to num_doc, ano_prese to ano, nume_serie to serie. A cantidad of 1.5
    // reads back as 15.
    EXPECT_EQ(
        t->rows("select idcono,orden,tipo_doc,cast(round(cantidad*10) as integer) as c,num_doc,aduana,ano,"
                "serie,estado,numerado,operacion from CONOC_ASOC"),
        std::vector<std::string>{"1|0|5|15|DUA 1|1|2024|7|9|1|B"});
    EXPECT_EQ(t->rows("select idCono,secuencial,numero,tipo_registro,estado,numerado from CONOC_IMAGENES"),
              std::vector<std::string>{"1|2|101|A|9|1"});
    // 3, 4.5 and 0.125 scaled by 1000 give 3000, 4500 and 125.
    EXPECT_EQ(t->rows("select idCono,codigo,numero,linea,cast(round(cantidad*1000) as integer) as c,"
                      "cast(round(valor*1000) as integer) as v,cast(round(peso*1000) as integer) as p,"
                      "tipo_registro,estado,numerado from CONOC_VUCE"),
              std::vector<std::string>{"1|V1|P-9|2|3000|4500|125|A|9|1"});

    // Loaded back and saved again through another object, the lines stay as they were.
    const auto antes = t->rows("select * from CONOC_MERCADERIAS");
    // A fresh object loads by id, so the reading side also has to find each column by name in the
    // reordered tables.
    T_conocimiento otro(&t->conn(), false);
    ASSERT_TRUE(otro.cargo(1));
    EXPECT_EQ(otro.Asoc.get_item(0).numero_doc, "DUA 1");
    // 0.125 is exact in binary floating point, so an exact double comparison is sound here.
    EXPECT_EQ(otro.vuces.get_item(0).peso, 0.125);
    otro.salvo();
    // select * takes in propia and the row count, so a rewrite that duplicated, dropped or moved
    // any mercaderia line would differ from `antes`.
    EXPECT_EQ(t->rows("select * from CONOC_MERCADERIAS"), antes);
}

std::string nombre(const ::testing::TestParamInfo<Engine>& i) {
    return test::engineLabel(i.param);
}

// One instance per engine that test::engines() lists, each named by its label.
INSTANTIATE_TEST_SUITE_P(Motores, TablaAjena, ::testing::ValuesIn(test::engines()), nombre);

}  // namespace
}  // namespace kalma
