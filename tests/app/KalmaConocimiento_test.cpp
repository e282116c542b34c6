// kalma conocimiento mostrar and borrar as a user runs them, on the bills that kalma importar stored from
// the sample workbook into an SQLite courier database made by kalma base crear.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "data/DBConn.h"
#include "data/TImpQuery.h"
#include "services/Utilidades.h"
#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

// Path to the sample workbook, built from the source directory so the tests find it from any build
// directory.
const QString kMuestra = QString(KALMA_SOURCE_DIR) + "/samples/manifiesto_muestra.xlsx";

// One stored row: its columns by upper-case name, as text ("" for NULL).
using Fila = std::map<std::string, std::string>;

using test::Salida;

// Each test starts from a fresh temporary directory. It creates the database through the command
// line, imports the sample into it, and only then opens its own connection, so the queries see
// exactly what the import wrote.
class KalmaConocimiento : public ::testing::Test {
  protected:
    void SetUp() override {
        Salida s = kalma({"base", "crear", "--alias", "GUIAS", "--archivo", archivo()});
        ASSERT_EQ(s.codigo, 0) << s.out << s.err;
        // The manifest header values are passed as options, since the import needs them alongside
        // the workbook rows.
        s = kalma({"importar", kMuestra, "--alias", "GUIAS", "--manifiesto", "UX 1234", "--fecha",
                   "2024-03-15", "--master", "369-1234 5675", "--partida", "US MIA", "--destino", "UY MVD",
                   "--transportista", "210000000019"});
        ASSERT_EQ(s.codigo, 0) << s.out << s.err;
        TDBParameters p;
        p.Alias = "GUIAS";
        p.Path = archivo().toStdString();
        // A failed connect aborts SetUp, and gtest then skips the test body.
        ASSERT_TRUE(db.Connect(p));
    }
    QString archivo() { return QString::fromStdString(dir.file("courier.db")); }
    // Reads every row of the query into memory with column names upper-cased, so they match JSON
    // keys whatever case either side uses.
    std::vector<Fila> filas(const std::string& sql) {
        TImpQuery q(&db);
        q.Abro({sql});
        std::vector<Fila> out;
        for (; !q.Eof(); q.Next()) {
            Fila f;
            for (const auto& d : q.FieldDefs())
                f[mayusculas_ascii(d.Name)] = q.FieldByName(d.Name).AsString();
            out.push_back(std::move(f));
        }
        return out;
    }
    // Returns the first row's first column in map order, which is alphabetical by name; this is
    // meant for single-column queries such as count(*). at(0) throws if the query returns no rows.
    std::string uno(const std::string& sql) { return filas(sql).at(0).begin()->second; }

    test::TempDir dir;
    // dir is declared before kalma, so it exists when the runner's environment is built from it.
    test::Kalma kalma{test::entornoEn(dir)};
    DBConn db;
};

// Every member of the shown object against the stored column of the same name: texts byte for byte,
// numbers by value (NULL is 0), flags as 1.
void comparo(const QJsonObject& o, const Fila& fila, const std::string& donde) {
    // Walks the shown object's keys rather than the row's columns, so stored columns the output
    // omits are not checked.
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Nested lists are skipped here; the caller compares them element by element against their
        // own tables.
        if (it.value().isArray()) continue;
        const std::string col = mayusculas_ascii(it.key().toStdString());
        const auto g = fila.find(col);
        // An ASSERT inside a void helper returns only from comparo, so the calling test keeps
        // running.
        ASSERT_NE(g, fila.end()) << donde << ": no hay columna " << col;
        const std::string guardado = g->second;
        SCOPED_TRACE(donde + " " + col + " guardado '" + guardado + "'");
        if (it.value().isString())
            EXPECT_EQ(it.value().toString().toStdString(), guardado);
        else if (it.value().isBool())
            EXPECT_EQ(it.value().toBool(), guardado == "1");
        else
            EXPECT_EQ(it.value().toDouble(), guardado.empty() ? 0.0 : std::stod(guardado));
    }
}

