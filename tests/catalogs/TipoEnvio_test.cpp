/*
 * Exercises T_tipo_envio, the shipment-type catalogue, on every engine and with the desde/hasta
 * columns typed both as text and as date. Each fixture builds TIPO_ENVIOS with nine rows that have
 * no weight columns, then constructs the object, which adds minpeso and maxpeso with defaults. The
 * tests cover name and letter lookups with their not-found answers, and the letter cache that
 * olvido_cache clears. They check that classification by value, direction, weight and date gives
 * the same code with the cache on and off. They also check combo and list loading, saving the
 * per-client defaults and the construction step on tables of other shapes.
 */
#include "catalogs/TipoEnvio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "data/DatabaseError.h"
#include "services/Errors.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// One parameter of the suite: the engine and the SQL type of the validity-date columns.
struct Esquema {
    Engine engine;
    std::string fechas;  // column type of desde and hasta
};

std::string nombreEsquema(const Esquema& e) {
    // Builds a test-name suffix from the engine label and whether the dates are typed as date or
    // as text.
    return engineLabel(e.engine) + (e.fechas == "date" ? "_FechasDate" : "_FechasTexto");
}

// Gives every engine twice, once with varchar(8) dates and once with date columns.
std::vector<Esquema> esquemas() {
    std::vector<Esquema> v;
    for (Engine e : engines())
        for (const char* f : {"varchar(8)", "date"}) v.push_back({e, f});
    return v;
}

// Shipment types as a broker's table holds them before the weight ranges were added.
void creoTipos(TestDatabase& t, const std::string& fechas = "varchar(8)") {
    // The literal dates such as '20000101' are inserted into either column type.
    t.exec(
        "create table TIPO_ENVIOS (codigo integer, texto varchar(60), tipo integer, minimo float, "
        "maximo float, desde " +
        fechas + ", hasta " + fechas + ", codigoDNA varchar(2), aplica_cliente integer)");
    // Codes 1 and 5 have maximo 0, 14 expired at the end of 2019, 30 has an empty name, and 5, 20
    // and 30 are direction 1.
    const char* filas[] = {
        "1, 'SIN VALOR INGRESO', 0, 0, 0, '20000101', '20991231', 'R', 0",
        "5, 'SIN VALOR EGRESO', 1, 0, 0, '20000101', '20991231', 'S', 0",
        "8, 'FRANQUICIA', 0, 0, 200, '20000101', '20991231', 'C', 1",
        "11, 'HASTA 20 KG', 0, 0, 1000, '20000101', '20991231', 'I', 1",
        "12, 'ENCOMIENDA', 0, 0, 1000, '20000101', '20991231', 'E', 0",
        "13, 'GENERAL', 0, 1000, 5000, '20000101', '20991231', 'B', 0",
        "14, 'REGIMEN ANTERIOR', 0, 0, 100, '20000101', '20191231', 'X', 0",
        "20, 'EXPORTACION', 1, 0, 2000, '20000101', '20991231', 'D', 1",
        "30, '', 1, 0, 10, '20000101', '20991231', 'V', 0",
    };
    for (const char* f : filas)
        t.exec(std::string(
                   "insert into TIPO_ENVIOS (codigo, texto, tipo, minimo, maximo, desde, hasta, codigoDNA, "
                   "aplica_cliente) values (") +
               f + ")");
}

// A date inside every row's validity except that of code 14.
const TDateTime k2024 = EncodeDate(2024, 6, 1);

class TipoEnvio : public ::testing::TestWithParam<Esquema> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam().engine);
        // The rows exist before the object is made, so its construction sees a table without
        // weight columns.
        creoTipos(*t, GetParam().fechas);
        te = std::make_unique<T_tipo_envio>(&t->conn());
    }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<T_tipo_envio> te;
};

}  // namespace

