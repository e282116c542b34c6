#include <gtest/gtest.h>

#include <QProcess>
#include <cstdlib>

#include "support/TestDatabase.h"

namespace {

struct Salida {
    int codigo;
    std::string out;
    std::string err;
};

Salida corro(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KALMA_BUILD_DIR "/kalma"), args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

}  // namespace

TEST(ProbarConexion, PrintsTheEngineOrTheSpanishMessage) {
    if (!std::getenv("KALMA_TEST_DIR")) GTEST_SKIP() << "needs the ODBC configuration of ./test";
    // A user data source of the SQLite3 driver (its file is made on connect).
    auto r = corro({"probar-conexion", "--alias", "KALMA_SQLITE"});
    EXPECT_EQ(r.codigo, 0) << r.err;
    EXPECT_EQ(r.out, "SQLITE\n");
    if (kalma::test::available(kalma::test::Engine::PostgreSQL)) {
        r = corro({"probar-conexion", "/ALIAS=kalma_pg1"});
        EXPECT_EQ(r.codigo, 0) << r.err;
        EXPECT_EQ(r.out, "POSTGRESQL\n");
    }
    if (kalma::test::available(kalma::test::Engine::MariaDB)) {
        r = corro({"probar-conexion", "--alias", "KALMA_MY2"});
        EXPECT_EQ(r.codigo, 0) << r.err;
        EXPECT_EQ(r.out, "MYSQL\n");
    }
    r = corro({"probar-conexion", "--alias", "NO_EXISTE"});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.err.rfind("No se conecto a base de datos Courier\nNo existe el origen de datos.\n", 0), 0u)
        << r.err;
}
