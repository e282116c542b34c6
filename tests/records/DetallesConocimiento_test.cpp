// The six collections of a bill's detail lines on real databases: loads, state changes, lookups and the
// merge of an edited tariff list.
#include "records/DetallesConocimiento.h"

#include <gtest/gtest.h>

#include <memory>

#include "catalogs/Paises.h"
#include "data/TImpQuery.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

// Each test runs once for every engine from test::engines(), on a TestDatabase of its own that
// test::provisiono fills before the test body.
class Detalles : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
    }
    // The connection belongs to t, so the pointer is valid only while the fixture lives, that is,
    // for one test.
    DBConn* db() { return &t->conn(); }
    std::unique_ptr<TestDatabase> t;
};

TEST_P(Detalles, LeenLoGuardadoSinDuplicarYSegunSuReglaDeNumerado) {
    t->exec("insert into PARTIDAS_ARANC values (1, 2, '0202', 76, 'A', 2, 9)");
    t->exec("insert into PARTIDAS_ARANC values (1, 1, '0101', 32, 'M', 0, 0)");
    t->exec("insert into CONOC_MERCADERIAS values (1, 1, '0001', 'a', 'A', 9, 2, 1, 1, 1.5, 1)");
    t->exec("insert into CONOC_MERCADERIAS values (1, 2, '0001', 'b', 'A', 9, 1, 1, 1, 2.5, 2)");
    t->exec("insert into CONOC_MERCADERIAS values (2, 1, '0001', 'otra guia', 'A', 9, 1, 1, 1, 2.5, 2)");
    T_partidas partidas(db());
    T_mercaderias mercaderias(db());
    // Each collection is loaded twice for the same guide and still holds two lines, so cargo
    // replaces what it held instead of appending to it.
    for (int vez = 0; vez < 2; ++vez) {
        partidas.cargo(1);
        mercaderias.cargo(1);
    }
    ASSERT_EQ(partidas.Count(), 2);
    EXPECT_EQ(partidas.getitem(0).partida, "0101");
    EXPECT_TRUE(partidas.getitem(1).numerado);  // any value above 0 is registered for tariff lines
    ASSERT_EQ(mercaderias.Count(), 2);
    EXPECT_FALSE(mercaderias.get_item(0).numerado);  // only 1 is registered for goods lines
    EXPECT_TRUE(mercaderias.get_item(1).numerado);
    // Both goods lines have code 0001, and the one returned is "b", the later of the two.
    EXPECT_EQ(mercaderias.get_merca("0001")->descripcion, "b");
    EXPECT_EQ(mercaderias.get_merca("0002"), nullptr);
    // Past the last line, get_item throws instead of reading out of range.
    EXPECT_THROW(mercaderias.get_item(2), std::out_of_range);

    // Loading a guide with no stored lines leaves the collection empty, dropping the lines loaded
    // before.
    mercaderias.cargo(3);
    EXPECT_EQ(mercaderias.Count(), 0);
}

// The lookups compare each key field exactly, letter case included, and when keys repeat they
// return the last match.
TEST_P(Detalles, BusquedasExactasQueDevuelvenElUltimo) {
    T_pagos pagos(db());
    for (const char* tarjeta : {"4111", "4111", "5500"}) {
        auto& p = pagos.add();
        p.formaDePago = "TC", p.emisor = "VISA", p.tarjeta = tarjeta;
    }
    // Two payments share the key, and the pointer is to item 1, the later one.
    EXPECT_EQ(pagos.get_Pago("TC", "VISA", "4111"), &pagos.get_item(1));
    EXPECT_TRUE(pagos.existe("TC", "VISA", "5500"));
    EXPECT_FALSE(pagos.existe("TC", "visa", "5500"));

    T_imagenes imagenes(db());
    imagenes.add() = {0, 1, 7, "A", 0, false};
    imagenes.add() = {0, 1, 7, "B", 0, false};
    // Both images share the key (1, 7), and "B", the later one, is returned. With the arguments
    // swapped to (7, 1) nothing is found, so the key is read by position.
    EXPECT_EQ(imagenes.get_imagen(1, 7)->tipo_registro, "B");
    EXPECT_FALSE(imagenes.existe(7, 1));

    T_vuces vuces(db());
    // The comma operator chains the calls: add a line, then set its fields through get_item(0).
    vuces.add().codigo = "V", vuces.get_item(0).numero = "N1", vuces.get_item(0).linea = 2;
    EXPECT_TRUE(vuces.existe("V", "N1", 2));
    EXPECT_EQ(vuces.get_vuce("V", "N1", 3), nullptr);
}

