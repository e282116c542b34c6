/*
 * Tests TImpDataSet's in-memory copies of tables made by CreateDataSet through a TImpQuery, on
 * each engine. It covers the query built from table, filter and order, column metadata, and names
 * with their code in front. It also covers lookups by code, name or another column, combo fills,
 * the empty inactive copy left by an unreadable table, and reloads when TABLESUPDATE stamps show a
 * change. The fixture fills UNIDADES with three rows and keeps one query. The copy helper fixes
 * the table and the "codigo" order, and CodigoField reports the code column of the last copy made.
 */
#include "data/TImpDataSet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

class CachedTables : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        t->exec(
            "create table UNIDADES (codigo integer, codigodna integer, NOMBRE varchar(40), factor integer, "
            "sigla varchar(5))");
        t->exec("insert into UNIDADES values (1, 7, 'KILO', 0, '')");
        t->exec("insert into UNIDADES values (2, 12, 'METRO-CUADRADO', 5, 'M2')");
        t->exec("insert into UNIDADES values (3, 7, 'litro', 9, 'LT')");
        q = std::make_unique<TImpQuery>(&t->conn(), true);
    }
    // cod puts the code before the name, largo zero-fills that code to its width, and codigoField
    // picks the column used for the code.
    std::unique_ptr<TImpClientDataset> copy(bool cod, int largo = 0, const std::string& codigoField = "") {
        return ds.CreateDataSet("UNIDADES", q.get(), "codigo", cod, largo, "", codigoField);
    }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TImpQuery> q;
    TImpDataSet ds;
};

}  // namespace

TEST_P(CachedTables, CopiesColumnsAndRowsInOrder) {
    auto d = ds.CreateDataSet("UNIDADES", q.get(), "codigo desc", false, 0, "codigo > 1", "");
    ASSERT_TRUE(d->activa);
    // The clauses are joined with CRLF. Lookups by column name ignore case, while campos keeps the
    // declared name NOMBRE and its width 40.
    EXPECT_EQ(d->Query, "select * from UNIDADES\r\nwhere codigo > 1\r\norder by codigo desc");
    ASSERT_EQ(d->RecordCount(), 2);
    EXPECT_EQ(d->AsString(0, "nombre"), "litro");
    EXPECT_EQ(d->AsString(1, "Nombre"), "METRO-CUADRADO");
    ASSERT_EQ(d->campos.Count(), 5);
    EXPECT_EQ(d->campos.get_item(2).Nombre, "NOMBRE");
    EXPECT_EQ(d->campos.get_item(2).Largo, 40);
    EXPECT_EQ(ds.CodigoField(), "codigo");
}

struct ComposedCase {
    bool cod;
    int largo;
    std::string codigoField;
    std::string search;
    int codigo;  // 0: not found
};

TEST_P(CachedTables, NamesWithTheirCodeInFront) {
    {
        auto d = copy(true, 3, "codigodna");
        EXPECT_EQ(d->AsString(0, "nombre"), "007 - KILO");
        EXPECT_EQ(d->AsString(1, "nombre"), "012 - METRO-CUADRADO");
        EXPECT_EQ(ds.CodigoField(), "codigodna");
    }
    // Without a width or a code column, the code comes from codigo unpadded.
    EXPECT_EQ(copy(true)->AsString(0, "nombre"), "1 - KILO");

    const std::vector<ComposedCase> cases = {
        {true, 3, "codigodna", "007 - KILO", 1},
        {true, 3, "codigodna", "KILO", 1},
        {true, 3, "codigodna", "999 -   KILO  ", 1},  // the part after the first "-", trimmed
        {true, 3, "codigodna", "kilo", 0},            // case counts
        {false, 0, "", "KILO", 1},
        {false, 0, "", "007 - KILO", 0},
        {false, 0, "", "1 - KILO", 0},
        {false, 0, "", "METRO-CUADRADO", 2},
        // Cut at the first "-" on both sides: the stored name's own dash makes it unreachable by name.
        {true, 3, "codigodna", "012 - METRO-CUADRADO", 2},
        {true, 3, "codigodna", "METRO-CUADRADO", 0},
        {true, 3, "codigodna", "", 0},
    };
    for (const auto& c : cases) {
        auto d = copy(c.cod, c.largo, c.codigoField);
        SCOPED_TRACE(c.search + (c.cod ? " with code" : " plain"));
        // Plain copies compare the whole name, while copies with the code compare only the part
        // after the first "-". Not found is 0, or an empty string from doy_codigo_String.
        EXPECT_EQ(ds.doy_codigo(c.search, *d), c.codigo);
        EXPECT_EQ(ds.doy_codigo_String(c.search, *d), c.codigo ? std::to_string(c.codigo) : "");
    }
}

