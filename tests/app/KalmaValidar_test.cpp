// kalma conocimiento validar, kalma vistas mostrar and kalma manifiesto mostrar --vista as a user runs them,
// on the bills that kalma importar stored from the sample workbook into an SQLite courier database made by
// kalma base crear.
#include <gtest/gtest.h>

#include <fstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "data/DBConn.h"
#include "data/TImpQuery.h"
#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

const QString kMuestra = QString(KALMA_SOURCE_DIR) + "/samples/manifiesto_muestra.xlsx";

using test::Salida;

std::vector<std::string> lineas(const std::string& s) {
    std::vector<std::string> v;
    size_t inicio = 0;
    for (size_t fin; (fin = s.find('\n', inicio)) != std::string::npos; inicio = fin + 1)
        v.push_back(s.substr(inicio, fin - inicio));
    return v;
}

class KalmaValidar : public ::testing::Test {
  protected:
    void SetUp() override {
        Salida s = kalma({"base", "crear", "--alias", "GUIAS", "--archivo", archivo()});
        ASSERT_EQ(s.codigo, 0) << s.out << s.err;
        s = kalma({"importar", kMuestra, "--alias", "GUIAS", "--manifiesto", "UX 1234", "--fecha",
                   "2024-03-15", "--master", "369-1234 5675", "--partida", "US MIA", "--destino", "UY MVD",
                   "--transportista", "210000000019"});
        ASSERT_EQ(s.codigo, 0) << s.out << s.err;
        TDBParameters p;
        p.Alias = "GUIAS";
        p.Path = archivo().toStdString();
        ASSERT_TRUE(db.Connect(p));
    }
    QString archivo() { return QString::fromStdString(dir.file("courier.db")); }
    void exec(const std::string& sql) {
        TImpQuery q(&db);
        q.Ejecuto({sql});
    }
    QJsonArray json(const Salida& s) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).array();
    }
    QJsonObject de(const QJsonArray& a, const QString& numero) {
        for (const auto& v : a)
            if (v.toObject().value("numero").toString() == numero) return v.toObject();
        return {};
    }

    test::TempDir dir;
    test::Kalma kalma{test::entornoEn(dir)};
    DBConn db;
};

TEST_F(KalmaValidar, ElManifiestoEnteroPorNumero) {
    const Salida s = kalma({"conocimiento", "validar", "--manifiesto", "1", "--alias", "GUIAS", "--json"});
    EXPECT_EQ(s.codigo, 5) << s.err;  // some bill has an error
    const QJsonArray a = json(s);
    ASSERT_EQ(a.size(), 48) << s.out;
    for (qsizetype i = 1; i < a.size(); ++i)
        EXPECT_LT(a[i - 1].toObject().value("numero").toString(), a[i].toObject().value("numero").toString());
    // A complete bill, and one whose payment line lacks issuer and digits, with the warning of its unchecked
    // identity card after them.
    EXPECT_EQ(QJsonDocument(de(a, "KQZ4820011021")).toJson(QJsonDocument::Compact).toStdString(),
              R"({"hallazgos":[],"numero":"KQZ4820011021","resultado":0})");
    EXPECT_EQ(
        QJsonDocument(de(a, "KQZ4820011014")).toJson(QJsonDocument::Compact).toStdString(),
        R"({"hallazgos":[{"estado":1,"texto":"Emisor Invalida"},{"estado":1,"texto":"Numero de tarjeta )"
        R"(Invalida"},{"estado":2,"texto":"La cedula no fue validada"}],"numero":"KQZ4820011014","resultado":1})");
    // The shape, key order and spacing as given.
    EXPECT_EQ(s.out.rfind(R"([{"numero": "KQZ4820011000", "resultado": 2, "hallazgos": [{"texto": )", 0), 0u)
        << s.out;
}

