// The country and shipment-type catalogs on a courier database as `kalma base crear` provisions it.
#include <gtest/gtest.h>

#include "app/core/BaseCourier.h"
#include "catalogs/Monedas.h"
#include "catalogs/Paises.h"
#include "catalogs/TipoCambio.h"
#include "catalogs/TipoEnvio.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

class Provista : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        // Each test starts from a fresh provisioned database on the parameter engine, so the
        // seeded countries, rates and shipment types are known.
        provisiono_base(t->conn());
    }
    std::unique_ptr<TestDatabase> t;
};

}  // namespace

TEST_P(Provista, CountriesByIsoCodeAndName) {
    TPaises p(&t->conn());
    const struct {
        const char* iso;
        int codigo;
        const char* nombre;
    } casos[] = {
        {"AR", 32, "ARGENTINA"}, {"UY", 858, "URUGUAY"}, {"US", 840, "ESTADOS UNIDOS"}, {"XX", 0, ""}};
    for (const auto& c : casos) {
        // An unknown ISO code gives code 0, and the name for code 0 is empty.
        EXPECT_EQ(p.doy_codigo_por_Codigo_Pais_ISO(c.iso), c.codigo) << c.iso;
        EXPECT_EQ(p.doy_nombre(c.codigo), c.nombre) << c.iso;
    }
    EXPECT_TRUE(p.es_mercosur(858));
    EXPECT_FALSE(p.es_mercosur(840));
    // Pais completes the partial text "URU" in the field to the full country name.
    CampoTexto campo{"URU", 0, 0};
    p.Pais(campo);
    EXPECT_EQ(campo.text, "URUGUAY");
    p.salvo_referencia(858, "UY");
    EXPECT_EQ(p.doy_referencia("UY"), 858);
    // The catalogs' own upkeep leaves nothing for a later provisioning to do.
    T_tipo_envio te(&t->conn());
    EXPECT_TRUE(provisiono_base(t->conn()).sinCambios());
}

TEST_P(Provista, ShipmentTypesGetTheirWeightRanges) {
    T_tipo_envio te(&t->conn());
    EXPECT_EQ(t->scalar("select cast(maxpeso as integer) from TIPO_ENVIOS where codigo=11"), "20");
    // Code 11 is the only type with a narrower weight range. Every other row has the default 0 to
    // 999999.
    EXPECT_EQ(t->scalar("select count(*) from TIPO_ENVIOS where minpeso=0 and maxpeso=999999"),
              std::to_string(std::stoi(t->scalar("select count(*) from TIPO_ENVIOS")) - 1));
    EXPECT_EQ(te.doyCodigoPorLetra("I"), 11);
    const TDateTime hoy = Date();
    EXPECT_EQ(te.tipo_envio(100, 0, 5, hoy), 8);
    // In the third argument, 20 still picks 11 but 20.5 falls to 12, so the upper weight limit is
    // inclusive.
    EXPECT_EQ(te.tipo_envio(500, 0, 20, hoy), 11);
    EXPECT_EQ(te.tipo_envio(500, 0, 20.5, hoy), 12);
    EXPECT_EQ(te.tipo_envio(500, 1, 30, hoy), 5);
}

TEST_P(Provista, ValueCheckConvertsWithTheStoredRates) {
    Tmonedas monedas(&t->conn(), false);
    T_tipocambio cambio(&t->conn());
    // The adapter lets T_tipo_envio reach the currency and rate catalogs, so es_codigo_valido can
    // convert a value to dollars.
    CambioDeCatalogos<Tmonedas, T_tipocambio> cotizaciones(monedas, cambio);
    T_tipo_envio te(&t->conn(), &cotizaciones);
    cambio.guardo_valor(Date(), "EURO", 1.1);
    // The pound rate is stored on an earlier date and is still used as the latest rate available.
    cambio.guardo_valor(EncodeDate(2024, 3, 1), "LIBRAS ESTERLINAS", 0.8);
    cambio.guardo_valor(Date(), "PESO URUGUAYO", 40);
    // Type 40 adds a minimum of 10 dollars, so that a value converted to 0 for want of a rate
    // fails.
    t->exec(
        "insert into TIPO_ENVIOS (codigo, texto, tipo, minimo, maximo, desde, hasta, codigoDNA, "
        "aplica_cliente, "
        "minpeso, maxpeso) values (40, 'DESDE USD 10', 0, 10, 500, '20000101', '29991231', 'M', 0, 0, "
        "999999)");
    const struct {
        const char* que;
        int tipoenvio, moneda;
        double fob;
        int tipo;
        bool valido;
        double dolares;
    } casos[] = {
        {"ingreso sin control, aun negativo", 1, 858, -5, 0, true, 123},
        {"egreso sin control", 5, 858, -5, 1, true, 123},
        {"codigo 1 en egreso se controla", 1, 840, 100, 1, false, 100},
        {"dolares dentro", 8, 840, 150, 0, true, 150},
        {"dolares en el maximo", 8, 840, 200, 0, true, 200},
        {"dolares fuera", 8, 840, 250, 0, false, 250},
        {"dolares negativos", 8, 840, -1, 0, false, -1},
        {"euro 100 a 1.1", 8, 902, 100, 0, true, 110},
        {"libra: ultima cotizacion", 8, 826, 100, 0, true, 80},
        {"pesos a 40", 8, 858, 4000, 0, true, 100},
        {"sin cotizacion: 0 dolares y minimo 0", 8, 32, 500, 0, true, 0},
        {"sin cotizacion: 0 dolares y minimo 10", 40, 32, 500, 0, false, 0},
        {"moneda desconocida", 8, 1, 500, 0, true, 0},
    };
    for (const auto& c : casos) {
        // The sentinel 123 shows whether es_codigo_valido wrote its out parameter. Cases with no
        // control leave it untouched, and all others overwrite it.
        double dolares = 123;
        // For example, 4000 pesos at 40 give 100 dollars, and 100 euros at 1.1 give 110. A
        // currency with no rate, or an unknown one, converts to 0, which passes only where the
        // minimum is 0.
        EXPECT_EQ(te.es_codigo_valido(c.tipoenvio, c.moneda, c.fob, c.tipo, dolares), c.valido) << c.que;
        EXPECT_NEAR(dolares, c.dolares, 1e-9) << c.que;
    }
}

// Runs every Provista test once per engine, each named by its engine label.
INSTANTIATE_TEST_SUITE_P(Motores, Provista, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
