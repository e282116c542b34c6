/*
 * Tests Tmonedas, the currency catalog, on every engine. When MONEDAS is missing, the constructor
 * creates it with a unique index on codigo and seeds 25 currencies. When the table exists, the
 * constructor adds nothing. The catalog answers lookups from a copy taken at construction, while
 * its updates write to the table, so only a catalog built afterwards sees them. A true second
 * argument puts each currency's code in front of its name.
 */
#include "catalogs/Monedas.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/DatabaseError.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

class Monedas : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override { t = std::make_unique<TestDatabase>(GetParam()); }
    // MONEDAS as a provisioned courier database holds it: every column the catalog reads.
    void provisioned() {
        // This table has every column the catalog reads, including the customs and external codes
        // that the created table lacks.
        t->exec(
            "CREATE TABLE MONEDAS (codigo integer, moneda varchar(240), signo varchar(3), cod_brou integer, "
            "mone_fact integer, cod_latu integer, codigo_dgi varchar(10), cod_dna varchar(10), "
            "CodExterno varchar(10))");
        t->exec("CREATE UNIQUE INDEX MONEDASPX ON MONEDAS (codigo)");
        t->exec("INSERT INTO MONEDAS VALUES (858, 'PESO URUGUAYO', '$', 1, 1, 0, '0', '98', 'UYU')");
        t->exec("INSERT INTO MONEDAS VALUES (840, 'DOLARES AMERICANOS', 'U$S', 2, 1, 3, '2', '22', 'USD')");
        t->exec("INSERT INTO MONEDAS VALUES (902, 'EURO', '', 0, 0, 5, '', '', 'EUR')");
        // The two DOLAR rows let cases check first-match lookups against lookups that skip empty
        // or zero values. The second row also has NULL text codes.
        t->exec("INSERT INTO MONEDAS VALUES (1, 'DOLAR', '', 0, 0, 0, '', '', '')");
        t->exec("INSERT INTO MONEDAS VALUES (2, 'DOLAR', 'D', 7, 0, 0, NULL, NULL, NULL)");
    }
    std::unique_ptr<TestDatabase> t;
};

}  // namespace

TEST_P(Monedas, FirstStartCreatesAndSeedsTheTable) {
    {
        Tmonedas m(&t->conn(), false);
        EXPECT_EQ(m.doy_nombre(840), "DOLARES AMERICANOS");
        EXPECT_EQ(m.doy_codigo("EURO"), 902);
        // Seeded currencies have empty signs, so the sign of 858 is empty.
        EXPECT_EQ(m.doy_signo_codigo(858), "");
        EXPECT_TRUE(m.existe(643));
        EXPECT_FALSE(m.existe(999));
        // The table as created has no customs or external code: those lookups find nothing.
        EXPECT_EQ(m.doy_codigo_por_externo("USD"), 0);
        EXPECT_EQ(m.doy_codigo_dna(840), "");
    }
    const auto rows =
        t->rows("select codigo, moneda, signo, cod_brou, mone_fact, cod_latu, codigo_dgi from MONEDAS");
    // Row order here is the order the engine returns. The first row, the twentieth and the last
    // are checked.
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows.front(), "32|PESOS ARGENTINOS||0|0|0|");
    EXPECT_EQ(rows[19], "902|EURO||0|0|0|");
    EXPECT_EQ(rows.back(), "643|RUBLO RUSO||0|0|0|");
    EXPECT_THROW(t->exec("INSERT INTO MONEDAS (codigo) VALUES (840)"), DatabaseError);  // the unique index

    // A later start with the table present creates and inserts nothing.
    t->exec("DELETE FROM MONEDAS WHERE codigo <> 858");
    Tmonedas again(&t->conn(), false);
    EXPECT_EQ(t->scalar("select count(*) from MONEDAS"), "1");
    EXPECT_EQ(again.doy_codigo("EURO"), 0);
    EXPECT_EQ(again.doy_codigo("PESO URUGUAYO"), 858);
}

