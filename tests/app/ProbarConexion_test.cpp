// kalma probar-conexion connects as the window's start-up does: to a courier database, or not at all, and
// connecting makes no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "services/Settings.h"
#include "support/Kalma.h"
#include "support/Provision.h"
#include "support/ServidoresRed.h"
#include "support/TestDatabase.h"

namespace kalma::test {
namespace {

// Every failed probe writes this line first on stderr; the specific reason follows on the next
// line.
const std::string kNo = "No se conecto a base de datos Courier\n";

TEST(ProbarConexion, UnaBaseQueFaltaOEstaVaciaSeRechazaSinCrearNada) {
    TempDir dir;
    // The file DBCOURIER names; its folder "datos" does not exist, and the probe must not create
    // it.
    const std::string db = dir.file("datos/courier.db");
    {
        // Two SQLite data sources, DBCOURIER on a missing file and VACIA on an empty one; closing
        // the stream at the end of the block writes the file out before kalma reads it.
        std::ofstream ini(dir.file("odbc.ini"));
        ini << "[DBCOURIER]\nDriver=SQLite3\nDatabase=" << db
            << "\n\n[VACIA]\nDriver=SQLite3\nDatabase=" << dir.file("vacia.db") << "\n";
    }
    // vacia.db exists with zero bytes, so it is a database file with no tables.
    if (FILE* f = std::fopen(dir.file("vacia.db").c_str(), "w")) std::fclose(f);
    // The user's data-source list, run from a working folder of its own.
    Kalma kalma;
    // ODBCINI is the environment variable unixODBC reads for the user's data-source list.
    kalma.env.insert("ODBCINI", QString::fromStdString(dir.file("odbc.ini")));
    const std::string trabajo = dir.file("trabajo");
    std::filesystem::create_directory(trabajo);
    // A separate empty folder as the working directory, so a file made relative to the current
    // folder would break the is_empty check below.
    kalma.carpeta = QString::fromStdString(trabajo);

    // With no arguments the probe uses DBCOURIER; "/ALIAS=" and "--alias ''" both name no data
    // source and get the same message. The reason repeats the alias as it was typed.
    const struct {
        QStringList args;
        std::string motivo;
    } casos[] = {
        {{}, "No existe la base DBCOURIER (" + db + "). Para crearla: kalma base crear.\n"},
        {{"--alias", "vacia"},
         "La base vacia está vacía: no tiene las tablas de la base Courier. Para crearlas: kalma base crear "
         "--alias vacia.\n"},
        {{"/ALIAS="}, "No se indicó el origen de datos (/ALIAS= sin nombre).\n"},
        {{"--alias", ""}, "No se indicó el origen de datos (/ALIAS= sin nombre).\n"},
        {{"--alias", "NO_EXISTE"},
         "El origen de datos NO_EXISTE no está registrado. Para crear la base Courier: kalma base crear "
         "--alias NO_EXISTE.\n"},
    };
    // Each bad case exits 1, writes kNo plus its reason, and prints nothing on stdout.
    for (const auto& c : casos) {
        const Salida s = kalma(QStringList{"probar-conexion"} + c.args);
        EXPECT_EQ(s.codigo, 1) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.err, kNo + c.motivo);
        EXPECT_EQ(s.out, "");
    }
    // After all five refusals: no datos folder, nothing in the working folder, and vacia.db still
    // zero bytes, so probing it wrote no tables.
    EXPECT_FALSE(std::filesystem::exists(dir.file("datos")));
    EXPECT_TRUE(std::filesystem::is_empty(trabajo));
    EXPECT_EQ(std::filesystem::file_size(dir.file("vacia.db")), 0u);

