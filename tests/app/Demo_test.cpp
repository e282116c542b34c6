// The sample import of ./run (scripts/demo) on a broker's workstation: a courier database of its own is
// made and filled, and the broker's DBCOURIER is left exactly as it was.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TestDatabase.h"

namespace kalma {
namespace {

class Demo : public ::testing::Test {
  protected:
    struct Salida {
        int codigo = -1;
        std::string out, err;
    };
    Salida corro(const QString& programa, const QStringList& args) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(dir.file("home")));
        env.insert("XDG_DATA_HOME", QString::fromStdString(dir.file("datos")));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
        env.insert("ODBCINI", QString::fromStdString(dir.file("odbc.ini")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(programa, args);
        p.waitForFinished(300000);
        return {p.exitCode(), p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString()};
    }
    Salida kalma(const QStringList& args) { return corro(QString(KALMA_BUILD_DIR) + "/kalma", args); }
    Salida demo() {
        return corro("bash",
                     {QString(KALMA_SOURCE_DIR) + "/scripts/demo", QString(KALMA_BUILD_DIR) + "/kalma"});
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
