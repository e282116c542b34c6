// kalma informe mercaderias and kalma informe envios as a user runs them, on a courier database made by
// kalma base crear on each engine: their text and JSON, and the refusals of bad options.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Salida;

// Runs once per engine. After creating the base, it adds two manifests a day apart, each with one
// bill of shipment type 8; bill 2 has two goods lines and a card payment.
class KalmaInforme : public ::testing::TestWithParam<test::Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<test::TestDatabase>(GetParam());
        // Set before creoBase, so every kalma call runs with it. The expected outputs still use
        // decimal points, so the reports must not follow the locale.
        kalma.env.insert("LC_ALL", "es_UY.UTF-8");  // a decimal-comma user
        const auto base = test::creoBase(kalma, *t, dir, "INFORMES");
        alias = base.alias;
        ASSERT_EQ(base.salida.codigo, 0) << base.salida.err;
        // Manifest 1 (20250301) holds bill A1 with goods 0001, a consignee name with double quotes
        // and birth date 19900115. Manifest 2 (20250302) holds bill B2 with goods 0001 and 0006,
        // an empty birth date and one payment. Across both: weight 1.5+2.25=3.75, FOB
        // 10+20.5=30.5, freight 2+1=3.
        for (const char* s :
             {"insert into MANIFIESTOS (id, numero_manif, fecha, tipo_manif) values (1, 'UX 1', '20250301', "
              "0)",
              "insert into MANIFIESTOS (id, numero_manif, fecha, tipo_manif) values (2, 'UX 2', '20250302', "
              "0)",
              "insert into CONOCIMIENTOS (id, manifiesto, numero, nombrecons, numerocons, tipoenvio, "
              "pesobruto, "
              "valorfob, valorflete, fechaNacimientoCons) values (1, 1, 'A1', 'ANA \"LA\" PEREZ', '123', 8, "
              "1.5, "
              "10, 2, '19900115')",
              "insert into CONOCIMIENTOS (id, manifiesto, numero, nombrecons, numerocons, tipoenvio, "
              "pesobruto, "
              "valorfob, valorflete, fechaNacimientoCons) values (2, 2, 'B2', 'BETO', '456', 8, 2.25, 20.5, "
              "1, "
              "'')",
              "insert into CONOC_MERCADERIAS (idCono, orden, IdMercaderia) values (1, 1, '0001')",
              "insert into CONOC_MERCADERIAS (idCono, orden, IdMercaderia) values (2, 1, '0001')",
              "insert into CONOC_MERCADERIAS (idCono, orden, IdMercaderia) values (2, 2, '0006')",
              "insert into CONOC_PAGOS (idCono, orden, formaPago, emisor, tarjeta) values (2, 1, 'TC', "
              "'VISA', "
              "'4321')"})
            t->exec(s);
    }
    // Runs "kalma informe <args> --alias <alias>".
    Salida corro(QStringList args) { return kalma(QStringList{"informe"} << args << "--alias" << alias); }
    // A parse failure is only a non-fatal failure and yields an empty object, so the checks that
    // follow fail as well instead of crashing.
    static QJsonObject json(const Salida& s) {
        QJsonParseError e;
        const auto d = QJsonDocument::fromJson(QByteArray::fromStdString(s.out), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << s.out;
        return d.object();
    }

    std::unique_ptr<test::TestDatabase> t;
    test::TempDir dir;
    test::Kalma kalma{test::entornoEn(dir, false)};
    QString alias;
};

