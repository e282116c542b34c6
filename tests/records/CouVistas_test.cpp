// The configurable columns of the bill lists over a VISTASCONOC of the test's own, on real SQLite,
// PostgreSQL and MariaDB databases: columns and cell texts of stored bills, a gap in the positions, a
// column the bills do not have, editing the set and storing it back.
#include "records/CouVistas.h"

#include <gtest/gtest.h>

#include <memory>

#include "catalogs/Monedas.h"
#include "catalogs/TipoEnvio.h"
#include "catalogs/TiposDocumento.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

const std::string kComillas = "Nro' \"de\" \\guía\\ 📦";

class Vistas : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
        t->exec("delete from VISTASCONOC");
        // Shown at 1, 2 and 4 (no 3), one hidden, and one naming a column the bills do not have.
        const char* filas[] = {
            "(10,'Guia','numero',1,1,'chr',0,110)",         "(11,'Peso','PesoBruto',2,1,'FLO',2,70)",
            "(12,'Bultos','Bultos',4,1,'INT',0,60)",        "(13,'Oculta','master',0,0,'CHR',0,50)",
            "(14,'Perdida','NoExiste',5,1,'CHR',0,40)",     "(15,'Tipo','TipoEnvio',6,1,'INT',0,200)",
            "(16,'Moneda','MonedaFOB',7,1,'INT',0,90)",     "(17,'Documento','CodDocCons',8,1,'INT',0,90)",
            "(18,'No expresa','noexpresa',9,1,'INT',0,30)", "(19,'Flete','monedaflete',10,1,'XYZ',0,30)",
        };
        for (const char* f : filas)
            t->exec(
                std::string("insert into VISTASCONOC (id,nombre,campo,posicion,visible,tipo,decimales,ancho) "
                            "values ") +
                f);
    }
    std::vector<int> posiciones(T_cou_vistas& v) {
        std::vector<int> p;
        for (const auto& i : v) p.push_back(i.posicion);
        return p;
    }
    std::unique_ptr<TestDatabase> t;
};

TEST_P(Vistas, ColumnasYTextosDeLasCeldas) {
    T_tipo_envio tipos(&t->conn());
    Tmonedas monedas(&t->conn(), false);
    T_tipos_documento documentos(&t->conn());
    T_cou_vistas v(&t->conn());
    v.seteo_catalogos(&tipos, &monedas, &documentos);
    ASSERT_EQ(v.Count(), 10);
    EXPECT_EQ(v.getitem(0).tipo, "CHR");  // held in upper case
    EXPECT_FALSE(v.getitem(0).visible);   // position 0 comes first
    EXPECT_EQ(v.count_visibles(), 9);
    EXPECT_EQ(v.getvisible(2), nullptr);
    EXPECT_EQ(v.doy_item_por_posicion(2), nullptr);
    EXPECT_EQ(v.doy_item_por_posicion(3)->id, 12);
    EXPECT_EQ(v.doy_item_por_nombre("Peso")->id, 11);
    EXPECT_EQ(v.getitem_por_id(99), nullptr);

    T_conocimiento c(&t->conn(), false);
    for (int n = 0; n < 2; ++n) {
        c.inicializo();
        c.manifiesto = 3;
        c.numero = n ? "B2" : "  " + kComillas + "  ";
        c.PesoBruto = n ? 1234.5 : 0.004;
        c.Bultos = n ? -7 : 3;
        c.TipoEnvio = 11;
        c.MonedaFOB = 840;
        c.MonedaFlete = 858;
        c.CodDocCons = n ? 6 : 2;
        c.noexpresa = n == 1;
        c.salvo();
    }
    TImpQuery q(&t->conn(), true);
    q.Abro({"select * from CONOCIMIENTOS", "where manifiesto=3", "order by id"});
    ListModel lista;
    lista.columns.push_back({"vieja", 1, false});
    v.cargo_filas(lista, q);

    // Nine shown: positions 1 to 9 are asked for, nothing for the gap at 3, and the one at 10 never shows.
    std::vector<std::string> titulos;
    for (const auto& col : lista.columns) titulos.push_back(col.caption);
    EXPECT_EQ(titulos, (std::vector<std::string>{"Guia", "Peso", "Bultos", "Perdida", "Tipo", "Moneda",
                                                 "Documento", "No expresa"}));
    EXPECT_FALSE(lista.columns[0].rightAligned);
    EXPECT_TRUE(lista.columns[1].rightAligned);
    EXPECT_TRUE(lista.columns[2].rightAligned);
    EXPECT_EQ(lista.columns[1].width, 70);
    ASSERT_EQ(lista.count(), 2);
    const std::string tipo = "I - PEQUEÑO ENVIO HASTA USD 2000 Y 20 KG";
    EXPECT_EQ(lista.rows[0].caption, kComillas);  // trimmed, every byte kept
    EXPECT_EQ(lista.rows[0].subItems, (std::vector<std::string>{"0.00", "3", "", tipo, "DOLARES AMERICANOS",
                                                                "CEDULA DE IDENTIDAD", "NO"}));
    EXPECT_EQ(lista.rows[1].caption, "B2");
    EXPECT_EQ(lista.rows[1].subItems,
              (std::vector<std::string>{"1234.50", "-7", "", tipo, "DOLARES AMERICANOS", "PASAPORTE", "SI"}));
    EXPECT_EQ(lista.rows[1].data, c.id);
    EXPECT_EQ(lista.updateDepth, 0);
    // The column the bills do not have: one warning for it, for all the rows.
    ASSERT_EQ(v.avisos().size(), 1u);
    EXPECT_NE(v.avisos()[0].find("\"Perdida\""), std::string::npos);
    EXPECT_NE(v.avisos()[0].find("\"NoExiste\""), std::string::npos);

    q.Abro({"select * from CONOCIMIENTOS", "where numero='B2'"});
    EXPECT_EQ(v.doy_texto_item(2, q), "");               // the gap
    EXPECT_EQ(v.doy_texto_item(9, q), "PESO URUGUAYO");  // replaced whatever its type
    EXPECT_EQ(v.doy_texto_item(99, q), "");
    EXPECT_EQ(v.avisos().size(), 1u);
}