TEST_P(TipoEnvio, WeightRangesAreAddedOnceWithTheirDefaults) {
    // Defaults are minpeso 0 and maxpeso 999999, except code 11, which gets 20.
    EXPECT_EQ(t->rows("select codigo, cast(minpeso as integer), cast(maxpeso as integer) from TIPO_ENVIOS "
                      "where codigo in (1, 11, 12) order by codigo"),
              (std::vector<std::string>{"1|0|999999", "11|0|20", "12|0|999999"}));
    // A later start finds the columns and keeps what the broker set.
    t->exec("update TIPO_ENVIOS set minpeso=2, maxpeso=50 where codigo=12");
    // Constructing a second object finds the columns in place and does not reset them.
    T_tipo_envio otra(&t->conn());
    EXPECT_EQ(t->scalar("select cast(maxpeso as integer) from TIPO_ENVIOS where codigo=12"), "50");
    EXPECT_EQ(t->scalar("select cast(minpeso as integer) from TIPO_ENVIOS where codigo=12"), "2");
}

TEST_P(TipoEnvio, LookupsAndTheirNotFoundValues) {
    // Lookups run while the array is built; each case carries its label so a failure names it.
    struct {
        const char* que;
        std::string obtenido, esperado;
    } casos[] = {
        {"doy_nombre", te->doy_nombre(8), "FRANQUICIA"},
        {"doy_nombre ausente", te->doy_nombre(99), "NO DETERMINADO"},
        {"doyNombrePorLetra", te->doyNombrePorLetra("C"), "FRANQUICIA"},
        {"doyNombrePorLetra ausente", te->doyNombrePorLetra("c"), "NO DETERMINADO"},
        {"doy_codigo_dna", te->doy_codigo_dna(11), "I"},
        {"doy_codigo_dna ausente", te->doy_codigo_dna(99), ""},
        {"doyLetraPorCodigo", te->doyLetraPorCodigo(13), "B"},
        {"doyLetraPorCodigo ausente", te->doyLetraPorCodigo(99), ""},
        {"declara_importe", std::to_string(te->declara_importe(8)), "1"},
        {"declara_importe maximo 0", std::to_string(te->declara_importe(1)), "0"},
        {"declara_importe ausente", std::to_string(te->declara_importe(99)), "1"},
        {"declara_partidas B", std::to_string(te->declara_partidas(13)), "1"},
        {"declara_partidas otra letra", std::to_string(te->declara_partidas(8)), "0"},
        {"declara_partidas ausente", std::to_string(te->declara_partidas(99)), "1"},
        {"doy_codigo", std::to_string(te->doy_codigo("FRANQUICIA", 0)), "8"},
        {"doy_codigo otra direccion", std::to_string(te->doy_codigo("FRANQUICIA", 1)), "-1"},
        {"doy_codigo con comilla", std::to_string(te->doy_codigo("D'A", 0)), "-1"},
        {"doyCodigoPorLetra", std::to_string(te->doyCodigoPorLetra("I")), "11"},
        {"doyCodigoPorLetra sin fecha", std::to_string(te->doyCodigoPorLetra("X")), "14"},
        {"doyCodigoPorLetra ausente", std::to_string(te->doyCodigoPorLetra("Z")), "-1"},
        {"doyCodigoPorLetra mayusculas", std::to_string(te->doyCodigoPorLetra("i")), "-1"},
        {"doyCodigoPorLetraFecha vencido", std::to_string(te->doyCodigoPorLetraFecha("X", k2024)), "-1"},
        {"doyCodigoPorLetraFecha hasta",
         std::to_string(te->doyCodigoPorLetraFecha("X", EncodeDate(2019, 12, 31))), "14"},
        {"doyCodigoPorLetraFecha desde",
         std::to_string(te->doyCodigoPorLetraFecha("X", EncodeDate(2000, 1, 1))), "14"},
        {"doyCodigoPorLetraFecha antes",
         std::to_string(te->doyCodigoPorLetraFecha("X", EncodeDate(1999, 12, 31))), "-1"},
        {"doyCodigoPorLetraFecha fecha 0", std::to_string(te->doyCodigoPorLetraFecha("X", 0)), "14"},
        {"valor_en_rango maximo", std::to_string(te->valor_en_rango(200, 8, 0)), "1"},
        {"valor_en_rango encima", std::to_string(te->valor_en_rango(200.01, 8, 0)), "0"},
        {"valor_en_rango minimo", std::to_string(te->valor_en_rango(1000, 13, 0)), "1"},
        {"valor_en_rango debajo", std::to_string(te->valor_en_rango(999.99, 13, 0)), "0"},
        {"valor_en_rango maximo 0", std::to_string(te->valor_en_rango(0, 1, 0)), "0"},
        {"valor_en_rango otra direccion", std::to_string(te->valor_en_rango(100, 8, 1)), "0"},
    };
    // The label goes out with any failure.
    for (const auto& c : casos) EXPECT_EQ(c.obtenido, c.esperado) << c.que;
}

