// kalma dex as a user runs it: the real binary on a courier database made by kalma base crear, declarations
// saved from JSON documents, listed, written as XML and deleted.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <fstream>
#include <sstream>

#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Salida;

// Text that breaks careless SQL, JSON and XML quoting: an apostrophe, a backslash, markup and an
// entity-like sequence, double quotes, and non-ASCII characters. The last one lies outside the
// Basic Multilingual Plane, so QString stores it as a surrogate pair. The tests put it into
// guides, names and bag ids and expect it back unchanged.
const QString kHostil = QString::fromUtf8("O'Br\\ien <b>&amp;</b> \"x\" \u05e9\u05dc\u05d5\u05dd \U0001F4E6");

// Runs once per database engine. Each test gets a fresh database, a base made by the CLI, and
// client 7, which every full declaration names as Remitente.
class KalmaDex : public ::testing::TestWithParam<test::Engine> {
  protected:
    void SetUp() override {
        // The database must exist before creoBase, which runs kalma base crear on it and returns
        // the alias that every later call passes as --alias.
        t = std::make_unique<test::TestDatabase>(GetParam());
        const auto base = test::creoBase(kalma, *t, dir, "DEXCLI");
        alias = base.alias;
        ASSERT_EQ(base.salida.codigo, 0) << base.salida.out << base.salida.err;
        // Client 7 is the sender that declaracion() refers to; listar and xml are expected to show
        // its nombre as the remitente.
        t->exec(
            "insert into CLIENTES (codigo, nombre, numero, tipodoc, mail) values "
            "(7, 'Exportadora del Sur', '214455660018', 2, 'ventas@sur.uy')");
    }
    // Runs "kalma dex <args> --alias <alias>", so each call works on this test's database.
    Salida dex(const QStringList& args) {
        return kalma(QStringList{"dex"} + args + QStringList{"--alias", alias});
    }
    // Writes the document to a file of the test and saves it.
    Salida guardo(const QJsonObject& o) { return guardo(QJsonDocument(o).toJson()); }
    // Each call writes a new file, dex0.json, dex1.json and so on, numbered by n, so no two calls
    // in a test share a file. Binary mode writes the bytes exactly as given, so a truncated or
    // invalid document reaches guardar as is.
    Salida guardo(const QByteArray& texto) {
        const std::string archivo = dir.file("dex" + std::to_string(n++) + ".json");
        std::ofstream(archivo, std::ios::binary) << texto.toStdString();
        return dex({"guardar", QString::fromStdString(archivo)});
    }
    // Builds a complete declaration for guide guia, with texto appended to every free-text field
    // so that escaping is checked in each. It has two goods lines, the second with only type and
    // value, and one bag.
    static QJsonObject declaracion(const QString& guia, const QString& texto) {
        return QJsonObject{
            {"NumeroGuia", guia},
            {"Nombre", "Nombre " + texto},
            {"Remitente", 7},
            {"PaisDestinoMercaderia", 32},
            {"DestinatarioNombre", "Dest " + texto},
            {"DestinatarioDireccion", "Dir " + texto},
            {"DestinatarioTelefono", "Tel " + texto},
            {"Operacion", "A"},
            {"PesoBruto", 12.5},
            {"Bultos", 2},
            {"TipoBulto", "PCS"},
            {"numerado", "N"},
            {"mercaderias", QJsonArray{QJsonObject{{"TipoMercaderia", "01"},
                                                   {"Descripcion", "Desc " + texto},
                                                   {"Cantidad", 1.5},
                                                   {"Unidad", 5},
                                                   {"Moneda", 840},
                                                   {"Valor", 10.1}},
                                       QJsonObject{{"TipoMercaderia", "02"}, {"Valor", 20.2}}}},
            {"sacas", QJsonArray{QJsonObject{{"idSaca", "SACA " + texto}}}}};
    }

    test::TempDir dir;
    // Built after dir, since members are constructed in declaration order and the environment is
    // derived from dir.
    test::Kalma kalma{test::entornoEn(dir, false)};
    std::unique_ptr<test::TestDatabase> t;
    QString alias;
    // Next number for guardo's file names.
    int n = 0;
};

// Maps each element name to the texts of its occurrences, in document order; an element without
// text gets an empty string. Text goes to the element that started most recently, which is enough
// for the flat fields checked here. Whitespace-only text is skipped, and the reader resolves
// entities, so values compare as plain text. Malformed XML gives a non-fatal failure.
std::map<std::string, std::vector<std::string>> elementos(const std::string& doc) {
    std::map<std::string, std::vector<std::string>> m;
    QXmlStreamReader r(QString::fromStdString(doc));
    std::string actual;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            actual = r.name().toString().toStdString();
            m[actual].push_back({});
        }
        if (r.isCharacters() && !r.isWhitespace()) m[actual].back() += r.text().toString().toStdString();
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << "\n" << doc;
    return m;
}