// Guides 1 and 2 get the same rows in every detail table. Each cambio_operacion names guide 1 and
// must leave guide 2's rows untouched.
TEST_P(Detalles, CambiosDeEstadoSoloDeLaGuia) {
    for (int guia : {1, 2}) {
        const std::string g = std::to_string(guia);
        t->exec("insert into CONOC_MERCADERIAS values (" + g + ", 1, '0001', 'a', 'A', 0, 0, 1, 1, 1.5, 1)");
        t->exec("insert into CONOC_PAGOS values (" + g + ", 1, 'TC', 'VISA', '4111', 'A', 0, 0)");
        t->exec("insert into CONOC_IMAGENES values (" + g + ", 1, 7, 'A', 0, 0)");
        t->exec("insert into CONOC_VUCE values (" + g + ", 'V', 'N', 1, 1, 1, 1, 'A', 0, 0)");
        t->exec("insert into CONOC_ASOC (idcono, orden, estado, numerado, operacion) values (" + g +
                ", 0, 0, 1, 'A')");
        t->exec("insert into CONOC_ASOC (idcono, orden, estado, numerado, operacion) values (" + g +
                ", 1, 0, 0, 'B')");
    }
    // Each collection is a temporary built for the one call, so the change works from the guide
    // number alone and needs no loaded lines.
    T_mercaderias(db()).cambio_operacion(1, 9, 1);
    T_pagos(db()).cambio_operacion(1, 9, 1);
    T_vuces(db()).cambio_operacion(1, 9, 1);
    // T_imagenes gets the caller's query object, and the check at the end shows it can still be
    // used afterwards.
    TImpQuery delLlamador(db(), true);
    T_imagenes(db()).cambio_operacion(1, 9, 1, delLlamador);
    T_asociaciones(db()).cambio_operacion(1, 9, "A");
    for (const char* tabla : {"CONOC_MERCADERIAS", "CONOC_PAGOS", "CONOC_IMAGENES", "CONOC_VUCE"})
        EXPECT_EQ(t->rows(std::string("select idCono, estado, numerado from ") + tabla + " order by idCono"),
                  (std::vector<std::string>{"1|9|1", "2|0|0"}))
            << tabla;
    // In the associations only guide 1's row with operation "A" (order 0) takes state 9. Its "B"
    // row keeps state 0.
    EXPECT_EQ(t->rows("select idcono, orden, estado, numerado from CONOC_ASOC order by idcono, orden"),
              (std::vector<std::string>{"1|0|9|1", "1|1|0|0", "2|0|0|1", "2|1|0|0"}));
    // The caller's query object is still its own to use.
    delLlamador.Abro({"select count(*) as n from CONOC_IMAGENES"});
    EXPECT_EQ(delLlamador.FieldByName("n").AsInteger(), 2);
}

// Any statement on a dropped table fails, so these saves pass only if an empty collection sends
// nothing to its table.
TEST_P(Detalles, UnaColeccionVaciaNoEscribeNada) {
    // Any insert into these tables would be refused.
    for (const char* tabla : {"CONOC_MERCADERIAS", "CONOC_ASOC"}) t->exec(std::string("drop table ") + tabla);
    TImpQuery q(db(), true);
    EXPECT_NO_THROW(T_mercaderias(db()).salvo(1, q));
    EXPECT_NO_THROW(T_asociaciones(db()).salvo(1, q));
}

// The edited tariff list merged back: kept, added and removed lines, registered or not.
struct Fusion {
    // The label for SCOPED_TRACE, so a failure names its case.
    const char* nombre;
    bool registrada0202;
    std::vector<std::string> esperado;  // partida|origen|operacion|numerado|estado
};

// Start with 0101 (registered, state 4) and 0202. The user's edit removes 0202 and adds 0303 from
// 858, then the merge runs. 0101 stays but its operation changes from A to M. A new 0303 gets
// operation A, unregistered, state 9. 0202 is dropped when unregistered, and kept with operation B
// and state 9 when registered.
TEST_P(Detalles, FusionDeLaListaDePartidas) {
    TPaises paises(db());
    const std::vector<Fusion> casos = {
        {"0202 sin registrar se quita", false, {"0101|32|M|1|4", "0303|858|A|0|9"}},
        {"0202 registrada queda para dar de baja",
         true,
         {"0101|32|M|1|4", "0202|76|B|1|9", "0303|858|A|0|9"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A fresh collection for each case, so the cases share no lines.
        T_partidas partidas(db());
        partidas.add() = {"0101", 32, "A", true, 4};
        partidas.add() = {"0202", 76, "A", caso.registrada0202, 0};
        ListModel lista;
        // Each row shows the tariff line as its caption, the origin country's name as its one
        // sub-item and the state as its image index.
        partidas.cargo_lista(lista, paises);
        ASSERT_EQ(lista.count(), 2);
        EXPECT_EQ(lista.rows[0].caption, "0101");
        EXPECT_EQ(lista.rows[0].subItems, (std::vector<std::string>{paises.doy_nombre(32)}));
        EXPECT_EQ(lista.rows[0].imageIndex, 4);
        EXPECT_EQ(lista.updateDepth, 0);

        // The edited rows carry the country by name, so salvo_lista must turn the name back into a
        // code through paises.
        lista.rows.pop_back();
        lista.add().caption = "0303";
        lista.rows.back().subItems.push_back(paises.doy_nombre(858));
        partidas.salvo_lista(lista, paises);
        std::vector<std::string> hay;
        for (const auto& p : partidas)
            hay.push_back(p.partida + "|" + std::to_string(p.pais_origen) + "|" + p.operacion + "|" +
                          std::to_string(p.numerado) + "|" + std::to_string(p.estado));
        EXPECT_EQ(hay, caso.esperado);
    }
}

// Names each instance of the suite with engineLabel for its engine.
INSTANTIATE_TEST_SUITE_P(Motores, Detalles, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

// primeros_caracteres counts characters rather than bytes. A cut keeps whole multi-byte
// characters, a count above the length returns the whole text, and 0 returns an empty text.
TEST(DetallesEnMemoria, PrimerosCaracteres) {
    EXPECT_EQ(primeros_caracteres("ñandú", 3), "ñan");
    EXPECT_EQ(primeros_caracteres("📦📦", 1), "📦");
    EXPECT_EQ(primeros_caracteres("abc", 5), "abc");
    EXPECT_EQ(primeros_caracteres("abc", 0), "");
}

}  // namespace
}  // namespace kalma
