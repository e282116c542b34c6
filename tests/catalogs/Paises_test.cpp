/*
 * Tests TPaises, the country catalog, on every engine. The fixture builds PAISES and an ISO table
 * pais_iso_cod. The tests cover lookups and their not-found values (0 or empty), the ISO lookup's
 * memory, completion of a typed name, combo and list fills, and the PAISESR references table.
 * Construction creates PAISESR, even on an empty database. A variant of PAISES with an extra pais
 * column checks which column doy_codigo_pais reads.
 */
#include "catalogs/Paises.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/DatabaseError.h"
#include "data/TImpDataSet.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// The countries as a broker's database holds them; column `pais` only where a case asks for it.
void creoPaises(TestDatabase& t, bool columnaPais = false) {
    // The pais column exists only when asked for. It is then filled with 'P' plus the ISO code, so
    // its answers differ from codigo_pais.
    t.exec(std::string("create table PAISES (codigo integer, nombre varchar(100), codigo_latu integer, ") +
           (columnaPais ? "pais varchar(10), " : "") +
           "codigo_pais varchar(10), prefijo varchar(10), region integer, tipo integer)");
    // AR, BR and UY share region 1 and JAPÓN has region 2. Type 1 is held by AR, UY and MX, and
    // only those three have a laboratory code. Two names carry accents, and México is not
    // upper-cased.
    const char* filas[] = {
        "32, 'ARGENTINA', 10, 'AR', '54', 1, 1", "76, 'BRASIL', 0, 'BR', '55', 1, 0",
        "858, 'URUGUAY', 20, 'UY', '598', 1, 1", "392, 'JAPÓN', 0, 'JP', '81', 2, 0",
        "51, 'ARMENIA', 0, 'AM', '374', 0, 0",   "484, 'México', 30, 'MX', '52', 3, 1",
    };
    for (const char* f : filas)
        t.exec(std::string(
                   "insert into PAISES (codigo, nombre, codigo_latu, codigo_pais, prefijo, region, tipo) ") +
               "values (" + f + ")");
    if (columnaPais) t.exec("update PAISES set pais = 'P' || codigo_pais");
    // The ISO table has no row for JP or AM.
    t.exec("create table pais_iso_cod (pais varchar(2), codpais integer)");
    for (const char* f : {"'AR', 32", "'UY', 858", "'BR', 76", "'MX', 484"})
        t.exec(std::string("insert into pais_iso_cod (pais, codpais) values (") + f + ")");
}

// Item texts are kept in combo order.
std::vector<std::string> textos(const ComboModel& c) {
    std::vector<std::string> v;
    for (const auto& i : c.items) v.push_back(i.text);
    return v;
}

class Paises : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        creoPaises(*t);
        p = std::make_unique<TPaises>(&t->conn());
    }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TPaises> p;
};

}  // namespace

TEST_P(Paises, LookupsAnswerTheirNotFoundValues) {
    struct {
        const char* que;
        std::string obtenido, esperado;
    } casos[] = {
        {"doy_nombre", p->doy_nombre(858), "URUGUAY"},
        {"doy_nombre ausente", p->doy_nombre(999), ""},
        {"doy_codigo", std::to_string(p->doy_codigo("BRASIL")), "76"},
        {"doy_codigo distingue mayusculas", std::to_string(p->doy_codigo("Brasil")), "0"},
        {"doy_nombre_latu", p->doy_nombre_latu(20), "URUGUAY"},
        {"doy_nombre_latu ausente", p->doy_nombre_latu(99), ""},
        {"doy_codigo_latu", std::to_string(p->doy_codigo_latu("ARGENTINA")), "10"},
        {"doy_codigo_latu ausente", std::to_string(p->doy_codigo_latu("NARNIA")), "0"},
        {"doy_cod_latu_por_cod", std::to_string(p->doy_cod_latu_por_cod(484)), "30"},
        {"doy_cod_latu_por_cod ausente", std::to_string(p->doy_cod_latu_por_cod(1)), "0"},
        {"doy_codigo_pais_DGI", p->doy_codigo_pais_DGI(32), "AR"},
        {"doy_codigo_pais_DGI ausente", p->doy_codigo_pais_DGI(1), ""},
        {"doy_codigo_por_pais", std::to_string(p->doy_codigo_por_pais("JAPÓN")), "392"},
        {"doy_codigo_por_pais con comilla", std::to_string(p->doy_codigo_por_pais("O'HARA")), "0"},
        {"doy_codigo_por_Codigo_Pais", std::to_string(p->doy_codigo_por_Codigo_Pais("MX")), "484"},
        {"doy_codigo_por_Codigo_Pais ausente", std::to_string(p->doy_codigo_por_Codigo_Pais("ZZ")), "0"},
        {"doy_codigo_por_prefijo", std::to_string(p->doy_codigo_por_prefijo("598")), "858"},
        {"doy_codigo_por_prefijo ausente", std::to_string(p->doy_codigo_por_prefijo("0")), "0"},
        {"doy_prefijo", p->doy_prefijo(76), "55"},
        {"doy_prefijo ausente", p->doy_prefijo(2), ""},
        {"es_mercosur", std::to_string(p->es_mercosur(76)), "1"},
        {"es_mercosur otra region", std::to_string(p->es_mercosur(392)), "0"},
        {"es_mercosur ausente", std::to_string(p->es_mercosur(1)), "0"},
        {"es_oriente", std::to_string(p->es_oriente(392)), "1"},
        {"es_oriente otra region", std::to_string(p->es_oriente(32)), "0"},
    };
    for (const auto& c : casos) EXPECT_EQ(c.obtenido, c.esperado) << c.que;
}

