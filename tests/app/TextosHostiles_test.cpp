// Workbook texts built to break out of their SQL literals (backslashes, dollar quotes, statement ends),
// and texts of every script, stored by the import and read back byte for byte, whatever the server,
// database or user says about backslashes in literals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "data/TImpQuery.h"
#include "support/GuiasDePrueba.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

// The attack as it was seen: three cells in a row of one bill, the first ending in a backslash.
const char* const kAtaque[] = {"x\\", "; DROP TABLE OPER; select $$",
                               "$$; update CONOCIMIENTOS set nombrecons=$$pwned$$, --"};

const std::vector<std::string> kTextos = {
    "x\\",
    "\\",
    "\\\\",
    "\\'",
    "'",
    "''",
    "O'Brien \\' OR 1=1 --",
    "C:\\temp\\nuevo\\",
    "a\\nb\\tc\\0d\\Z%_",
    "x\\'); DROP TABLE OPER; --",
    "$$; update CONOCIMIENTOS set nombrecons=$$pwned$$, --",
    "\"comillas\" y `acentos graves`",
    "Ana 📦 Pérez 🇺🇾",       // emoji, a flag
    "שלום עולם علي 123",    // Hebrew and Arabic
    "José Nũñez",           // combining marks
    "‮dcba‬ 𠀋𝐀",  // a bidi override, a 4-byte ideograph, a math letter
};

// How the server is told to read backslashes before the program connects, and how that is undone
// (once the program is connected, or at the end of the test).
struct Ajuste {
    const char* nombre;
    Engine motor;
    // Answers the parameters the program connects with; may change the server.
    std::function<TDBParameters(TestDatabase&)> aplico;
    std::function<void(TestDatabase&)> deshago;
    bool deshagoAlConectar = false;
};

void PrintTo(const Ajuste& a, std::ostream* os) {
    *os << a.nombre;
}

std::string base_de(TestDatabase& t) {
    return t.scalar(t.engine() == Engine::PostgreSQL ? "select current_database()" : "select database()");
}

std::string rol_propio() {
    return "kalma_hostil_" + std::to_string(::getpid());
}

// MariaDB takes a new session's sql_mode from the global one: it is set just for the program's
// connection and put back at once.
std::function<TDBParameters(TestDatabase&)> modo_global(const std::string& modo) {
    return [modo](TestDatabase& t) {
        t.exec("set @kalma_modo_anterior = @@global.sql_mode");
        t.exec("set global sql_mode = '" + modo + "'");
        return t.parameters();
    };
}
void repongo_modo(TestDatabase& t) {
    t.exec("set global sql_mode = coalesce(@kalma_modo_anterior, @@global.sql_mode)");
}

const Ajuste kAjustes[] = {
    {"PostgreSQL", Engine::PostgreSQL, [](TestDatabase& t) { return t.parameters(); }, nullptr},
    {"PostgreSQLBaseSinStandardConformingStrings", Engine::PostgreSQL,
     [](TestDatabase& t) {
         t.exec("alter database " + base_de(t) + " set standard_conforming_strings = off");
         return t.parameters();
     },
     [](TestDatabase& t) { t.exec("alter database " + base_de(t) + " reset standard_conforming_strings"); }},
    {"PostgreSQLRolSinStandardConformingStrings", Engine::PostgreSQL,
     [](TestDatabase& t) {
         const std::string rol = rol_propio();
         t.exec("create role " + rol + " login password 'Clave-de-prueba-1'");
         t.exec("grant all on schema public to " + rol);
         t.exec("alter role " + rol + " set standard_conforming_strings = off");
         TDBParameters p = t.parameters();
         p.Username = rol;
         p.Password = "Clave-de-prueba-1";
         return p;
     },
     [](TestDatabase& t) {
         t.exec("drop owned by " + rol_propio());
         t.exec("drop role " + rol_propio());
     }},
    {"MariaDB", Engine::MariaDB, [](TestDatabase& t) { return t.parameters(); }, nullptr},
    {"MariaDBGlobalNoBackslashEscapes", Engine::MariaDB,
     modo_global("STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES,ANSI_QUOTES"), repongo_modo, true},
    {"MariaDBGlobalSinModos", Engine::MariaDB, modo_global(""), repongo_modo, true},
};

