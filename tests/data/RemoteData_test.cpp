// The remote data service: the request document, the query encoding, the replies, and connections and
// query objects of the remote kind against the reference service that ./test runs over HTTPS.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "data/DBConn.h"
#include "data/TDBRequest.h"
#include "data/TImpQuery.h"
#include "services/Settings.h"
#include "services/XmlLector.h"
#include "support/ServidoresRed.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

TEST(RemoteRequest, DocumentEscapesTheCredentialsAndEncodesTheStatement) {
    // The request is built by hand, so every credential must be escaped as XML text, or a password
    // like this one could add elements to the document.
    TDBRequest r;
    r.Alias = "COURIER<b>";
    r.UserName = "ana&\"luis\"";
    r.Password = "x</Password><Action>EXECSQL</Action>'ñ";
    r.Query = {"select * from X"};
    std::string ms;
    r.CreateRequest(DbActive, ms);
    // The ñ goes out as a single byte of the service's code page, and the query is URL-encoded
    // with CRLF added to each line.
    EXPECT_EQ(ms,
              "<xml>\r\n"
              "<Alias>COURIER&lt;b&gt;</Alias>\r\n"
              "<Username>ana&amp;&quot;luis&quot;</Username>\r\n"
              "<Password>x&lt;/Password&gt;&lt;Action&gt;EXECSQL&lt;/Action&gt;&apos;\xF1</Password>\r\n"
              "<Action>ACTIVE</Action>\r\n"
              "<Query>select+*+from+X%0D%0A</Query>\r\n"
              "</xml>\r\n");
    // An empty query still writes an empty Query element right after the Action.
    r.Query.clear();
    r.CreateRequest(DbConnect, ms);
    EXPECT_NE(ms.find("<Action>CONNECT</Action>\r\n<Query></Query>\r\n"), std::string::npos);
    r.CreateRequest(DbExecSql, ms);
    EXPECT_NE(ms.find("<Action>EXECSQL</Action>"), std::string::npos);
    // A password the service's code page cannot carry is refused, not sent altered.
    r.Password = "clave📦";
    // The emoji cannot be written in the service's code page, so CreateRequest throws
    // DatabaseError.
    EXPECT_THROW(r.CreateRequest(DbConnect, ms), DatabaseError);
}

TEST(RemoteRequest, QueryEncoding) {
    const struct {
        std::string text, encoded;
    } cases[] = {
        {"select * from X\r\n", "select+*+from+X%0D%0A"},
        {"where n = 'Peña'", "where+n+%3D+'Pe%26%23241%3Ba'"},
        {"'$1' <> \"x\" & y%", "'%26%23036%3B1'+%3C%3E+%22x%22+%26+y%25"},
        {"a!b(c)*d-e.f@g_h", "a!b(c)*d-e.f@g_h"},
        {"\xC2\xA0|\xC2\xAD|\xE2\x82\xAC", "%26%23160%3B%7C%C2%AD%7C%E2%82%AC"},  // nbsp, soft hyphen, euro
    };
    // Blanks become "+", and signs such as = < > " & % are percent-encoded. Accented letters and
    // "$" become numeric character references, which are then URL-encoded. Letters and the marks
    // in the fourth case pass through unchanged.
    for (const auto& c : cases) EXPECT_EQ(TDBRequest::EncodeQuery(c.text), c.encoded) << c.text;
    // Characters the code page lacks, a combining mark, and bytes that are not valid UTF-8 must
    // all be refused with the message below, never sent altered.
    for (const char* bad : {"Ana 📦", "日本", "Jose\u0301", "\xC2\x81", "\xFF"}) {
        try {
            TDBRequest::EncodeQuery(std::string("select '") + bad + "'");
            ADD_FAILURE() << "aceptó " << bad;
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("no puede recibir; no se envió"), std::string::npos)
                << e.what();
        }
    }
}

TEST(RemoteReply, ErrorElement) {
    const struct {
        const char* xml;
        int error;
    } cases[] = {
        {"<r><Error>0</Error></r>", 0},         {"<r/>", 0},
        {"<r><Error></Error></r>", 0},          {"<r><Error>x3</Error></r>", 0},
        {"<r><Error>3</Error></r>", 3},         {"<r><ns:ERROR>3</ns:ERROR></r>", 3},
        {"<r><Error> 12 años</Error></r>", 12},
    };
    // replyError reads the number at the start of the Error element, whatever its prefix or case.
    // A leading blank is skipped and trailing text ignored (" 12 años" gives 12). A missing, empty
    // or non-numeric element gives 0.
    for (const auto& c : cases) {
        auto root = xml_parseo(c.xml);
        ASSERT_TRUE(root) << c.xml;
        EXPECT_EQ(replyError(root.get()), c.error) << c.xml;
    }
}

