/*
 * Runs TImpQuery on every engine through each access kind: BDAdo, BDSqlConn and BDFireDac, plus
 * BdWebData against the reference data service when it is up. For each case the fixture creates a
 * fresh MONEDAS table through the tests' own connection, then opens a DBConn of the case's kind.
 * Each test drives TImpQuery through that DBConn and checks the results back through the tests'
 * connection with scalar(). The QueryStatements tests at the end need no database: they check
 * TImpQuery's static text helpers and its behaviour with no connection.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "data/TImpQuery.h"
#include "support/ServidoresRed.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// One case of the suite: which engine holds the data, and which access kind TImpQuery uses to
// reach it.
struct QueryCase {
    Engine engine;
    TDBAccess kind;
};

// Builds the cross product of engines() and the three local kinds, minus SQLite through BDSqlConn.
// With SQLite, PostgreSQL and MariaDB that gives 3×3−1 = 8 cases, and a ninth remote case is added
// only when netServersUp().
std::vector<QueryCase> queryCases() {
    std::vector<QueryCase> v;
    for (Engine e : engines())
        for (TDBAccess k : {BDAdo, BDSqlConn, BDFireDac})
            // The SQL-connection kind reaches a data source only by its alias, never a file of the tests.
            if (!(e == Engine::SQLite && k == BDSqlConn)) v.push_back({e, k});
    // The remote kind, through the reference data service over an SQLite database.
    if (netServersUp()) v.push_back({Engine::SQLite, BdWebData});
    return v;
}

class QueryKinds : public ::testing::TestWithParam<QueryCase> {
  protected:
    // The order matters. Settings are created before the TestDatabase for the remote kind, and the
    // table is created before the DBConn connects. Local cases build the table through BDAdo
    // whatever kind the case tests.
    void SetUp() override {
        const bool remote = GetParam().kind == BdWebData;
        // The settings object is kept for the whole test as a member, so it outlives both t and
        // db.
        if (remote) settings = std::make_unique<OwnSettings>();
        t = std::make_unique<TestDatabase>(GetParam().engine, remote ? BdWebData : BDAdo);
        t->exec(
            "create table MONEDAS (codigo integer, nombre varchar(240), valor double precision, nota "
            "varchar(10))");
        // The rows are inserted out of codigo order, so an "order by codigo" result shows the
        // sorting really happened. PESO's nota is the NULL that later tests read.
        t->exec("insert into MONEDAS (codigo, nombre, valor, nota) values (2, 'PESO', 1.5, NULL)");
        t->exec("insert into MONEDAS (codigo, nombre, valor, nota) values (1, 'DOLAR', 40.25, 'x')");
        t->exec("insert into MONEDAS (codigo, nombre, valor, nota) values (3, 'EURO', -0.125, 'y')");
        db = std::make_unique<DBConn>();
        // The remote kind reaches the service through Host, which must be set before Connect.
        if (remote) db->Host = httpsUrl("principal", "/ws/wsdata.exe");
        // An ASSERT in SetUp stops the test before its body runs, and ConnectError() explains why.
        ASSERT_TRUE(db->Connect(t->parameters(GetParam().kind))) << db->ConnectError();
    }
    // Whether the kind holds all rows of an open query (and counts them itself).
    bool buffered() const { return GetParam().kind == BDAdo || GetParam().kind == BdWebData; }
    bool remote() const { return GetParam().kind == BdWebData; }
    std::unique_ptr<OwnSettings> settings;
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<DBConn> db;
};

}  // namespace

TEST_P(QueryKinds, OpensWalksAndReadsFieldsInEveryForm) {
    TImpQuery q(db.get());
    EXPECT_EQ(q.Tipo, GetParam().kind);
    // The query is closed before its text is replaced; SetActive(true) below runs the new lines.
    q.SetActive(false);
    q.SQL().Clear();
    q.SQL().Add("select codigo, nombre, valor, nota from MONEDAS");
    q.SQL().Add("order by codigo");
    q.SetActive(true);
    ASSERT_TRUE(q.Active());
    std::vector<std::string> seen;
    for (; !q.Eof(); q.Next()) {
        // The field names are written in other cases than the columns, so FieldByName must ignore
        // case.
        seen.push_back(q.FieldByName("NOMBRE").AsString() + ":" +
                       std::to_string(q.FieldByName("Codigo").AsInteger()));
    }
    // The rows must come back sorted by codigo (1, 2, 3), not in the order they were inserted.
    EXPECT_EQ(seen, (std::vector<std::string>{"DOLAR:1", "PESO:2", "EURO:3"}));
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("select codigo, nombre, valor, nota from MONEDAS where codigo = 2");
    // Open with no loop leaves the cursor on the first row, which is the only row here (codigo 2).
    q.Open();
    EXPECT_DOUBLE_EQ(q.FieldByName("valor").AsFloat(), 1.5);
    // NULL reads as an empty text and as 0.
    EXPECT_TRUE(q.FieldByName("nota").IsNull());
    EXPECT_EQ(q.FieldByName("nota").AsString(), "");
    EXPECT_EQ(q.FieldByName("nota").AsInteger(), 0);
    // An integer column must read as the int64 alternative of the variant on every kind.
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(q.FieldByName("codigo").AsVariant()));
    // An unknown name raises DatabaseError instead of returning an empty field.
    EXPECT_THROW(q.FieldByName("no_such_field"), DatabaseError);
}

TEST_P(QueryKinds, FieldDefsGiveNameTypeAndSize) {
    TImpQuery q(db.get());
    q.SQL().Add("select codigo, nombre, valor from MONEDAS");
    q.Open();
    // FieldDefs lists the columns in select order. Size 240 comes from varchar(240), and codigo
    // may be reported as ftInteger or ftLargeint depending on the engine and driver.
    const auto& defs = q.FieldDefs();
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[1].DataType, ftString);
    EXPECT_EQ(defs[1].Size, 240);
    EXPECT_EQ(defs[2].DataType, ftFloat);
    EXPECT_TRUE(defs[0].DataType == ftInteger || defs[0].DataType == ftLargeint);
}

TEST_P(QueryKinds, RecordCountAndLast) {
    TImpQuery q(db.get());
    q.SQL().Add("select codigo, nombre from MONEDAS order by codigo");
    q.Open();
    // Counting must leave the cursor on row codigo 1. It must not walk the cursor or leave it at
    // the end.
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName("codigo").AsInteger(), 1);  // counting keeps the cursor's place
    // Last stops on the final row instead of moving past it, so Eof stays false and the fields
    // read EURO.
    q.Last();
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("nombre").AsString(), "EURO");
    q.Close();
    q.SQL().Clear();
    // Each nombre is different, so grouping gives 3 groups, and the count is of groups, not of
    // base rows.
    q.SQL().Add("select nombre, count(*) as n from MONEDAS group by nombre order by nombre");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("select distinct nota from MONEDAS");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);  // the NULL is one of the rows
}

// The count is the number of rows the statement gives, however it is written: sub-queries, key words
// and case inside literals, tabs and line breaks, comments.
TEST_P(QueryKinds, RecordCountIsTheNumberOfRowsOfAnyStatement) {
    // These rows put key words, odd spacing and case inside string literals, so a count that
    // rewrote the statement by searching its words would go wrong.
    t->exec("insert into MONEDAS (codigo, nombre, valor, nota) values (4, 'euro', 2, 'ORDER BY x')");
    t->exec("insert into MONEDAS (codigo, nombre, valor, nota) values (5, ' FROM ', 3, 'DISTINCT')");
    const std::vector<std::vector<std::string>> statements = {
        {"select codigo, (select count(*) from MONEDAS m2 where m2.codigo < m.codigo) as previos from "
         "MONEDAS m"},
        {"select nombre from MONEDAS where nota <> 'ORDER' or nota is null order by nombre"},
        {"select 'DISTINCT' as d, nombre from MONEDAS"},
        {"select distinct valor from MONEDAS where nombre <> ' FROM '"},
        {"select codigo\tfrom\tMONEDAS"},
        {"select nombre from MONEDAS where nombre <> 'euro' group by nombre"},
        {"select nombre, count(*) as n", "from MONEDAS", "where nota <> 'GROUP BY' -- sin nulos",
         "group by nombre"},
        {"select nombre from MONEDAS where codigo in (select codigo FROM MONEDAS where valor > 0);"},
    };
    // A fresh TImpQuery runs each statement. The count from RecordCount must match the rows walked
    // with Next, and walked > 0 catches the case where both are zero.
    for (const auto& lines : statements) {
        TImpQuery q(db.get());
        q.Abro(lines);
        // The count is taken before the walk, so counting must neither use up rows nor move the
        // cursor.
        const int count = q.RecordCount();
        int walked = 0;
        for (; !q.Eof(); q.Next()) ++walked;
        EXPECT_EQ(count, walked) << lines[0];
        EXPECT_GT(walked, 0) << lines[0];
        q.Close();
    }
}

TEST_P(QueryKinds, ParametersAreSubstitutedOnOpenOnly) {
    TImpQuery q(db.get());
    // The parameter is set before the text exists. Names are matched ignoring case (cod against
    // :COD), and the value is substituted only when Open runs.
    q.ParamByName("cod", "2");
    q.SQL().Add("select nombre from MONEDAS where codigo = :COD");
    q.Open();
    EXPECT_EQ(q.FieldByName("nombre").AsString(), "PESO");
    q.SetActive(false);
    // Closing the query discards its parameters, so they do not carry over to the next statement.
    EXPECT_TRUE(q.Parameters().empty());
    q.ParamByName("cod", "2");
    q.SQL().Clear();
    q.SQL().Add("update MONEDAS set nota = 'z' where codigo = :COD");
    // ExecSQL does no substitution, and the parameter is literally the one set again at 436, so
    // ":COD" reaches the database and makes the statement fail.
    EXPECT_THROW(q.ExecSQL(), DatabaseError);  // ":COD" goes to the database unchanged
}

TEST_P(QueryKinds, SameTextKeepsTheRowsOpenAndNewTextClosesThem) {
    TImpQuery q(db.get());
    const std::vector<std::string> text{"select codigo from MONEDAS"};
    q.SetSQL(text);
    q.Open();
    // Setting the same lines again leaves the open rows alone. Only different lines close the
    // query.
    q.SetSQL(text);
    EXPECT_TRUE(q.Active());
    q.SetSQL({"select nombre from MONEDAS"});
    EXPECT_FALSE(q.Active());
}

TEST_P(QueryKinds, AbroAndEjecutoRunTheSameLinesAgain) {
    TImpQuery q(db.get());
    const std::vector<std::string> count{"select count(*) as n from MONEDAS", "where nota = 'z'"};
    const std::vector<std::string> mark{"update MONEDAS set nota = 'z'", "where nota is null"};
    q.Abro(count);
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 0);
    // Ejecuto runs mark and leaves the query closed. At first only PESO has a NULL nota, so one
    // row becomes 'z'.
    q.Ejecuto(mark);
    EXPECT_FALSE(q.Active());
    // Abro with the lines already read runs them again. Counting 1 rather than the earlier 0 shows
    // the old rows were not reused.
    q.Abro(count);  // the same lines as the rows last read: run again, not kept
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 1);
    t->exec("update MONEDAS set nota = null where codigo = 1");
    // DOLAR's nota was set to NULL above, so this run marks a second row and the count becomes 2.
    q.Ejecuto(mark);
    q.Abro(count);
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 2);
    // SQL() holds the lines of the last Abro, replacing the update's lines.
    EXPECT_EQ(q.SQL().Lines(), count);
}

TEST_P(QueryKinds, CopiesRowsIntoAMemoryTableFromTheFirst) {
    TImpQuery q(db.get());
    q.SQL().Add("select codigo, nombre from MONEDAS order by codigo");
    q.Open();
    // The cursor is moved off the first row before the copy, to show the copy starts from the
    // first row anyway.
    q.Next();
    MemTable m;
    q.copio_a_memTable(m);
    ASSERT_EQ(m.Rows.size(), 3u);
    EXPECT_EQ(*m.Rows[0][1], "DOLAR");
    // FieldIndex finds "NOMBRE" at position 1 although the column came back in lower case.
    EXPECT_EQ(m.FieldIndex("NOMBRE"), 1);
    EXPECT_TRUE(m.Active);
}

TEST_P(QueryKinds, ExecSqlChangesRowsAndReportsDatabaseErrors) {
    TImpQuery q(db.get());
    q.SQL().Add("update MONEDAS set nombre = 'PESO URUGUAYO' where codigo = 2");
    q.ExecSQL();
    EXPECT_EQ(t->scalar("select nombre from MONEDAS where codigo = 2"), "PESO URUGUAYO");
    q.SQL().Clear();
    q.SQL().Add("insert into NO_SUCH_TABLE values (1)");
    try {
        q.ExecSQL();
        FAIL() << "expected a database error";
    } catch (const DatabaseError& e) {
        ASSERT_FALSE(e.records().empty());
        // The SQLSTATE of the failed insert is the five-character code taken from the driver's
        // records.
        EXPECT_EQ(e.sqlState().size(), 5u);
        EXPECT_FALSE(std::string(e.what()).empty());
    }
}

TEST_P(QueryKinds, TextsKeepAccentsQuotesAndTrailingBlanks) {
    TImpQuery q(db.get());
    // The remote service's code page carries Latin texts only (the statement with 日本 is refused there).
    const std::string awkward =
        remote() ? "Ñandú O'Neil \\ ünïcode € $1 & <x> " : "Ñandú O'Neil \\ ünïcode 日本 ";
    // StrQuoted must make a literal that the engine stores as exactly these bytes, including the
    // apostrophe, the backslash and the trailing blank.
    q.SQL().Add("insert into MONEDAS (codigo, nombre) values (9, " + q.StrQuoted(awkward) + ")");
    q.ExecSQL();
    EXPECT_EQ(t->scalar("select nombre from MONEDAS where codigo = 9"), awkward);
    q.SQL().Clear();
    // An empty text must be stored as '' and not as NULL, so the comparison with '' finds exactly
    // one row.
    q.SQL().Add("insert into MONEDAS (codigo, nombre) values (10, " + q.StrQuoted("") + ")");
    q.ExecSQL();
    EXPECT_EQ(t->scalar("select count(*) from MONEDAS where codigo = 10 and nombre = ''"), "1");
}

// Writes each byte as two upper-case hex digits, high half first. For example, "A" (byte 0x41)
// becomes "41".
std::string hexOf(const std::string& s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST_P(QueryKinds, TextsOfEveryScriptAreStoredAndReadByteForByte) {
    std::string largo;
    // 1500 repeats of a 2-byte ñ and a 4-byte emoji give 9000 bytes, 3000 characters and 4500
    // UTF-16 units.
    for (int i = 0; i < 1500; ++i) largo += "ñ📦";  // longer than one piece of a read, in bytes and in UTF-16
    const std::vector<std::string> texts = {
        "Ana 📦 Pérez 🇺🇾 José",           // emoji and a flag, then more accents in the same statement
        "𠀋𝐀 ü",                         // a 4-byte ideograph and a math letter before a 2-byte character
        "שלום עולם علي 123",             // right-to-left scripts
        "O 📦 עברית 2",                   // an emoji ahead of enough text that a driver's length falls short
        "עליכם",                         // no emoji, and still a driver's length falls one character short
        "Jose\u0301 Nu\u0303n\u0303ez",  // combining marks
        "\u202Edcba\u202C \u200F",       // bidi controls
        largo,
    };
    t->exec("create table TEXTOS (id integer, texto varchar(4000))");
    TImpQuery q(db.get());
    // On the remote kind every insert must throw before anything is sent. The count of 0 proves no
    // altered text was stored, and the test ends there.
    if (remote()) {
        // None of them fits the remote service's code page: each statement is refused, nothing is sent
        // altered and nothing is stored.
        for (const auto& text : texts)
            EXPECT_THROW(q.Ejecuto({"insert into TEXTOS (id, texto) values (1, " + q.StrQuoted(text) + ")"}),
                         DatabaseError);
        EXPECT_EQ(t->scalar("select count(*) from TEXTOS"), "0");
        return;
    }
    for (size_t i = 0; i < texts.size(); ++i)
        q.Ejecuto({"insert into TEXTOS (id, texto) values (" + std::to_string(i) + ", " +
                   q.StrQuoted(texts[i]) + ")"});
    // The bytes the engine holds, as the tests' own connection reads them in hexadecimal.
    const std::string hex =
        t->engine() == Engine::PostgreSQL ? "upper(encode(convert_to(texto, 'UTF8'), 'hex'))" : "hex(texto)";
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string id = std::to_string(i);
        EXPECT_EQ(t->scalar("select " + hex + " from TEXTOS where id = " + id), hexOf(texts[i]));
        q.Abro({"select texto from TEXTOS where id = " + id});
        // Reading back through the query must give the same bytes that were written.
        EXPECT_EQ(q.FieldByName("texto").AsString(), texts[i]);
        // A lookup by the same literal finds it.
        q.Abro({"select id from TEXTOS where texto = " + q.StrQuoted(texts[i])});
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("id").AsString(), id);
    }
}

// Numbers read back the same under a decimal-comma locale, whatever the driver writes them with.
TEST_P(QueryKinds, FloatsReadTheSameUnderADecimalCommaLocale) {
    t->exec("create table PESOS (coef double precision)");
    t->exec("insert into PESOS (coef) values (0.45359237)");
    // The current locale's name is copied into a string, because the pointer setlocale returns may
    // be overwritten by the next call. If neither decimal-comma locale is installed, the read runs
    // under the previous locale.
    const std::string antes = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "es_UY.UTF-8")) std::setlocale(LC_ALL, "de_DE.UTF-8");
    TImpQuery q(db.get());
    q.Abro({"select coef from PESOS"});
    const double leido = q.FieldByName("coef").AsFloat();
    q.Close();
    // The locale is restored before the check, so the rest of the run uses the original locale
    // even if the value read is wrong.
    std::setlocale(LC_ALL, antes.c_str());
    EXPECT_DOUBLE_EQ(leido, 0.45359237);
}

std::string caseName(const ::testing::TestParamInfo<QueryCase>& info) {
    // kinds is indexed by the numeric value of TDBAccess, so its order must follow that enum's
    // values.
    static const char* kinds[] = {"Ado", "SqlConn", "FireDac", "Paradox", "Bde", "Undefined", "WebData"};
    return engineLabel(info.param.engine) + kinds[info.param.kind];
}

// Every case from queryCases() becomes one instance, named by engine label and kind.
INSTANTIATE_TEST_SUITE_P(Kinds, QueryKinds, ::testing::ValuesIn(queryCases()), caseName);

TEST(QueryStatements, CountStatements) {
    // The statement is wrapped in a counting select on lines of its own. A trailing comment or
    // semicolon therefore cannot swallow or break the closing parenthesis.
    EXPECT_EQ(TImpQuery::RecordCountStatement("select codigo, nombre from MONEDAS order by nombre"),
              "select count(*) from (\nselect codigo, nombre from MONEDAS order by nombre\n) kalma_cuenta");
    // Trailing semicolons, blank lines and CRs are dropped while the "-- fin" comment is kept, and
    // it ends before the newline that comes ahead of ")".
    EXPECT_EQ(TImpQuery::RecordCountStatement("select a from T -- fin;\r\n ; \r\n"),
              "select count(*) from (\nselect a from T -- fin\n) kalma_cuenta");
}

// ChangedTable reads the table after update, delete from or insert into. It ignores leading
// blanks, CR and tab, removes double quotes and upper-cases the name. A select or an empty text
// gives "".
TEST(QueryStatements, ChangedTable) {
    struct Case {
        const char* sql;
        const char* table;
    } cases[] = {
        {"update monedas set nombre = 'x'", "MONEDAS"},
        {"  DELETE\r\n  from\tlugares where 1=1", "LUGARES"},
        {"insert into \"Mi Tabla\" (a) values (1)", "MI TABLA"},
        {"select * from monedas", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TImpQuery::ChangedTable(c.sql), c.table) << c.sql;
}

TEST(QueryStatements, DbfFieldNamesAreCutToTen) {
    TImpQuery q(nullptr);
    q.Driver = "DBF";
    // With the DBF driver, field names are cut to ten characters ("descripcion_larga" becomes
    // "descripcio"). Other drivers keep the name whole.
    EXPECT_EQ(q.FieldNameFor("descripcion_larga"), "descripcio");
    q.Driver = "SQLITE";
    EXPECT_EQ(q.FieldNameFor("descripcion_larga"), "descripcion_larga");
}

TEST(QueryStatements, KindsWithoutALayerDoNothing) {
    // With no connection, every operation below does nothing and returns its empty value instead
    // of throwing.
    TImpQuery q(nullptr);
    q.SQL().Add("select 1");
    EXPECT_NO_THROW(q.Open());
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.ExecSQL(), "");
    EXPECT_EQ(q.ProximoCodigoNombre("T", "id", 0), 0);
}
