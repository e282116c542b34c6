// The import run against real databases: what it stores, column by column; reruns; failures in the
// middle of a guide; and the manifest fields of the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "app/core/LargoTextos.h"
#include "app/core/ManifiestosRecientes.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "records/Manifiesto.h"
#include "services/Models.h"
#include "support/AvanceDePrueba.h"
#include "support/GuiasDePrueba.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

// Every row the import writes, in key order.
std::vector<std::string> estado(TestDatabase& db) {
    std::vector<std::string> out;
    for (const char* sql :
         {"select * from MANIFIESTOS order by id", "select * from CONOCIMIENTOS order by id",
          "select * from CONOC_MERCADERIAS order by idcono,orden",
          "select * from CONOC_PAGOS order by idcono,orden"})
        for (auto& f : db.rows(sql)) out.push_back(f);
    return out;
}

class Importacion : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
        cons = std::make_unique<TImpQuery>(&t->conn(), true);
    }
    ResultadoImportacion importo(TGuias& guias, const CamposManifiesto& campos = test::campos_de_prueba()) {
        return importo_guias(*cons, guias, std::vector<bool>(static_cast<size_t>(guias.Count()), true),
                             campos);
    }
    std::vector<std::string> filas(const std::string& sql) { return t->rows(sql); }
    int cuenta(const std::string& tabla) { return std::stoi(t->scalar("select count(*) from " + tabla)); }

    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TImpQuery> cons;
};

TEST_P(Importacion, GuardaManifiestoGuiasYLineasColumnaPorColumna) {
    TGuias guias;
    test::guias_de_prueba(guias);
    test::AvanceDePrueba avance;
    const auto r = importo_guias(*cons, guias, {true, true, true, true}, test::campos_de_prueba(), &avance);
    EXPECT_EQ(r.idManif, 1);
    EXPECT_EQ(r.guardadas, 4);
    EXPECT_EQ(r.marcadas, 4);
    EXPECT_FALSE(r.detenida);
    EXPECT_EQ(avance.llamadas, (std::vector<std::string>{"inicio 4", "paso 1/4", "paso 2/4", "paso 3/4",
                                                         "paso 4/4", "fin 4/4"}));
    ASSERT_EQ(r.guias.size(), 4u);
    EXPECT_EQ(r.guias[2].Conocimiento, "KQZ1003");
    EXPECT_EQ(r.guias[2].id, 3);
    EXPECT_EQ(guias.Get_item(2).id, 3);

    EXPECT_EQ(
        filas(
            "select id,tipo_transporte,tipo_manif,estado,numero_manif,recinto,transportista,partida,destino,"
            "operacion,numerado,archivado,fecha from MANIFIESTOS"),
        std::vector<std::string>{"1|4|0|2|UX 1234|2081|210000000019|US MIA|UY MVD|A|0|0|20240315"});
    EXPECT_EQ(
        filas(
            "select id,manifiesto,numero,nombrecons,direccionconsig,telefonocons,descripcion,pais,embarque,"
            "descarga,master,tipo_registro,nombreremitente,dirremitente,telremitente,opera,"
            "cast(round(pesobruto*1000) as integer) as peso,tipobulto,cast(round(bultos*1000) as integer) as "
            "piezas,"
            "cast(round(valorfob*1000) as integer) as valor,monedafob,tipoenvio,estado,coddoccons,numerocons,"
            "fechanacimientocons from CONOCIMIENTOS order by id"),
        (std::vector<std::string>{
            "1|1|KQZ1001|José O'Neil|Av. 18 de Julio 1234 apto 5|099 123 456|Libros de cocina|840|US MIA|UY "
            "MVD|"
            "369-1234 5675|A|Amazon.com Services|410 Terry Ave N "
            "Seattle|1-206-266-1000|0|4000|PCS|2000|1234500|"
            "2225|3|9|2|1.234.567-8|19800101",
            "2|1|KQZ1002|Ana Pérez|Bvar. Artigas 1100|2707 0000|Zapatillas|840|US MIA|UY MVD|369-1234 5675|A|"
            "Nike Inc|One Bowerman Dr|503-671-6453|0|1500|PCS|1000|89990|2225|-1|9|4||",
            "3|1|KQZ1003|Lucía Núñez|Rambla República de México 5500|098 765 432|Repuestos|156|CN PVG|UY MVD|"
            "369-1234 5675|A|Shenzhen Parts Co|Nanshan District|86-755|0|12345|PCS|3000|45000|2225|2|9|0|"
            "AB123456|19751231",
            "4|1|KQZ1004|Martín D'Alessandro|Colonia 1012|2900 1234|Perfume|250|FR CDG|UY MVD|369-1234 "
            "5675|A|"
            "Sephora|Champs-Élysées 70|33 1 53|0|800|PCS|1000|150000|978|5|9|2|4.444.444-4|"}));
    EXPECT_EQ(filas("select idcono,orden,idmercaderia,descripcion,estado,numerado,moneda,uc,"
                    "cast(round(valor*1000) as integer) as valor1000,cantidad from CONOC_MERCADERIAS order "
                    "by idcono,orden"),
              (std::vector<std::string>{
                  "1|1|0007|Libros de cocina|9|0|0|0|0|0", "1|2|12345|Libro \"infantil\"|9|0|0|0|0|0",
                  "3|1|0001|Repuestos de moto|9|0|0|0|0|0", "3|2|0002|Filtro de aceite|9|0|0|0|0|0",
                  "3|3|0003|Bujías|9|0|0|0|0|0", "4|1|0042|Perfume 100 ml|9|0|0|0|0|0"}));
    EXPECT_EQ(filas("select idcono,orden,formapago,emisor,tarjeta,estado,numerado from CONOC_PAGOS "
                    "order by idcono,orden"),
              (std::vector<std::string>{"1|1|TC|VISA|4111|9|0", "3|1|TC|MAST|5500|9|0", "3|2|EF|||9|0",
                                        "4|1|TD|OCA|5894|9|0"}));
}