TEST(RemoteReply, ResultSetColumnsAndValuesByType) {
    const std::string xml =
        "<Result><x:FIELDS>"
        "<a><FieldName>nombre</FieldName><FieldType>ftString</FieldType><FieldSize>30</FieldSize></a>"
        "<b><FieldName>n</FieldName><FieldType>ftWord</FieldType><FieldSize>2</FieldSize></b>"
        "<c><FieldName>importe</FieldName><FieldType>ftCurrency</FieldType><FieldSize>8</FieldSize></c>"
        "<d><FieldName>fecha</FieldName><FieldType>ftDate</FieldType><FieldSize>4</FieldSize></d>"
        "<e><fieldname>raro</fieldname><FieldType>ftBlob</FieldType><FieldSize>0</FieldSize></e>"
        "</x:FIELDS><Data>"
        "<r><v><FieldName>nombre</FieldName><FieldValue>  Peña  </FieldValue></v>"
        "<v><FieldName>N</FieldName><FieldValue>42 piezas</FieldValue></v>"
        "<v><FieldName>importe</FieldName><FieldValue>1234.5</FieldValue></v>"
        "<v><FieldName>fecha</FieldName><FieldValue>20240131</FieldValue></v>"
        "<v><FieldName>otra</FieldName><FieldValue>se salta</FieldValue></v></r>"
        "<r><v><FieldName>fecha</FieldName><FieldValue>2024-01-31</FieldValue></v>"
        "<v><FieldName>raro</FieldName><FieldValue><b>con hijos</b></FieldValue></v></r>"
        "</Data></Result>";
    auto root = xml_parseo(xml);
    ASSERT_TRUE(root);
    std::vector<TFieldDef> defs;
    std::vector<Row> rows;
    // Column definitions come from the FIELDS element whatever its prefix, and each row's values
    // are matched to them by name without regard to case.
    loadResultSet(root.get(), defs, rows);
    ASSERT_EQ(defs.size(), 5u);
    EXPECT_EQ(defs[0].DataType, ftString);
    EXPECT_EQ(defs[0].Size, 30);
    EXPECT_EQ(defs[1].DataType, ftInteger);  // ftWord
    EXPECT_EQ(defs[2].DataType, ftCurrency);
    EXPECT_EQ(defs[3].DataType, ftDate);
    EXPECT_EQ(defs[4].Name, "raro");
    EXPECT_EQ(defs[4].DataType, ftString);  // a type outside the list reads as text
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][0], "Peña");
    // Text is trimmed, and a number keeps only its leading digits ("42 piezas" gives "42").
    // yyyyMMdd becomes "2024-01-31", and a value for an unknown field ("otra") is dropped.
    EXPECT_EQ(*rows[0][1], "42");
    EXPECT_EQ(*rows[0][2], "1234.5");
    EXPECT_EQ(*rows[0][3], "2024-01-31");
    // A column with no value in the row reads as no value at all, which is different from an empty
    // text.
    EXPECT_FALSE(rows[0][4].has_value());
    EXPECT_FALSE(rows[1][0].has_value());
    EXPECT_EQ(*rows[1][3], "1899-12-30");  // not yyyyMMdd: the date 0
    EXPECT_EQ(*rows[1][4], "");            // an element with children reads as an empty text

    auto empty = xml_parseo("<Result><Fields><f><FieldName>a</FieldName></f></Fields></Result>");
    // A reply with no Data replaces the earlier defs and clears the earlier rows, instead of
    // leaving them.
    loadResultSet(empty.get(), defs, rows);
    EXPECT_EQ(defs.size(), 1u);
    EXPECT_TRUE(rows.empty());
}

namespace {

// A connection of the remote kind to an SQLite database of the reference service.
class RemoteService : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the reference service there is nothing to connect to, so every test of this
        // fixture is skipped.
        if (!netServersUp()) GTEST_SKIP() << "./test no levantó el servicio de datos";
        settings = std::make_unique<OwnSettings>();
        t = std::make_unique<TestDatabase>(Engine::SQLite, BdWebData);
        db = connect();
    }
    // Returns a connected DBConn, or nullptr with the reason left in lastError. A non-empty
    // password replaces the one from the test parameters.
    std::unique_ptr<DBConn> connect(const std::string& password = "") {
        auto c = std::make_unique<DBConn>();
        c->Host = httpsUrl("principal", "/ws/wsdata.exe");
        TDBParameters p = t->parameters(BdWebData);
        if (!password.empty()) p.Password = password;
        lastError = c->Connect(p) ? "" : c->ConnectError();
        return lastError.empty() ? std::move(c) : nullptr;
    }
    std::unique_ptr<OwnSettings> settings;
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<DBConn> db;
    std::string lastError;
};

}  // namespace