TEST_F(KalmaValidar, NumerosEnElOrdenPedidoYElEnvio) {
    Salida s = kalma({"conocimiento", "validar", "KQZ4820011021", "4820011000", "--alias", "GUIAS"});
    EXPECT_EQ(s.codigo, 0) << s.err;  // warnings only
    EXPECT_EQ(s.out,
              "Conocimiento KQZ4820011021 (id 4): sin observaciones\n"
              "Conocimiento KQZ4820011000 (id 1): solo avisos\n"
              "  Aviso: La cedula no fue validada\n");

    // A bill without a manifest is refused for sending only.
    exec("update CONOCIMIENTOS set manifiesto=0 where numero='KQZ4820011021'");
    s = kalma({"conocimiento", "validar", "KQZ4820011021", "--alias", "GUIAS", "--json"});
    EXPECT_EQ(s.codigo, 0) << s.err;
    s = kalma({"conocimiento", "validar", "KQZ4820011021", "--envio", "--alias", "GUIAS", "--json"});
    EXPECT_EQ(s.codigo, 5) << s.err;
    EXPECT_EQ(
        s.out,
        "[{\"numero\": \"KQZ4820011021\", \"resultado\": 1, \"hallazgos\": [{\"texto\": \"Manifiesto no "
        "valido\", \"estado\": 1}]}]\n");

    struct Caso {
        QStringList args;
        std::string err;
    };
    const std::vector<Caso> casos = {
        {{"conocimiento", "validar", "--alias", "GUIAS"},
         "Indique los números o el manifiesto: kalma conocimiento validar NUMERO... | --manifiesto N\n"},
        {{"conocimiento", "validar", "KQZ4820011000", "NOHAY", "--alias", "GUIAS"},
         "No hay conocimiento NOHAY guardado\n"},
        {{"conocimiento", "validar", "--manifiesto", "7", "--alias", "GUIAS"},
         "No hay manifiesto de id 7 guardado\n"},
    };
    for (const auto& c : casos) {
        s = kalma(c.args);
        EXPECT_EQ(s.codigo, 2) << c.args.join(" ").toStdString();
        EXPECT_EQ(s.err, c.err);
        EXPECT_EQ(s.out, "");
    }
}

TEST_F(KalmaValidar, SeComparaConLaDeclaracionDeLaMismaGuia) {
    // A declaration of a sample bill whose goods add up to another value and whose weight differs by more
    // than a gram, for a bill of another shipment type and without the sender's document.
    const std::string archivo = dir.file("dex.json");
    std::ofstream(archivo, std::ios::binary) << R"({"NumeroGuia": "KQZ4820011021", "PesoBruto": 26.882,
        "mercaderias": [{"Valor": 10.1}, {"Valor": 20.2}]})";
    Salida s = kalma({"dex", "guardar", QString::fromStdString(archivo), "--alias", "GUIAS"});
    ASSERT_EQ(s.codigo, 0) << s.out << s.err;
    s = kalma({"conocimiento", "validar", "KQZ4820011021", "--alias", "GUIAS", "--json"});
    EXPECT_EQ(s.codigo, 5) << s.err;
    std::vector<std::string> textos;
    for (const auto& h : de(json(s), "KQZ4820011021").value("hallazgos").toArray())
        textos.push_back(h.toObject().value("texto").toString().toStdString());
    EXPECT_EQ(textos, (std::vector<std::string>{"El valor del conocimiento difiere del valor del Dex",
                                                "El peso del conocimiento difiere del peso del Dex",
                                                "Guia tiene DEX y tipo de envio distinto a I",
                                                "Guia tiene DEX y le falta el documento del remitente."}))
        << s.out;

    // Values that agree to the cent and a weight to the gram compare equal.
    exec("update CONOCIMIENTOS set ValorFOB=30.3, PesoBruto=26.8824 where numero='KQZ4820011021'");
    s = kalma({"conocimiento", "validar", "KQZ4820011021", "--alias", "GUIAS", "--json"});
    textos.clear();
    for (const auto& h : de(json(s), "KQZ4820011021").value("hallazgos").toArray())
        textos.push_back(h.toObject().value("texto").toString().toStdString());
    EXPECT_EQ(textos, (std::vector<std::string>{"Guia tiene DEX y tipo de envio distinto a I",
                                                "Guia tiene DEX y le falta el documento del remitente."}))
        << s.out;
}

TEST_F(KalmaValidar, LaVistaConfiguradaDelManifiesto) {
    Salida s = kalma({"vistas", "mostrar", "--alias", "GUIAS", "--json"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    const QJsonArray columnas = json(s);
    ASSERT_EQ(columnas.size(), 9) << s.out;
    EXPECT_EQ(
        QJsonDocument(columnas[3].toObject()).toJson(QJsonDocument::Compact).toStdString(),
        R"({"ancho":70,"campo":"PesoBruto","decimales":3,"id":4,"nombre":"Peso","posicion":4,"tipo":"FLO",)"
        R"("visible":true})");

    // The state column hidden, and the currency column showing a field the bills do not have.
    exec("update VISTASCONOC set visible=0, posicion=0 where id=9");
    exec("update VISTASCONOC set campo='NoHay' where id=7");
    s = kalma({"manifiesto", "mostrar", "UX 1234", "--vista", "--alias", "GUIAS"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    const auto l = lineas(s.out);
    ASSERT_EQ(l.size(), 49u) << s.out;
    EXPECT_EQ(l[0], "Numero\tConsignatario\tDocumento\tPeso\tBultos\tValor\tMoneda\tTipo de envio");
    EXPECT_EQ(l[4], "KQZ4820011021\tDiego Fernández\t16259268\t26.880\t3\t0.00\t\tD - DOCUMENTOS");
    EXPECT_EQ(s.err,
              "Aviso: La columna \"Moneda\" de la vista muestra el campo \"NoHay\", que los conocimientos "
              "no tienen: queda vacía.\n");
}

}  // namespace
}  // namespace kalma