TEST_P(Paises, IsoCodeLookupAndItsMemory) {
    const struct {
        std::string iso;
        int codigo;
    } casos[] = {{"AR", 32}, {"UY", 858}, {"ZZ", 0}, {"ar", 0}, {"AR ", 0}, {"", 0}, {"'", 0}};
    for (int vuelta = 0; vuelta < 2; ++vuelta)  // the second round answers from memory
        for (const auto& c : casos) EXPECT_EQ(p->doy_codigo_por_Codigo_Pais_ISO(c.iso), c.codigo) << c.iso;

    // Kept answers outlive a change of the table until they are forgotten.
    t->exec("update pais_iso_cod set codpais = 1 where pais = 'AR'");
    EXPECT_EQ(p->doy_codigo_por_Codigo_Pais_ISO("AR"), 32);
    // Forgetting the kept answers makes the next lookup read the changed table.
    p->olvido_iso();
    EXPECT_EQ(p->doy_codigo_por_Codigo_Pais_ISO("AR"), 1);
}

TEST_P(Paises, IsoCodeLookupWithoutItsTableRaisesEveryTime) {
    t->exec("drop table pais_iso_cod");
    EXPECT_THROW(p->doy_codigo_por_Codigo_Pais_ISO("AR"), DatabaseError);
    EXPECT_THROW(p->doy_codigo_por_Codigo_Pais_ISO("AR"), DatabaseError);  // a failure is not remembered
    // Once the table exists again, the same catalog answers from it.
    t->exec("create table pais_iso_cod (pais varchar(2), codpais integer)");
    t->exec("insert into pais_iso_cod (pais, codpais) values ('AR', 32)");
    EXPECT_EQ(p->doy_codigo_por_Codigo_Pais_ISO("AR"), 32);
}

TEST_P(Paises, NameCompletionSelectsTheCompletedPart) {
    const struct {
        std::string tecleado, texto;
        // Completion takes the first name that begins with the typed text and selects the added
        // part. "XYZ" and empty text are left unchanged, and a quote causes no error.
        int inicio, largo;
    } casos[] = {
        {"ARG", "ARGENTINA", 3, 6},
        {"JAP", "JAPÓN", 3, 2},  // characters, not bytes
        {"JAPÓ", "JAPÓN", 4, 1},
        {"XYZ", "XYZ", 0, 0},  // begins no name: unchanged
        {"", "", 0, 0},
        {"A'B", "A'B", 0, 0},
    };
    for (const auto& c : casos) {
        CampoTexto campo{c.tecleado, 0, 0};
        p->Pais(campo);
        EXPECT_EQ(campo.text, c.texto) << c.tecleado;
        EXPECT_EQ(campo.selStart, c.inicio) << c.tecleado;
        EXPECT_EQ(campo.selLength, c.largo) << c.tecleado;
    }
}

TEST_P(Paises, CombosAndList) {
    ComboModel combo;
    combo.add("VIEJO");
    // The fill replaces "VIEJO". Region 0 brings all six countries and region 1 only its three.
    // Names are upper-cased, so México shows as MÉXICO. Order is not checked.
    p->cargo_combo_region(combo, 0);
    auto todos = textos(combo);
    std::sort(todos.begin(), todos.end());
    EXPECT_EQ(todos,
              (std::vector<std::string>{"ARGENTINA", "ARMENIA", "BRASIL", "JAPÓN", "MÉXICO", "URUGUAY"}));
    p->cargo_combo_region(combo, 1);
    auto mercosur = textos(combo);
    std::sort(mercosur.begin(), mercosur.end());
    EXPECT_EQ(mercosur, (std::vector<std::string>{"ARGENTINA", "BRASIL", "URUGUAY"}));

    // Types come from the copy ordered by name; upper-cased.
    p->cargo_combo_tipo_1(combo);
    EXPECT_EQ(textos(combo), (std::vector<std::string>{"ARGENTINA", "MÉXICO", "URUGUAY"}));

    // The laboratory's countries are appended to what the combo holds.
    combo.clear();
    combo.add("PRIMERO");
    // These names keep their stored case, so México stays mixed-case here.
    p->cargo_combo_latu(combo);
    auto latu = textos(combo);
    ASSERT_EQ(latu.size(), 4u);
    EXPECT_EQ(latu[0], "PRIMERO");
    std::sort(latu.begin() + 1, latu.end());
    EXPECT_EQ(latu, (std::vector<std::string>{"PRIMERO", "ARGENTINA", "México", "URUGUAY"}));

    // cargo_combo replaces the four items with all six, each carrying its country code.
    p->cargo_combo(combo);
    ASSERT_EQ(combo.count(), 6);
    const int i = combo.indexOf("URUGUAY");
    ASSERT_GE(i, 0);
    EXPECT_EQ(combo.items[static_cast<size_t>(i)].code, 858);

    ListModel lista;
    lista.add().caption = "viejo";
    // The list is replaced, not appended to, and is ordered by code: 32 first, 858 last.
    p->listoCodigoDescripcion(lista);
    EXPECT_EQ(lista.updateDepth, 0);
    ASSERT_EQ(lista.count(), 6);
    EXPECT_EQ(lista.rows[0].caption, "32");
    EXPECT_EQ(lista.rows[0].subItems, std::vector<std::string>{"ARGENTINA"});
    EXPECT_EQ(lista.rows[5].caption, "858");
}