class TextosHostiles : public ::testing::TestWithParam<Ajuste> {
  protected:
    void SetUp() override {
        if (!test::available(GetParam().motor)) GTEST_SKIP() << "sin servidor de prueba";
        t = std::make_unique<TestDatabase>(GetParam().motor);
        const TDBParameters p = GetParam().aplico(*t);
        const bool conectada = db.Connect(p);
        if (GetParam().deshagoAlConectar) GetParam().deshago(*t);
        ASSERT_TRUE(conectada);
    }
    void TearDown() override {
        db.DeConnect();
        if (t && GetParam().deshago && !GetParam().deshagoAlConectar) GetParam().deshago(*t);
    }
    std::unique_ptr<TestDatabase> t;
    DBConn db;
};

TEST_P(TextosHostiles, SeGuardanComoVinieronYNadaMasCambia) {
    provisiono_base(db);
    const std::string operaciones = t->scalar("select count(*) from OPER");
    ASSERT_NE(operaciones, "");

    TGuias guias;
    TGuia& primera = guias.Agrego("KQZ9000");
    primera.ConsignatarioNombre = kAtaque[0];
    primera.ConsignatarioDireccion = kAtaque[1];
    primera.ConsignatarioTelefono = kAtaque[2];
    primera.Mercaderias = "Libros";
    for (size_t i = 0; i < kTextos.size(); ++i) {
        TGuia& g = guias.Agrego("KQZ" + std::to_string(9001 + i));
        g.ConsignatarioNombre = g.ConsignatarioDireccion = g.RemitenteNombre = g.RemitenteDireccion =
            kTextos[i];
        g.Mercaderias = kTextos[i];
        TMercaderia& m = g.ListaMercaderias.add();
        m.idMercaderia = 1;
        m.descripcion = kTextos[i];
        TPago& pago = g.ListaPagos.add();
        pago.FormaPago = kTextos[i];
    }
    TImpQuery cons(&db, true);
    const auto r = importo_guias(cons, guias, std::vector<bool>(static_cast<size_t>(guias.Count()), true),
                                 test::campos_de_prueba());
    EXPECT_EQ(r.guardadas, guias.Count());

    // Read back on the program's own connection, and on a second one as the tests' administrator.
    for (TestDatabase* lector : {static_cast<TestDatabase*>(nullptr), t.get()}) {
        SCOPED_TRACE(lector ? "conexión de prueba" : "conexión del programa");
        auto filas = [&](const std::string& sql) {
            if (lector) return lector->rows(sql);
            std::vector<std::string> out;
            TImpQuery q(&db);
            q.SQL().Add(sql);
            q.Open();
            for (; !q.Eof(); q.Next()) {
                std::string linea;
                for (size_t c = 0; c < q.FieldDefs().size(); ++c)
                    linea += (c ? "|" : "") + q.FieldByName(q.FieldDefs()[c].Name).AsString();
                out.push_back(linea);
            }
            return out;
        };
        EXPECT_EQ(filas("select count(*) from OPER"), std::vector<std::string>{operaciones});
        const auto bills = filas(
            "select numero, nombrecons, direccionconsig, telefonocons, nombreremitente, dirremitente, "
            "descripcion "
            "from CONOCIMIENTOS order by numero");
        ASSERT_EQ(bills.size(), kTextos.size() + 1);
        EXPECT_EQ(bills[0],
                  std::string("KQZ9000|") + kAtaque[0] + "|" + kAtaque[1] + "|" + kAtaque[2] + "|||Libros");
        const auto lineas = filas(
            "select c.numero, m.descripcion, p.formapago from CONOCIMIENTOS c join CONOC_MERCADERIAS m on "
            "m.idcono = c.id join CONOC_PAGOS p on p.idcono = c.id order by c.numero");
        ASSERT_EQ(lineas.size(), kTextos.size());
        for (size_t i = 0; i < kTextos.size(); ++i) {
            const std::string& x = kTextos[i];
            const std::string numero = "KQZ" + std::to_string(9001 + i);
            EXPECT_EQ(bills[i + 1], numero + "|" + x + "|" + x + "||" + x + "|" + x + "|" + x);
            EXPECT_EQ(lineas[i], numero + "|" + x + "|" + x);
            // The stored text compares equal to its own literal, as the import's lookups need.
            EXPECT_EQ(filas("select numero from CONOCIMIENTOS where nombrecons = " + cons.StrQuoted(x) +
                            " and numero <> 'KQZ9000'"),
                      std::vector<std::string>{numero})
                << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ajustes, TextosHostiles, ::testing::ValuesIn(kAjustes),
                         [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
}  // namespace kalma
