// kalma manifiesto xml as a user runs it, on a courier database made by kalma base crear on each engine: the
// stored manifest and its bills written as XML that a real parser reads back, where the user asks or in the
// data folder, never over an existing file unless asked.
#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>
#include <filesystem>
#include <vector>

#include "data/TImpQuery.h"
#include "records/ConocImport.h"
#include "records/Manifiesto.h"
#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Salida;

// The texts of the elements named `nombre` of the XML file `ruta`, in order; fails the test when the file
// is not well-formed.
std::vector<std::string> textos(const std::string& ruta, const QString& nombre) {
    QFile f(QString::fromStdString(ruta));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ruta;
    QXmlStreamReader r(&f);
    std::vector<std::string> v;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == nombre)
            v.push_back(r.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return v;
}

std::string primera_linea(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

class KalmaManifiestoXml : public ::testing::TestWithParam<test::Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<test::TestDatabase>(GetParam());
        kalma.env.insert("LC_ALL", "es_UY.UTF-8");  // a decimal-comma user
        const auto base = test::creoBase(kalma, *t, dir, "XMLMANIF");
        alias = base.alias;
        ASSERT_EQ(base.salida.codigo, 0) << base.salida.err;
        T_manifiesto m(&t->conn());
        m.inicializar();
        m.numero_manif = "UX 77";
        m.arribo = EncodeDate(2024, 3, 15);
        m.tipo_manif = 0;
        m.observacion = "Frágil <& urgente>";
        m.salvo();
        idManif = m.id;
        TImpQuery cons(&t->conn(), true);
        for (const char* numero : {"KQZ0002", "KQZ0001"}) {
            T_conocImport c(&t->conn());
            c.manifiesto = idManif;
            c.numero = numero;
            c.NombreCons = "Peña \"Ñandú\" & <hijos>";
            c.Descripcion = std::string("Libros\x01");
            c.PesoBruto = 1.5;
            c.ValorFOB = 30.25;
            c.partidas.add().partida = "4901.99";
            c.salvo(cons);
        }
    }
    Salida xml(QStringList args) {
        return kalma(QStringList{"manifiesto", "xml"} + args << "--alias" << alias);
    }

    std::unique_ptr<test::TestDatabase> t;
    test::TempDir dir;
    test::Kalma kalma{test::entornoEn(dir, false)};
    QString alias;
    int idManif = 0;
};

TEST_P(KalmaManifiestoXml, EscribeElManifiestoConSusConocimientos) {
    const QString id = QString::number(idManif);
    const Salida s = xml({id});
    ASSERT_EQ(s.codigo, 0) << s.err;
    const std::string ruta = primera_linea(s.out);
    EXPECT_EQ(ruta, dir.file("datos") + "/importacionKalma/manifiesto-" + std::to_string(idManif) + ".xml");
    EXPECT_EQ(textos(ruta, "ID"), std::vector<std::string>{std::to_string(idManif)});
    EXPECT_EQ(textos(ruta, "OBSERVACION"), std::vector<std::string>{"Frágil <& urgente>"});
    EXPECT_EQ(textos(ruta, "ARRIBO"), std::vector<std::string>{"20240315"});
    // The bills in id order, each with its fields as stored and its tariff line.
    EXPECT_EQ(textos(ruta, "numero"), (std::vector<std::string>{" KQZ0002", " KQZ0001"}));
    EXPECT_EQ(textos(ruta, "NombreCons")[1], "Peña \"Ñandú\" & <hijos>");
    EXPECT_EQ(textos(ruta, "Descripcion")[0], "Libros\xEF\xBF\xBD");
    EXPECT_EQ(textos(ruta, "PesoBruto")[0], "1.5");
    EXPECT_EQ(textos(ruta, "ValorFOB")[0], "30.25");
    EXPECT_EQ(textos(ruta, "Partida").size(), 2u);

    // A second run takes another name; an existing --salida is refused and left whole unless replacing is
    // asked for.
    const Salida otra = xml({id});
    ASSERT_EQ(otra.codigo, 0) << otra.err;
    EXPECT_EQ(primera_linea(otra.out),
              dir.file("datos") + "/importacionKalma/manifiesto-" + std::to_string(idManif) + "-2.xml");
    const QString pedido = QString::fromStdString(dir.file("mio.xml"));
    ASSERT_EQ(xml({id, "--salida", pedido}).codigo, 0);
    const Salida existe = xml({id, "--salida", pedido});
    EXPECT_EQ(existe.codigo, 2);
    EXPECT_NE(existe.err.find("ya existe"), std::string::npos) << existe.err;
    const Salida reemplazo = xml({id, "--salida", pedido, "--reemplazar"});
    EXPECT_EQ(reemplazo.codigo, 0) << reemplazo.err;
    EXPECT_EQ(primera_linea(reemplazo.out), pedido.toStdString());
    EXPECT_EQ(textos(pedido.toStdString(), "ITEM").size(), 1u);
}

TEST_P(KalmaManifiestoXml, ErroresDeUso) {
    const struct {
        QStringList args;
        int codigo;
        std::string mensaje;
    } casos[] = {
        {{}, 2, "Indique el id del manifiesto"},
        {{"abc"}, 2, "número entero positivo"},
        {{"999"}, 5, "No hay un manifiesto con el id 999"},
        {{"1", "--reemplazar"}, 2, "--reemplazar va con --salida"},
        {{QString::number(idManif), "--salida", QString::fromStdString(dir.file("no/hay/carpeta.xml"))},
         2,
         "No se pudo escribir el archivo"},
    };
    for (const auto& c : casos) {
        const Salida s = xml(c.args);
        EXPECT_EQ(s.codigo, c.codigo) << c.args.join(' ').toStdString() << s.err;
        EXPECT_NE(s.err.find(c.mensaje), std::string::npos) << s.err;
        EXPECT_EQ(s.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Motores, KalmaManifiestoXml, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
