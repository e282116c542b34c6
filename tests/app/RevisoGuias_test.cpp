// The guide list as the clerk checks it before importing: each guide's findings, the guides already stored
// in another manifest, and the totals of the listed and of the checked guides, on each engine.
#include "app/core/RevisoGuias.h"

#include <gtest/gtest.h>

#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "data/TImpQuery.h"
#include "services/Models.h"
#include "support/GuiasDePrueba.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

class RevisoGuiasTest : public ::testing::TestWithParam<test::Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<test::TestDatabase>(GetParam());
        test::provisiono(*t);
        compartidos = std::make_unique<Compartidos>(t->conn());
    }

    // Stores the guides marked in `cuales` as manifest `numero` of the test's date.
    int guardo(const std::vector<bool>& cuales, const std::string& numero) {
        TGuias g;
        test::guias_de_prueba(g);
        CamposManifiesto c = test::campos_de_prueba();
        c.numero = numero;
        TImpQuery q(&t->conn(), true);
        return importo_guias(q, g, cuales, c).idManif;
    }

    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<Compartidos> compartidos;
};

TEST_P(RevisoGuiasTest, EachGuideShowsItsFindingsAndWhereItIsStored) {
    const int otro = guardo({true, false, false, false}, "UX 9");
    TGuias guias;
    test::guias_de_prueba(guias);
    guias.Get_item(1).NumeroCons = "";  // an error: the guide is left unchecked
    guias.Get_item(3).TipoEnvio = 8;    // a warning only: the identity card was not validated
    ListModel lista;
    listo_guias(guias, lista);
    reviso_guias(*compartidos, guias, 0, "369-1234 5675", lista);

    ASSERT_EQ(lista.count(), 4);
    const ListRow& guardada = lista.rows[0];
    EXPECT_EQ(guardada.imageIndex, kGuiaBien);
    EXPECT_TRUE(guardada.checked);
    EXPECT_EQ(guardada.stateIndex, kGuiaYaGuardada);
    EXPECT_EQ(guardada.note,
              "Ya guardada en el manifiesto UX 9 del 15/03/2024 (id " + std::to_string(otro) + ")");

    const ListRow& conError = lista.rows[1];
    EXPECT_EQ(conError.imageIndex, kGuiaConErrores);
    EXPECT_FALSE(conError.checked);
    EXPECT_TRUE(conError.checkable);  // the clerk may still decide to import it
    EXPECT_EQ(conError.note, "Error: Numero de documento consignatario invalido");
    EXPECT_EQ(conError.stateIndex, -1);

    // The third guide's payment line lacks its issuer and card: errors of the lines count too.
    EXPECT_EQ(lista.rows[2].imageIndex, kGuiaConErrores);
    EXPECT_FALSE(lista.rows[2].checked);
    EXPECT_EQ(lista.rows[2].note, "Error: Emisor Invalida\nError: Numero de tarjeta Invalida");

    const ListRow& conAviso = lista.rows[3];
    EXPECT_EQ(conAviso.imageIndex, kGuiaConAvisos);
    EXPECT_TRUE(conAviso.checked);
    EXPECT_EQ(conAviso.note, "Aviso: La cedula no fue validada");
}

TEST_P(RevisoGuiasTest, OnlyGuidesStoredInAnotherManifestAreRepeated) {
    const int uno = guardo({true, true, false, false}, "UX 1234");
    guardo({false, true, false, false}, "UX 9");
    TGuias guias;
    test::guias_de_prueba(guias);
    const std::vector<bool> todas(4, true);

    // Into the manifest that already holds the first two: only the second is elsewhere too.
    auto r = guias_repetidas(t->conn(), guias, todas, test::campos_de_prueba());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].indice, 1);
    EXPECT_EQ(r[0].Conocimiento, "KQZ1002");
    ASSERT_EQ(r[0].manifiestos.size(), 1u);
    EXPECT_EQ(r[0].manifiestos[0].numero, "UX 9");

    // Into a new manifest (a mistyped number): both, the second with its two manifests; an unchecked guide
    // is not asked about.
    CamposManifiesto nuevo = test::campos_de_prueba();
    nuevo.numero = "UX 1243";
    r = guias_repetidas(t->conn(), guias, {true, true, false, false}, nuevo);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].manifiestos.size(), 2u);
    EXPECT_EQ(r[1].manifiestos[0].id, uno);
    EXPECT_EQ(pregunta_repetidas(r, "UX 1243")
                  .rfind("2 guías marcadas ya están guardadas en otro manifiesto: KQZ1001 (en UX 1234 del "
                         "15/03/2024 (id ",
                         0),
              0u);
    EXPECT_NE(pregunta_repetidas(r, "UX 1243").find("\n¿Guardarlas también en el manifiesto UX 1243?"),
              std::string::npos);
    EXPECT_TRUE(guias_repetidas(t->conn(), guias, {false, false, true, true}, nuevo).empty());
}

INSTANTIATE_TEST_SUITE_P(Motores, RevisoGuiasTest, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

TEST(TotalesGuias, ListedAndCheckedGuidesByCurrency) {
    TGuias guias;
    test::guias_de_prueba(guias);
    ListModel lista;
    listo_guias(guias, lista);
    lista.rows[1].checked = false;
    StatusBarModel barra;
    muestro_totales(guias, lista, barra, [](int codigo) { return codigo == 2225 ? "DOLAR" : ""; });
    const TotalesGuias todas = totales_guias(guias, lista, false);
    const TotalesGuias marcadas = totales_guias(guias, lista, true);
    EXPECT_EQ(todas.guias, 4);
    EXPECT_EQ(marcadas.guias, 3);
    double bultos = 0, kilos = 0;
    for (const TGuia& g : guias) bultos += g.Bultos, kilos += g.PesoBruto;
    EXPECT_DOUBLE_EQ(todas.bultos, bultos);
    EXPECT_DOUBLE_EQ(todas.kilos, kilos);
    EXPECT_DOUBLE_EQ(todas.kilos - marcadas.kilos, guias.Get_item(1).PesoBruto);
    EXPECT_EQ(barra.panel(0).rfind("Listadas: 4 guías, ", 0), 0u) << barra.panel(0);
    EXPECT_EQ(barra.panel(1).rfind("Marcadas: 3 guías, ", 0), 0u) << barra.panel(1);
    EXPECT_NE(barra.panel(0).find(" DOLAR"), std::string::npos) << barra.panel(0);

    // Nothing checked: zeros, not an empty text.
    for (ListRow& f : lista.rows) f.checked = false;
    muestro_totales(guias, lista, barra, {});
    EXPECT_EQ(barra.panel(1), "Marcadas: 0 guías, 0.00 bultos, 0.00 kg\nvalor 0.00");
}

}  // namespace
}  // namespace kalma