TEST_P(TipoEnvio, LetterAnswersAreKeptUntilForgotten) {
    // The first lookup of "I" fills the letter cache.
    EXPECT_EQ(te->doyCodigoPorLetra("I"), 11);
    t->exec("update TIPO_ENVIOS set codigoDNA='J' where codigo=11");
    // The table now says J, but the cached answer 11 is still returned.
    EXPECT_EQ(te->doyCodigoPorLetra("I"), 11);
    te->olvido_cache();
    EXPECT_EQ(te->doyCodigoPorLetra("I"), -1);
    EXPECT_EQ(te->doyCodigoPorLetra("J"), 11);
}

TEST_P(TipoEnvio, ClassificationBoundaries) {
    // Weight boundaries: the franchise starts above 1 kg; rows added later without a weight range.
    t->exec("update TIPO_ENVIOS set minpeso=1 where codigo=8");
    // Row 16 leaves minpeso and maxpeso null, and its validity starts in 2020.
    t->exec(
        "insert into TIPO_ENVIOS (codigo, texto, tipo, minimo, maximo, desde, hasta, codigoDNA, "
        "aplica_cliente) "
        "values (16, 'SIN PESOS', 0, 0, 150, '20200101', '20991231', 'N', 0)");
    const struct {
        const char* que;
        double valor;
        int tipo;
        double peso;
        TDateTime fecha;
        int esperado;
    } casos[] = {
        {"menor maximo gana", 100, 0, 5, k2024, 8},
        {"valor igual al maximo", 200, 0, 5, k2024, 8},
        {"apenas encima del maximo", 200.01, 0, 5, k2024, 11},
        {"empate de maximo: menor codigo", 500, 0, 5, k2024, 11},
        {"peso igual a maxpeso", 500, 0, 20, k2024, 11},
        {"peso encima de 20 kg", 500, 0, 20.5, k2024, 12},
        {"peso igual a minpeso queda fuera", 100, 0, 1, k2024, 11},
        {"peso apenas encima de minpeso", 100, 0, 1.5, k2024, 8},
        {"peso 0: solo valor, direccion y fecha", 100, 0, 0, k2024, 16},
        {"peso negativo: sin condicion", 500, 0, -3, k2024, 11},
        {"valor igual al minimo", 1000, 0, 30, k2024, 12},
        {"valor en dos rangos: menor maximo", 1000, 0, 5, k2024, 11},
        {"solo el general", 1000.5, 0, 5, k2024, 13},
        {"encima de todo", 5000.01, 0, 5, k2024, -1},
        {"valor negativo", -1, 0, 0, k2024, -1},
        {"vigencia: ultimo dia", 50, 0, 5, EncodeDate(2019, 12, 31), 14},
        {"vigencia: dia siguiente", 50, 0, 5, EncodeDate(2020, 1, 1), 8},
        {"antes de toda vigencia", 50, 0, 5, EncodeDate(1999, 12, 31), -1},
        {"egreso", 10, 1, 5, k2024, 30},
        {"egreso sobre 10", 10.5, 1, 5, k2024, 20},
        {"egreso encima de todo", 3000, 1, 5, k2024, -1},
        {"direccion desconocida", 100, 2, 5, k2024, -1},
        {"maximo 0 nunca se elige", 0, 1, 0, k2024, 30},
    };
    // Every case runs with the cache on and off, twice each, so the second pass runs after the
    // first has already classified the same inputs.
    for (bool cache : {true, false}) {
        te->seteo_cache(cache);
        for (int vuelta = 0; vuelta < 2; ++vuelta)
            for (const auto& c : casos)
                EXPECT_EQ(te->tipo_envio(c.valor, c.tipo, c.peso, c.fecha), c.esperado)
                    << c.que << (cache ? " (en memoria)" : " (consulta)");
    }
}