TEST_F(RemoteService, ConnectReadsTheErrorElement) {
    ASSERT_TRUE(db) << lastError;
    EXPECT_TRUE(db->IsConnected());
    EXPECT_EQ(db->tipo, BdWebData);
    // A wrong password must give no connection and the service's Spanish reason.
    EXPECT_FALSE(connect("equivocada"));
    EXPECT_NE(lastError.find("Usuario o contraseña incorrectos"), std::string::npos) << lastError;
    // Not reached, not trusted: the reason, never a connection.
    for (const std::string& host :
         {std::string("https://127.0.0.1:1/ws/wsdata.exe"), httpsUrl("propio", "/ws/wsdata.exe")}) {
        DBConn c;
        c.Host = host;
        // Both hosts must fail with the communication message and leave the object unconnected.
        EXPECT_FALSE(c.Connect(t->parameters(BdWebData)));
        EXPECT_FALSE(c.IsConnected());
        EXPECT_NE(c.ConnectError().find("No se pudo comunicar con el servicio de datos"), std::string::npos)
            << c.ConnectError();
    }
    // After DeConnect, a query on the same DBConn raises DatabaseError instead of returning
    // nothing.
    db->DeConnect();
    EXPECT_FALSE(db->IsConnected());
    TImpQuery q(db.get());
    EXPECT_THROW(q.Abro({"select 1 as n"}), DatabaseError);
}

TEST_F(RemoteService, EachOpenGivesOnlyItsOwnColumnsAndFailuresAreRaised) {
    ASSERT_TRUE(db) << lastError;
    t->exec("create table T (a integer, b varchar(20), c date)");
    t->exec("insert into T values (1, 'uno', '2024-01-31')");
    TImpQuery q(db.get());
    q.Abro({"select a, b, c from T"});
    ASSERT_EQ(q.FieldDefs().size(), 3u);
    EXPECT_EQ(q.FieldDefs()[2].DataType, ftDate);
    EXPECT_EQ(q.FieldByName("c").AsString(), "2024-01-31");
    // A second Abro on the same query replaces the column list. Column a from the first select is
    // gone and must raise an error.
    q.Abro({"select b from T"});
    ASSERT_EQ(q.FieldDefs().size(), 1u);
    EXPECT_EQ(q.FieldByName("B").AsString(), "uno");
    EXPECT_THROW(q.FieldByName("a"), DatabaseError);
    // A statement the service cannot run is an error, not an empty result, on open and on execute.
    EXPECT_THROW(q.Abro({"select * from NO_EXISTE"}), DatabaseError);
    EXPECT_THROW(q.Ejecuto({"update NO_EXISTE set a = 1"}), DatabaseError);
    // The reply to a statement that ran is handed back.
    q.SQL().Clear();
    q.SQL().Add("update T set b = 'dos'");
    // ExecSQL hands back the service's reply, and an Error of 0 in it is how a statement that ran
    // is recognized.
    EXPECT_NE(q.ExecSQL().find("<Error>0</Error>"), std::string::npos);
    EXPECT_EQ(t->scalar("select b from T"), "dos");
}

