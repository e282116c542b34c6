// kalma catalogo listar, lugar resolver and peso convertir as a user runs them, on a courier database made
// by kalma base crear on each engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Salida;

// Each test gets a fresh courier database on the engine given by the parameter. The database is
// made through the kalma program under the name CATALOGOS, and every call then reaches it by the
// alias kept in SetUp.
class KalmaCatalogo : public ::testing::TestWithParam<test::Engine> {
  protected:
    void SetUp() override {
        // The database object must exist before creoBase, which takes it by reference.
        t = std::make_unique<test::TestDatabase>(GetParam());
        // A decimal-comma user: nothing read or written may depend on it.
        kalma.env.insert("LC_ALL", "es_UY.UTF-8");
        const auto base = test::creoBase(kalma, *t, dir, "CATALOGOS");
        alias = base.alias;
        // An assertion in SetUp stops the test, so no case runs against a database that failed to
        // build.
        ASSERT_EQ(base.salida.codigo, 0) << base.salida.err;
    }

    // The alias goes after the caller's arguments, so options come last on every command line
    // built here.
    Salida conAlias(QStringList args) { return kalma(args << "--alias" << alias); }

    std::unique_ptr<test::TestDatabase> t;
    test::TempDir dir;
    // This initializer reads dir, which works only because dir is declared above kalma and so is
    // constructed first.
    test::Kalma kalma{test::entornoEn(dir, false)};
    QString alias;
};

TEST_P(KalmaCatalogo, ListsEachCatalogAsItsFillDoes) {
    const struct {
        QStringList args;
        std::string primeraLinea;
        int lineas;
    } casos[] = {
        {{"operaciones"}, "A\tALTA", 3},
        {{"tarjetas"}, "TC\tTARJETA DE CREDITO", 3},
        {{"emisores"}, "AMEX\tAMERICAN EXPRESS", 8},
        {{"unidades"}, "8\tDOCENAS", 10},
        {{"documentos"}, "6\tCEDULA DE IDENTIDAD", 8},
        {{"pesos"}, "G\t0.001", 4},
        {{"lugares", "--pais", "uy"}, "MVD\tMONTEVIDEO", 2},
        {{"transportistas"}, "\tAEROLINEAS ARGENTINAS", 15},
        {{"clientes"}, "", 0},
    };
    // For each catalog, the test checks the first line (the whole output when there is no newline)
    // and the count of newline characters. For clientes, the empty output yields "" and a count of
    // 0.
    for (const auto& c : casos) {
        const Salida s = conAlias(QStringList{"catalogo", "listar"} + c.args);
        EXPECT_EQ(s.codigo, 0) << s.err;
        EXPECT_EQ(s.out.substr(0, s.out.find('\n')), c.primeraLinea) << c.args.join(' ').toStdString();
        EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), c.lineas) << s.out;
    }
    // Without --pais, the listing holds rows of more than one country, so the Uruguay row has to
    // be found anywhere in it.
    const Salida lugares = conAlias({"catalogo", "listar", "lugares"});
    EXPECT_NE(lugares.out.find("UY 000\tURUGUAY\n"), std::string::npos);
    const Salida json = conAlias({"catalogo", "listar", "unidades", "--json"});
    // Only a prefix is compared. In this JSON the unit codes come out as numbers, while the card
    // codes below come out as strings.
    EXPECT_EQ(json.out.substr(0, 52), R"([{"codigo":8,"nombre":"DOCENAS"},{"codigo":10,"nombr)");
    EXPECT_EQ(conAlias({"catalogo", "listar", "tarjetas", "--json"}).out.substr(0, 47),
              R"([{"codigo":"TC","nombre":"TARJETA DE CREDITO"},)");

    const struct {
        QStringList args;
        std::string mensaje;
    } malos[] = {
        {{"bancos"},
         "Catálogo desconocido: bancos (son clientes, documentos, emisores, lugares, operaciones, pesos, "
         "tarjetas, transportistas, unidades)\n"},
        {{"pesos", "--pais", "UY"}, "La opción --pais solo vale para lugares\n"},
        {{"lugares", "--pais", "URU"},
         "El país debe ser un código ISO de dos letras (por ejemplo UY), no \"URU\"\n"},
        {{}, "Falta el argumento NOMBRE: kalma catalogo listar NOMBRE\n"},
    };
    // Every misuse ends with exit 2, its message on stderr and nothing on stdout.
    for (const auto& m : malos) {
        const Salida s = conAlias(QStringList{"catalogo", "listar"} + m.args);
        EXPECT_EQ(s.codigo, 2);
        EXPECT_EQ(s.err, m.mensaje);
        EXPECT_EQ(s.out, "");
    }
}