    // `kalma base crear` makes the file where the data source says, and leaves the data source as it was.
    std::ifstream antes(dir.file("odbc.ini"));
    // Snapshot of odbc.ini, compared byte for byte once base crear has run.
    const std::string ini((std::istreambuf_iterator<char>(antes)), std::istreambuf_iterator<char>());
    // With no alias, base crear makes DBCOURIER's file, the same one the default probe then
    // reaches.
    const Salida hecha = kalma({"base", "crear"});
    ASSERT_EQ(hecha.codigo, 0) << hecha.out << hecha.err;
    const Salida s = kalma({"probar-conexion"});
    EXPECT_EQ(s.codigo, 0) << s.err;
    // On success stdout is just the engine name in capitals.
    EXPECT_EQ(s.out, "SQLITE\n");
    EXPECT_TRUE(std::filesystem::is_empty(trabajo));
    std::ifstream despues(dir.file("odbc.ini"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(despues)), std::istreambuf_iterator<char>()), ini);
}

// Server engines only; the SQLite cases are covered by the test above.
class ProbarConexionServidor : public ::testing::TestWithParam<Engine> {};

TEST_P(ProbarConexionServidor, UnaBaseVaciaSeRechazaYUnaProvistaConecta) {
    if (!available(GetParam())) GTEST_SKIP() << "sin servidor de prueba";
    TestDatabase t(GetParam());
    const QString alias = QString::fromStdString(t.alias());
    const Kalma kalma;
    // A fresh TestDatabase has no Courier tables, so the probe refuses it as empty and names the
    // alias as given.
    Salida s = kalma({"probar-conexion", "--alias", alias});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err, kNo + "La base " + t.alias() +
                         " está vacía: no tiene las tablas de la base Courier. Para crearlas: kalma base "
                         "crear --alias " +
                         t.alias() + ".\n");
    // Once the tables exist, the /ALIAS= spelling reaches the same data source as --alias.
    provisiono(t);
    s = kalma({"probar-conexion", "/ALIAS=" + alias});
    EXPECT_EQ(s.codigo, 0) << s.err;
    // A MariaDB server is reported as MYSQL.
    EXPECT_EQ(s.out, GetParam() == Engine::PostgreSQL ? "POSTGRESQL\n" : "MYSQL\n");
}

INSTANTIATE_TEST_SUITE_P(Motores, ProbarConexionServidor,
                         ::testing::Values(Engine::PostgreSQL, Engine::MariaDB),
                         [](const auto& info) { return engineLabel(info.param); });

// When the settings name a remote data service, the connection goes through it.
TEST(ProbarConexion, PorElServicioDeDatosQueNombranLosAjustes) {
    if (!netServersUp()) GTEST_SKIP() << "./test no levantó el servicio de datos";
    OwnSettings ajustes;
    TestDatabase base(Engine::SQLite, BdWebData);
    const std::string servicio = httpsUrl("principal", "/ws/wsdata.exe");
    // ServicioDatos in section Base names the service URL, and PasswordPorDefecto is the password
    // used with it; both are written into the settings `ajustes` provides.
    grabo_ini("", "Base", "ServicioDatos", servicio);
    grabo_ini("", "Base", "PasswordPorDefecto", base.parameters(BdWebData).Password);
    const QStringList args{"probar-conexion", "--alias",
                           QString::fromStdString(base.parameters(BdWebData).Alias)};
    const Kalma kalma;  // with the settings folder of `ajustes`
    Salida s = kalma(args);
    EXPECT_EQ(s.codigo, 0) << s.err;
    // Through the service, success names the service URL instead of an engine.
    EXPECT_EQ(s.out, "Servicio de datos " + servicio + "\n");
    // With a wrong password the probe must fail with kNo first and the service's login refusal
    // after it.
    grabo_ini("", "Base", "PasswordPorDefecto", "equivocada");
    s = kalma(args);
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err.substr(0, kNo.size()), kNo);
    EXPECT_NE(s.err.find("Usuario o contraseña incorrectos"), std::string::npos) << s.err;
    // The wrong password itself must not appear in the error text.
    EXPECT_EQ(s.err.find("equivocada"), std::string::npos);
}

}  // namespace
}  // namespace kalma::test