TEST_P(Paises, ReferencesAreReplacedAndRemoved) {
    // An unknown reference gives empty text or 0.
    EXPECT_EQ(p->doy_referencia(5), "");
    EXPECT_EQ(p->doy_referencia("REF-5"), 0);
    // Saving the same reference twice still leaves one row. A quote is stored as given.
    p->salvo_referencia(5, "REF-5");
    p->salvo_referencia(5, "REF-5");
    EXPECT_EQ(t->scalar("select count(*) from PAISESR where codigo=5"), "1");
    EXPECT_EQ(p->doy_referencia(5), "REF-5");
    EXPECT_EQ(p->doy_referencia("REF-5"), 5);
    p->salvo_referencia(6, "O'Brien");
    EXPECT_EQ(p->doy_referencia(6), "O'Brien");
    // Saving an empty reference deletes the row for 5 and leaves 6 untouched.
    p->salvo_referencia(5, "");
    EXPECT_EQ(t->scalar("select count(*) from PAISESR where codigo=5"), "0");
    EXPECT_EQ(p->doy_referencia(6), "O'Brien");

    // The table is created once, with its unique index, and kept by later constructions.
    TPaises otro(&t->conn());
    EXPECT_EQ(otro.doy_referencia(6), "O'Brien");
    // The unique index rejects a second row for code 6.
    EXPECT_THROW(t->exec("insert into PAISESR (codigo, referencia) values (6, 'otra')"), std::exception);
}

TEST_P(Paises, RefusedReferenceKeepsTheOldOne) {
    if (GetParam() == Engine::SQLite) GTEST_SKIP() << "SQLite does not enforce varchar lengths";
    p->salvo_referencia(7, "VIEJA");
    // A reference too long for its column throws. The old value is still there afterwards.
    EXPECT_THROW(p->salvo_referencia(7, std::string(101, 'x')), DatabaseError);
    EXPECT_EQ(p->doy_referencia(7), "VIEJA");
    p->salvo_referencia(7, "NUEVA");  // the connection is usable again
    EXPECT_EQ(p->doy_referencia(7), "NUEVA");
}

TEST_P(Paises, TaxOfficeCodeUnderEitherColumnName) {
    // Without a pais column, doy_codigo_pais reads codigo_pais.
    EXPECT_EQ(p->doy_codigo_pais(32), "AR");  // only codigo_pais here
    EXPECT_EQ(p->doy_codigo_pais(1), "");

    TestDatabase otra(GetParam());
    creoPaises(otra, true);
    TPaises conPais(&otra.conn());
    // With a pais column, doy_codigo_pais reads it, while doy_codigo_pais_DGI still reads
    // codigo_pais.
    EXPECT_EQ(conPais.doy_codigo_pais(32), "PAR");
    EXPECT_EQ(conPais.doy_codigo_pais(1), "");
    EXPECT_EQ(conPais.doy_codigo_pais_DGI(32), "AR");
}

TEST(PaisesSinTablas, ConstructsOnAnEmptyDatabase) {
    // This test loops over the engines itself, on databases without PAISES. Name and code lookups
    // give empty text, but doy_prefijo throws.
    for (Engine e : engines()) {
        TestDatabase t(e);
        TPaises p(&t.conn());
        EXPECT_FALSE(p.Data().activa) << engineLabel(e);
        EXPECT_EQ(p.doy_nombre(32), "");
        EXPECT_EQ(p.doy_codigo_pais(32), "") << engineLabel(e);
        EXPECT_THROW(p.doy_prefijo(32), DatabaseError);
        // PAISESR was created all the same.
        p.salvo_referencia(1, "X");
        EXPECT_EQ(p.doy_referencia(1), "X") << engineLabel(e);
    }
}

// The suite runs once per engine, and each run is named by engineLabel.
INSTANTIATE_TEST_SUITE_P(Motores, Paises, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