// A key is reserved only when the service says the insert ran: a taken key is tried again with the
// next one, any other failure is raised, and two workstations never get the same key.
TEST_F(RemoteService, KeyReservationReadsTheInsertsReply) {
    ASSERT_TRUE(db) << lastError;
    // The index makes 17 collide with 7: the key after the maximum (16) is taken.
    t->exec("create table CLAVES (codigo integer)");
    t->exec("create unique index CLAVESux on CLAVES (codigo % 10)");
    t->exec("insert into CLAVES values (7)");
    t->exec("insert into CLAVES values (16)");
    TImpQuery q(db.get());
    // The maximum is 16, so 17 is tried first. Because 17 % 10 = 7 collides with 7 in the index,
    // that insert fails and 18 is reserved.
    EXPECT_EQ(q.ProximoCodigo("CLAVES", 0, "codigo"), 18);
    EXPECT_EQ(t->scalar("select count(*) from CLAVES where codigo = 18"), "1");
    EXPECT_EQ(t->scalar("select count(*) from CLAVES where codigo = 17"), "0");
    // A missing table is a failure other than a taken key, so it is raised instead of retried.
    EXPECT_THROW(q.ProximoCodigo("NO_EXISTE", 0, "codigo"), DatabaseError);

    t->exec("create table GUIAS (codigo integer primary key)");
    constexpr int kPorEstacion = 15;
    std::vector<int> got[2];
    std::atomic<int> failures{0};
    std::vector<std::thread> estaciones;
    // Each thread opens its own connection and writes only its own got[e]. The only shared
    // counter, failures, is atomic.
    for (int e = 0; e < 2; ++e)
        estaciones.emplace_back([&, e] {
            auto c = connect();
            if (!c) {
                ++failures;
                return;
            }
            TImpQuery k(c.get());
            try {
                for (int i = 0; i < kPorEstacion; ++i)
                    got[e].push_back(k.ProximoCodigo("GUIAS", 0, "codigo"));
            } catch (const std::exception&) {
                ++failures;
            }
        });
    for (auto& th : estaciones) th.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<int> all(got[0].begin(), got[0].end());
    all.insert(got[1].begin(), got[1].end());
    // 2 × 15 = 30 distinct keys and 30 stored rows. The primary key makes a duplicate insert fail,
    // so no key can be handed out twice.
    EXPECT_EQ(all.size(), 2u * kPorEstacion);
    EXPECT_EQ(t->scalar("select count(*) from GUIAS"), std::to_string(2 * kPorEstacion));
}

// What a broken or hostile service answers never becomes a connection: a reply past the size limit (with
// its length announced or not), one nested past the parser's depth, and an error status whose body looks
// like a success. Plain http is refused unless the settings allow it.
TEST_F(RemoteService, RepliesThatAreNotAnswersAreRefused) {
    ASSERT_TRUE(db) << lastError;
    // Lowers the reply size limit to 1 MB for the connects that follow.
    grabo_ini("", "Base", "ServicioDatosMaximoMB", "1");
    const struct {
        std::string path, error;
    } cases[] = {
        {"/grande?n=3000000", "La respuesta del servidor pasó el límite de 1 MB; se dejó de leer"},
        {"/grande?n=3000000&largo=1", "La respuesta del servidor pasó el límite de 1 MB; se dejó de leer"},
        {"/profundo?n=100000", "El XML anida más de 256 elementos uno dentro de otro; no se acepta"},
        {"/estado?c=500&cuerpo=%3Cxml%3E%3CError%3E0%3C%2FError%3E%3C%2Fxml%3E",
         "El servicio de datos respondió con el estado HTTP 500"},
        {"/estado?c=302&cuerpo=%3Cxml%3E%3CError%3E0%3C%2FError%3E%3C%2Fxml%3E",
         "El servicio de datos respondió con el estado HTTP 302"},
    };
    for (const auto& c : cases) {
        DBConn conn;
        conn.Host = httpsUrl("principal", c.path);
        // Each path of the reference service must produce its specific reason and no connection.
        EXPECT_FALSE(conn.Connect(t->parameters(BdWebData))) << c.path;
        EXPECT_NE(conn.ConnectError().find(c.error), std::string::npos)
            << c.path << ": " << conn.ConnectError();
    }
    // Below the limit a reply is read whole.
    DBConn grande;
    grande.Host = httpsUrl("principal", "/grande?n=900000");
    // 900000 is under the 1 MB limit, so the reply is read whole and the connect succeeds.
    EXPECT_TRUE(grande.Connect(t->parameters(BdWebData))) << grande.ConnectError();

    DBConn plano;
    // The scheme is upper case, and it must still be recognized as plain http and refused before
    // anything is sent.
    plano.Host = "HTTP://127.0.0.1:1/ws/wsdata.exe";
    EXPECT_FALSE(plano.Connect(t->parameters(BdWebData)));
    EXPECT_NE(plano.ConnectError().find("no usa https://: la contraseña viajaría sin cifrar"),
              std::string::npos)
        << plano.ConnectError();
    grabo_ini("", "Base", "ServicioDatosPermiteHttp", "1");
    // With plain http allowed, the refusal gives way to a communication failure, because nothing
    // listens on port 1.
    EXPECT_FALSE(plano.Connect(t->parameters(BdWebData)));
    EXPECT_NE(plano.ConnectError().find("No se pudo comunicar con el servicio de datos"), std::string::npos)
        << plano.ConnectError();
}
