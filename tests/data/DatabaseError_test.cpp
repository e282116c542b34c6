// What the clerk is told when the database fails: the cause in Spanish, told apart from the driver's
// codes on each engine, then the driver's own text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "data/DBConn.h"
#include "data/Dialect.h"
#include "data/Odbc.h"
#include "data/TImpQuery.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// Runs `f`, which must fail with `expected`; the message says so first and keeps the driver's text.
void expectFailure(const std::function<void()>& f, DbFailure expected, const char* step) {
    // SCOPED_TRACE adds the step's label to every failure reported inside this helper, so when one
    // test checks several lambdas the report shows which one went wrong.
    SCOPED_TRACE(step);
    try {
        // If f returns normally, ADD_FAILURE marks the test failed and the test goes on. Only
        // DatabaseError is caught here, so any other exception leaves the helper and is reported
        // by gtest itself.
        f();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        // Both categories are cast to int so that a mismatch prints as plain numbers. The full
        // message is streamed after it.
        EXPECT_EQ(static_cast<int>(e.failure()), static_cast<int>(expected)) << e.what();
        const std::string what = e.what();
        // rfind(x, 0) == 0 means the message begins with the Spanish text for the expected
        // category. The clerk's cause must come first, and the driver's text follows it.
        EXPECT_EQ(what.rfind(failureText(expected), 0), 0u) << what;
        // ASSERT_FALSE stops only this helper, and it stops before front() would be called on an
        // empty list of records.
        ASSERT_FALSE(e.records().empty());
        // The first driver record's message must appear somewhere in the combined text, so the
        // driver's own words are never dropped.
        EXPECT_NE(what.find(e.records().front().message), std::string::npos) << what;
    }
}

// Reads the server password from an environment variable picked by engine: PostgreSQL has its own
// variable, and every other engine reads the MY one. When the variable is unset the result is an
// empty string, which is then sent as the password.
std::string password(Engine e) {
    const char* pw =
        std::getenv(e == Engine::PostgreSQL ? "KALMA_TEST_PG_PASSWORD" : "KALMA_TEST_MY_PASSWORD");
    return pw ? pw : "";
}

// Maps a test engine to the dialect name. SQLite and PostgreSQL are matched by name, and any other
// engine, MariaDB among them, gets the MYSQL dialect.
const Dialect& dialectOf(Engine e) {
    return Dialect::forEngine(e == Engine::SQLite       ? "SQLITE"
                              : e == Engine::PostgreSQL ? "POSTGRESQL"
                                                        : "MYSQL");
}

// Runs one statement on a Statement that lives only for this call. Whatever execute throws reaches
// the caller, which is how expectFailure sees it.
void run(odbc::Connection& c, const std::string& sql) {
    odbc::Statement st(c);
    st.execute(sql);
}

// Parameterized over engines(); the suite is instantiated at the end of this file.
class Failures : public ::testing::TestWithParam<Engine> {};

}  // namespace

TEST_P(Failures, AWrongPasswordIsToldApartFromAServerThatIsDown) {
    // The wrong-login and server-down cases need a server that checks a password, so they cannot
    // be reproduced on SQLite.
    if (GetParam() == Engine::SQLite) GTEST_SKIP() << "SQLite has neither server nor password";
    TestDatabase t(GetParam());
    // Each case appends its own PWD (and sometimes Port or Database) to this base string.
    const std::string dsn = "DSN=" + t.alias() + ";UID=sysdba;";
    TDBParameters p = t.parameters(BDSqlConn);
    // DBConn reports a failed login through its return value and ConnectError(), not by throwing.
    // Both checks below rely on that.
    p.Password = "no-es-la-clave";
    DBConn db;
    EXPECT_FALSE(db.Connect(p));
    EXPECT_EQ(db.ConnectError().rfind(failureText(DbFailure::WrongLogin), 0), 0u) << db.ConnectError();
    // One Connection object is reused for the three failing opens; each failed open must leave it
    // able to try again.
    odbc::Connection c;
    expectFailure([&] { c.open(dsn + "PWD=no-es-la-clave;", &dialectOf(GetParam())); }, DbFailure::WrongLogin,
                  "wrong password");
    // The right password is sent to port 1, where nothing listens, so the cause must be ServerDown
    // and not WrongLogin.
    expectFailure([&] { c.open(dsn + "PWD=" + password(GetParam()) + ";Port=1;", &dialectOf(GetParam())); },
                  DbFailure::ServerDown, "nothing listens on the port");
    // A server that answers is no server down, whatever else it refuses.
    try {
        // A missing database is reported differently by each engine. The only requirement here is
        // that a server which answered is never classed as down.
        c.open(dsn + "PWD=" + password(GetParam()) + ";Database=no_existe_esta_base;",
               &dialectOf(GetParam()));
        ADD_FAILURE() << "connected to a database that does not exist";
    } catch (const DatabaseError& e) {
        EXPECT_NE(static_cast<int>(e.failure()), static_cast<int>(DbFailure::ServerDown)) << e.what();
    }
    // A good login after all that works, and says nothing.
    ASSERT_TRUE(db.Connect(t.parameters(BDSqlConn)));
    // A successful connect clears the text of the earlier failed login, so stale errors do not
    // linger.
    EXPECT_EQ(db.ConnectError(), "");
}

