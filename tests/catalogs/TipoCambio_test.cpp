/*
 * Exercises T_tipocambio against a real database of each available engine. The fixture creates the
 * rate table with a unique index on date and currency and hands the connection to a fresh
 * T_tipocambio. The tests then store rates by day and currency name and read them back by exact
 * day, by the latest day and by a date string. They also check cambio_carpeta's conversions
 * between numeric currency codes, with and without a stored selling rate.
 */
#include "catalogs/TipoCambio.h"

#include <gtest/gtest.h>

#include "data/TImpQuery.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

class TipoCambio : public ::testing::TestWithParam<Engine> {
  protected:
    // Each parameterised run gets its own database, so rates stored by one test never reach
    // another.
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        // D0000008 as the courier database holds it.
        t->exec("CREATE TABLE D0000008 (fecha timestamp, moneda varchar(240), valor double precision)");
        // With this index a second plain insert for the same day and currency would fail, so
        // storing twice for one day must replace the value rather than add a row.
        t->exec("CREATE UNIQUE INDEX D0000008PX ON D0000008 (fecha, moneda)");
        // The object is built only after the table exists.
        tc = std::make_unique<T_tipocambio>(&t->conn());
    }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<T_tipocambio> tc;
};

}  // namespace

TEST_P(TipoCambio, StoresAndReadsRates) {
    const TDateTime mayo = EncodeDate(2024, 5, 2);
    tc->guardo_valor(mayo, "Venta", 39.5);
    tc->guardo_valor(mayo, "Venta", 40.25);  // the same day and currency: replaced
    tc->guardo_valor(mayo, "EURO", 43.125);
    tc->guardo_valor(EncodeDate(2024, 4, 30), "Venta", 38);
    tc->guardo_valor(EncodeDate(2023, 12, 31), "Venta", 41);

    // Three rows: May 2, April 30 and December 31; the second May 2 value replaced the first
    // instead of adding a row.
    EXPECT_EQ(t->scalar("select count(*) from D0000008 where moneda = 'Venta'"), "3");
    EXPECT_DOUBLE_EQ(tc->doy_valor(mayo, "Venta"), 40.25);
    EXPECT_DOUBLE_EQ(tc->doy_valor(mayo, "EURO"), 43.125);
    EXPECT_DOUBLE_EQ(tc->doy_valor(mayo, "venta"), 0);  // names compare exactly
    // May 1 has no row, and the lookup does not fall back to the nearest earlier day; it answers
    // 0.
    EXPECT_DOUBLE_EQ(tc->doy_valor(EncodeDate(2024, 5, 1), "Venta"), 0);
    // December 31, 2023 was stored last, but May 2, 2024 is the latest date, so 40.25 is returned.
    EXPECT_DOUBLE_EQ(tc->doy_ultimo_valor("Venta"), 40.25);  // the latest date, not the latest stored
    EXPECT_DOUBLE_EQ(tc->doy_ultimo_valor("LIBRAS ESTERLINAS"), 0);

    TImpQuery q(&t->conn());
    const std::string quoted = q.fecha_sql(mayo);  // the date as this engine writes it
    // fecha_sql returns the date with its quotes, so the first and last characters are cut off
    // before the bare text is passed.
    EXPECT_DOUBLE_EQ(tc->doy_valor_fechaString(quoted.substr(1, quoted.size() - 2), "EURO"), 43.125);
    EXPECT_DOUBLE_EQ(tc->doy_valor_fechaString("2024-05-03 00:00:00", "EURO"), 0);
    // A quote in a currency name is data, not SQL.
    tc->guardo_valor(mayo, "D'OR", 2);
    EXPECT_DOUBLE_EQ(tc->doy_valor(mayo, "D'OR"), 2);
}

struct Conversion {
    int desde, hasta;
    double cambio, valor, esperado;
};

TEST_P(TipoCambio, ConvertsBetweenPesosAndDollars) {
    // No selling rate stored: rate 1.
    EXPECT_DOUBLE_EQ(tc->cambio_carpeta(840, 858, 0, 10), 10);
    // Only an older selling rate: the latest one.
    tc->guardo_valor(EncodeDate(2020, 1, 1), "Venta", 30);
    // 10 at the only stored rate, 30, gives 300.
    EXPECT_DOUBLE_EQ(tc->cambio_carpeta(840, 858, 0, 10), 300);

    tc->guardo_valor(Date(), "Venta", 40);
    // With today's rate at 40: 10 becomes 400, and 400 becomes 10 in the other direction. A given
    // rate of 20 overrides the stored one (10 becomes 200), code 902 divides 80 by 40 to give 2,
    // and equal codes leave the amount unchanged.
    const std::vector<Conversion> cases = {
        {840, 858, 0, 10, 400}, {0, 840, 0, 400, 10},    {858, 840, 0, 400, 10}, {858, 858, 40, 400, 400},
        {0, 858, 0, 400, 400},  {840, 858, 20, 10, 200}, {902, 858, 0, 80, 2},   {840, 840, 0, 7, 7},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(tc->cambio_carpeta(c.desde, c.hasta, c.cambio, c.valor), c.esperado)
            << c.desde << " -> " << c.hasta << " at " << c.cambio;
}

INSTANTIATE_TEST_SUITE_P(Engines, TipoCambio, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
