// The manifest record on real databases: a new manifest takes the next id, loads back as stored, and a
// re-save rewrites the same row.
#include "records/Manifiesto.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

class Manifiesto : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
    }
    std::unique_ptr<TestDatabase> t;
};

TEST_P(Manifiesto, GuardaCargaYRegrabaLaMismaFila) {
    T_manifiesto m(&t->conn());
    m.inicializar();
    EXPECT_EQ(m.tipo_manif, -1);
    m.tipo_transp = 4, m.tipo_manif = 1, m.numero_manif = "UX 'O' 9", m.recinto = "2081";
    m.arribo = EncodeDate(2024, 3, 15), m.RUCTransp = "210000000019", m.partida = "US MIA";
    m.destino = "UY MVD", m.observacion = "Vuelo demorado", m.numerado = true, m.estado = 3,
    m.operacion = "M";
    m.salvo();
    EXPECT_EQ(m.id, 1);
    EXPECT_EQ(t->rows("select id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,transportista,partida,"
                      "destino,observacion,numerado,estado,operacion from MANIFIESTOS"),
              std::vector<std::string>{"1|4|1|UX 'O' 9|2081|20240315|210000000019|US MIA|UY MVD|Vuelo "
                                       "demorado|1|3|M"});

    T_manifiesto otro(&t->conn());
    ASSERT_TRUE(otro.cargo(1));
    EXPECT_EQ(otro.numero_manif, "UX 'O' 9");
    EXPECT_EQ(otro.arribo, EncodeDate(2024, 3, 15));
    EXPECT_TRUE(otro.numerado);
    const auto antes = t->rows("select * from MANIFIESTOS");
    otro.salvo();
    EXPECT_EQ(t->rows("select * from MANIFIESTOS"), antes);
    otro.estado = 2;
    otro.salvo();
    EXPECT_EQ(t->scalar("select estado from MANIFIESTOS where id=1"), "2");
    EXPECT_FALSE(otro.cargo(7));
    EXPECT_EQ(otro.id, 1);

    m.id = 0;
    m.salvo();
    EXPECT_EQ(m.id, 2);
    EXPECT_EQ(m.nuevo_numero(), 3);
    EXPECT_EQ(m.doy_ids("UX 'O' 9"), (std::vector<int>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Motores, Manifiesto, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