TEST_P(CachedTables, ComposedNameKeepsTheColumnWidth) {
    t->exec("create table ANGOSTA (codigo integer, nombre varchar(8))");
    t->exec("insert into ANGOSTA values (4, 'AÑOÑOÑO')");
    auto d = ds.CreateDataSet("ANGOSTA", q.get(), "", true, 3, "", "");
    // "004 - " uses six of the eight characters, leaving two, even though Ñ takes two bytes in
    // UTF-8.
    EXPECT_EQ(d->AsString(0, "nombre"), "004 - AÑ");  // eight characters, not eight bytes
}

TEST_P(CachedTables, RenamedColumnAnswersByItsNewNameOnly) {
    t->exec("create table MONEDAS (codigo integer, moneda varchar(240))");
    t->exec("insert into MONEDAS values (840, 'DOLARES AMERICANOS')");
    t->exec("insert into MONEDAS values (858, 'PESO URUGUAYO')");
    auto d = ds.CreateDataSet("MONEDAS", q.get(), "", false, 0, "", "");
    // Nothing is found before the rename because there is no nombre column.
    EXPECT_EQ(ds.doy_nombre(858, *d), "");
    EXPECT_TRUE(ds.Cambio_Nombre_Campo("Moneda", "Nombre", *d));
    EXPECT_EQ(ds.doy_nombre(858, *d), "PESO URUGUAYO");
    EXPECT_EQ(ds.doy_nombre("840", *d), "DOLARES AMERICANOS");
    EXPECT_EQ(ds.doy_codigo("PESO URUGUAYO", *d), 858);
    EXPECT_EQ(d->FieldByName("MONEDA"), nullptr);
    EXPECT_NE(d->FieldByName("nombre"), nullptr);
    // After the rename the old name no longer answers, so renaming it again fails.
    EXPECT_FALSE(ds.Cambio_Nombre_Campo("MONEDA", "OTRA", *d));

    // With the code in front the currency name is composed from CODIGO, never zero-filled.
    auto c = ds.CreateDataSet("MONEDAS", q.get(), "", true, 5, "", "");
    ds.Cambio_Nombre_Campo("MONEDA", "NOMBRE", *c);
    EXPECT_EQ(ds.doy_nombre(840, *c), "840 - DOLARES AMERICANOS");
    EXPECT_EQ(ds.doy_codigo("DOLARES AMERICANOS", *c), 840);
}

TEST_P(CachedTables, ValueLookupsSkipEmptyAnswers) {
    auto d = copy(false);
    // codigodna 7 matches KILO (factor 0) first, then litro (factor 9).
    EXPECT_EQ(ds.Doy_Valor_Int("codigodna", "factor", 7, *d), 9);
    EXPECT_EQ(ds.Doy_Valor_Int("codigodna", "factor", std::string("7"), *d), 9);
    EXPECT_EQ(ds.Doy_Valor_Str("codigodna", "sigla", 7, *d), "LT");
    EXPECT_EQ(ds.Doy_Valor_Str("nombre", "sigla", std::string("METRO-CUADRADO"), *d), "M2");
    EXPECT_EQ(ds.Doy_Valor_Int("codigodna", "codigo", 7, *d), 1);  // first non-zero answer stops
    EXPECT_EQ(ds.Doy_Valor_Int("codigodna", "factor", 8, *d), 0);
    EXPECT_EQ(ds.Doy_Valor_Int("nada", "factor", 7, *d), 0);
    EXPECT_EQ(ds.Doy_Valor_Str("codigodna", "nada", 7, *d), "");
    EXPECT_EQ(ds.Doy_Valor_Str("nombre", "sigla", std::string("kilo"), *d), "");
}