TEST_F(KalmaConocimiento, MuestraExactamenteLoQueGuardoLaImportacion) {
    const auto guias = filas("select * from CONOCIMIENTOS order by id");
    // The sample workbook yields 48 bills; the borrar and usage tests rely on this count.
    ASSERT_EQ(guias.size(), 48u);
    for (const Fila& g : guias) {
        const std::string numero = g.at("NUMERO"), id = g.at("ID");
        // Passing the row's own manifest id pins the lookup to that one stored bill.
        const Salida s = kalma({"conocimiento", "mostrar", QString::fromStdString(numero), "--alias", "GUIAS",
                                "--manifiesto", QString::fromStdString(g.at("MANIFIESTO")), "--json"});
        ASSERT_EQ(s.codigo, 0) << s.err;
        const QJsonArray lista = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).array();
        // JSON output is an array; a unique number plus manifest must give exactly one element.
        ASSERT_EQ(lista.size(), 1) << s.out;
        const QJsonObject o = lista[0].toObject();
        comparo(o, g, numero);
        const auto mercaderias =
            filas("select * from CONOC_MERCADERIAS where idCono=" + id + " order by orden");
        const auto pagos = filas("select * from CONOC_PAGOS where idCono=" + id + " order by orden");
        ASSERT_EQ(o.value("mercaderias").toArray().size(), static_cast<qsizetype>(mercaderias.size()));
        ASSERT_EQ(o.value("pagos").toArray().size(), static_cast<qsizetype>(pagos.size()));
        for (size_t i = 0; i < mercaderias.size(); ++i)
            comparo(o.value("mercaderias").toArray()[static_cast<qsizetype>(i)].toObject(), mercaderias[i],
                    numero + " mercadería");
        for (size_t i = 0; i < pagos.size(); ++i)
            comparo(o.value("pagos").toArray()[static_cast<qsizetype>(i)].toObject(), pagos[i],
                    numero + " pago");
        // The sample imports none of these lists, so each must be present only as an empty array.
        for (const char* vacia : {"partidas", "asociaciones", "imagenes", "vuces"})
            EXPECT_TRUE(o.value(vacia).toArray().isEmpty()) << vacia;
    }
    // The one with the apostrophe, in plain text.
    const Salida s = kalma({"conocimiento", "mostrar", "KQZ4820011049", "--alias", "GUIAS"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.out.find("  nombrecons: María O'Neil\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Mercaderías ("), std::string::npos) << s.out;

    // The number as the workbook writes it, without the courier's prefix, finds the same bill.
    const Salida sinPrefijo = kalma({"conocimiento", "mostrar", "4820011049", "--alias", "GUIAS"});
    ASSERT_EQ(sinPrefijo.codigo, 0) << sinPrefijo.err;
    EXPECT_EQ(sinPrefijo.out, s.out);
}

TEST_F(KalmaConocimiento, BorraLaGuiaConSusLineas) {
    const std::string id = uno("select id from CONOCIMIENTOS where numero='KQZ4820011049'");
    // Makes sure the bill actually had goods lines; otherwise the zero counts below would prove
    // nothing.
    ASSERT_NE(uno("select count(*) from CONOC_MERCADERIAS where idCono=" + id), "0");
    Salida s = kalma({"conocimiento", "borrar", "KQZ4820011049", "--alias", "GUIAS"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, "Conocimiento KQZ4820011049 (id " + id + ") borrado con sus líneas\n");
    // 48 imported bills minus the one deleted.
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "47");
    for (const char* tabla : {"CONOC_MERCADERIAS", "CONOC_PAGOS"})
        EXPECT_EQ(uno(std::string("select count(*) from ") + tabla + " where idCono=" + id), "0") << tabla;

    s = kalma({"conocimiento", "mostrar", "KQZ4820011049", "--alias", "GUIAS"});
    // Exit code 2 signals a usage error or a missing bill, with the message on stderr.
    EXPECT_EQ(s.codigo, 2);
    EXPECT_EQ(s.err, "No hay conocimiento KQZ4820011049 guardado\n");
}

TEST_F(KalmaConocimiento, ErroresDeUso) {
    struct Caso {
        QStringList args;
        std::string err;
    };
    const std::vector<Caso> casos = {
        {{"conocimiento", "mostrar", "--alias", "GUIAS"},
         "Indique el número: kalma conocimiento mostrar NUMERO\n"},
        {{"conocimiento", "borrar", "KQZ4820011049", "--manifiesto", "uno", "--alias", "GUIAS"},
         "Id de manifiesto inválido: uno (se espera un entero positivo)\n"},
        {{"conocimiento", "borrar", "KQZ4820011049", "--manifiesto", "2", "--alias", "GUIAS"},
         "No hay conocimiento KQZ4820011049 guardado en el manifiesto 2\n"},
        // Numbers are compared exactly.
        {{"conocimiento", "mostrar", "kqz4820011049", "--alias", "GUIAS"},
         "No hay conocimiento kqz4820011049 guardado\n"},
    };
    // Every case must fail with code 2, write its message only to stderr and print nothing on
    // stdout.
    for (const auto& c : casos) {
        const Salida s = kalma(c.args);
        EXPECT_EQ(s.codigo, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.err, c.err);
        EXPECT_EQ(s.out, "");
    }
    // Still 48 bills, so no failed borrar removed anything.
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "48");
}

}  // namespace
}  // namespace kalma
