// The shared objects of the courier library, made at every start of both programs: all of them, in their
// order, and a start that cannot make one says which and why and goes no further.
#include "app/core/Compartidos.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/Kalma.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using Hechos = std::vector<std::pair<int, std::string>>;

Compartidos::AntesDeCrear anoto(Hechos& hechos) {
    return [&hechos](int orden, const std::string& objeto) { hechos.emplace_back(orden, objeto); };
}

class CompartidosTest : public ::testing::TestWithParam<test::Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<test::TestDatabase>(GetParam());
        test::provisiono(*t);
    }
    std::unique_ptr<test::TestDatabase> t;
};

TEST_P(CompartidosTest, EveryObjectIsMadeInItsOrder) {
    Hechos hechos;
    Compartidos c(t->conn(), anoto(hechos));
    std::vector<int> ordenes;
    for (const auto& [orden, objeto] : hechos) {
        ordenes.push_back(orden);
        EXPECT_EQ(objeto, Compartidos::nombre_objeto(orden));
    }
    EXPECT_EQ(ordenes,
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(c.aviso_configuracion(), "");
    // Two catalogs of one class are two objects.
    EXPECT_NE(&c.lugares(), &c.lugares2());
    EXPECT_NE(&c.clientes(), &c.clientes2());
}

TEST_P(CompartidosTest, AnObjectThatCannotBeMadeIsNamedAndTheRestAreNotMade) {
    const struct {
        const char* tabla;  // dropped from the database
        int orden;
        const char* objeto;
    } casos[] = {
        {"OPER", 13, "el catálogo de operaciones"},
        {"VISTASCONOC", 15, "el catálogo de vistas de las listas de conocimientos"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tabla);
        t = std::make_unique<test::TestDatabase>(GetParam());
        test::provisiono(*t);
        t->exec(std::string("DROP TABLE ") + caso.tabla);
        Hechos hechos;
        try {
            Compartidos c(t->conn(), anoto(hechos));
            ADD_FAILURE() << "made without " << caso.tabla;
        } catch (const ErrorArranque& e) {
            EXPECT_EQ(e.orden(), caso.orden);
            EXPECT_EQ(e.objeto(), caso.objeto);
            EXPECT_FALSE(e.motivo().empty());
            EXPECT_EQ(std::string(e.what()),
                      std::string("No se pudo crear ") + caso.objeto + ": " + e.motivo());
        }
        ASSERT_FALSE(hechos.empty());
        EXPECT_EQ(hechos.back().first, caso.orden);  // nothing after it was begun
    }
}

INSTANTIATE_TEST_SUITE_P(Motores, CompartidosTest, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

// Every command that opens the courier database starts the same way, and ends with exit 1 when it cannot.
TEST(CompartidosKalma, ACommandWhoseStartFailsSaysWhyAndEndsWithOne) {
    test::TempDir dir;
    test::TestDatabase t(test::Engine::SQLite);
    test::Kalma kalma{test::entornoEn(dir, true)};
    const auto base = test::creoBase(kalma, t, dir, "ARRANQUE_FALLIDO");
    ASSERT_EQ(base.salida.codigo, 0) << base.salida.err;
    t.exec("DROP TABLE OPER");
    const QString planilla = KALMA_SOURCE_DIR "/samples/manifiesto_muestra.xlsx";
    const QStringList comandos[] = {
        {"probar-conexion"},
        {"leer", planilla},
        {"importar", planilla, "--manifiesto", "UX1", "--master", "M1", "--partida", "MIA", "--destino",
         "MVD"},
        {"manifiesto", "mostrar", "UX1"},
        {"dex", "listar"},
    };
    for (const QStringList& args : comandos) {
        const test::Salida s = kalma(QStringList(args) << "--alias" << base.alias);
        EXPECT_EQ(s.codigo, 1) << args.join(' ').toStdString() << "\n" << s.err;
        EXPECT_EQ(s.err.rfind("No se pudo crear el catálogo de operaciones: ", 0), 0u) << s.err;
        EXPECT_EQ(s.out, "") << args.join(' ').toStdString();
    }
    EXPECT_EQ(t.scalar("select count(*) from MANIFIESTOS"), "0");
}

}  // namespace
}  // namespace kalma