TEST_P(KalmaInforme, GoodsByTypeOfOneManifestOrOfADateRange) {
    Salida s = corro({"mercaderias", "--manifiesto", "2", "--json"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    QJsonObject o = json(s);
    EXPECT_EQ(o["manifiesto"].toInt(), 2);
    EXPECT_TRUE(o["desde"].isNull());
    EXPECT_EQ(o["total"].toInt(), 2);  // manifest 2 only, never manifest 1 as well
    const QJsonArray tipos = o["tipos"].toArray();
    ASSERT_EQ(tipos.size(), 2);
    // Types come sorted by code. The description is not inserted by this test, so it comes from
    // the data that kalma base crear stored.
    EXPECT_EQ(tipos[0].toObject()["codigo"].toString(), "0001");
    EXPECT_EQ(tipos[0].toObject()["descripcion"].toString(), "ROPA Y CALZADO");
    EXPECT_EQ(tipos[0].toObject()["cantidad"].toInt(), 1);
    EXPECT_EQ(tipos[1].toObject()["codigo"].toString(), "0006");

    // The range covers both manifests and is filtered to type 0001, one line in each, so the total
    // is 2. Text mode prints a tab-separated header, one row per type, and a TOTAL row with an
    // empty first column.
    s = corro({"mercaderias", "--desde", "2025-03-01", "--hasta", "2025-03-02", "--tipo", "0001"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, "Código\tDescripción\tCantidad\n0001\tROPA Y CALZADO\t2\n\tTOTAL:\t2\n");
    // With neither a manifest nor dates, all three goods lines count, and "tipo" is present with a
    // null value.
    o = json(corro({"mercaderias", "--json"}));
    EXPECT_EQ(o["total"].toInt(), 3);
    EXPECT_TRUE(o.value("tipo").isNull());
    // An unknown manifest id gives exit 5.
    EXPECT_EQ(corro({"mercaderias", "--manifiesto", "99"}).codigo, 5);
}

TEST_P(KalmaInforme, BillsOfAShipmentTypeWithTheirTotals) {
    Salida s =
        corro({"envios", "--tipo-envio", "8", "--desde", "2025-03-01", "--hasta", "2025-03-31", "--json"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    const QJsonObject o = json(s);
    EXPECT_EQ(o["tipo_envio"].toInt(), 8);
    EXPECT_EQ(o["desde"].toString(), "2025-03-01");
    const QJsonArray c = o["conocimientos"].toArray();
    ASSERT_EQ(c.size(), 2);
    // Bills come with the newest manifest first, so B2 (2025-03-02) precedes A1.
    const QJsonObject b2 = c[0].toObject(), a1 = c[1].toObject();  // newest manifest first
    EXPECT_EQ(b2["id"].toInt(), 2);
    EXPECT_EQ(b2["id_manifiesto"].toInt(), 2);
    EXPECT_EQ(b2["manifiesto"].toString(), "UX 2");
    EXPECT_EQ(b2["fecha"].toString(), "2025-03-02");
    // Payments are joined as "formaPago - emisor - tarjeta", and a bill without payments gets an
    // empty string.
    EXPECT_EQ(b2["pagos"].toString(), "TC - VISA - 4321");
    EXPECT_EQ(b2["fecha_nacimiento"].toString(), "");
    EXPECT_DOUBLE_EQ(b2["valor_fob"].toDouble(), 20.5);
    EXPECT_EQ(a1["nombre"].toString(), "ANA \"LA\" PEREZ");
    EXPECT_EQ(a1["documento"].toString(), "123");
    // Stored YYYYMMDD dates become ISO dates, and an empty one stays empty.
    EXPECT_EQ(a1["fecha_nacimiento"].toString(), "1990-01-15");
    EXPECT_EQ(a1["pagos"].toString(), "");
    const QJsonObject tot = o["totales"].toObject();
    EXPECT_EQ(tot["guias"].toInt(), 2);
    EXPECT_DOUBLE_EQ(tot["peso"].toDouble(), 3.75);
    EXPECT_DOUBLE_EQ(tot["valor_fob"].toDouble(), 30.5);
    EXPECT_DOUBLE_EQ(tot["valor_flete"].toDouble(), 3);

    // A one-day range keeps only manifest 2. Text mode shows dates as DD/MM/YYYY and numbers with
    // a point and no trailing zeros (freight 1), followed by a count line and three sums.
    s = corro({"envios", "--tipo-envio", "8", "--desde", "2025-03-02", "--hasta", "2025-03-02"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(
        s.out,
        "Manifiesto\tFecha\tGuía\tConsignatario\tDocumento\tNacimiento\tPagos\tPeso\tValor FOB\tValor flete\n"
        "UX 2\t02/03/2025\tB2\tBETO\t456\t\tTC - VISA - 4321\t2.25\t20.5\t1\n"
        "1 Guias listadas\nSuma de peso: 2.25\nSuma de valor FOB: 20.5\nSuma de valor Flete: 1\n");
}

// Each bad combination must exit 2, print a Spanish message on stderr and print nothing on stdout.
// The cases are one date only, impossible or non-ISO dates, a reversed range, a manifest together
// with dates, a non-integer manifest, envios without a type or a range, and type 0.
TEST_P(KalmaInforme, RefusesBadOptionsInSpanish) {
    const struct {
        QStringList args;
        std::string mensaje;
    } casos[] = {
        {{"mercaderias", "--desde", "2025-03-01"}, "Indique las dos fechas"},
        {{"mercaderias", "--desde", "2025-02-30", "--hasta", "2025-03-01"}, "Fecha inválida: 2025-02-30"},
        {{"mercaderias", "--desde", "01/03/2025", "--hasta", "2025-03-01"}, "Fecha inválida: 01/03/2025"},
        {{"mercaderias", "--desde", "2025-03-02", "--hasta", "2025-03-01"}, "posterior"},
        {{"mercaderias", "--manifiesto", "1", "--desde", "2025-03-01", "--hasta", "2025-03-02"},
         "no los dos"},
        {{"mercaderias", "--manifiesto", "uno"}, "--manifiesto espera un número entero"},
        {{"envios", "--desde", "2025-03-01", "--hasta", "2025-03-02"}, "Falta el tipo de envío"},
        {{"envios", "--tipo-envio", "8"}, "Falta el rango de fechas"},
        {{"envios", "--tipo-envio", "0", "--desde", "2025-03-01", "--hasta", "2025-03-02"},
         "--tipo-envio espera"},
    };
    for (const auto& c : casos) {
        // Labels each failure with the arguments of its case.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Salida s = corro(c.args);
        EXPECT_EQ(s.codigo, 2);
        EXPECT_NE(s.err.find(c.mensaje), std::string::npos) << s.err;
        EXPECT_EQ(s.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Motores, KalmaInforme, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
