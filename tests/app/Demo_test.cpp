// The sample import of ./run (scripts/demo) on a broker's workstation: a courier database of its own is
// made and filled, and the broker's DBCOURIER is left exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Salida;

class Demo : public ::testing::Test {
  protected:
    void SetUp() override { kalma.espera = 300000; }
    Salida demo() {
        return kalma.corro("bash", {QString(KALMA_SOURCE_DIR) + "/scripts/demo", test::programaKalma()});
    }
    static std::string leo(const std::string& archivo) {
        std::ifstream f(archivo, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The broker's database with one manifest in it, at the default place under DBCOURIER.
    void base_del_despachante() {
        ASSERT_EQ(kalma({"base", "crear"}).codigo, 0);
        const Salida s = kalma({"importar", QString(KALMA_SOURCE_DIR) + "/samples/manifiesto_muestra.xlsx",
                                "--manifiesto", "REAL 1", "--master", "M", "--partida", "US MIA", "--destino",
                                "UY MVD", "--guias", "KQZ4820011000"});
        ASSERT_EQ(s.codigo, 0) << s.err;
    }
    std::string courier() { return dir.file("datos/importacionKalma/courier.db"); }
    std::string demo_db() { return dir.file("datos/importacionKalma/demo.db"); }

    test::TempDir dir;
    test::Kalma kalma{test::entornoEn(dir)};
};

TEST_F(Demo, UsaSuPropiaBaseYDejaLaDelDespachanteIntacta) {
    base_del_despachante();
    const std::string antes = leo(courier());
    const std::string ini = leo(dir.file("odbc.ini"));
    ASSERT_FALSE(antes.empty());

    for (int vez = 0; vez < 2; ++vez) {
        const Salida s = demo();
        ASSERT_EQ(s.codigo, 0) << s.out << s.err;
        EXPECT_NE(s.out.find("48 guías guardadas en el manifiesto UX 1234"), std::string::npos) << s.out;
        EXPECT_NE(s.out.find("48 conocimientos"), std::string::npos) << s.out;
    }
    EXPECT_TRUE(leo(courier()) == antes) << "DBCOURIER's file changed";
    // The user's data-source list keeps DBCOURIER as it was and gains the demonstration's entry.
    EXPECT_EQ(leo(dir.file("odbc.ini")).rfind(ini, 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(demo_db()));
    const Salida s = kalma({"manifiesto", "mostrar", "UX 1234"});
    EXPECT_EQ(s.codigo, 2) << "the demonstration's manifest went into DBCOURIER";
}

TEST_F(Demo, SeNiegaCuandoSuOrigenDeDatosNombraOtraBase) {
    base_del_despachante();
    // An entry KALMA_DEMO that the demonstration did not make: it names the broker's database.
    {
        std::ofstream f(dir.file("odbc.ini"), std::ios::app);
        f << "\n[KALMA_DEMO]\nDriver=SQLite3\nDatabase=" << courier() << "\n";
    }
    const std::string antes = leo(courier());
    const std::string ini = leo(dir.file("odbc.ini"));
    const Salida s = demo();
    EXPECT_EQ(s.codigo, 1);
    EXPECT_NE(s.err.find("El origen de datos KALMA_DEMO ya existe y no es la base de la demostración"),
              std::string::npos)
        << s.err;
    EXPECT_TRUE(leo(courier()) == antes) << "DBCOURIER's file changed";
    EXPECT_EQ(leo(dir.file("odbc.ini")), ini);
    EXPECT_FALSE(std::filesystem::exists(demo_db()));
}

}  // namespace
}  // namespace kalma