TEST_P(KalmaDex, GuardaListaEscribeElXmlYBorra) {
    const QString guia = "GUIA-" + kHostil;
    Salida s = guardo(declaracion(guia, kHostil));
    ASSERT_EQ(s.codigo, 0) << s.err;
    // guardar prints the declaration's code on the first line of stdout, and it must be a positive
    // integer.
    const std::string codigo = s.out.substr(0, s.out.find('\n'));
    ASSERT_GT(std::stoi(codigo), 0) << s.out;

    // The same guide again updates it: one goods line fewer, no duplicate.
    QJsonObject cambio{{"NumeroGuia", guia},
                       {"estado", 9},
                       {"mercaderias", QJsonArray{QJsonObject{{"TipoMercaderia", "03"}, {"Valor", 5}}}}};
    s = guardo(cambio);
    ASSERT_EQ(s.codigo, 0) << s.err;
    // The whole stdout is the same code and a newline, so the update reused the existing
    // declaration.
    EXPECT_EQ(s.out, codigo + "\n");
    EXPECT_EQ(t->scalar("select count(*) from DEX00001"), "1");
    EXPECT_EQ(t->rows("select tipomercaderia from DEX00002 order by orden"), std::vector<std::string>{"03"});

    // The --guia filter finds the stored guide even though kHostil is only part of it, without the
    // "GUIA-" prefix.
    s = dex({"listar", "--estado", "3", "--guia", kHostil, "--json"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    const QJsonArray lista = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).array();
    ASSERT_EQ(lista.size(), 1) << s.out;
    const QJsonObject fila = lista[0].toObject();
    EXPECT_EQ(fila["codigo"].toInt(), std::stoi(codigo));
    EXPECT_EQ(fila["nombre"].toString(), "Nombre " + kHostil);
    EXPECT_EQ(fila["guia"].toString(), guia);
    // remitente is shown as the client's name, looked up from Remitente 7.
    EXPECT_EQ(fila["remitente"].toString(), "Exportadora del Sur");
    EXPECT_EQ(dex({"listar", "--estado", "2", "--json"}).out, "[]\n");  // not numbered

    // The guarantor's mail comes from the configuration unless given.
    t->exec("update CONFIGURACION set email='garante@despachante.uy'");
    s = dex({"xml", guia});
    ASSERT_EQ(s.codigo, 0) << s.err;
    auto x = elementos(s.out);
    EXPECT_EQ(x["GaranteMailNotifica"], std::vector<std::string>{"garante@despachante.uy"});
    EXPECT_EQ(x["NumeroGuia"], std::vector<std::string>{guia.toStdString()});
    EXPECT_EQ(x["DestinatarioDireccion"], std::vector<std::string>{("Dir " + kHostil).toStdString()});
    EXPECT_EQ(x["RemitenteNombre"], std::vector<std::string>{"Exportadora del Sur"});
    EXPECT_EQ(x["IdentificadorSaca"], std::vector<std::string>{("SACA " + kHostil).toStdString()});
    // Only the goods line from the update is left, and its Valor 5 is written with two decimals.
    EXPECT_EQ(x["Valor"], std::vector<std::string>{"5.00"});

    const std::string archivo = dir.file("dex.xml");
    // --garante overrides the configuration mail, and --salida writes to a file instead of stdout.
    // Because the value contains & and <, getting it back intact through the parser shows that it
    // was escaped.
    s = dex({"xml", guia, "--garante", "otro&<x>@uy", "--salida", QString::fromStdString(archivo)});
    ASSERT_EQ(s.codigo, 0) << s.err;
    std::stringstream leido;
    leido << std::ifstream(archivo, std::ios::binary).rdbuf();
    EXPECT_EQ(elementos(leido.str())["GaranteMailNotifica"], std::vector<std::string>{"otro&<x>@uy"});
    // The written file ends the root element with CRLF.
    EXPECT_NE(leido.str().find("</Declaracion>\r\n"), std::string::npos);

    s = dex({"borrar", guia});
    EXPECT_EQ(s.codigo, 0) << s.err;
    // borrar empties all three DEX tables, not only the header row.
    EXPECT_EQ(t->scalar("select count(*) from DEX00001"), "0");
    EXPECT_EQ(t->scalar("select count(*) from DEX00002"), "0");
    EXPECT_EQ(t->scalar("select count(*) from DEX00003"), "0");
    // A guide that no longer exists gives exit 5, for xml and for a second borrar alike.
    EXPECT_EQ(dex({"xml", guia}).codigo, 5);
    EXPECT_EQ(dex({"borrar", guia}).codigo, 5);
}

// A full declaration with Operacion "A" is pending for --oper 1 and shown as "Alta". A minimal one
// with DeclaracionNumero 55 and an empty Operacion is pending for --oper 2 as "Liberacion". It is
// code 2 because it is the second saved on a fresh database.
TEST_P(KalmaDex, PendientesPorOperacion) {
    QJsonObject a = declaracion("G1", "a");
    ASSERT_EQ(guardo(a).codigo, 0);
    QJsonObject b{{"NumeroGuia", "G2"}, {"DeclaracionNumero", 55}, {"Operacion", ""}};
    ASSERT_EQ(guardo(b).codigo, 0);
    Salida s = dex({"pendientes", "--oper", "1", "--json"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    QJsonArray l = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).array();
    ASSERT_EQ(l.size(), 1) << s.out;
    EXPECT_EQ(l[0].toObject()["guia"].toString(), "G1");
    EXPECT_EQ(l[0].toObject()["operacion"].toString(), "Alta");
    s = dex({"pendientes", "--oper", "2"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    // Text mode prints a tab-separated header and then rows. The minimal document leaves nombre
    // and remitente empty, gives ano 0, and has esperaSacas true.
    EXPECT_EQ(s.out,
              "codigo\tnombre\tnumero\tano\tremitente\toperacion\tguia\tesperaSacas\n"
              "2\t\t55\t0\t\tLiberacion\tG2\ttrue\n");
}

// Every document must be refused with exit 2 and a message naming the culprit. The cases are an
// unknown key, wrong JSON types (a string or a fraction where an integer goes), entries of goods
// and bags indexed from 1, a value the tipobulto column refuses (named as table.column), a missing
// guide, and truncated JSON.
TEST_P(KalmaDex, RechazaDocumentosYOpcionesInvalidos) {
    struct Caso {
        QByteArray documento;
        const char* nombrado;  // what the message must name
    };
    const Caso casos[] = {
        {R"({"NumeroGuia": "G", "Peso": 1})", "Peso"},
        {R"({"NumeroGuia": "G", "Remitente": "7"})", "Remitente"},
        {R"({"NumeroGuia": "G", "Remitente": 7.5})", "Remitente"},
        {R"({"NumeroGuia": 12})", "NumeroGuia"},
        {R"({"NumeroGuia": "G", "mercaderias": [{"Valor": "10"}]})", "mercaderias[1].Valor"},
        {R"({"NumeroGuia": "G", "mercaderias": [{"Unidades": 1}]})", "mercaderias[1].Unidades"},
        {R"({"NumeroGuia": "G", "sacas": [{"id": "S"}]})", "sacas[1].id"},
        {R"({"NumeroGuia": "G", "sacas": "S"})", "sacas"},
        {R"({"NumeroGuia": "G", "TipoBulto": "CAJAS"})", "DEX00001.tipobulto"},
        {R"({"Nombre": "sin guía"})", "NumeroGuia"},
        {R"({"NumeroGuia": "G",)", "JSON"},
    };
    for (const auto& c : casos) {
        const Salida s = guardo(c.documento);
        EXPECT_EQ(s.codigo, 2) << c.documento.toStdString() << s.out;
        EXPECT_NE(s.err.find(c.nombrado), std::string::npos) << s.err;
    }
    // None of the refused documents left a row behind.
    EXPECT_EQ(t->scalar("select count(*) from DEX00001"), "0");
    // Usage errors also exit 2: a missing file, month 13, estado 4, pendientes without --oper or
    // with --oper 3, and xml without a guide.
    EXPECT_EQ(dex({"guardar", QString::fromStdString(dir.file("no-existe.json"))}).codigo, 2);
    EXPECT_EQ(dex({"listar", "--desde", "20241301"}).codigo, 2);
    EXPECT_EQ(dex({"listar", "--estado", "4"}).codigo, 2);
    EXPECT_EQ(dex({"pendientes"}).codigo, 2);
    EXPECT_EQ(dex({"pendientes", "--oper", "3"}).codigo, 2);
    EXPECT_EQ(dex({"xml"}).codigo, 2);
}

INSTANTIATE_TEST_SUITE_P(Motores, KalmaDex, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