TEST_P(TipoEnvio, ClassificationInMemoryMatchesTheStatement) {
    // Adds a fractional lower weight bound on 8 and a null upper bound on 12 to the rows compared.
    t->exec("update TIPO_ENVIOS set minpeso=1.5 where codigo=8");
    t->exec("update TIPO_ENVIOS set maxpeso=NULL where codigo=12");
    // The fixed seed makes any failing input reproducible.
    std::mt19937 gen(7);
    // Values range from -1.00 to 6000.00 in cents and weights from -0.5 to 40 kg in grams.
    std::uniform_int_distribution<int> centavos(-100, 600000), gramos(-500, 40000), dia(0, 3), dir(0, 1);
    const TDateTime fechas[] = {EncodeDate(1999, 12, 31), EncodeDate(2019, 12, 31), EncodeDate(2020, 1, 1),
                                k2024};
    // A second object with the cache off serves as the reference for the fixture's cached one.
    T_tipo_envio porConsulta(&t->conn());
    porConsulta.seteo_cache(false);
    for (int i = 0; i < 400; ++i) {
        // Values on and next to the bounds come up often at this resolution.
        const double valor = centavos(gen) / 100.0, peso = gramos(gen) / 1000.0;
        const TDateTime f = fechas[dia(gen)];
        const int tipo = dir(gen);
        ASSERT_EQ(te->tipo_envio(valor, tipo, peso, f), porConsulta.tipo_envio(valor, tipo, peso, f))
            << valor << " " << tipo << " " << peso << " " << FormatDateTime("yyyyMMdd", f);
    }
}

TEST_P(TipoEnvio, CombosAndLists) {
    ComboModel combo;
    combo.add("VIEJO", 99);
    auto codigos = [&] {
        std::vector<std::int64_t> v;
        for (const auto& i : combo.items) v.push_back(i.code);
        return v;
    };
    // With direction -1 at 2024 all types are listed except 14 (expired) and 30 (empty name), and
    // the earlier entry 99 is gone.
    te->cargo_combo(combo, -1, k2024);
    EXPECT_EQ(codigos(), (std::vector<std::int64_t>{1, 5, 8, 11, 12, 13, 20}));  // 30 has no text
    EXPECT_EQ(combo.items[2].text, "FRANQUICIA");
    // Direction 0 on the last day of 2019 includes 14 and leaves out 5 and 20.
    te->cargo_combo(combo, 0, EncodeDate(2019, 12, 31));
    EXPECT_EQ(codigos(), (std::vector<std::int64_t>{1, 8, 11, 12, 13, 14}));
    te->cargo_combo(combo, 1, k2024);
    EXPECT_EQ(codigos(), (std::vector<std::int64_t>{5, 20}));

    ListModel lista;
    lista.add().caption = "antes";
    // Rows are appended after the existing one, one for each of the nine types, sorted by name,
    // with the letter as caption and the name as the only sub-item.
    te->listoCodigoDescripcion(lista);
    ASSERT_EQ(lista.count(), 10);
    EXPECT_EQ(lista.rows[0].caption, "antes");
    EXPECT_EQ(lista.rows[1].caption, "V");  // the empty name sorts first
    EXPECT_EQ(lista.rows[2].caption, "E");
    EXPECT_EQ(lista.rows[2].subItems, std::vector<std::string>{"ENCOMIENDA"});
}

