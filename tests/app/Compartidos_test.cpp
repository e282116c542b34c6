// The shared objects of the courier library, made at every start of both programs: all of them, in their
// order, and a start that cannot make one says which and why and goes no further.
#include "app/core/Compartidos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "app/core/NavegadorManifiestos.h"
#include "data/TImpQuery.h"
#include "records/ConocImport.h"
#include "records/Manifiesto.h"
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

// The manifest XML, from the browser as from the command line, is gathered in the shared manifest
// collection made at start-up: each export holds its own manifest and bills only, whatever the collection
// held before, and leaves it empty.
TEST_P(CompartidosTest, ManifestExportsGoThroughTheSharedCollectionOneAtATime) {
    Compartidos c(t->conn());
    TImpQuery cons(&t->conn(), true);
    std::vector<int> ids;
    for (const auto& [numero, conocimientos] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"UX 1", {"A1", "A2"}}, {"UX 2", {"B1"}}}) {
        T_manifiesto m(&t->conn());
        m.inicializar();
        m.numero_manif = numero;
        m.arribo = EncodeDate(2024, 3, 15);
        m.tipo_manif = 0;
        m.salvo();
        ids.push_back(m.id);
        for (const std::string& n : conocimientos) {
            T_conocImport b(&t->conn());
            b.manifiesto = m.id;
            b.numero = n;
            b.salvo(cons);
        }
    }
    // Left behind by some earlier use.
    ItemManif& suelto = c.manifs().add();
    suelto.manif->numero_manif = "VIEJO";
    suelto.conocs.add().conoc->numero = "Z9";

    test::TempDir dir;
    NavegadorManifiestos navegador(c);
    const auto primero = navegador.escribo_xml(ids[0], dir.file("1.xml"));
    EXPECT_EQ(c.manifs().Count(), 0);
    const auto segundo = escribo_xml_manifiesto(c.manifs(), ids[1], std::filesystem::path(dir.file("2.xml")));
    EXPECT_EQ(c.manifs().Count(), 0);
    const auto leo = [](const std::filesystem::path& ruta) {
        std::ifstream f(ruta, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const std::string uno = leo(primero), dos = leo(segundo);
    for (const char* n :
         {"<numero> A1</numero>", "<numero> A2</numero>", "<NUMERO_MANIF>UX 1</NUMERO_MANIF>"}) {
        EXPECT_NE(uno.find(n), std::string::npos) << n;
        EXPECT_EQ(dos.find(n), std::string::npos) << n;
    }
    EXPECT_NE(dos.find("<numero> B1</numero>"), std::string::npos);
    EXPECT_EQ(uno.find("B1"), std::string::npos);
    for (const std::string* x : {&uno, &dos}) {
        EXPECT_EQ(x->find("VIEJO"), std::string::npos);
        EXPECT_EQ(x->find("Z9"), std::string::npos);
    }

    // A manifest that is not stored writes nothing and leaves the collection empty as well.
    c.manifs().add();
    EXPECT_THROW(escribo_xml_manifiesto(c.manifs(), 999, std::filesystem::path(dir.file("3.xml"))),
                 ManifiestoInexistente);
    EXPECT_EQ(c.manifs().Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("3.xml")));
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
