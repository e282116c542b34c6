// A stored manifest read back with its bills: the shipment types' names come from their catalog when the
// database has one, and a catalog that cannot be read for any other reason is an error, never "no names".
#include <gtest/gtest.h>

#include "app/core/ManifiestoGuardado.h"
#include "data/DatabaseError.h"
#include "data/TImpQuery.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;

class ManifiestoGuardadoLeido : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t.exec(
            "create table MANIFIESTOS (id integer, tipo_manif integer, numero_manif varchar(30), "
            "fecha varchar(8), transportista varchar(20), partida varchar(10), destino varchar(10))");
        t.exec(
            "create table CONOCIMIENTOS (id integer, numero varchar(40), nombrecons varchar(100), "
            "pesobruto float, valorfob float, tipoenvio integer, manifiesto integer)");
        t.exec(
            "insert into MANIFIESTOS values (3, 1, 'UX 1234', '20240315', '210000000019', 'US MIA', "
            "'UY MVD')");
        t.exec("insert into CONOCIMIENTOS values (7, 'KQZ4820011049', 'María', 1.5, 20, 11, 3)");
    }
    // What the programs do: their own connection to the database.
    std::optional<ManifiestoGuardado> cargo() {
        DBConn db;
        if (!db.Connect(t.parameters())) throw DatabaseError(db.ConnectError());
        TImpQuery q(&db, true);
        return cargo_manifiesto_guardado(q, 3);
    }

    test::TestDatabase t{GetParam()};
};

TEST_P(ManifiestoGuardadoLeido, ConYSinElCatalogoDeTiposDeEnvio) {
    auto m = cargo();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->numero, "UX 1234");
    ASSERT_EQ(m->conocimientos.size(), 1u);
    EXPECT_EQ(m->conocimientos[0].tipoEnvio, 11);
    EXPECT_EQ(m->conocimientos[0].tipoEnvioTexto, "");

    t.exec("create table TIPO_ENVIOS (codigo integer, texto varchar(50))");
    t.exec("insert into TIPO_ENVIOS values (11, 'Envíos de hasta 20 kilos')");
    m = cargo();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->conocimientos.at(0).tipoEnvioTexto, "Envíos de hasta 20 kilos");
}

TEST_P(ManifiestoGuardadoLeido, UnCatalogoQueNoSePuedeLeerEsUnError) {
    // A catalog whose read fails at run time: on PostgreSQL the server ends the session (a lost
    // connection), elsewhere the statement fails.
    switch (GetParam()) {
        case Engine::SQLite:
            t.exec("create view TIPO_ENVIOS as select 11 as codigo, json('no es json') as texto");
            break;
        case Engine::PostgreSQL:
            t.exec(
                "create view TIPO_ENVIOS as select 11 as codigo, 'x' as texto "
                "where pg_terminate_backend(pg_backend_pid())");
            break;
        case Engine::MariaDB:
            t.exec("create view TIPO_ENVIOS as select 11 as codigo, (select 'a' union select 'b') as texto");
            break;
    }
    try {
        cargo();
        ADD_FAILURE() << "the failed read went unreported";
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(e.isMissingObject()) << e.what();
        if (GetParam() == Engine::PostgreSQL) {
            EXPECT_EQ(static_cast<int>(e.failure()), static_cast<int>(DbFailure::ConnectionLost)) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ManifiestoGuardadoLeido, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