TEST_P(TipoEnvio, ClientDefaultConfiguration) {
    ListModel lista;
    lista.add().caption = "antes";
    // The list holds the six direction-0 types, each with its code as image index and checked when
    // aplica_cliente is 1.
    te->cargo_listview_config(lista, 0);
    ASSERT_EQ(lista.count(), 7);
    std::vector<int> codigos;
    for (int i = 1; i < lista.count(); ++i) codigos.push_back(lista.rows[static_cast<size_t>(i)].imageIndex);
    // Ordered by the value's upper bound; 11 and 12 share theirs.
    EXPECT_TRUE(codigos == (std::vector<int>{1, 14, 8, 11, 12, 13}) ||
                codigos == (std::vector<int>{1, 14, 8, 12, 11, 13}));
    EXPECT_EQ(lista.rows[3].caption, "FRANQUICIA");
    EXPECT_TRUE(lista.rows[3].checked);
    EXPECT_FALSE(lista.rows[1].checked);

    // C is code 8, which applies; C with direction 1, the absent Z and E (code 12, not applying)
    // all answer false.
    EXPECT_TRUE(te->cambiar_por_cliente_def("C", 0));
    EXPECT_FALSE(te->cambiar_por_cliente_def("C", 1));
    EXPECT_FALSE(te->cambiar_por_cliente_def("Z", 0));
    EXPECT_FALSE(te->cambiar_por_cliente_def("E", 0));

    // The pre-existing row is removed so that only type rows are saved, each with its check
    // inverted.
    lista.rows.erase(lista.rows.begin());
    for (auto& r : lista.rows) r.checked = !r.checked;
    te->salvo_listview_config(lista, 0);
    EXPECT_FALSE(te->cambiar_por_cliente_def("C", 0));
    EXPECT_TRUE(te->cambiar_por_cliente_def("E", 0));
    EXPECT_EQ(t->scalar("select aplica_cliente from TIPO_ENVIOS where codigo=20"), "1");  // export untouched
}

TEST_P(TipoEnvio, ValueCheckWithoutRatesOnlyForDollars) {
    double d = 7;
    // Code 1 needs no check, so the amount is not written to d.
    EXPECT_TRUE(te->es_codigo_valido(1, 902, -5, 0, d));  // needs no check
    EXPECT_EQ(d, 7);
    // Code 840 passes without any stored rate, and the value 100 is written to d.
    EXPECT_TRUE(te->es_codigo_valido(8, 840, 100, 0, d));
    EXPECT_EQ(d, 100);
    // Code 902 with no rate stored raises UsageError.
    EXPECT_THROW(te->es_codigo_valido(8, 902, 100, 0, d), UsageError);
}

// Each engine runs twice, with text dates and with date columns.
INSTANTIATE_TEST_SUITE_P(Motores, TipoEnvio, ::testing::ValuesIn(esquemas()),
                         [](const auto& info) { return nombreEsquema(info.param); });

TEST(TipoEnvioUpkeep, TablesOfEveryShape) {
    for (Engine e : engines()) {
        SCOPED_TRACE(engineLabel(e));
        {
            // No table: the object is made and its queries fail.
            TestDatabase t(e);
            // Construction without the table raises nothing; only the later queries fail.
            T_tipo_envio te(&t.conn());
            EXPECT_THROW(te.doy_nombre(1), DatabaseError);
            EXPECT_THROW(te.tipo_envio(100, 0, 5, k2024), DatabaseError);
        }
        {
            // Ranges already there: left as they are.
            TestDatabase t(e);
            creoTipos(t);
            t.exec("alter table TIPO_ENVIOS add minpeso float");
            t.exec("alter table TIPO_ENVIOS add maxpeso float");
            t.exec("update TIPO_ENVIOS set minpeso=3, maxpeso=7");
            T_tipo_envio te(&t.conn());
            // All nine rows keep 3 and 7, so existing columns are not refilled with defaults.
            EXPECT_EQ(t.scalar("select count(*) from TIPO_ENVIOS where minpeso=3 and maxpeso=7"), "9");
            // Weight 5 lies inside 3..7 for every row, and value 100 picks 8 as the smallest
            // usable maximum.
            EXPECT_EQ(te.tipo_envio(100, 0, 5, k2024), 8);
        }
        {
            // A probe that fails with the ranges in place (here: no codigo column) overwrites nothing.
            TestDatabase t(e);
            // This table has the weight columns but no codigo column.
            t.exec("create table TIPO_ENVIOS (texto varchar(60), minpeso float, maxpeso float)");
            t.exec("insert into TIPO_ENVIOS (texto, minpeso, maxpeso) values ('A', 3, 7)");
            T_tipo_envio te(&t.conn());
            EXPECT_EQ(t.rows("select cast(minpeso as integer), cast(maxpeso as integer) from TIPO_ENVIOS"),
                      std::vector<std::string>{"3|7"});
        }
    }
}
