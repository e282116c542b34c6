#include "data/ListaDesdeConsulta.h"

#include <gtest/gtest.h>

#include "data/DatabaseError.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

class ListaDesdeConsultaTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        t->exec("create table PESO (Cod varchar(10), coef double precision)");
        t->exec("insert into PESO (Cod, coef) values ('KG', 1)");
        t->exec("insert into PESO (Cod, coef) values ('LB', 0.45)");
        // The caller's own update is open around the fill: the guard ends only the one it began.
        lista.beginUpdate();
    }

    // Fills the list from PESO, reading `campo` of each row.
    void lleno(TImpQuery& q, const std::string& campo) {
        ListaDesdeConsulta llenado(lista, q);
        EXPECT_EQ(lista.updateDepth, 2);
        q.Abro({"select Cod, coef from PESO", "order by Cod"});
        for (; !q.Eof(); q.Next()) lista.add().caption = q.FieldByName(campo).AsString();
    }

    std::unique_ptr<TestDatabase> t;
    ListModel lista;
};

}  // namespace

TEST_P(ListaDesdeConsultaTest, EndsTheUpdateAndClosesTheQueryWhenTheFillSucceeds) {
    TImpQuery q(&t->conn(), true);
    lleno(q, "Cod");
    ASSERT_EQ(lista.count(), 2);
    EXPECT_EQ(lista.rows[1].caption, "LB");
    EXPECT_EQ(lista.updateDepth, 1);
    EXPECT_FALSE(q.Active());
}

TEST_P(ListaDesdeConsultaTest, EndsTheUpdateAndClosesTheQueryWhenAStatementFails) {
    TImpQuery q(&t->conn(), true);
    // The query is open on its first row when the error comes.
    EXPECT_THROW(lleno(q, "no_hay"), DatabaseError);
    EXPECT_EQ(lista.updateDepth, 1);
    EXPECT_FALSE(q.Active());
    // The connection is free for the next statement.
    q.Abro({"select count(*) as n from PESO"});
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 2);
    q.Close();
}

INSTANTIATE_TEST_SUITE_P(Engines, ListaDesdeConsultaTest, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