TEST_P(KalmaCatalogo, ResolvesPlacesAndLearnsTheirReferences) {
    const struct {
        QStringList args;
        int codigo;
        std::string salida;
    } casos[] = {
        {{"UYMVD"}, 0, "UY MVD\n"},
        {{"UY MVD"}, 0, "UY MVD\n"},
        {{"PDP"}, 0, "UY PDP\n"},
        {{"MONTEVIDEO"}, 0, "UY MVD\n"},
        {{"EZE", "--pais", "AR"}, 0, "AR EZE\n"},
        {{"EZE", "--pais", "UY"}, 5, ""},
        {{"NARNIA"}, 5, ""},
    };
    // An unknown place, or one outside the given --pais, ends with exit 5 and empty stdout.
    for (const auto& c : casos) {
        const Salida s = conAlias(QStringList{"lugar", "resolver"} + c.args);
        EXPECT_EQ(s.codigo, c.codigo) << c.args.join(' ').toStdString() << s.err;
        EXPECT_EQ(s.out, c.salida) << c.args.join(' ').toStdString();
    }
    // A code that resolves is stored in REF_LUGAR under the text exactly as typed, as with UYMVD
    // and PDP. The MONTEVIDEO lookup leaves no row under MONTEV.
    EXPECT_EQ(t->scalar("select lugar from REF_LUGAR where codigo='UYMVD'"), "UY MVD");
    EXPECT_EQ(t->scalar("select lugar from REF_LUGAR where codigo='PDP'"), "UY PDP");
    EXPECT_EQ(t->scalar("select count(*) from REF_LUGAR where codigo='MONTEV'"), "0");
    EXPECT_EQ(conAlias({"lugar", "resolver", "NARNIA"}).err,
              "No se encontró el lugar \"NARNIA\" en el catálogo de lugares.\n");
}

// Either separator gives the same result: 12.5 times 0.45359237 is 5.669904625. Grams use the
// factor 0.001 from the pesos listing, so 500 gives 0.5. Thousands grouping, a unit suffix or a
// sign make the value invalid. The "-5 XX" case shows the value is checked before the unit.
TEST_P(KalmaCatalogo, ConvertsWeightsWithEitherDecimalSeparator) {
    const struct {
        QStringList args;
        int codigo;
        std::string salida, error;
    } casos[] = {
        {{"12.5", "LB"}, 0, "5.669904625\n", ""},
        {{"12,5", "LB"}, 0, "5.669904625\n", ""},
        {{"500", "G"}, 0, "0.5\n", ""},
        {{"3", "XX"}, 5, "", "La unidad XX no está en la tabla de pesos; vea kalma catalogo listar pesos\n"},
        {{"--", "-5", "KG"}, 2, "", "\"-5\" no es un número de peso válido\n"},
        {{"--", "-5", "XX"}, 2, "", "\"-5\" no es un número de peso válido\n"},
        {{"1.234,5", "KG"}, 2, "", "\"1.234,5\" no es un número de peso válido\n"},
        {{"12kg", "KG"}, 2, "", "\"12kg\" no es un número de peso válido\n"},
        {{"12"}, 2, "", "Falta el argumento UNIDAD: kalma peso convertir VALOR UNIDAD\n"},
    };
    for (const auto& c : casos) {
        // After "--" everything is a value: the alias goes first there.
        const Salida s = c.args.value(0) == "--"
                             ? kalma(QStringList{"peso", "convertir", "--alias", alias} + c.args)
                             : conAlias(QStringList{"peso", "convertir"} + c.args);
        EXPECT_EQ(s.codigo, c.codigo) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.out, c.salida) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.err, c.error) << c.args.join(' ').toStdString();
    }
}

// Each test above runs once for every engine that test::engines() returns, and each instance is
// named by its engine label.
INSTANTIATE_TEST_SUITE_P(Motores, KalmaCatalogo, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
