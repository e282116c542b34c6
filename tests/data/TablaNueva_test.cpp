// A table made with its index and first rows: whole or not at all, on every engine, and finished by the
// next run when one was cut short.
#include <gtest/gtest.h>

#include "data/DatabaseError.h"
#include "data/TablaNueva.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

class TablaNueva : public ::testing::TestWithParam<Engine> {};

SentenciasDeTabla sentencias(const std::vector<std::string>& filas) {
    return [filas](const std::string& t) {
        std::vector<std::string> l{"create table " + t + " (codigo integer, nombre varchar(20))",
                                   "create unique index TABLAPRUEBAPX on " + t + " (codigo)"};
        for (const auto& f : filas) l.push_back("insert into " + t + " values (" + f + ")");
        return l;
    };
}

TEST_P(TablaNueva, EsEnteraONoEsYLaSiguienteVezSeTermina) {
    TestDatabase db(GetParam());
    // The last row breaks the key: nothing of the table is left, under its name or any other.
    EXPECT_THROW(
        creo_tabla_entera(db.conn(), "TABLAPRUEBA", sentencias({"1, 'uno'", "2, 'dos'", "1, 'otra'"})),
        DatabaseError);
    EXPECT_FALSE(existe_tabla(db.conn(), "TABLAPRUEBA"));
    EXPECT_FALSE(existe_tabla(db.conn(), nombre_en_obra("TABLAPRUEBA")));

    // A run killed half way through the table under construction leaves it behind; the next drops it.
    db.exec("create table " + nombre_en_obra("TABLAPRUEBA") + " (codigo integer)");
    db.exec("insert into " + nombre_en_obra("TABLAPRUEBA") + " values (7)");
    if (GetParam() != Engine::MariaDB) db.exec("drop table " + nombre_en_obra("TABLAPRUEBA"));

    EXPECT_TRUE(creo_tabla_entera(db.conn(), "TABLAPRUEBA", sentencias({"1, 'uno'", "2, 'it''s 📦'"})));
    EXPECT_EQ(db.rows("select codigo, nombre from TABLAPRUEBA order by codigo"),
              (std::vector<std::string>{"1|uno", "2|it's 📦"}));
    EXPECT_FALSE(existe_tabla(db.conn(), nombre_en_obra("TABLAPRUEBA")));
    // Its key came with it.
    EXPECT_THROW(db.exec("insert into TABLAPRUEBA values (1, 'otra')"), DatabaseError);
    // Made once: a second call finds it and changes nothing.
    EXPECT_FALSE(creo_tabla_entera(db.conn(), "TABLAPRUEBA", sentencias({"3, 'tres'"})));
    EXPECT_EQ(db.scalar("select count(*) from TABLAPRUEBA"), "2");
}

INSTANTIATE_TEST_SUITE_P(Engines, TablaNueva, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });

}  // namespace