// Each case has a label, a call that turns the catalog's answer into text, and the text expected.
struct Lookup {
    const char* what;
    std::function<std::string(Tmonedas&)> ask;
    std::string answer;
};

TEST_P(Monedas, LookupsOnAProvisionedTable) {
    provisioned();
    Tmonedas m(&t->conn(), false);
    EXPECT_EQ(t->scalar("select count(*) from MONEDAS"), "5");  // no seeding over existing data
    auto n = [](int v) { return std::to_string(v); };
    // External codes must match exactly: a trailing blank, another case or an empty text gives 0.
    // A code of 0 never matches, although the DOLAR rows hold laboratory code 0.
    const std::vector<Lookup> cases = {
        {"external code", [&](Tmonedas& c) { return n(c.doy_codigo_por_externo("USD")); }, "840"},
        {"external, trailing blank", [&](Tmonedas& c) { return n(c.doy_codigo_por_externo("USD ")); }, "0"},
        {"external, other case", [&](Tmonedas& c) { return n(c.doy_codigo_por_externo("usd")); }, "0"},
        {"external, empty", [&](Tmonedas& c) { return n(c.doy_codigo_por_externo("")); }, "0"},
        {"external of code", [&](Tmonedas& c) { return c.doy_codigo_externo(902); }, "EUR"},
        {"external of NULL", [&](Tmonedas& c) { return c.doy_codigo_externo(2); }, ""},
        {"name", [&](Tmonedas& c) { return c.doy_nombre(858); }, "PESO URUGUAYO"},
        {"name not found", [&](Tmonedas& c) { return c.doy_nombre(32); }, ""},
        {"code by name", [&](Tmonedas& c) { return n(c.doy_codigo("DOLARES AMERICANOS")); }, "840"},
        {"code by name, case", [&](Tmonedas& c) { return n(c.doy_codigo("Euro")); }, "0"},
        {"code by name, first match", [&](Tmonedas& c) { return n(c.doy_codigo("DOLAR")); }, "1"},
        {"sign by name skips empty", [&](Tmonedas& c) { return c.doy_signo("DOLAR"); }, "D"},
        {"sign by code", [&](Tmonedas& c) { return c.doy_signo_codigo(840); }, "U$S"},
        {"code by sign", [&](Tmonedas& c) { return n(c.doy_codigo_signo("U$S")); }, "840"},
        {"code by empty sign", [&](Tmonedas& c) { return n(c.doy_codigo_signo("")); }, "0"},
        {"bank code skips 0", [&](Tmonedas& c) { return n(c.doy_codigo_brou("DOLAR")); }, "7"},
        {"lab code by name", [&](Tmonedas& c) { return n(c.doy_codigo_latu("EURO")); }, "5"},
        {"lab code by code", [&](Tmonedas& c) { return n(c.doy_codigo_latu_por_cod(840)); }, "3"},
        {"name by lab code", [&](Tmonedas& c) { return c.doy_nombre_latu(3); }, "DOLARES AMERICANOS"},
        {"name by lab code 0", [&](Tmonedas& c) { return c.doy_nombre_latu(0); }, ""},
        {"tax code", [&](Tmonedas& c) { return c.doy_codigo_dgi(840); }, "2"},
        {"customs code", [&](Tmonedas& c) { return c.doy_codigo_dna(858); }, "98"},
        {"customs code missing", [&](Tmonedas& c) { return c.doy_codigo_dna(999); }, ""},
        {"exists", [&](Tmonedas& c) { return n(c.existe(902)); }, "1"},
        {"exists 0", [&](Tmonedas& c) { return n(c.existe(0)); }, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ask(m), c.answer) << c.what;
}

TEST_P(Monedas, NamesWithTheirCodeInFront) {
    provisioned();
    // With code-prefixed names on, doy_codigo accepts the prefixed name and the bare name alike.
    // The external lookup is unchanged.
    Tmonedas m(&t->conn(), true);
    EXPECT_EQ(m.doy_nombre(902), "902 - EURO");
    EXPECT_EQ(m.doy_codigo("902 - EURO"), 902);
    EXPECT_EQ(m.doy_codigo("EURO"), 902);
    EXPECT_EQ(m.doy_codigo_por_externo("EUR"), 902);
}

TEST_P(Monedas, Fills) {
    provisioned();
    Tmonedas m(&t->conn(), false);

    ComboModel combo;
    // The combo is ordered by name, and each item carries its currency code.
    m.cargo_combo(combo);
    ASSERT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.items[0].text, "DOLAR");
    EXPECT_EQ(combo.items[4].text, "PESO URUGUAYO");
    EXPECT_EQ(combo.items[4].code, 858);

    // Only the two rows with mone_fact 1 are kept, and they replace the five items.
    m.cargo_monedas_fact(combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.items[0].text, "PESO URUGUAYO");  // table order, not sorted
    EXPECT_EQ(combo.items[1].code, 840);

    // Only currencies with a non-zero laboratory code are listed.
    m.cargo_combo_latu(combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.items[0].code, 840);
    EXPECT_EQ(combo.items[1].text, "EURO");

    GridModel grid;
    // The row count set beforehand is replaced by the five currencies.
    grid.rowCount = 1;
    m.Cargo_Grid(grid);
    EXPECT_EQ(grid.rowCount, 5);
    EXPECT_EQ(grid.cell(0, 1), "PESO URUGUAYO");
    EXPECT_EQ(grid.cell(0, 2), "EURO");
    EXPECT_EQ(grid.cell(0, 4), "DOLAR");

    GridModel arbitrajes;
    // The exchange-rate grid gets four rows out of the five currencies.
    m.cargo_stringGrig_arbitrajes(arbitrajes);
    EXPECT_EQ(arbitrajes.rowCount, 4);
    EXPECT_EQ(arbitrajes.cell(0, 0), "DOLAR");
    EXPECT_EQ(arbitrajes.cell(0, 2), "EURO");
    EXPECT_EQ(arbitrajes.cell(0, 3), "PESO URUGUAYO");

    ListModel lista;
    // The earlier row stays first and the five currencies are appended after it. Begin and end of
    // update stay balanced.
    lista.add().caption = "previa";
    m.listoCodigoDescripcion(lista);
    ASSERT_EQ(lista.count(), 6);
    EXPECT_EQ(lista.rows[0].caption, "previa");
    EXPECT_EQ(lista.rows[3].caption, "840");
    EXPECT_EQ(lista.rows[3].subItems, std::vector<std::string>{"DOLARES AMERICANOS"});
    EXPECT_EQ(lista.updateDepth, 0);
}

TEST_P(Monedas, UpdatesChangeTheTableNotTheCopy) {
    provisioned();
    Tmonedas m(&t->conn(), false);
    // Every row is cleared, then only 902 is marked. The quote in the external code is stored as
    // given.
    m.limpioFacturacion();
    EXPECT_EQ(t->scalar("select count(*) from MONEDAS where mone_fact = 0"), "5");
    m.setFacturacion(902);
    m.set_codigo_externo(858, "U'Y");
    EXPECT_EQ(t->rows("select codigo from MONEDAS where mone_fact = 1"), std::vector<std::string>{"902"});
    EXPECT_EQ(t->scalar("select CodExterno from MONEDAS where codigo = 858"), "U'Y");

    EXPECT_EQ(m.doy_codigo_por_externo("U'Y"), 0);  // the copy is a snapshot
    // A catalog built after the updates reads them, including the new billing set.
    Tmonedas fresh(&t->conn(), false);
    EXPECT_EQ(fresh.doy_codigo_por_externo("U'Y"), 858);
    ComboModel combo;
    fresh.cargo_monedas_fact(combo);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.items[0].code, 902);
}

// The suite runs once per engine, and each run is named by engineLabel.
INSTANTIATE_TEST_SUITE_P(Engines, Monedas, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