TEST_P(Vistas, EditarOrdenarYGuardar) {
    T_cou_vistas v(&t->conn());
    // A configuration list: its rows carry the ids; an unknown id is skipped.
    ListModel conf;
    const std::vector<std::tuple<int, std::string, bool>> filas = {
        {12, "Bultos", true}, {99, "nadie", true}, {10, "Guía", false}, {11, kComillas, true}};
    for (const auto& [id, titulo, marcada] : filas) {
        auto& f = conf.add();
        f.imageIndex = id;
        f.caption = titulo;
        f.checked = marcada;
    }
    v.actualizo(conf);
    EXPECT_EQ(v.getitem_por_id(12)->posicion, 1);
    EXPECT_EQ(v.getitem_por_id(10)->posicion, 0);
    EXPECT_FALSE(v.getitem_por_id(10)->visible);
    EXPECT_EQ(v.getitem_por_id(11)->posicion, 2);
    EXPECT_EQ(v.getitem_por_id(11)->nombre, kComillas);

    v.ordeno();
    // Shown by position (12 and 11 from the list, then the others at 5..10 as they were), hidden last in
    // their order.
    EXPECT_EQ(posiciones(v), (std::vector<int>{1, 2, 5, 6, 7, 8, 9, 10, 0, 0}));
    EXPECT_EQ(v.getitem(0).id, 12);
    EXPECT_EQ(v.getitem(8).id, 13);
    EXPECT_EQ(v.getitem(9).id, 10);

    // The user widens the second column; only the item at position 2 takes it, and the set is stored.
    ListModel lista;
    v.seteo_listview(lista);
    lista.columns[1].width = 333;
    v.salvo_listview(lista);
    T_cou_vistas leida(&t->conn());
    EXPECT_EQ(leida.getitem_por_id(11)->ancho, 333);
    EXPECT_EQ(leida.getitem_por_id(12)->ancho, 60);
    // Past the gap at 3 and 4, each column's width stays with the item it shows.
    EXPECT_EQ(leida.getitem_por_id(14)->ancho, 40);
    EXPECT_EQ(leida.getitem_por_id(16)->ancho, 90);
    EXPECT_EQ(leida.getitem_por_id(17)->ancho, 90);
    EXPECT_EQ(leida.getitem_por_id(11)->nombre, kComillas);
    EXPECT_EQ(leida.getitem_por_id(10)->nombre, "Guía");
    EXPECT_EQ(t->scalar("select visible from VISTASCONOC where id=10"), "0");
    EXPECT_EQ(t->scalar("select count(*) from VISTASCONOC"), "10");
    leida.ordeno();
    EXPECT_EQ(posiciones(leida), posiciones(v));

    // A caption wider than its column is refused before anything is written.
    leida.getitem(0).ancho = 1;
    leida.getitem(1).nombre = std::string(101, 'x');
    EXPECT_THROW(leida.salvo_vistas(), TextosLargos);
    EXPECT_EQ(t->scalar("select ancho from VISTASCONOC where id=" + std::to_string(leida.getitem(0).id)),
              "60");
}

INSTANTIATE_TEST_SUITE_P(Motores, Vistas, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

TEST(VistasOrden, PosicionesDosCeroUno) {
    TestDatabase t(Engine::SQLite);
    t.exec(
        "create table VISTASCONOC (id integer, nombre varchar(100), campo varchar(100), posicion integer, "
        "visible integer, tipo varchar(3), decimales integer, ancho integer)");
    t.exec("insert into VISTASCONOC values (1,'a','numero',2,1,'CHR',0,1)");
    T_cou_vistas uno(&t.conn());
    uno.ordeno();  // fewer than two: unchanged
    EXPECT_EQ(uno.getitem(0).posicion, 2);
    t.exec("insert into VISTASCONOC values (2,'b','numero',0,0,'CHR',0,1)");
    t.exec("insert into VISTASCONOC values (3,'c','numero',1,1,'CHR',0,1)");
    T_cou_vistas v(&t.conn());
    // Read in position order: 0, 1, 2; put in the order 2, 0, 1 and sorted.
    std::swap(v.getitem(0), v.getitem(2));
    std::swap(v.getitem(1), v.getitem(2));
    ASSERT_EQ(v.getitem(0).posicion, 2);
    ASSERT_EQ(v.getitem(1).posicion, 0);
    v.ordeno();
    EXPECT_EQ(v.getitem(0).posicion, 1);
    EXPECT_EQ(v.getitem(1).posicion, 2);
    EXPECT_EQ(v.getitem(2).posicion, 0);
}

}  // namespace
}  // namespace kalma