TEST_P(CachedTables, ComboFills) {
    auto d = copy(false);
    ComboModel combo;
    combo.add("viejo", 99);
    // The items already there are replaced, and names are sorted without regard to case, each
    // keeping its code. itemIndex is -1 with several rows and 0 with exactly one.
    ds.cargo_combo_nombre(combo, *d);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.items[0].text, "KILO");
    EXPECT_EQ(combo.items[1].text, "litro");  // sorted without regard to case
    EXPECT_EQ(combo.items[1].code, 3);
    EXPECT_EQ(combo.items[2].text, "METRO-CUADRADO");
    EXPECT_EQ(combo.itemIndex, -1);

    ComboModel codes;
    ds.cargo_combo_codigo(codes, *d);  // integer codes list nothing
    EXPECT_EQ(codes.count(), 0);

    t->exec("create table DOCS (codigo varchar(3), nombre varchar(20))");
    t->exec("insert into DOCS values ('CI', 'CEDULA')");
    auto one = ds.CreateDataSet("DOCS", q.get(), "", false, 0, "", "");
    ds.cargo_combo_nombre(combo, *one);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemIndex, 0);
    EXPECT_EQ(combo.items[0].codeText, "CI");
    t->exec("insert into DOCS values ('AB', 'OTRO')");
    // Text codes are listed sorted, and each code is both text and codeText.
    ds.cargo_combo_codigo(codes, *ds.CreateDataSet("DOCS", q.get(), "", false, 0, "", ""));
    ASSERT_EQ(codes.count(), 2);
    EXPECT_EQ(codes.items[0].text, "AB");
    EXPECT_EQ(codes.items[1].codeText, "CI");
}

TEST_P(CachedTables, UnreadableTableGivesAnEmptyInactiveCopy) {
    auto d = ds.CreateDataSet("NO_EXISTE", q.get(), "", false, 0, "", "");
    EXPECT_FALSE(d->activa);
    EXPECT_EQ(d->RecordCount(), 0);
    EXPECT_EQ(ds.doy_codigo("", *d), 0);
    EXPECT_EQ(ds.doy_nombre(0, *d), "");
    EXPECT_EQ(ds.doy_nombre("", *d), "");
    EXPECT_FALSE(ds.Cambio_Nombre_Campo("X", "Y", *d));
    ComboModel combo;
    combo.add("queda", 1);
    // Both fills leave the combo untouched when the copy is inactive.
    ds.cargo_combo_nombre(combo, *d);
    ds.cargo_combo_codigo(combo, *d);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.items[0].text, "queda");
}

TEST_P(CachedTables, ReloadsOnlyWhenTheTableChanged) {
    auto d = copy(false);
    // Change checks off: the copy is a snapshot.
    t->exec("insert into UNIDADES values (4, 0, 'GRAMO', 0, '')");
    // Without change checks the copy is a snapshot.
    EXPECT_EQ(ds.doy_nombre("4", *d), "");

    // As on a provisioned database, the change stamps' table is there.
    t->exec("create table TABLESUPDATE (tabla varchar(100), vigencia varchar(20))");
    q->ValidarUpdate = true;
    // A reload happens only when a stamp is newer than the copy's last check. The sleep keeps the
    // writer's stamp from equalling it, and the reload brings in row 5 too, making 6 entries.
    auto v = copy(false);
    ASSERT_EQ(v->RecordCount(), 4);
    EXPECT_EQ(ds.doy_nombre("4", *v), "GRAMO");  // first check after creation reloads
    t->exec("insert into UNIDADES values (5, 0, 'TONELADA', 0, '')");
    EXPECT_EQ(ds.doy_nombre("5", *v), "");  // an unrecorded change is not seen

    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TImpQuery writer(&t->conn());
    writer.ValidarUpdate = true;
    writer.SQL().Add("insert into UNIDADES values (6, 0, 'ONZA', 0, '')");
    writer.ExecSQL();  // records the change of UNIDADES
    EXPECT_EQ(ds.doy_nombre("6", *v), "ONZA");
    EXPECT_EQ(ds.doy_nombre(5, *v), "TONELADA");
    ComboModel combo;
    ds.cargo_combo_nombre(combo, *v);
    EXPECT_EQ(combo.count(), 6);
}

INSTANTIATE_TEST_SUITE_P(Engines, CachedTables, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