TEST_P(Failures, LockedDiskFullAndLostConnection) {
    TestDatabase t(GetParam());
    // Two connections to the same database: a takes a lock or gets cut off, and b runs into the
    // lock or does the cutting.
    odbc::Connection a, b;
    const Dialect& d = dialectOf(GetParam());
    switch (GetParam()) {
        case Engine::SQLite: {
            // A short Timeout keeps b's wait on a's lock brief, so the lock error comes back
            // quickly instead of the test hanging.
            const std::string cs = "DRIVER=SQLite3;Database=" + OdbcConnValue(t.file()) + ";Timeout=100;";
            a.open(cs, &d);
            b.open(cs, &d);
            run(a, "create table T (x integer)");
            // BEGIN IMMEDIATE takes the write lock at once. b's insert therefore meets the lock
            // even before a has written anything durable.
            run(a, "BEGIN IMMEDIATE");
            run(a, "insert into T (x) values (1)");
            expectFailure([&] { run(b, "insert into T (x) values (2)"); }, DbFailure::Locked,
                          "write lock held");
            // The rollback releases the lock. Table T survives because it was created before the
            // transaction began.
            run(a, "ROLLBACK");
            // Capping the file at three pages leaves no room for a 100000-byte blob, so the insert
            // must be classed as DiskFull.
            run(b, "pragma max_page_count = 3");
            expectFailure(
                [&] {
                    run(b, "create table GRANDE (x blob)");
                    run(b, "insert into GRANDE values (zeroblob(100000))");
                },
                DbFailure::DiskFull, "no room left");
            odbc::Connection none;
            // The folder in the path does not exist, so the driver cannot create the file, and the
            // open must be classed as CannotOpen.
            expectFailure([&] { none.open("DRIVER=SQLite3;Database=/no/existe/esta/carpeta/x.db;", &d); },
                          DbFailure::CannotOpen, "missing folder");
            break;
        }
        case Engine::PostgreSQL: {
            const std::string cs = "DSN=" + t.alias() + ";UID=sysdba;PWD=" + password(GetParam()) + ";";
            a.open(cs, &d);
            b.open(cs, &d);
            run(a, "create table T (x integer)");
            // With autocommit off, the lock taken next stays held until a.rollback() ends the
            // transaction.
            a.setAutocommit(false);
            // A plain lock table takes PostgreSQL's strongest table lock, so even b's insert must
            // wait for it. Because b's lock_timeout is 200 ms, b fails instead of waiting forever.
            run(a, "lock table T");
            run(b, "set lock_timeout = 200");
            expectFailure([&] { run(b, "insert into T (x) values (2)"); }, DbFailure::Locked,
                          "table lock held");
            // Ending the transaction frees the lock. Autocommit is turned back on so the next
            // statements on a commit one by one.
            a.rollback();
            a.setAutocommit(true);
            // The tag lets b find a's server process in pg_stat_activity without knowing its pid.
            run(a, "set application_name = 'kalma-perdida'");
            // b ends a's server process. The filter on current_database() keeps the kill from
            // reaching sessions with the same name in other databases.
            run(b,
                "select pg_terminate_backend(pid) from pg_stat_activity where application_name = "
                "'kalma-perdida' and datname = current_database()");
            // a's next statement meets a connection the server has already closed.
            expectFailure([&] { run(a, "select 1"); }, DbFailure::ConnectionLost,
                          "connection ended by the server");
            break;
        }
        case Engine::MariaDB: {
            const std::string cs = "DSN=" + t.alias() + ";UID=sysdba;PWD=" + password(GetParam()) + ";";
            // The tests' database of this slot.
            const std::string base = t.scalar("select database()");
            // Both connections name the database explicitly, so they share the tables that the
            // tests' own connection sees.
            a.open(cs + "Database=" + base + ";", &d);
            b.open(cs + "Database=" + base + ";", &d);
            // InnoDB is required because it locks single rows, which the next steps rely on.
            run(a, "create table T (x integer) engine=InnoDB");
            run(a, "insert into T (x) values (1)");
            a.setAutocommit(false);
            // The uncommitted update holds the row lock on T's only row until a.rollback().
            run(a, "update T set x = 2");
            // b waits one second for the lock and then gets the lock-wait error, which must be
            // classed as Locked.
            run(b, "set innodb_lock_wait_timeout = 1");
            expectFailure([&] { run(b, "update T set x = 3"); }, DbFailure::Locked, "row lock held");
            a.rollback();
            a.setAutocommit(true);
            // The cap must be set before M is created, because a MEMORY table takes its size limit
            // when it is made. 200 rows of 200 characters come to about 40000 bytes against a cap
            // of 16384, so an insert hits "table full", and that is expected as DiskFull.
            run(b, "set max_heap_table_size = 16384");
            run(b, "create table M (x char(200)) engine=MEMORY");
            expectFailure(
                [&] {
                    for (int i = 0; i < 200; ++i) run(b, "insert into M values (repeat('x', 200))");
                },
                DbFailure::DiskFull, "table full");
            // a reads its own connection id, so that b can kill exactly that connection.
            odbc::Statement id(a);
            id.execute("select connection_id()");
            ASSERT_TRUE(id.fetch());
            const std::string victim = *id.get(0);
            // Closing the cursor frees a's result before the kill, so the later select 1 is what
            // meets the lost connection.
            id.closeCursor();
            run(b, "kill " + victim);
            expectFailure([&] { run(a, "select 1"); }, DbFailure::ConnectionLost, "connection killed");
            break;
        }
    }
}

