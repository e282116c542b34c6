#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "data/DBConn.h"
#include "data/DatabaseError.h"
#include "data/TImpQuery.h"
#include "services/Utilidades.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

TEST(EngineDetection, DriverDescriptionsGiveTheirEngine) {
    struct Case {
        const char* driver;
        const char* engine;
    } cases[] = {
        {"Microsoft Access Driver (*.mdb)", "ACCESS"},
        {"SQL Server", "SQLSERVER"},
        {"Adaptive Server Enterprise", "SYBASE"},
        {"sybase adaptive", "SYBASE"},
        {"IB7 ODBC", "INTERBASE"},
        {"Microsoft Access dBASE Driver", "DBF"},  // both match: the last one wins
        {"Oracle in OraClient11g", "ORACLE"},
        {"MySQL ODBC 8.0 Unicode Driver", "MYSQL"},
        {"SQLite3", "SQLITE"},
        {"PostgreSQL Unicode", "POSTGRESQL"},
        {"MariaDB Unicode", "MYSQL"},
        {"Firebird/InterBase(r) driver", "INTERBASE"},
        {"Some Other Driver", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DBConn::EngineForDriver(c.driver), c.engine) << c.driver;
}

TEST(EngineDetection, UserDataSourceComesBeforeTheSystemOne) {
    if (!std::getenv("KALMA_TEST_DIR")) GTEST_SKIP() << "needs the ODBC configuration of ./test";
    EXPECT_EQ(DBConn::DetectEngine("KALMA_DUAL"), "SQLITE");
    EXPECT_EQ(DBConn::DetectEngine("kalma_dual"), "SQLITE");
    EXPECT_EQ(DBConn::DetectEngine("KALMA_SYSONLY"), "POSTGRESQL");
    EXPECT_EQ(DBConn::DetectEngine("NO_SUCH_SOURCE"), "");
    EXPECT_EQ(DBConn::DetectEngine(""), "");
}

TEST(EngineDetection, DataSourcesThatNameTheirDriverByItsLibrary) {
    if (!std::getenv("KALMA_TEST_DIR")) GTEST_SKIP() << "needs the ODBC configuration of ./test";
    struct Case {
        Engine engine;
        const char* alias;
        const char* before;  // the engine told by the data source alone
        const char* engine_name;
    } cases[] = {
        {Engine::SQLite, "KALMA_SQLITE_LIB", "SQLITE", "SQLITE"},
        {Engine::SQLite, "KALMA_SQLITE_COPY", "", "SQLITE"},
        {Engine::PostgreSQL, "KALMA_PG_LIB", "POSTGRESQL", "POSTGRESQL"},
        {Engine::PostgreSQL, "KALMA_PG_COPY", "", "POSTGRESQL"},
        {Engine::MariaDB, "KALMA_MY_LIB", "MYSQL", "MYSQL"},
        {Engine::MariaDB, "KALMA_MY_COPY", "", "MYSQL"},
    };
    const std::string text = "Ana 📦 Pérez";
    for (const auto& c : cases) {
        if (!available(c.engine)) continue;
        SCOPED_TRACE(c.alias);
        // A library that an installed driver names gives that driver's engine before connecting.
        EXPECT_EQ(DBConn::DetectEngine(c.alias), c.before);
        DBConn db;
        TDBParameters p;
        p.Alias = c.alias;
        p.Tipo = BDSqlConn;
        const char* pw =
            std::getenv(c.engine == Engine::PostgreSQL ? "KALMA_TEST_PG_PASSWORD" : "KALMA_TEST_MY_PASSWORD");
        if (pw && c.engine != Engine::SQLite) p.Password = pw;
        ASSERT_TRUE(db.Connect(p)) << db.ConnectError();
        // Any other one is known once connected, and the session is the engine's own: texts go whole.
        EXPECT_EQ(db.TipoMotor(), c.engine_name);
        TImpQuery q(&db);
        q.Ejecuto({"create temporary table BIBLIOTECA (texto varchar(40))"});
        q.Ejecuto({"insert into BIBLIOTECA (texto) values (" + q.StrQuoted(text) + ")"});
        q.Abro({"select texto from BIBLIOTECA"});
        EXPECT_EQ(q.FieldByName("texto").AsString(), text);
    }
}

TEST(Connect, KindsWithoutALocalConnectionAnswerFalse) {
    DBConn db;
    EXPECT_EQ(db.tipo, BDFireDac);
    EXPECT_FALSE(db.IsConnected());
    for (TDBAccess k : {BDParadox, BDBDE, BDUnDefined}) {
        TDBParameters p;
        p.Alias = "KALMA_SQLITE";
        p.Tipo = k;
        EXPECT_FALSE(db.Connect(p));
        EXPECT_FALSE(db.IsConnected());
    }
    EXPECT_EQ(db.TipoMotor(), "SQLITE");  // BDUnDefined still detects the engine
    TDBParameters p;
    p.Tipo = BDParadox;
    db.Connect(p);
    EXPECT_EQ(db.TipoMotor(), "PARADOX");
    // The remote kind with no service at its address answers false and says why.
    p.Tipo = BdWebData;
    db.Host = "https://127.0.0.1:1/ws/wsdata.exe";
    EXPECT_FALSE(db.Connect(p));
    EXPECT_FALSE(db.IsConnected());
    EXPECT_NE(db.ConnectError().find("servicio de datos"), std::string::npos) << db.ConnectError();
    // Transactions on a connection that is not open do nothing and raise nothing.
    EXPECT_NO_THROW(db.BeginTransaction());
    EXPECT_NO_THROW(db.EndTransaction());
}

TEST(Connect, UnknownAliasAnswersFalse) {
    DBConn db;
    TDBParameters p;
    p.Alias = "NO_SUCH_SOURCE";
    EXPECT_FALSE(db.Connect(p));
    EXPECT_FALSE(db.IsConnected());
    EXPECT_EQ(db.TipoMotor(), "");
}

// A connection that has no database behind it is refused and leaves no file: not an empty alias (the
// driver manager would hand the connection string to the first driver, which made a file named after it),
// not a missing database file, whether named by a path or by a data source.
TEST(Connect, NothingIsCreatedByConnecting) {
    TempDir dir;
    const auto aqui = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (TDBAccess k : {BDAdo, BDSqlConn, BDFireDac}) {
        DBConn db;
        TDBParameters p;
        p.Tipo = k;
        EXPECT_FALSE(db.Connect(p)) << k;
        p.Alias = "KALMA_SQLITE";
        p.Path = dir.file("falta.db");
        if (k != BDSqlConn) {
            EXPECT_FALSE(db.Connect(p)) << k;
        }
        if (std::getenv("KALMA_TEST_DIR")) {
            // The user data source KALMA_DUAL names a file that nobody made.
            p.Alias = "KALMA_DUAL";
            p.Path.clear();
            EXPECT_FALSE(db.Connect(p)) << k;
        }
    }
    std::filesystem::current_path(aqui);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    if (const char* t = std::getenv("KALMA_TEST_DIR")) {
        EXPECT_FALSE(std::filesystem::exists(std::string(t) + "/dual.db"));
    }
}

TEST(Connect, StartUpParametersConnectWithTheAdoKindAsSysdba) {
    TempDir dir;
    DBConn db;
    TDBParameters p;  // zero-filled but for alias, user and password
    p.Alias = "KALMA_SQLITE";
    p.Path = dir.file("a.db");
    if (FILE* f = std::fopen(p.Path.c_str(), "w")) std::fclose(f);
    ASSERT_TRUE(db.Connect(p));
    EXPECT_EQ(db.tipo, BDAdo);
    EXPECT_TRUE(db.IsConnected());
    EXPECT_EQ(db.Usuario, "sysdba");
    EXPECT_EQ(db._usuario(), "sysdba");
    EXPECT_EQ(db.Name, "_KALMA_SQLITE");
    EXPECT_EQ(db.TipoMotor(), "SQLITE");
    // The path wins over the alias for this kind.
    EXPECT_EQ(db.ConnectionString.rfind("DRIVER=SQLite3;Database=" + dir.file("a.db"), 0), 0u);
    db.DeConnect();
    EXPECT_FALSE(db.IsConnected());
    ASSERT_TRUE(db.Connect(p, "otro"));  // the same kind reuses its connection object
    EXPECT_EQ(db.Name, "otro");
    // The file is of the embedded engine whatever engine the alias names, and the literals are its own.
    if (std::getenv("KALMA_TEST_DIR")) {
        p.Alias = "KALMA_SYSONLY";  // a PostgreSQL data source
        ASSERT_TRUE(db.Connect(p));
        EXPECT_EQ(db.TipoMotor(), "SQLITE");
        TImpQuery q(&db);
        EXPECT_EQ(q.bool_sql(true), "1");
    }
}

TEST(Connect, SqlConnKindIgnoresThePath) {
    DBConn db;
    TDBParameters p;
    p.Alias = "KALMA_SQLITE";
    p.Path = "/nonexistent/dir/x.db";
    p.Tipo = BDSqlConn;
    ASSERT_TRUE(db.Connect(p));
    EXPECT_EQ(db.ConnectionString.rfind("DSN=KALMA_SQLITE;UID=sysdba;", 0), 0u);
    EXPECT_EQ(db.SQLDB(), db.current());
    EXPECT_EQ(db.ADODB(), nullptr);
}

TEST(Connect, ValuesThatWouldChangeTheConnectionStringAreQuoted) {
    EXPECT_EQ(OdbcConnValue("plain"), "plain");
    EXPECT_EQ(OdbcConnValue("a;DRIVER=x"), "{a;DRIVER=x}");
    EXPECT_EQ(OdbcConnValue("we}ird"), "{we}}ird}");
    EXPECT_EQ(OdbcConnValue(" padded "), "{ padded }");
}

class ConnectEngines : public ::testing::TestWithParam<Engine> {};

TEST_P(ConnectEngines, EveryLocalKindOpensAndListsTables) {
    TestDatabase t(GetParam());
    t.exec("create table ALPHA (codigo integer)");
    for (TDBAccess k : {BDAdo, BDSqlConn, BDFireDac}) {
        if (GetParam() == Engine::SQLite && k == BDSqlConn)
            continue;  // alias only, see SqlConnKindIgnoresThePath
        DBConn db;
        ASSERT_TRUE(db.Connect(t.parameters(k))) << k;
        EXPECT_TRUE(db.IsConnected());
        EXPECT_EQ(db.tipo, k);
        std::vector<std::string> names;
        db.GetTableNames(names);
        bool found = false;
        for (auto& n : names) found = found || n == "ALPHA" || n == "alpha";
        EXPECT_TRUE(found) << k;
    }
}

// The list holds this database's tables, not those of another database on the same server.
TEST_P(ConnectEngines, TheTableListHoldsThisDatabasesTablesOnly) {
    TestDatabase mine(GetParam()), another(GetParam());
    mine.exec("create table MIA (codigo integer)");
    another.exec("create table AJENA (codigo integer)");
    for (TDBAccess k : {BDAdo, BDFireDac}) {
        DBConn db;
        ASSERT_TRUE(db.Connect(mine.parameters(k))) << k;
        std::vector<std::string> names;
        db.GetTableNames(names);
        for (auto& n : names) n = mayusculas_ascii(n);
        EXPECT_EQ(std::count(names.begin(), names.end(), "MIA"), 1) << k;
        EXPECT_EQ(std::count(names.begin(), names.end(), "AJENA"), 0) << k;
    }
}

TEST_P(ConnectEngines, RollbackUndoesAndCommitKeeps) {
    TestDatabase t(GetParam());
    t.exec("create table T (codigo integer)");
    DBConn& db = t.conn();
    db.BeginTransaction();
    EXPECT_TRUE(db.InTransaction());
    t.exec("insert into T (codigo) values (1)");
    db.RollbackTransaction();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(t.scalar("select count(*) from T"), "0");
    db.BeginTransaction();
    t.exec("insert into T (codigo) values (2)");
    db.EndTransaction();
    EXPECT_EQ(t.scalar("select count(*) from T"), "1");
}

TEST_P(ConnectEngines, AFailedCommitRollsBackAndLeavesTheConnectionInEverydayMode) {
    // MariaDB checks every constraint when its statement runs: a commit has nothing left to refuse.
    if (GetParam() == Engine::MariaDB) GTEST_SKIP() << "MariaDB has no deferred constraints";
    TestDatabase t(GetParam());
    if (GetParam() == Engine::SQLite) t.exec("pragma foreign_keys=on");
    t.exec("create table PADRE (id integer primary key)");
    t.exec("create table HIJO (ref integer references PADRE(id) deferrable initially deferred)");
    DBConn& db = t.conn();
    db.BeginTransaction();
    t.exec("insert into HIJO (ref) values (1)");
    EXPECT_THROW(db.EndTransaction(), DatabaseError);
    EXPECT_FALSE(db.InTransaction());
    // Work after the failure commits on its own, and nothing of the failed transaction stayed.
    t.exec("insert into PADRE (id) values (5)");
    DBConn other;
    ASSERT_TRUE(other.Connect(t.parameters()));
    TImpQuery q(&other);
    q.SQL().Add("select (select count(*) from PADRE) as p, (select count(*) from HIJO) as h");
    q.Open();
    EXPECT_EQ(q.FieldByName("p").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("h").AsInteger(), 0);
}

TEST_P(ConnectEngines, ReconnectsWhileQueryObjectsAreAlive) {
    TestDatabase t(GetParam());
    t.exec("create table T (codigo integer)");
    t.exec("insert into T (codigo) values (1)");
    t.exec("insert into T (codigo) values (2)");
    for (TDBAccess k : {BDAdo, BDFireDac}) {
        SCOPED_TRACE(k);
        DBConn db;
        ASSERT_TRUE(db.Connect(t.parameters(k)));
        // One query in the middle of its rows, one that only ran a statement.
        TImpQuery walking(&db), done(&db);
        walking.Abro({"select codigo from T order by codigo"});
        done.Ejecuto({"update T set codigo = codigo where 1=0"});
        db.DeConnect();
        EXPECT_FALSE(db.IsConnected());
        ASSERT_TRUE(db.Connect(t.parameters(k)));
        // Both work on the new connection; nothing of the old one is left to refuse it.
        walking.Abro({"select codigo from T order by codigo desc"});
        EXPECT_EQ(walking.FieldByName("codigo").AsInteger(), 2);
        done.Ejecuto({"insert into T (codigo) values (3)"});
        db.DeConnect();
        ASSERT_TRUE(db.Connect(t.parameters(k)));
        TImpQuery count(&db);
        count.Abro({"select count(*) as n from T"});
        EXPECT_EQ(count.FieldByName("n").AsInteger(), 3);
        done.Ejecuto({"delete from T where codigo = 3"});
    }
}

TEST_P(ConnectEngines, BeginTransactionOnOtherKindsDoesNothing) {
    TestDatabase t(GetParam());
    DBConn db;
    ASSERT_TRUE(db.Connect(t.parameters(BDFireDac)));
    EXPECT_NO_THROW(db.BeginTransaction());
    EXPECT_FALSE(db.InTransaction());
}

// A named lock that another workstation keeps holds the next one back for the wait it was given, then
// tells why in words; once let go it is had at once.
TEST_P(ConnectEngines, ANamedLockHeldElsewhereIsWaitedForABoundedTime) {
    if (GetParam() == Engine::SQLite) GTEST_SKIP() << "SQLite's write transaction keeps writers apart itself";
    TestDatabase t(GetParam());
    DBConn other;
    ASSERT_TRUE(other.Connect(t.parameters()));
    other.BeginTransaction();
    other.TakeLock("manifiestos");
    other.TakeLock("tabla MONEDAS");

    t.conn().SetLockWait(1);
    t.conn().BeginTransaction();
    struct Caso {
        std::string name, tarea, message;
    };
    for (const auto& [name, tarea, message] :
         {Caso{"manifiestos", "guardando en el mismo manifiesto", "guardando en el mismo manifiesto"},
          Caso{"tabla MONEDAS", "", "modificando tabla MONEDAS"}}) {
        try {
            t.conn().TakeLock(name, tarea);
            ADD_FAILURE() << name << " was had while another connection held it";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), "Otra estación está " + message +
                                                 " y no terminó en un segundo; vuelva a intentarlo en unos "
                                                 "momentos");
        }
    }
    other.EndTransaction();
    EXPECT_NO_THROW(t.conn().TakeLock("manifiestos"));
    t.conn().EndTransaction();
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnectEngines, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