// Weight, pieces and value are stored as written with three decimals, whatever finer value the proration
// left; the goods-line identifier has at least four digits.
TEST_P(Importacion, GuardaLosNumerosConTresDecimalesYElIdentificadorConCuatroCifras) {
    TGuias guias;
    test::guias_de_prueba(guias);
    guias.Get_item(0).PesoBruto = 4.0004;
    guias.Get_item(0).Bultos = 1.9996;
    guias.Get_item(0).Valor = 1234.5;
    importo_guias(*cons, guias, {true, false, false, false}, test::campos_de_prueba());
    EXPECT_EQ(
        filas("select cast(round(pesobruto*10000) as integer) as p,cast(round(bultos*10000) as integer) "
              "as b,cast(round(valorfob*10000) as integer) as v from CONOCIMIENTOS"),
        std::vector<std::string>{"40000|20000|12345000"});
    EXPECT_EQ(filas("select idmercaderia from CONOC_MERCADERIAS where idcono=1 order by orden"),
              (std::vector<std::string>{"0007", "12345"}));
}

TEST_P(Importacion, UnaSegundaCorridaReescribeLasMismasGuias) {
    TGuias guias;
    test::guias_de_prueba(guias);
    // Five goods lines first, three afterwards: exactly three remain, numbered 1 to 3.
    TMercaderias& lineas = guias.Get_item(2).ListaMercaderias;
    for (int i = 0; i < 2; ++i) lineas.add().idMercaderia = 90 + i;
    importo(guias);
    ASSERT_EQ(t->scalar("select count(*) from CONOC_MERCADERIAS where idcono=3"), "5");

    TGuias otra;
    test::guias_de_prueba(otra);
    otra.Get_item(0).id = guias.Get_item(0).id;  // remembered from the first run
    otra.Get_item(0).ConsignatarioNombre = "José O'Neil Jr.";
    otra.Get_item(3).ListaPagos.Clear();
    const auto r = importo(otra);
    EXPECT_EQ(r.idManif, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(otra.Get_item(i).id, i + 1);
    EXPECT_EQ(cuenta("MANIFIESTOS"), 1);
    EXPECT_EQ(cuenta("CONOCIMIENTOS"), 4);
    EXPECT_EQ(t->scalar("select nombrecons from CONOCIMIENTOS where id=1"), "José O'Neil Jr.");
    EXPECT_EQ(filas("select orden,idmercaderia from CONOC_MERCADERIAS where idcono=3 order by orden"),
              (std::vector<std::string>{"1|0001", "2|0002", "3|0003"}));
    EXPECT_EQ(t->scalar("select count(*) from CONOC_PAGOS where idcono=4"), "0");
}

// Stopped through its progress after N guides, a run has stored exactly those N, each with all its lines,
// and nothing of the others; running it again over a fresh read stores the rest and nothing twice.
TEST_P(Importacion, DetenidaTrasNGuiasGuardaEsasEnterasYOtraCorridaCompletaElResto) {
    std::vector<std::string> limpio;
    {
        TestDatabase otra(GetParam());
        test::provisiono(otra);
        TImpQuery q(&otra.conn(), true);
        TGuias guias;
        test::guias_de_prueba(guias);
        importo_guias(q, guias, std::vector<bool>(4, true), test::campos_de_prueba());
        limpio = estado(otra);
    }
    struct Caso {
        int paro;
        std::vector<std::string> numeros;  // stored when it stops
        int mercaderias, pagos;
        std::vector<std::string> llamadas;
    };
    const Caso casos[] = {
        {0, {}, 0, 0, {"inicio 4", "fin 0/4"}},
        {1, {"KQZ1001"}, 2, 1, {"inicio 4", "paso 1/4", "fin 1/4"}},
        {3,
         {"KQZ1001", "KQZ1002", "KQZ1003"},
         5,
         3,
         {"inicio 4", "paso 1/4", "paso 2/4", "paso 3/4", "fin 3/4"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE("paro " + std::to_string(c.paro));
        TestDatabase db(GetParam());
        test::provisiono(db);
        TImpQuery q(&db.conn(), true);
        TGuias guias;
        test::guias_de_prueba(guias);
        test::AvanceDePrueba avance(c.paro);
        const auto r = importo_guias(q, guias, std::vector<bool>(4, true), test::campos_de_prueba(), &avance);
        EXPECT_TRUE(r.detenida);
        EXPECT_EQ(r.guardadas, c.paro);
        EXPECT_EQ(r.marcadas, 4);
        EXPECT_EQ(r.idManif, c.paro == 0 ? 0 : 1);
        EXPECT_EQ(avance.llamadas, c.llamadas);
        EXPECT_EQ(db.scalar("select count(*) from MANIFIESTOS"), c.paro == 0 ? "0" : "1");
        EXPECT_EQ(db.rows("select numero from CONOCIMIENTOS order by id"), c.numeros);
        EXPECT_EQ(db.scalar("select count(*) from CONOC_MERCADERIAS"), std::to_string(c.mercaderias));
        EXPECT_EQ(db.scalar("select count(*) from CONOC_PAGOS"), std::to_string(c.pagos));

        // As the command line runs again: a new read, the bills found by manifest and number.
        TGuias otra;
        test::guias_de_prueba(otra);
        const auto resto = importo_guias(q, otra, std::vector<bool>(4, true), test::campos_de_prueba());
        EXPECT_FALSE(resto.detenida);
        EXPECT_EQ(resto.guardadas, 4);
        EXPECT_EQ(estado(db), limpio);
    }

    // Told to stop after the last guide, the run was not cut short.
    TGuias guias;
    test::guias_de_prueba(guias);
    test::AvanceDePrueba alFinal(4);
    const auto r =
        importo_guias(*cons, guias, std::vector<bool>(4, true), test::campos_de_prueba(), &alFinal);
    EXPECT_FALSE(r.detenida);
    EXPECT_EQ(r.guardadas, 4);
    EXPECT_EQ(estado(*t), limpio);
}

// Guides stored several to a transaction end exactly as guides stored one at a time: every row of every
// table the import writes, on a first run over a manifest that already holds some of the bills and on a
// rerun, with more guides than one group holds and a bill number repeated inside a group (the second
// guide rewrites the bill the first made).
TEST_P(Importacion, EnGruposGuardaLoMismoQueGuiaPorGuia) {
    constexpr int kGuias = 230;
    auto corro = [](TestDatabase& db, bool deAUna) {
        TImpQuery q(&db.conn(), true);
        auto leo = [](TGuias& g) {
            test::guias_generadas(g, kGuias);
            g.Get_item(150).Conocimiento = g.Get_item(120).Conocimiento;
        };
        auto importo = [&](const std::vector<bool>& marcas) {
            TGuias g;
            leo(g);
            // Inside a transaction of the caller's the run stores one guide after another.
            std::optional<Transaction> afuera;
            if (deAUna) afuera.emplace(db.conn());
            importo_guias(q, g, marcas, test::campos_de_prueba());
            if (afuera) afuera->commit();
        };
        std::vector<bool> algunas(kGuias, false);
        for (int i : {3, 99, 120, 205}) algunas[static_cast<size_t>(i)] = true;
        importo(algunas);
        importo(std::vector<bool>(kGuias, true));
        std::vector<std::string> filas = estado(db);
        importo(std::vector<bool>(kGuias, true));
        for (auto& f : estado(db)) filas.push_back(f);
        return filas;
    };
    TestDatabase otra(GetParam());
    test::provisiono(otra);
    const auto enGrupos = corro(*t, false);
    EXPECT_EQ(std::count_if(enGrupos.begin(), enGrupos.end(),
                            [](const std::string& f) { return f.find("KQZ200120") != std::string::npos; }),
              2);  // one bill, on each run
    EXPECT_EQ(enGrupos, corro(otra, true));
}

// A paused run lets other workstations in: the guides stored before it waits are committed, and the
// locks they took are free, while it waits.
TEST_P(Importacion, EnPausaLoGuardadoYaEstaConfirmado) {
    struct Pausa : Avance {
        explicit Pausa(TestDatabase& db) : db(db) {}
        TestDatabase& db;
        int llamadas = 0;
        std::vector<std::string> vistas;
        bool en_pausa() override { return ++llamadas == 2; }
        bool paso(int hechos, int) override {
            if (llamadas == 2 && vistas.empty()) {
                // Another connection, as another workstation: it sees the guides and can store a bill.
                DBConn otra;
                if (!otra.Connect(db.parameters())) throw std::runtime_error("sin conexión");
                vistas.push_back(std::to_string(hechos) + " " +
                                 test::scalar(otra, "select count(*) from CONOCIMIENTOS"));
                Transaction tr(otra);
                otra.SetLockWait(1);
                otra.TakeLock("CONOCIMIENTOS.id");
                tr.commit();
            }
            return true;
        }
    } pausa(*t);
    TGuias guias;
    test::guias_de_prueba(guias);
    const auto r = importo_guias(*cons, guias, std::vector<bool>(4, true), test::campos_de_prueba(), &pausa);
    EXPECT_EQ(r.guardadas, 4);
    EXPECT_EQ(pausa.vistas, (std::vector<std::string>{"2 2"}));
    EXPECT_EQ(cuenta("CONOCIMIENTOS"), 4);
}

// The manifest deleted from another workstation in the middle of a run. A delete asked for while a group
// of guides is being stored waits for it, so its bills are detached with the others; a group that comes
// after the delete stores nothing and ends the run, without making the manifest again.
TEST_P(Importacion, UnManifiestoBorradoEnOtraEstacionNoQuedaConGuiasSueltas) {
    DBConn::PrepareProcess();
    const auto borro = [this](std::string& error) {
        try {
            DBConn otra;
            if (!otra.Connect(t->parameters())) throw std::runtime_error("sin conexión");
            T_manifiesto m(&otra);
            m.bajo(std::stoi(test::scalar(otra, "select max(id) from MANIFIESTOS")));
        } catch (const std::exception& e) {
            error = e.what();
        }
    };
    // While the first group is being stored (its guides written, not committed): the delete is asked from
    // another thread and has to wait for the group, however soon it runs.
    {
        struct EnElGrupo : Avance {
            std::function<void()> alPrimero;
            bool paso(int hechos, int) override {
                if (hechos == 1) alPrimero();
                return true;
            }
        } avance;
        std::string error;
        std::thread borrado;
        avance.alPrimero = [&] { borrado = std::thread(borro, std::ref(error)); };
        TGuias guias;
        test::guias_de_prueba(guias);
        const auto r =
            importo_guias(*cons, guias, std::vector<bool>(4, true), test::campos_de_prueba(), &avance);
        borrado.join();
        EXPECT_EQ(error, "");
        EXPECT_EQ(r.guardadas, 4);
        EXPECT_EQ(cuenta("MANIFIESTOS"), 0);
        EXPECT_EQ(filas("select id, manifiesto from CONOCIMIENTOS order by id"),
                  (std::vector<std::string>{"1|0", "2|0", "3|0", "4|0"}));
    }
    // Between two groups (a pause ends the first): the next group finds no manifest.
    t = std::make_unique<TestDatabase>(GetParam());
    test::provisiono(*t);
    cons = std::make_unique<TImpQuery>(&t->conn(), true);
    struct EntreGrupos : Avance {
        std::function<void()> enPausa;
        int llamadas = 0;
        bool en_pausa() override { return ++llamadas == 1; }
        bool paso(int, int) override {
            if (llamadas == 1 && enPausa) std::exchange(enPausa, nullptr)();
            return true;
        }
    } avance;
    std::string error;
    avance.enPausa = [&] { borro(error); };
    TGuias guias;
    test::guias_de_prueba(guias);
    try {
        importo_guias(*cons, guias, std::vector<bool>(4, true), test::campos_de_prueba(), &avance);
        ADD_FAILURE() << "la corrida siguió sin manifiesto";
    } catch (const FalloGuia& e) {
        EXPECT_NE(std::string(e.what()).find("se borró en otra estación"), std::string::npos) << e.what();
        EXPECT_EQ(e.Conocimiento, "KQZ1002");
        EXPECT_EQ(e.guardadas, 1);
        EXPECT_EQ(e.enManifiesto, 0);
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(cuenta("MANIFIESTOS"), 0);
    EXPECT_EQ(filas("select id, manifiesto from CONOCIMIENTOS order by id"), std::vector<std::string>{"1|0"});
    EXPECT_EQ(cuenta("CONOC_MERCADERIAS"), 2);  // the first guide's, whole
    for (int i = 1; i < 4; ++i) EXPECT_EQ(guias.Get_item(i).id, 0);
}

// Guides that remember the bills of an earlier run (the window keeps them between runs) whose bills were
// deleted meanwhile, with their manifest: importing them again stores every one, in groups as one at a
// time, never counting as stored a rewrite of a bill that is not there.
TEST_P(Importacion, LasGuiasDeConocimientosBorradosSeGuardanDeNuevo) {
    for (const bool deAUna : {false, true}) {
        SCOPED_TRACE(deAUna);
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
        cons = std::make_unique<TImpQuery>(&t->conn(), true);
        TGuias guias;
        test::guias_de_prueba(guias);
        importo(guias);
        T_manifiesto(&t->conn()).bajo_con_conocimientos(1);
        ASSERT_EQ(cuenta("CONOCIMIENTOS"), 0);
        // Inside a transaction of the caller's the run stores one guide after another.
        std::optional<Transaction> afuera;
        if (deAUna) afuera.emplace(t->conn());
        const auto r = importo(guias);
        if (afuera) afuera->commit();
        EXPECT_EQ(r.guardadas, 4);
        EXPECT_EQ(
            t->scalar("select count(*) from CONOCIMIENTOS where manifiesto=" + std::to_string(r.idManif)),
            "4");
        EXPECT_EQ(cuenta("CONOC_MERCADERIAS"), 6);
        EXPECT_EQ(cuenta("CONOC_PAGOS"), 4);
        for (const auto& g : r.guias)
            EXPECT_EQ(t->scalar("select numero from CONOCIMIENTOS where id=" + std::to_string(g.id)),
                      g.Conocimiento);
    }
}

// A pause asked for while a group is being stored never keeps the group open: inside a group the run only
// reports its progress (paso_sin_espera), and calls paso, which may keep it waiting, once the group is
// committed.
TEST_P(Importacion, PasoQuePuedeEsperarSoloSinTransaccionAbierta) {
    struct Espera : Avance {
        explicit Espera(DBConn& db) : db(db) {}
        DBConn& db;
        int consultas = 0;
        std::vector<std::string> llamadas;
        bool paso(int hechos, int) override {
            llamadas.push_back("paso " + std::to_string(hechos) +
                               (db.InTransaction() ? " en transacción" : ""));
            return true;
        }
        bool paso_sin_espera(int hechos, int) override {
            llamadas.push_back("avance " + std::to_string(hechos));
            return true;
        }
        bool en_pausa() override { return ++consultas == 2; }
    } espera(t->conn());
    TGuias guias;
    test::guias_de_prueba(guias);
    const auto r = importo_guias(*cons, guias, std::vector<bool>(4, true), test::campos_de_prueba(), &espera);
    EXPECT_EQ(r.guardadas, 4);
    EXPECT_EQ(espera.llamadas,
              (std::vector<std::string>{"avance 1", "avance 2", "paso 2", "avance 3", "avance 4"}));
}

TEST_P(Importacion, UnaGuiaSinMarcarNoSeGuardaNiTocaSuConocimiento) {
    TGuias guias;
    test::guias_de_prueba(guias);
    importo(guias);
    TGuias otra;
    test::guias_de_prueba(otra);
    otra.Get_item(1).ConsignatarioNombre = "Otro nombre";
    otra.Get_item(1).ListaPagos.add().FormaPago = "EF";
    importo_guias(*cons, otra, {true, false, true, true}, test::campos_de_prueba());
    EXPECT_EQ(otra.Get_item(1).id, 0);
    EXPECT_EQ(t->scalar("select nombrecons from CONOCIMIENTOS where numero='KQZ1002'"), "Ana Pérez");
    EXPECT_EQ(t->scalar("select count(*) from CONOC_PAGOS where idcono=2"), "0");
    EXPECT_EQ(cuenta("CONOCIMIENTOS"), 4);
}

TEST_P(Importacion, ElManifiestoSeHaceUnaVezPorTipoNumeroYFecha) {
    TGuias sin;
    CamposManifiesto c = test::campos_de_prueba();
    // No checked guide: only the manifest row.
    EXPECT_EQ(importo(sin, c).idManif, 1);
    EXPECT_EQ(cuenta("CONOCIMIENTOS"), 0);
    c.transportista = "219999990011";
    c.partida = "BR GRU";
    EXPECT_EQ(importo(sin, c).idManif, 1);
    EXPECT_EQ(t->scalar("select transportista || partida from MANIFIESTOS"), "210000000019US MIA");
    c.tipo = 1;
    EXPECT_EQ(importo(sin, c).idManif, 2);
    c.tipo = 0;
    c.fecha += 1;
    EXPECT_EQ(importo(sin, c).idManif, 3);
    EXPECT_EQ(filas("select id,tipo_manif,fecha from MANIFIESTOS order by id"),
              (std::vector<std::string>{"1|0|20240315", "2|1|20240315", "3|0|20240316"}));

    // A bill of the same number in another manifest is a new bill; the first stays as it was.
    TGuias guias, egreso;
    test::guias_de_prueba(guias);
    test::guias_de_prueba(egreso);
    importo(guias);
    c.fecha -= 1;
    c.tipo = 1;
    importo(egreso, c);
    EXPECT_EQ(cuenta("CONOCIMIENTOS"), 8);
    EXPECT_EQ(filas("select manifiesto,count(*) from CONOCIMIENTOS group by manifiesto order by manifiesto"),
              (std::vector<std::string>{"1|4", "2|4"}));
}

TEST_P(Importacion, UnCampoFaltanteNoGuardaNada) {
    struct Caso {
        std::string CamposManifiesto::*campo;
        CampoManifiesto foco;
        const char* mensaje;
    };
    const Caso casos[] = {
        {&CamposManifiesto::numero, CampoManifiesto::Manifiesto, "Debe indicar Nro de Manifiesto"},
        {&CamposManifiesto::master, CampoManifiesto::Master, "Debe indicar Nro de Master"},
        {&CamposManifiesto::partida, CampoManifiesto::Partida, "Debe indicar Aerop. de partida del Vuelo"},
        {&CamposManifiesto::destino, CampoManifiesto::Destino, "Debe indicar Aerop. de destino del Vuelo"},
    };
    TGuias guias;
    test::guias_de_prueba(guias);
    // A field of blanks is as empty as an empty one.
    for (const Caso& caso : casos)
        for (const char* vacio : {"", "   ", " \t "}) {
            CamposManifiesto c = test::campos_de_prueba();
            c.*caso.campo = vacio;
            c.transportista.clear();  // not checked
            try {
                importo(guias, c);
                ADD_FAILURE() << caso.mensaje << " [" << vacio << "]";
            } catch (const CampoFaltante& e) {
                EXPECT_EQ(e.what(), std::string(caso.mensaje));
                EXPECT_EQ(e.campo, caso.foco);
            }
        }
    // Each check comes before the later ones.
    CamposManifiesto vacio;
    EXPECT_EQ(verifico_campos(vacio)->mensaje, "Debe indicar Nro de Manifiesto");
    vacio.numero = "1";
    EXPECT_EQ(verifico_campos(vacio)->mensaje, "Debe indicar Nro de Master");
    EXPECT_EQ(cuenta("MANIFIESTOS"), 0);
    EXPECT_EQ(cuenta("CONOCIMIENTOS"), 0);

    // Blanks around a value leave it filled, and it is stored as typed.
    CamposManifiesto blancos = test::campos_de_prueba();
    blancos.numero = " UX 7 ";
    blancos.master = blancos.partida = blancos.destino = " x";
    EXPECT_FALSE(verifico_campos(blancos));
    EXPECT_EQ(importo(guias, blancos).guardadas, 4);
    EXPECT_EQ(filas("select numero_manif from MANIFIESTOS"), std::vector<std::string>{" UX 7 "});
}

// Infinity or NaN never reaches a statement: the guide is refused whole and the ones before it stay.
TEST_P(Importacion, UnNumeroNoFinitoNoSeEscribe) {
    TGuias guias;
    test::guias_de_prueba(guias);
    guias.Get_item(1).PesoBruto = std::numeric_limits<double>::infinity();
    guias.Get_item(2).Valor = std::numeric_limits<double>::quiet_NaN();
    try {
        importo(guias);
        FAIL() << "la segunda guía debía fallar";
    } catch (const FalloGuia& e) {
        EXPECT_EQ(e.Conocimiento, "KQZ1002");
        EXPECT_EQ(e.guardadas, 1);
        EXPECT_STREQ(e.what(), "La guía tiene un peso que no es un número finito: no se guarda");
    }
    EXPECT_EQ(filas("select numero from CONOCIMIENTOS"), std::vector<std::string>{"KQZ1001"});
    EXPECT_THROW(TImpQuery::FloatToStr(-std::numeric_limits<double>::infinity()), DatabaseError);
    EXPECT_THROW(TImpQuery::FloatToStr(std::numeric_limits<double>::quiet_NaN()), DatabaseError);
}

// Texts wider than their columns are all named before anything is stored, whatever the engine would do
// with them; texts that just fit (counted in characters, not bytes) are stored whole.
TEST_P(Importacion, LosTextosMasAnchosQueSuColumnaSeNombranTodosYNoSeGuardaNada) {
    TGuias guias;
    test::guias_de_prueba(guias);
    CamposManifiesto c = test::campos_de_prueba();
    c.numero = std::string(101, '9');
    guias.Get_item(0).NumeroCons = std::string(101, '1');
    guias.Get_item(1).FechaNacimientoCons = std::string(51, '2');
    guias.Get_item(2).ListaPagos.get_item(1).FormaPago = std::string(101, 'F');
    guias.Get_item(3).Conocimiento = "KQZ" + std::string(98, '4');
    try {
        importo(guias, c);
        FAIL() << "debía rechazar los textos largos";
    } catch (const TextosLargos& e) {
        std::vector<std::string> vistos;
        for (const auto& t : e.textos)
            vistos.push_back(t.Conocimiento.substr(0, 8) + "|" + std::to_string(t.indice) + "|" + t.columna +
                             "|" + std::to_string(t.largo) + "|" + std::to_string(t.limite));
        EXPECT_EQ(vistos,
                  (std::vector<std::string>{
                      "|-1|MANIFIESTOS.numero_manif|101|100", "KQZ1001|0|CONOCIMIENTOS.NumeroCons|101|100",
                      "KQZ1002|1|CONOCIMIENTOS.fechaNacimientoCons|51|50",
                      "KQZ1003|2|CONOC_PAGOS.formaPago|101|100", "KQZ44444|3|CONOCIMIENTOS.numero|101|100"}));
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("Hay textos más largos de lo que admite la base y no se guardó nada.", 0), 0u) << m;
        EXPECT_NE(m.find("\nGuía KQZ1002: la fecha de nacimiento del consignatario tiene 51 caracteres "
                         "(CONOCIMIENTOS.fechaNacimientoCons admite 50)"),
                  std::string::npos)
            << m;
        EXPECT_NE(m.find("\nManifiesto: el Nro de Manifiesto tiene 101 caracteres"), std::string::npos) << m;
    }
    EXPECT_EQ(cuenta("MANIFIESTOS"), 0);
    EXPECT_EQ(cuenta("CONOCIMIENTOS"), 0);

    // Unchecked guides are not looked at; texts at the limit in characters (two bytes each) fit.
    c = test::campos_de_prueba();
    const std::string enies100 = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "ñ";
        return s;
    }();
    guias.Get_item(0).NumeroCons = enies100;
    guias.Get_item(1).FechaNacimientoCons = enies100.substr(0, 100);  // 50 characters
    const auto r = importo_guias(*cons, guias, {true, true, false, false}, c);
    EXPECT_EQ(r.guardadas, 2);
    EXPECT_EQ(t->scalar("select NumeroCons from CONOCIMIENTOS where numero='KQZ1001'"), enies100);
    EXPECT_EQ(t->scalar("select fechaNacimientoCons from CONOCIMIENTOS where numero='KQZ1002'"),
              enies100.substr(0, 100));
}

// How a statement is made to fail in the middle of a guide: its third guide carries the payment form
// FALLA, which a trigger refuses at once, or only when the guide's transaction commits.
enum class Falla { AlInstante, AlConfirmar };

class ImportacionConFalla : public ::testing::TestWithParam<std::tuple<Engine, Falla>> {
  protected:
    void SetUp() override {
        // MariaDB checks every constraint when its statement runs: no commit of it refuses the work.
        if (std::get<0>(GetParam()) == Engine::MariaDB && std::get<1>(GetParam()) == Falla::AlConfirmar)
            GTEST_SKIP() << "MariaDB no difiere restricciones hasta la confirmación";
        t = std::make_unique<TestDatabase>(std::get<0>(GetParam()));
        test::provisiono(*t);
        cons = std::make_unique<TImpQuery>(&t->conn(), true);
    }
    void creo_falla() {
        const Engine e = std::get<0>(GetParam());
        const bool diferida = std::get<1>(GetParam()) == Falla::AlConfirmar;
        if (e == Engine::MariaDB) {
            t->exec(
                "create trigger falla_pago before insert on CONOC_PAGOS for each row begin "
                "if new.formapago = 'FALLA' then signal sqlstate '45000' set message_text = 'pago "
                "rechazado'; "
                "end if; end");
        } else if (e == Engine::PostgreSQL) {
            t->exec(
                "create function falla_pago() returns trigger language plpgsql as $$ begin "
                "if new.formapago = 'FALLA' then raise exception 'pago rechazado'; end if; return new; end "
                "$$");
            t->exec(diferida ? "create constraint trigger falla_pago after insert on CONOC_PAGOS deferrable "
                               "initially deferred for each row execute function falla_pago()"
                             : "create trigger falla_pago before insert on CONOC_PAGOS for each row "
                               "execute function falla_pago()");
        } else if (diferida) {
            // A deferred foreign key broken by the trigger makes the commit itself fail.
            t->exec("pragma foreign_keys=on");
            t->exec("create table sin_filas (id integer primary key)");
            t->exec(
                "create table falla_diferida (ref integer references sin_filas(id) deferrable initially "
                "deferred)");
            t->exec(
                "create trigger falla_pago after insert on CONOC_PAGOS when new.formapago = 'FALLA' "
                "begin insert into falla_diferida values (1); end");
        } else {
            t->exec(
                "create trigger falla_pago before insert on CONOC_PAGOS when new.formapago = 'FALLA' "
                "begin select raise(abort, 'pago rechazado'); end");
        }
    }
    void quito_falla() { t->exec("drop trigger falla_pago" + std::string(pg() ? " on CONOC_PAGOS" : "")); }
    bool pg() const { return std::get<0>(GetParam()) == Engine::PostgreSQL; }
    std::vector<std::string> estado() { return kalma::estado(*t); }
    std::vector<bool> todas(const TGuias& g) {
        return std::vector<bool>(static_cast<size_t>(g.Count()), true);
    }

    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TImpQuery> cons;
};

TEST_P(ImportacionConFalla, LaGuiaQueFallaNoQuedaYUnaSegundaCorridaCompleta) {
    // The state of a clean run, in a database of its own.
    std::vector<std::string> limpio;
    {
        TestDatabase otra(std::get<0>(GetParam()));
        test::provisiono(otra);
        TImpQuery q(&otra.conn(), true);
        TGuias guias;
        test::guias_de_prueba(guias, true);
        importo_guias(q, guias, todas(guias), test::campos_de_prueba());
        for (const char* sql :
             {"select * from MANIFIESTOS order by id", "select * from CONOCIMIENTOS order by id",
              "select * from CONOC_MERCADERIAS order by idcono,orden",
              "select * from CONOC_PAGOS order by idcono,orden"})
            for (auto& f : otra.rows(sql)) limpio.push_back(f);
    }

    creo_falla();
    TGuias guias;
    test::guias_de_prueba(guias, true);
    try {
        importo_guias(*cons, guias, todas(guias), test::campos_de_prueba());
        FAIL() << "la tercera guía debía fallar";
    } catch (const FalloGuia& e) {
        EXPECT_EQ(e.Conocimiento, "KQZ1003");
        EXPECT_EQ(e.indice, 2);
        EXPECT_EQ(e.guardadas, 2);
        EXPECT_EQ(e.enManifiesto, 2);
        EXPECT_EQ(e.idManif, 1);
    }
    EXPECT_EQ(guias.Get_item(0).id, 1);
    EXPECT_EQ(guias.Get_item(1).id, 2);
    EXPECT_EQ(guias.Get_item(2).id, 0);  // its reservation went with the rollback
    EXPECT_EQ(t->rows("select numero from CONOCIMIENTOS order by id"),
              (std::vector<std::string>{"KQZ1001", "KQZ1002"}));
    EXPECT_EQ(t->scalar("select count(*) from CONOC_MERCADERIAS"), "2");
    EXPECT_EQ(t->scalar("select count(*) from CONOC_PAGOS"), "1");

    quito_falla();
    const auto r = importo_guias(*cons, guias, todas(guias), test::campos_de_prueba());
    EXPECT_EQ(r.guardadas, 4);
    EXPECT_EQ(estado(), limpio);
}

TEST_P(ImportacionConFalla, UnaReescrituraFallidaDejaElConocimientoComoEstaba) {
    TGuias guias;
    test::guias_de_prueba(guias);
    importo_guias(*cons, guias, todas(guias), test::campos_de_prueba());
    const auto antes = estado();

    creo_falla();
    TGuia& g = guias.Get_item(2);
    g.ConsignatarioNombre = "Cambiado";
    g.ListaMercaderias.Clear();
    g.ListaPagos.get_item(1).FormaPago = "FALLA";
    try {
        importo_guias(*cons, guias, todas(guias), test::campos_de_prueba());
        FAIL() << "la tercera guía debía fallar";
    } catch (const FalloGuia& e) {
        // Two rewritten in this run, four in the manifest: the count is the database's.
        EXPECT_EQ(e.guardadas, 2);
        EXPECT_EQ(e.enManifiesto, 4);
    }
    EXPECT_EQ(g.id, 3);  // found before, kept
    EXPECT_EQ(estado(), antes);
}

// Two imports of different manifests at once, each on its own connection, both with the same bill
// numbers: every bill lands once in its own manifest, with distinct keys and all its lines.
class ImportacionConcurrente : public ::testing::TestWithParam<Engine> {};

TEST_P(ImportacionConcurrente, DosManifiestosALaVez) {
    TestDatabase t(GetParam());
    test::provisiono(t);
    constexpr int kGuias = 80;
    std::vector<ResultadoImportacion> resultados(2);
    std::vector<std::string> errores(2);
    auto corrida = [&](int n) {
        try {
            DBConn db;
            if (!db.Connect(t.parameters())) throw std::runtime_error("sin conexión");
            TImpQuery q(&db, true);
            TGuias guias;
            test::guias_generadas(guias, kGuias);
            CamposManifiesto c = test::campos_de_prueba();
            c.numero = "UX " + std::to_string(n);
            resultados[static_cast<size_t>(n)] = importo_guias(q, guias, std::vector<bool>(kGuias, true), c);
        } catch (const std::exception& e) {
            errores[static_cast<size_t>(n)] = e.what();
        }
    };
    std::thread a(corrida, 0), b(corrida, 1);
    a.join();
    b.join();
    ASSERT_EQ(errores, (std::vector<std::string>{"", ""}));
    EXPECT_NE(resultados[0].idManif, resultados[1].idManif);
    std::set<int> ids;
    for (const auto& r : resultados) {
        EXPECT_EQ(r.guardadas, kGuias);
        for (const auto& g : r.guias) ids.insert(g.id);
        EXPECT_EQ(
            t.scalar("select count(*) from CONOCIMIENTOS where manifiesto=" + std::to_string(r.idManif)),
            std::to_string(kGuias));
    }
    EXPECT_EQ(ids.size(), 2u * kGuias);
    EXPECT_EQ(t.scalar("select count(distinct id) from CONOCIMIENTOS"), std::to_string(2 * kGuias));
    EXPECT_EQ(t.scalar("select count(*) from CONOC_MERCADERIAS"), std::to_string(4 * kGuias));
    EXPECT_EQ(t.scalar("select count(*) from CONOC_PAGOS"), std::to_string(2 * kGuias));
    EXPECT_EQ(t.scalar("select count(*) from CONOC_MERCADERIAS m where not exists "
                       "(select 1 from CONOCIMIENTOS c where c.id=m.idcono)"),
              "0");
}

// Two and four workstations importing the very same manifest at once, each on its own connection, end as
// one import would: one manifest row, each bill once, with its lines once, and every run told the truth.
TEST_P(ImportacionConcurrente, ElMismoManifiestoALaVezQuedaComoUnaSola) {
    constexpr int kGuias = 40;
    std::vector<std::string> una;
    {
        TestDatabase b(GetParam());
        test::provisiono(b);
        TImpQuery q(&b.conn(), true);
        TGuias guias;
        test::guias_generadas(guias, kGuias);
        importo_guias(q, guias, std::vector<bool>(kGuias, true), test::campos_de_prueba());
        una = estado(b);
    }
    DBConn::PrepareProcess();
    for (int corridas : {2, 4}) {
        SCOPED_TRACE(corridas);
        TestDatabase t(GetParam());
        test::provisiono(t);
        std::vector<ResultadoImportacion> resultados(static_cast<size_t>(corridas));
        std::vector<std::string> errores(static_cast<size_t>(corridas));
        std::atomic<int> listas{0};
        auto corrida = [&](size_t n) {
            try {
                DBConn db;
                if (!db.Connect(t.parameters())) throw std::runtime_error("sin conexión");
                TImpQuery q(&db, true);
                TGuias guias;
                test::guias_generadas(guias, kGuias);
                // Every run connected and ready before any starts, so they truly overlap.
                ++listas;
                while (listas.load() < corridas) std::this_thread::yield();
                resultados[n] =
                    importo_guias(q, guias, std::vector<bool>(kGuias, true), test::campos_de_prueba());
            } catch (const std::exception& e) {
                ++listas;
                errores[n] = e.what();
            }
        };
        std::vector<std::thread> hilos;
        for (size_t n = 0; n < static_cast<size_t>(corridas); ++n) hilos.emplace_back(corrida, n);
        for (auto& h : hilos) h.join();
        EXPECT_EQ(errores, std::vector<std::string>(static_cast<size_t>(corridas)));
        for (const auto& r : resultados) {
            EXPECT_EQ(r.idManif, 1);
            EXPECT_EQ(r.guardadas, kGuias);
            ASSERT_EQ(r.guias.size(), static_cast<size_t>(kGuias));
            for (int i = 0; i < kGuias; ++i) EXPECT_EQ(r.guias[static_cast<size_t>(i)].id, i + 1);
        }
        EXPECT_EQ(estado(t), una);
    }
}

class ManifiestosDeLaVentana : public Importacion {};

TEST_P(ManifiestosDeLaVentana, OfreceLosNumerosDeLosUltimos30DiasUnaVezCadaUno) {
    const char* filas_[] = {"(1,'B2','20240302','1')", "(2,'A1','20240331','1')", "(3,'B2','20240320','1')",
                            "(4,'C3','20240301','1')", "(5,'D4','20240415','1')"};
    for (const char* f : filas_)
        t->exec(std::string("insert into MANIFIESTOS (id,numero_manif,fecha,transportista) values ") + f);
    ComboModel combo;
    combo.add("previo");
    cargo_manifiestos(*cons, combo, EncodeDate(2024, 3, 31));
    std::vector<std::string> textos;
    for (const auto& i : combo.items) textos.push_back(i.text);
    // C3 is dated exactly 30 days before: not offered.
    EXPECT_EQ(textos, (std::vector<std::string>{"previo", "A1", "B2", "D4"}));
}

TEST_P(ManifiestosDeLaVentana, ElUltimoManifiestoConTransportistaDaSusDatos) {
    t->exec(
        "insert into MANIFIESTOS (id,numero_manif,transportista,partida,destino) values "
        "(1,'UX 1','211111110011','US MIA','UY MVD')");
    t->exec(
        "insert into MANIFIESTOS (id,numero_manif,transportista,partida,destino) values "
        "(2,'UX 1','212222220012','BR GRU','UY MVD')");
    t->exec(
        "insert into MANIFIESTOS (id,numero_manif,transportista,partida,destino) values "
        "(3,'UX 2','','CL SCL','UY MVD')");
    const auto d = doy_ultimo_manifiesto(*cons, "UX 1");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->transportista, "212222220012");
    EXPECT_EQ(d->partida, "BR GRU");
    EXPECT_EQ(d->destino, "UY MVD");
    EXPECT_FALSE(doy_ultimo_manifiesto(*cons, "UX 2"));
    EXPECT_FALSE(doy_ultimo_manifiesto(*cons, "ux 1"));
}

auto nombre = [](const auto& info) { return test::engineLabel(info.param); };

INSTANTIATE_TEST_SUITE_P(Motores, Importacion, ::testing::ValuesIn(test::engines()), nombre);
INSTANTIATE_TEST_SUITE_P(Motores, ImportacionConcurrente, ::testing::ValuesIn(test::engines()), nombre);
INSTANTIATE_TEST_SUITE_P(Motores, ManifiestosDeLaVentana, ::testing::ValuesIn(test::engines()), nombre);
INSTANTIATE_TEST_SUITE_P(Motores, ImportacionConFalla,
                         ::testing::Combine(::testing::ValuesIn(test::engines()),
                                            ::testing::Values(Falla::AlInstante, Falla::AlConfirmar)),
                         [](const auto& info) {
                             return test::engineLabel(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == Falla::AlInstante ? "AlInstante"
                                                                                  : "AlConfirmar");
                         });

}  // namespace
}  // namespace kalma