// A probe of the schema takes only a missing table or column as its answer; the driver must let the two be
// told from every other failure, whatever the statement.
TEST_P(Failures, AMissingTableOrColumnIsToldApart) {
    TestDatabase t(GetParam());
    t.exec("create table PRESENTE (x integer)");
    // The query object runs on the tests' own connection, so the probes see the table created just
    // above.
    TImpQuery q(&t.conn(), true);
    const struct {
        const char* sql;
        DbFailure failure;
    } cases[] = {
        {"select * from AUSENTE", DbFailure::NoTable},
        {"insert into AUSENTE (x) values (1)", DbFailure::NoTable},
        {"select y from PRESENTE", DbFailure::NoColumn},
        {"insert into PRESENTE (y) values (1)", DbFailure::NoColumn},
        {"update PRESENTE set y = 1", DbFailure::NoColumn},
        {"select x from PRESENTE where", DbFailure::Other},
    };
    // Each case checks the category and also isMissingObject, which must be true for NoTable and
    // NoColumn and false for a plain syntax error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            q.Ejecuto({c.sql});
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(static_cast<int>(e.failure()), static_cast<int>(c.failure)) << e.what();
            EXPECT_EQ(e.isMissingObject(), c.failure != DbFailure::Other);
        }
        // Close runs after every case, including ones that threw, so each statement starts on a
        // closed query.
        q.Close();
    }
}

// Hand-made diagnostic records go straight to each dialect's failureOf, with no server involved.
// This covers failures that cannot be provoked in the test setup.
TEST(Failures, MessagesOfServersThatCannotBeMadeToFailHere) {
    struct Case {
        const char* engine;
        DiagRecord record;
        DbFailure failure;
    } cases[] = {
        {"POSTGRESQL",
         {"53100", 1, "ERROR: could not extend file: No space left on device"},
         DbFailure::DiskFull},
        {"POSTGRESQL",
         {"08001", 101,
          "connection to server failed: FATAL:  la autentificación password falló para el usuario"},
         DbFailure::WrongLogin},
        {"MYSQL",
         {"HY000", 1021, "Disk full (/var/tmp/x); waiting for someone to free some space..."},
         DbFailure::DiskFull},
        {"MYSQL", {"HY000", 2013, "Lost connection to server during query"}, DbFailure::ConnectionLost},
        {"", {"IM002", 0, "[unixODBC][Driver Manager]Data source name not found"}, DbFailure::NoDataSource},
    };
    // Each record is classified by the dialect named in its case, and the record's message is
    // printed on a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(Dialect::forEngine(c.engine).failureOf({c.record})),
                  static_cast<int>(c.failure))
            << c.record.message;
}

// engineLabel gives each instance its name, so a failure shows which engine it ran on.
INSTANTIATE_TEST_SUITE_P(Engines, Failures, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
