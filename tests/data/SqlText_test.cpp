/*
 * Checks how TImpQuery writes values as SQL text for each engine name, and how it parses YYYYMMDD
 * dates, then runs its table upkeep against every engine from engines(). The upkeep covered is key
 * reservation, column checks and fills, and validity stamps kept in TABLESUPDATE. The literal
 * tests need no connection: the query is built on nullptr and only Driver is set. Each Upkeep test
 * gets a fresh TestDatabase for its engine from SetUp. The concurrency tests fork child processes
 * that connect with the parent's parameters, and the PostgreSQL test watches pg_locks from a third
 * connection while a thread's reservation waits on a held key.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "data/TImpQuery.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// Builds a query with no connection and only Driver set, so the literal depends on the engine name
// alone.
std::string literalOf(const std::string& engine, TDateTime d) {
    TImpQuery q(nullptr);
    q.Driver = engine;
    return q.fecha_sql(d);
}

}  // namespace

// Interbase and SQL Server write month/day/year and Oracle writes day/month/two-digit year; both
// of those drop a midnight time. MySQL always keeps the time. Access gives a bare day number with
// the time as a fraction: 31 Jan is 30 more than 1 Jan (45322 against 45292), and noon adds .5.
// DEFAULT, DBF and an empty driver give an empty literal.
TEST(Literals, DatesPerEngine) {
    const TDateTime midnight = EncodeDate(2024, 1, 31);
    const TDateTime afternoon = EncodeDateTime(2024, 1, 31, 14, 5, 9);
    struct Case {
        const char* engine;
        TDateTime date;
        const char* literal;
    } cases[] = {
        {"INTERBASE", midnight, "'01/31/2024'"},
        {"INTERBASE", afternoon, "'01/31/2024 14:05:09'"},
        {"SQLSERVER", midnight, "'01/31/2024'"},
        {"ORACLE", midnight, "'31/01/24'"},
        {"ORACLE", afternoon, "'31/01/24 14:05:09'"},
        {"MYSQL", midnight, "'2024-01-31 00:00:00'"},
        {"SYBASE", afternoon, "'2024-01-31 14:05:09'"},
        {"ACCESS", midnight, "45322.0000000000"},
        {"ACCESS", EncodeDateTime(2024, 1, 1, 12, 0, 0), "45292.5000000000"},
        {"SQLITE", midnight, "'2024-01-31 00:00:00'"},
        {"POSTGRESQL", afternoon, "'2024-01-31 14:05:09'"},
        {"DEFAULT", midnight, ""},
        {"DBF", midnight, ""},
        {"", midnight, ""},
    };
    // The engine name is streamed so a failing case says which engine it was.
    for (const auto& c : cases) EXPECT_EQ(literalOf(c.engine, c.date), c.literal) << c.engine;
}

// Sybase and Paradox give empty boolean literals, and Access is the only engine with a different
// double type name.
TEST(Literals, BooleansAndDoublesPerEngine) {
    struct Case {
        const char* engine;
        const char* t;
        const char* f;
        const char* dbl;
    } cases[] = {
        {"ACCESS", "-1", "0", "DOUBLE"},
        {"INTERBASE", "'T'", "'F'", "DOUBLE PRECISION"},
        {"SQLSERVER", "'T'", "'F'", "DOUBLE PRECISION"},
        {"ORACLE", "'T'", "'F'", "DOUBLE PRECISION"},
        {"MYSQL", "'T'", "'F'", "DOUBLE PRECISION"},
        {"SYBASE", "", "", "DOUBLE PRECISION"},
        {"DEFAULT", "TRUE", "FALSE", "DOUBLE PRECISION"},
        {"SQLITE", "1", "0", "DOUBLE PRECISION"},
        {"POSTGRESQL", "TRUE", "FALSE", "DOUBLE PRECISION"},
        {"PARADOX", "", "", "DOUBLE PRECISION"},
    };
    for (const auto& c : cases) {
        TImpQuery q(nullptr);
        q.Driver = c.engine;
        EXPECT_EQ(q.bool_sql(true), c.t) << c.engine;
        EXPECT_EQ(q.bool_sql(false), c.f) << c.engine;
        EXPECT_EQ(q.DoubleDef(), c.dbl) << c.engine;
    }
}

TEST(Literals, NumbersTextsAndDates) {
    // Always six decimals, whatever the value's own precision.
    EXPECT_EQ(TImpQuery::FloatToStr(1.5), "1.500000");
    EXPECT_EQ(TImpQuery::FloatToStr(-0.125), "-0.125000");
    EXPECT_EQ(TImpQuery::FloatToStr(0), "0.000000");
    TImpQuery q(nullptr);
    q.Driver = "ACCESS";
    // Access writes an empty text as one space between quotes, while SQLite keeps it empty. Quotes
    // are doubled on both, but only MySQL also doubles the backslash.
    EXPECT_EQ(q.StrQuoted(""), "' '");
    q.Driver = "SQLITE";
    EXPECT_EQ(q.StrQuoted(""), "''");
    EXPECT_EQ(q.StrQuoted("it's"), "'it''s'");
    EXPECT_EQ(q.StrQuoted(" a\\b "), "' a\\b '");
    q.Driver = "MYSQL";
    EXPECT_EQ(q.StrQuoted("a\\'b"), "'a\\\\''b'");
    EXPECT_EQ(StrQuotedClean("D'Arcy \"Jr\"", true, true), "'DArcy  Jr'");
    EXPECT_EQ(StrQuotedClean("  `x`  ", false, true), "'x'");
    EXPECT_EQ(StrQuotedClean("   ", false, true), "'   '");
    EXPECT_EQ(TImpQuery::strYYYYMMDDtodate("20240131"), EncodeDate(2024, 1, 31));
    // Zero stands for no date: an impossible day, a string shorter than eight characters, or a
    // letter among the digits.
    EXPECT_EQ(TImpQuery::strYYYYMMDDtodate("20240230"), 0);
    EXPECT_EQ(TImpQuery::strYYYYMMDDtodate("2024013"), 0);
    EXPECT_EQ(TImpQuery::strYYYYMMDDtodate("2024O131"), 0);
}

TEST(Literals, DoNotDependOnTheUserLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The pointer returned by setlocale may be overwritten by the next setlocale call, so the name
    // is copied before the locale is changed.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "es_UY.UTF-8") && !std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    EXPECT_EQ(TImpQuery::FloatToStr(1.5), "1.500000");
    // Restored even after a failed EXPECT, because EXPECT does not leave the test; the skip above
    // happens only when neither locale could be set.
    std::setlocale(LC_ALL, saved.c_str());
}

// A fresh database per engine parameter, so tables created by one test never reach another.
class Upkeep : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override { t = std::make_unique<TestDatabase>(GetParam()); }
    std::unique_ptr<TestDatabase> t;
};

TEST_P(Upkeep, ReservesKeys) {
    t->exec("create table CLAVES (id integer not null primary key, nombre varchar(20))");
    TImpQuery q(&t->conn());
    // With 0, the next free key is taken and a row holding only the key is inserted, so nombre
    // comes back empty as "1|".
    EXPECT_EQ(q.ProximoCodigo("CLAVES", 0, "id"), 1);
    EXPECT_EQ(t->rows("select id, nombre from CLAVES"), (std::vector<std::string>{"1|"}));
    EXPECT_EQ(q.ProximoCodigo("CLAVES", 0, "id"), 2);
    t->exec("update CLAVES set nombre = 'viejo' where id = 2");
    // An explicit key is returned as asked.
    EXPECT_EQ(q.ProximoCodigo("CLAVES", 7, "id"), 7);
    EXPECT_EQ(q.ProximoCodigo("CLAVES", 2, "id"), 2);  // a fresh row for the key asked for
    EXPECT_EQ(t->rows("select id, nombre from CLAVES order by id"),
              (std::vector<std::string>{"1|", "2|", "7|"}));
    // ProximoCodigoNombre goes on from the highest key: 7 gives 8.
    EXPECT_EQ(q.ProximoCodigoNombre("CLAVES", "id", 0), 8);
}

TEST_P(Upkeep, ReservationRaisesOnFailuresOtherThanATakenKey) {
    t->exec("create table ESTRICTA (id integer not null primary key, nombre varchar(20) not null)");
    TImpQuery q(&t->conn());
    // The reserved row cannot satisfy the not-null nombre, so the insert fails. That failure
    // raises instead of trying another key, and nothing is left behind.
    EXPECT_THROW(q.ProximoCodigo("ESTRICTA", 0, "id"), DatabaseError);
    EXPECT_THROW(q.ProximoCodigoNombre("ESTRICTA", "id", 0), DatabaseError);
    EXPECT_THROW(q.ProximoCodigo("NO_SUCH_TABLE", 0, "id"), DatabaseError);
    EXPECT_EQ(t->scalar("select count(*) from ESTRICTA"), "0");
}

TEST_P(Upkeep, ReservationInsideATransactionKeepsTheTransactionUsable) {
    t->exec("create table CLAVES (id integer not null primary key)");
    t->exec("create table OTRA (x integer not null, y integer not null)");
    DBConn& db = t->conn();
    db.BeginTransaction();
    TImpQuery q(&db);
    EXPECT_EQ(q.ProximoCodigo("CLAVES", 0, "id"), 1);
    // A failed reservation (not a key conflict) leaves the rest of the transaction usable.
    EXPECT_THROW(q.ProximoCodigo("OTRA", 0, "x"), DatabaseError);
    // Getting 2 shows the failed reservation did not roll back key 1, and the count of 2 after
    // commit confirms both rows stayed.
    EXPECT_EQ(q.ProximoCodigo("CLAVES", 0, "id"), 2);
    db.EndTransaction();
    EXPECT_EQ(t->scalar("select count(*) from CLAVES"), "2");
}

TEST_P(Upkeep, ChecksAddsAndFillsColumns) {
    t->exec("create table CAMPOS (id integer)");
    t->exec("insert into CAMPOS (id) values (1)");
    TImpQuery q(&t->conn());
    // verificar_campo_existencia answers true whether the column was already there or has just
    // been added.
    EXPECT_TRUE(q.verificar_campo_existencia("id", "CAMPOS", ftInteger, 0));
    EXPECT_TRUE(q.verificar_campo_existencia("nombre", "CAMPOS", ftString, 30));
    EXPECT_TRUE(q.verificar_campo_existencia("nombre", "CAMPOS", ftString, 30));  // exists now: no second add
    // verificar_campo answers true only when it adds the column; it gives false when the column is
    // present and for ftBlob.
    EXPECT_TRUE(q.verificar_campo("peso", "CAMPOS", ftFloat, 0));
    EXPECT_FALSE(q.verificar_campo("peso", "CAMPOS", ftFloat, 0));  // already there
    EXPECT_FALSE(q.verificar_campo("raro", "CAMPOS", ftBlob, 0));
    // The apostrophe in O'Neil is stored intact. An empty float value and a missing column both
    // give false.
    EXPECT_TRUE(q.set_value_for_all("nombre", "CAMPOS", "O'Neil", ftString));
    EXPECT_TRUE(q.set_value_for_all("peso", "CAMPOS", "2.5", ftFloat));
    EXPECT_FALSE(q.set_value_for_all("peso", "CAMPOS", "", ftFloat));
    EXPECT_FALSE(q.set_value_for_all("nada", "CAMPOS", "1", ftInteger));
    EXPECT_EQ(t->rows("select nombre, peso from CAMPOS"), (std::vector<std::string>{"O'Neil|2.5"}));
}

TEST_P(Upkeep, ValidityStamps) {
    t->exec("create table monedas (codigo integer)");
    TImpQuery off(&t->conn());
    EXPECT_TRUE(off.Datos_Vigentes("MONEDAS"));  // never expires when the check is off
    TImpQuery q(&t->conn());
    // The stamp check runs only when ValidarUpdate is on.
    q.ValidarUpdate = true;
    // An empty table name is never current.
    EXPECT_FALSE(q.Datos_Vigentes(""));
    EXPECT_FALSE(q.Datos_Vigentes("MONEDAS"));  // creates TABLESUPDATE; first check of a new query
    // The sleeps let stamps taken one after another compare as later rather than equal.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(q.Datos_Vigentes("MONEDAS"));  // records a first stamp, later than the first check
    EXPECT_TRUE(q.Datos_Vigentes("MONEDAS"));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TImpQuery writer(&t->conn());
    writer.ValidarUpdate = true;
    writer.SQL().Add("update monedas set codigo = 1");
    // A write made with ValidarUpdate stamps the table it touched, so q sees MONEDAS as stale once
    // and current on the next check.
    writer.ExecSQL();
    EXPECT_EQ(t->rows("select tabla from TABLESUPDATE"), (std::vector<std::string>{"MONEDAS"}));
    EXPECT_FALSE(q.Datos_Vigentes("MONEDAS"));
    EXPECT_TRUE(q.Datos_Vigentes("MONEDAS"));
}

// Each instantiation is named by its engine label.
INSTANTIATE_TEST_SUITE_P(Engines, Upkeep, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });

// Processes rather than threads, each with its own connection made from the parent's parameters.
// The final count must be 4 × 25 = 100 distinct keys, so any repeated key or failed reservation
// shows up.
TEST(KeyReservation, ConcurrentProgramsGetDistinctKeys) {
    for (Engine e : engines()) {
        TestDatabase t(e);
        t.exec("create table CLAVES (id integer not null primary key)");
        const int children = 4, perChild = 25;
        const TDBParameters params = t.parameters();
        std::vector<pid_t> pids;
        for (int c = 0; c < children; ++c) {
            pid_t pid = fork();
            if (pid == 0) {
                int rc = 0;
                try {
                    DBConn db;
                    // Exit code 2 means the connection failed and 3 means an exception; _exit
                    // skips the child's atexit handlers and stdio flushing.
                    if (!db.Connect(params)) _exit(2);
                    TImpQuery q(&db);
                    for (int i = 0; i < perChild; ++i) {
                        // Half of the keys are taken inside a transaction, as the import does.
                        if (i % 2) db.BeginTransaction();
                        q.ProximoCodigo("CLAVES", 0, "id");
                        if (i % 2) db.EndTransaction();
                    }
                } catch (...) {
                    rc = 3;
                }
                _exit(rc);
            }
            pids.push_back(pid);
        }
        for (pid_t p : pids) {
            int status = 0;
            // Every child is reaped, and a nonzero or abnormal exit fails the test for that
            // engine.
            waitpid(p, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << engineLabel(e);
        }
        EXPECT_EQ(t.scalar("select count(distinct id) from CLAVES"), std::to_string(children * perChild));
    }
}

namespace {

// Waits until the server shows the backend blocked on a lock; false when it does not within the time.
bool waitsOnALock(DBConn& watcher, const std::string& backend) {
    // Counts lock requests not yet granted for that backend, polling every 5 ms for at most 15 s.
    const std::string waits = "select count(*) from pg_locks where not granted and pid = " + backend;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        if (test::scalar(watcher, waits) != "0") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

// A key that another transaction holds uncommitted makes the reservation wait for it; once that one
// commits, the reservation moves on to the next key instead of failing the transaction around it.
TEST(KeyReservation, ATakenKeyInsideATransactionMovesOnOnPostgres) {
    if (!available(Engine::PostgreSQL)) GTEST_SKIP() << "PostgreSQL not available";
    TestDatabase t(Engine::PostgreSQL);
    t.exec("create table CLAVES (id integer not null primary key)");
    // This is the pid of t's connection, which the thread below uses. The watcher needs its own
    // connection because that one will be blocked.
    const std::string backend = t.scalar("select pg_backend_pid()");
    DBConn other, watcher;
    ASSERT_TRUE(other.Connect(t.parameters()));
    ASSERT_TRUE(watcher.Connect(t.parameters()));
    other.BeginTransaction();
    TImpQuery first(&other);
    ASSERT_EQ(first.ProximoCodigo("CLAVES", 0, "id"), 1);  // held, not yet committed
    int second = 0;
    std::string failure;
    std::thread th([&] {
        try {
            t.conn().BeginTransaction();
            TImpQuery q(&t.conn());
            second = q.ProximoCodigo("CLAVES", 0, "id");  // waits for the key 1, then moves on
            t.conn().EndTransaction();
        } catch (const std::exception& ex) {
            failure = ex.what();
        }
    });
    // Must run before other commits; otherwise the thread's reservation could find key 1 already
    // committed and never wait.
    const bool waited = waitsOnALock(watcher, backend);
    other.EndTransaction();
    th.join();
    EXPECT_TRUE(waited) << "the second reservation never waited for the held key";
    EXPECT_EQ(failure, "");
    // Key 1 was committed by other, so the waiting reservation takes 2 and leaves its transaction
    // usable.
    EXPECT_EQ(second, 2);
    EXPECT_EQ(t.rows("select id from CLAVES order by id"), (std::vector<std::string>{"1", "2"}));
}
