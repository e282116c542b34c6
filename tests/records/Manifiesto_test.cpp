// The manifest record on real databases: a new manifest takes the next id, loads back as stored, and a
// re-save rewrites the same row; its lookups, updates, deletes, lists, pre-declared flights and
// transactions in process.
#include "records/Manifiesto.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "catalogs/Operaciones.h"
#include "catalogs/TipoDocDna.h"
#include "catalogs/TipoEnvio.h"
#include "data/DatabaseError.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "records/Conocimiento.h"
#include "services/Models.h"
#include "services/Settings.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

// Every test below runs once for each engine that test::engines() lists, and each run gets its own
// database.
class Manifiesto : public ::testing::TestWithParam<Engine> {
  protected:
    // Before each test, a new database for the engine in GetParam() is built and provisioned.
    // MANIFIESTOS starts with no rows, which is why the first save in
    // GuardaCargaYRegrabaLaMismaFila expects id 1.
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
    }
    // Held by unique_ptr so a test can swap in a fresh database partway through, as
    // BajoEsperaALaEstacionQueGuardaEnElManifiesto does on each round.
    std::unique_ptr<TestDatabase> t;
};

TEST_P(Manifiesto, GuardaCargaYRegrabaLaMismaFila) {
    T_manifiesto m(&t->conn());
    // After inicializar, tipo_manif is -1. BajoDesligaLasGuiasSegunElTipoGuardado relies on that
    // value when it checks that the stored type wins over the record's.
    m.inicializar();
    EXPECT_EQ(m.tipo_manif, -1);
    // The comma operator chains the assignments. The single quotes in the number check that the
    // text is stored as data, quotes and all.
    m.tipo_transp = 4, m.tipo_manif = 1, m.numero_manif = "UX 'O' 9", m.recinto = "2081";
    m.arribo = EncodeDate(2024, 3, 15), m.RUCTransp = "210000000019", m.partida = "US MIA";
    m.destino = "UY MVD", m.observacion = "Vuelo demorado", m.numerado = true, m.estado = 3,
    m.operacion = "M";
    // Saving a record whose id is 0 takes the next id. On an empty table that is 1.
    m.salvo();
    EXPECT_EQ(m.id, 1);
    // rows() joins the columns with "|". The arrival date comes back as yyyymmdd text and numerado
    // as 1.
    EXPECT_EQ(t->rows("select id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,transportista,partida,"
                      "destino,observacion,numerado,estado,operacion from MANIFIESTOS"),
              std::vector<std::string>{"1|4|1|UX 'O' 9|2081|20240315|210000000019|US MIA|UY MVD|Vuelo "
                                       "demorado|1|3|M"});

    T_manifiesto otro(&t->conn());
    ASSERT_TRUE(otro.cargo(1));
    EXPECT_EQ(otro.numero_manif, "UX 'O' 9");
    EXPECT_EQ(otro.arribo, EncodeDate(2024, 3, 15));
    EXPECT_TRUE(otro.numerado);
    // Saving a loaded record that has not changed must leave every column as it was and add no
    // second row.
    const auto antes = t->rows("select * from MANIFIESTOS");
    otro.salvo();
    EXPECT_EQ(t->rows("select * from MANIFIESTOS"), antes);
    otro.estado = 2;
    otro.salvo();
    EXPECT_EQ(t->scalar("select estado from MANIFIESTOS where id=1"), "2");
    // Loading an id with no row answers false and leaves the record as it was: its id is still 1.
    EXPECT_FALSE(otro.cargo(7));
    EXPECT_EQ(otro.id, 1);

    // Setting id back to 0 makes the next save store the same values as a new row. It takes id 2,
    // and nuevo_numero then answers the highest id plus one, which is 3.
    m.id = 0;
    m.salvo();
    EXPECT_EQ(m.id, 2);
    EXPECT_EQ(m.nuevo_numero(), 3);
    // doy_ids answers the id of every manifest with that number, in id order.
    EXPECT_EQ(m.doy_ids("UX 'O' 9"), (std::vector<int>{1, 2}));
}

// A manifest row as the tests need it.
void manifiesto(TestDatabase& t, int id, int tipo, const std::string& numero, const std::string& fecha,
                int estado = 0, int numerado = 0, const std::string& archivado = "NULL") {
    // The SQL is built by joining strings. Text values go inside single quotes, so callers pass
    // numbers with no quote in them, while archivado goes in as written ("NULL" or a digit).
    // Transport type 4 and recinto 2081 are fixed for every row.
    t.exec(
        "insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,estado,numerado,"
        "archivado) values (" +
        std::to_string(id) + ",4," + std::to_string(tipo) + ",'" + numero + "','2081','" + fecha + "'," +
        std::to_string(estado) + "," + std::to_string(numerado) + "," + archivado + ")");
}

// A bill of manifest `manif` stored by the bill record, with two goods lines, a payment line and a linked
// document; answers its id. Complete enough to pass the checks before sending unless told otherwise.
int guia(TestDatabase& t, int manif, const std::string& numero, int estado = 9, bool completa = true) {
    // The bill is stored through the bill record itself, so its goods, payment and document lines
    // are written the way the application writes them. guias_y_lineas therefore reports each such
    // bill as "id|2|1|1".
    T_conocimiento c(&t.conn(), false);
    c.inicializo();
    c.manifiesto = manif, c.numero = numero, c.estado = estado, c.Numerado = true, c.NumeroDNA = 77;
    c.operacion = "M", c.tipo_registro = "A", c.NombreCons = "Ana Pérez", c.CodDocCons = 6;
    c.NumeroCons = "12345678", c.DireccionConsig = "Rambla 1", c.NombreRemitente = "Tienda";
    // When completa is false, Descripcion is left empty. The send list then flags that bill, with
    // a note naming Descripcion.
    c.DirRemitente = "Calle 2", c.PesoBruto = 1.5, c.Bultos = 1, c.Descripcion = completa ? "Ropa" : "";
    c.MonedaFOB = 2222, c.ValorFOB = 40, c.TipoEnvio = 11;
    for (int i = 0; i < 2; ++i) {
        T_mercaderia& m = c.mercaderias.add();
        m.descripcion = "linea", m.estado = 3, m.numerado = true;
    }
    T_pago& p = c.pagos.add();
    p.formaDePago = "TC", p.emisor = "VISA", p.tarjeta = "1234", p.estado = 3, p.numerado = true;
    T_asociacion& a = c.Asoc.add();
    // The document number keeps its surrounding spaces. ListasParaEnviarValidanYAdjuntanElRegistro
    // expects them unchanged in the attached record.
    a.tipo_doc = 2, a.numero_doc = " F-1 ", a.ano_prese = 2024, a.nume_serie = 3, a.estado = 9;
    a.operacion = "A";
    c.salvo();
    // The id answered is the one salvo assigned.
    return c.id;
}

// Makes the database refuse `accion` ("delete" or "update") of the rows of `tabla` that `cuando` picks
// (a condition on old.<column>), until quito_falla().
void falla_en(TestDatabase& t, const std::string& accion, const std::string& tabla,
              const std::string& cuando) {
    // Every engine gets a trigger with the same name, falla, so quito_falla can drop it by that
    // name. Only one such trigger can exist at a time.
    switch (t.engine()) {
        case Engine::SQLite:
            // raise(abort, ...) aborts the statement, so the delete or update that fires the
            // trigger fails with that message.
            t.exec("create trigger falla before " + accion + " on " + tabla + " for each row when " + cuando +
                   " begin select raise(abort, 'falla de prueba'); end");
            break;
        case Engine::PostgreSQL:
            // Returning coalesce(new, old) lets the row through when the condition is false. On a
            // delete, new is null, so old is returned, and a before trigger in PostgreSQL must
            // return a row or the operation is skipped.
            t.exec("create function falla_prueba() returns trigger language plpgsql as $$ begin if " +
                   cuando +
                   " then raise exception 'falla de prueba'; end if; return coalesce(new, old); end $$");
            t.exec("create trigger falla before " + accion + " on " + tabla +
                   " for each row execute function falla_prueba()");
            break;
        case Engine::MariaDB:
            // SQLSTATE 45000 is the MariaDB code for an exception raised by the user. It makes the
            // triggering statement fail.
            t.exec("create trigger falla before " + accion + " on " + tabla + " for each row begin if " +
                   cuando + " then signal sqlstate '45000' set message_text='falla de prueba'; end if; end");
            break;
    }
}
void quito_falla(TestDatabase& t, const std::string& tabla) {
    // PostgreSQL names triggers per table, so the table must be given. SQLite and MariaDB names
    // are unique in the whole schema, so no table is needed.
    t.exec(t.engine() == Engine::PostgreSQL ? "drop trigger falla on " + tabla : "drop trigger falla");
}

// Each bill of the manifest with its line counts: "id:goods/payments/documents".
std::vector<std::string> guias_y_lineas(TestDatabase& t) {
    // Correlated subqueries count each bill's lines. Each result reads
    // "id|goods|payments|documents", ordered by bill id.
    return t.rows(
        "select c.id, (select count(*) from CONOC_MERCADERIAS m where m.idCono=c.id) as mercaderias, (select "
        "count(*) from CONOC_PAGOS p where p.idCono=c.id) as pagos, (select count(*) from CONOC_ASOC a where "
        "a.idcono=c.id) as documentos from CONOCIMIENTOS c order by c.id");
}
// Counts goods and payment lines whose bill row is gone. Document lines are not counted. Zero
// means the deletes left no goods or payment line behind.
int lineas_sueltas(TestDatabase& t) {
    return std::stoi(
        t.scalar("select (select count(*) from CONOC_MERCADERIAS m where not exists (select 1 from "
                 "CONOCIMIENTOS c where "
                 "c.id=m.idCono)) + (select count(*) from CONOC_PAGOS p where not exists (select 1 from "
                 "CONOCIMIENTOS c "
                 "where c.id=p.idCono))"));
}

TEST_P(Manifiesto, ConsultasPorIdNumeroYFecha) {
    T_manifiesto m(&t->conn());
    // On an empty table, the next number is 1.
    EXPECT_EQ(m.nuevo_numero(), 1);
    // For ids with no row, doy_tipo answers 0 when asked about id 0 and 1 when asked about id -1,
    // as these two expectations fix.
    EXPECT_EQ(m.doy_tipo(0), 0);
    EXPECT_EQ(m.doy_tipo(-1), 1);
    manifiesto(*t, 4, 1, "UX 9", "20240315", 0, 1);
    manifiesto(*t, 5, 0, "UX 9", "20240315");
    // The next number is the highest id plus one: 5 + 1 = 6.
    EXPECT_EQ(m.nuevo_numero(), 6);
    EXPECT_EQ(m.doy_tipo(4), 1);
    EXPECT_TRUE(m.esta_numerado(4));
    EXPECT_FALSE(m.esta_numerado(5));
    // An id with no row counts as not numbered.
    EXPECT_FALSE(m.esta_numerado(99));
    EXPECT_EQ(m.doy_codigo_manifiesto("UX 9", EncodeDate(2024, 3, 15)), 4);
    // The date must match exactly. The day after finds no manifest and answers 0.
    EXPECT_EQ(m.doy_codigo_manifiesto("UX 9", EncodeDate(2024, 3, 16)), 0);
    EXPECT_EQ(m.doyNumeroSegunId(5), "UX 9");
    // An id with no row answers an empty number.
    EXPECT_EQ(m.doyNumeroSegunId(6), "");
    // A stored manifest checked against itself is no other one.
    EXPECT_FALSE(m.existe_manifiesto("UX 9", EncodeDate(2024, 3, 15), 1, 4));
    // With 0 as the last argument, the stored manifest 4 (type 1) is found as a match.
    EXPECT_TRUE(m.existe_manifiesto("UX 9", EncodeDate(2024, 3, 15), 1, 0));
    m.modifico_estado(4, 7);
    // The quote in the operation is stored as typed, as the next expectation shows.
    m.modifico_operacion(4, "B'");
    EXPECT_EQ(t->rows("select estado, operacion from MANIFIESTOS where id=4"),
              std::vector<std::string>{"7|B'"});
    // A row stored with id 0 is not changed by modifico_estado(0, ...); its state stays 1.
    manifiesto(*t, 0, 0, "CERO", "20240315", 1);
    m.modifico_estado(0, 5);
    EXPECT_EQ(t->scalar("select estado from MANIFIESTOS where id=0"), "1");
}

TEST_P(Manifiesto, AltaCreaSoloLoQueFaltaDelParConFechaSinLocale) {
    manifiesto(*t, 1, 0, "UX 5", "20240315");
    T_manifiesto m(&t->conn());
    // Day/month/year text is parsed without depending on the locale. The entry manifest (type 0)
    // already exists, so only the exit one (type 1) is added, with id 2 and no state.
    m.alta_manifiesto("UX 5", "15/03/2024");
    EXPECT_EQ(
        t->rows("select id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,estado from MANIFIESTOS "
                "order by id"),
        (std::vector<std::string>{"1|4|0|UX 5|2081|20240315|0", "2|4|1|UX 5|2081|20240315|"}));
    m.alta_manifiesto("UX 5", "20240315");  // both there: nothing more
    // Single-digit day and month are accepted, giving 20240405. Neither of the pair exists, so
    // both are made: entry as id 3 and exit as id 4.
    m.alta_manifiesto("UX 6", "5/4/2024");
    // Each of these texts is refused, and no row is added for "UX 7": empty, an impossible day,
    // ISO form, dots, all zeros, a two-digit year.
    for (const char* malo : {"", "31/02/2024", "2024-04-05", "15.03.2024", "0/0/0000", "1/1/24"})
        m.alta_manifiesto("UX 7", malo);
    EXPECT_EQ(t->rows("select id, tipo_manif, numero_manif, fecha from MANIFIESTOS where id>2 order by id"),
              (std::vector<std::string>{"3|0|UX 6|20240405", "4|1|UX 6|20240405"}));
}

TEST_P(Manifiesto, AltaALaVezDesdeVariosPuestosHaceUnSoloPar) {
    // Called once before the threads open connections of their own.
    DBConn::PrepareProcess();
    constexpr int kPuestos = 4;
    std::vector<std::string> errores(kPuestos);
    std::atomic<int> listos{0};
    // Each thread opens its own DBConn and records its error at its own index. A failure shows
    // which workstation it came from, and the vector comparison at the end can check all of them
    // at once.
    auto puesto = [&](size_t i) {
        try {
            DBConn db;
            if (!db.Connect(t->parameters())) throw std::runtime_error("sin conexión");
            T_manifiesto m(&db);
            // A barrier: each thread counts itself ready, then spins until all four have
            // connected, so the four calls to alta_manifiesto start together. The catch also
            // counts a failed connection as ready, so the other threads do not spin forever.
            ++listos;
            while (listos.load() < kPuestos) std::this_thread::yield();
            m.alta_manifiesto("UX 8", "01/02/2024");
        } catch (const std::exception& e) {
            ++listos;
            errores[i] = e.what();
        }
    };
    std::vector<std::thread> hilos;
    for (size_t i = 0; i < kPuestos; ++i) hilos.emplace_back(puesto, i);
    for (auto& h : hilos) h.join();
    // Every entry must still be empty: no thread may fail.
    EXPECT_EQ(errores, std::vector<std::string>(kPuestos));
    // Four workstations adding the same flight at once still leave exactly one entry/exit pair.
    EXPECT_EQ(t->rows("select id, tipo_manif from MANIFIESTOS order by id"),
              (std::vector<std::string>{"1|0", "2|1"}));
}

TEST_P(Manifiesto, DoyEstadoSegunSusGuias) {
    manifiesto(*t, 1, 0, "TODAS9", "20240301", 5);
    manifiesto(*t, 2, 0, "NUMERADO", "20240301", 5, 1);
    manifiesto(*t, 3, 0, "VACIO", "20240301", 5);
    // Manifest 1 has two bills in state 9 and must come out as 2. Numbered manifest 2, with one
    // bill in state 4, must come out as 3. Manifest 3 has no bills and keeps its 5. The states are
    // written back to the rows.
    guia(*t, 1, "A1", 9);
    guia(*t, 1, "A2", 9);
    guia(*t, 2, "B1", 4);
    T_manifiesto m(&t->conn());
    EXPECT_EQ(m.doy_estado(1), 2);
    EXPECT_EQ(m.doy_estado(2), 3);
    EXPECT_EQ(m.doy_estado(3), 5);
    EXPECT_EQ(t->rows("select id, estado from MANIFIESTOS order by id"),
              (std::vector<std::string>{"1|2", "2|3", "3|5"}));
    // An id without manifest: nothing stored, not even the manifest last loaded.
    m.estado = 8;
    const auto antes = t->rows("select * from MANIFIESTOS order by id");
    EXPECT_EQ(m.doy_estado(42), 0);
    EXPECT_EQ(m.id, 3);
    EXPECT_EQ(t->rows("select * from MANIFIESTOS order by id"), antes);
}

TEST_P(Manifiesto, BajoDesligaLasGuiasSegunElTipoGuardado) {
    manifiesto(*t, 1, 0, "ENTRA", "20240301");
    manifiesto(*t, 2, 1, "SALE", "20240301");
    const int a = guia(*t, 1, "A1");
    const int b = guia(*t, 2, "B1");
    // The bill points at manifest 7, which has no row.
    const int c = guia(*t, 7, "C1");  // of a manifest that is not there
    T_manifiesto m(&t->conn());
    m.inicializar();  // the record says -1; the database says entry
    // The record's -1 is ignored. The stored entry type applies, so bill a ends with manifest,
    // numbered flag and customs number all 0.
    m.bajo(1);
    m.tipo_manif = 0;  // the record says entry; the database says exit
    // The stored exit type applies despite the record's 0, so bill b ends with manifest -1.
    m.bajo(2);
    // Deleting a manifest with no row leaves bill c, which points at it, untouched.
    m.bajo(7);
    EXPECT_EQ(t->scalar("select count(*) from MANIFIESTOS"), "0");
    const std::string q = "select manifiesto, numerado, numerodna from CONOCIMIENTOS where id=";
    // scalar answers the first column of the first row.
    EXPECT_EQ(t->scalar(q + std::to_string(a)), "0");
    EXPECT_EQ(t->rows(q + std::to_string(a)), std::vector<std::string>{"0|0|0"});
    EXPECT_EQ(t->rows(q + std::to_string(b)), std::vector<std::string>{"-1|0|0"});
    EXPECT_EQ(t->rows(q + std::to_string(c)), std::vector<std::string>{"7|1|77"});
    // bajo removes only the manifests. All three bills remain, with their lines.
    EXPECT_EQ(guias_y_lineas(*t).size(), 3u);
}

TEST_P(Manifiesto, BajoConConocimientosBorraCadaGuiaEnteraYSeRetoma) {
    manifiesto(*t, 1, 0, "MAL", "20240301");
    manifiesto(*t, 2, 0, "OTRO", "20240301");
    const int a = guia(*t, 1, "A1"), b = guia(*t, 1, "A2"), c = guia(*t, 1, "A3");
    const int otra = guia(*t, 2, "B1");
    // The payment lines of the second bill cannot be deleted: the run stops there.
    falla_en(*t, "delete", "CONOC_PAGOS", "old.idCono=" + std::to_string(b));
    T_manifiesto m(&t->conn());
    // The expected outcome: bill a is gone entirely, while b, c, the other manifest's bill and
    // manifest 1 itself all remain whole. No goods or payment line is left without its bill.
    EXPECT_THROW(m.bajo_con_conocimientos(1), DatabaseError);
    const std::string entera = "|2|1|1";
    EXPECT_EQ(guias_y_lineas(*t),
              (std::vector<std::string>{std::to_string(b) + entera, std::to_string(c) + entera,
                                        std::to_string(otra) + entera}));
    EXPECT_EQ(t->scalar("select count(*) from MANIFIESTOS where id=1"), "1");
    EXPECT_EQ(lineas_sueltas(*t), 0);
    quito_falla(*t, "CONOC_PAGOS");
    // With the trigger removed, the same call finishes. The remaining bills and manifest 1 go, and
    // manifest 2 and its bill stay.
    m.bajo_con_conocimientos(1);
    EXPECT_EQ(guias_y_lineas(*t), std::vector<std::string>{std::to_string(otra) + entera});
    EXPECT_EQ(t->rows("select id from MANIFIESTOS"), std::vector<std::string>{"2"});
    EXPECT_EQ(lineas_sueltas(*t), 0);
    // Bill a's document lines were deleted along with it.
    EXPECT_EQ(t->scalar("select count(*) from CONOC_ASOC where idcono=" + std::to_string(a)), "0");
}

// Another workstation storing a bill in the manifest (inside its transaction, under the manifest's lock)
// when the manifest is deleted: the delete waits for it, whenever it starts, so the bill is detached or
// deleted with the others and none is left pointing at a manifest that is gone. A delete that cannot wait
// any longer gives up having changed nothing.
TEST_P(Manifiesto, BajoEsperaALaEstacionQueGuardaEnElManifiesto) {
    DBConn::PrepareProcess();
    // Two rounds: bajo, which detaches bills, and bajo_con_conocimientos, which deletes them. Each
    // round uses a fresh database because the first one deletes the manifest.
    for (const bool conGuias : {false, true}) {
        SCOPED_TRACE(conGuias);
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
        manifiesto(*t, 1, 0, "UX 1", "20240301");
        const int antes = guia(*t, 1, "A1");
        DBConn otra;
        ASSERT_TRUE(otra.Connect(t->parameters()));
        // The other connection opens a transaction and takes manifest 1's lock. It inserts bill 50
        // and holds both, uncommitted, until commit below.
        auto guardando = std::make_unique<Transaction>(otra);
        otra.TakeLock(candado_conocimientos(1));
        TImpQuery q(&otra, true);
        q.Ejecuto(
            {"insert into CONOCIMIENTOS (id, numero, manifiesto, numerado, numerodna) values (50, 'A2', 1, "
             "1, 7)"});
        q.Close();
        T_manifiesto m(&t->conn());
        // SQLite has no named locks: its one writer at a time already makes the delete wait, up to the
        // driver's own timeout.
        if (!conGuias && GetParam() != Engine::SQLite) {
            t->conn().SetLockWait(1);
            try {
                m.bajo(1);
                ADD_FAILURE() << "borrado sin esperar";
            } catch (const DatabaseError& e) {
                EXPECT_NE(std::string(e.what()).find("guardando en el mismo manifiesto"), std::string::npos)
                    << e.what();
            }
            // A longer wait is restored so the next delete can outlast the other transaction.
            t->conn().SetLockWait(60);
            EXPECT_EQ(t->scalar("select count(*) from MANIFIESTOS"), "1");
            EXPECT_EQ(t->scalar("select manifiesto from CONOCIMIENTOS where id=" + std::to_string(antes)),
                      "1");
        }
        std::string error;
        // The delete runs on its own thread while the main thread commits. Whether it starts
        // before or after the commit, it must finish without error, having seen bill 50.
        std::thread borrado([&] {
            try {
                conGuias ? m.bajo_con_conocimientos(1) : m.bajo(1);
            } catch (const std::exception& e) {
                error = e.what();
            }
        });
        guardando->commit();
        borrado.join();
        EXPECT_EQ(error, "");
        EXPECT_EQ(t->scalar("select count(*) from MANIFIESTOS"), "0");
        // bajo leaves both bills, bill 50 included, detached with every field 0.
        // bajo_con_conocimientos leaves none.
        const std::vector<std::string> quedan =
            conGuias ? std::vector<std::string>{}
                     : std::vector<std::string>{std::to_string(antes) + "|0|0|0", "50|0|0|0"};
        EXPECT_EQ(t->rows("select id, manifiesto, numerado, numerodna from CONOCIMIENTOS order by id"),
                  quedan);
        EXPECT_EQ(lineas_sueltas(*t), 0);
    }
}

TEST_P(Manifiesto, ModificoConocimientosDejaLosRepetidosYAvisaLaFalla) {
    manifiesto(*t, 1, 0, "VIEJO", "20240301");
    manifiesto(*t, 2, 0, "NUEVO", "20240301");
    const int a = guia(*t, 1, "A1"), b = guia(*t, 1, "A2");
    guia(*t, 2, "A2");
    // A bill on the target manifest with no number. It must not stop A1 from moving.
    t->exec("insert into CONOCIMIENTOS (id, manifiesto) values (90, 2)");  // no number on the target
    T_manifiesto m(&t->conn());
    // A1 moves to manifest 2. A2 stays on 1 because manifest 2 already has an A2.
    m.modifico_conocimientos(1, 2);
    EXPECT_EQ(t->scalar("select manifiesto from CONOCIMIENTOS where id=" + std::to_string(a)), "2");
    EXPECT_EQ(t->scalar("select manifiesto from CONOCIMIENTOS where id=" + std::to_string(b)), "1");
    // Any update of a bill still on manifest 1 now fails. The move to 3 throws DatabaseError, and
    // bill b stays on 1.
    falla_en(*t, "update", "CONOCIMIENTOS", "old.manifiesto=1");
    EXPECT_THROW(m.modifico_conocimientos(1, 3), DatabaseError);
    quito_falla(*t, "CONOCIMIENTOS");
    EXPECT_EQ(t->scalar("select manifiesto from CONOCIMIENTOS where id=" + std::to_string(b)), "1");
}

TEST_P(Manifiesto, DejoTodoSinNumerarTocaSoloLaNumeracion) {
    manifiesto(*t, 1, 0, "NUM", "20240301", 3, 1);
    const int a = guia(*t, 1, "A1", 4);
    // A bill on manifest 0, whose numbering must stay as it is.
    const int otra = guia(*t, 0, "P1", 4);
    // Every document line is set to state 3, then bill a gets a second line, with operation M at
    // order 1.
    t->exec("update CONOC_ASOC set estado=3");
    t->exec("insert into CONOC_ASOC (idcono, orden, estado, operacion) values (" + std::to_string(a) +
            ", 1, 3, 'M')");
    const std::string cols =
        "select numero, nombrecons, numerado, numerodna, operacion, estado, tipo_registro, "
        "PesoBruto from CONOCIMIENTOS where id=";
    const std::string antes = t->rows(cols + std::to_string(a)).at(0);
    const auto manifAntes = t->rows("select * from MANIFIESTOS");
    T_manifiesto m(&t->conn());
    m.dejo_todo_sin_numerar(1);
    // Only the numbering changes: numbered flag and customs number become 0 and operation becomes
    // empty, while number, state, record type and weight keep their values.
    EXPECT_EQ(t->rows(cols + std::to_string(a)), std::vector<std::string>{"A1|Ana Pérez|0|0||4|A|1.5"})
        << antes;
    EXPECT_EQ(t->rows("select estado, numerado from CONOC_MERCADERIAS where idCono=" + std::to_string(a)),
              (std::vector<std::string>{"9|0", "9|0"}));
    EXPECT_EQ(t->rows("select estado, numerado from CONOC_PAGOS where idCono=" + std::to_string(a)),
              std::vector<std::string>{"9|0"});
    // The document line with operation A goes back to state 9. The one with operation M keeps its
    // 3.
    EXPECT_EQ(t->rows("select operacion, estado from CONOC_ASOC where idcono=" + std::to_string(a) +
                      " order by orden"),
              (std::vector<std::string>{"A|9", "M|3"}));
    EXPECT_EQ(t->rows(cols + std::to_string(otra)), std::vector<std::string>{"P1|Ana Pérez|1|77|M|4|A|1.5"});
    // The manifest row itself is left as it was, numbered flag included.
    EXPECT_EQ(t->rows("select * from MANIFIESTOS"), manifAntes);
}

TEST_P(Manifiesto, ListasDeManifiestosVivosYArchivados) {
    manifiesto(*t, 1, 0, "B", "20240301", 2);
    manifiesto(*t, 2, 0, "A", "20240301", 3, 0, "0");
    manifiesto(*t, 3, 0, "C", "20240310");
    manifiesto(*t, 4, 0, "VIEJO", "20230101", 0, 0, "1");
    // A stored date that is not a real date. The list shows it as an empty subitem.
    manifiesto(*t, 5, 1, "S", "2024031X");
    T_manifiesto m(&t->conn());
    ListModel l;
    // A row added beforehand checks that cargo_listview clears the list first.
    l.add().caption = "previa";
    // The exit side (1) gives the "Pendientes" header and the one exit manifest.
    m.cargo_listview(l, 1);
    ASSERT_EQ(l.count(), 2);  // never the edition rows on the exit side
    EXPECT_EQ(l.rows[0].caption, "Pendientes");
    EXPECT_EQ(l.rows[0].stateIndex, -1);
    EXPECT_EQ(l.rows[0].data, 0);
    EXPECT_EQ(l.rows[1].subItems, std::vector<std::string>{""});  // a stored date that is no date
    // Every update bracket opened while filling the list was closed.
    EXPECT_EQ(l.updateDepth, 0);

    // Edicion2 is read from a settings file under XDG_CONFIG_HOME, so the variable points at a
    // temporary directory. It is restored before any assertion, so a failing check cannot leave it
    // redirected.
    test::TempDir config;
    const char* antes = std::getenv("XDG_CONFIG_HOME");
    const std::string guardado = antes ? antes : "";
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ASSERT_TRUE(grabo_ini("", "Manifiestos", "Edicion2", "SI"));
    m.cargo_listview(l, 0);
    if (antes)
        setenv("XDG_CONFIG_HOME", guardado.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_GE(l.count(), 2);
    EXPECT_EQ(l.rows[1].stateIndex, 999998);  // the one edition row that is on
    EXPECT_EQ(l.rows[1].data, 0);
    // Only rows with data are collected. The expected values show the layout: caption is the
    // number, subitem is the date, imageIndex is the state and stateIndex is the id. Rows are
    // newest first, with A before B on the same day. VIEJO, archived with 1, is left out, while
    // "0" and NULL count as live.
    std::vector<std::string> filas;
    for (const auto& f : l.rows)
        if (f.data)
            filas.push_back(f.caption + " " + f.subItems.at(0) + " " + std::to_string(f.imageIndex) + " " +
                            std::to_string(f.stateIndex));
    EXPECT_EQ(l.rows[0].stateIndex, 0);
    EXPECT_EQ(filas, (std::vector<std::string>{"C 10/03/2024 0 3", "A 01/03/2024 3 2", "B 01/03/2024 2 1"}));

    // Manifest 2 is archived and manifest 4 is unarchived.
    m.marco_archivado(true, 2);
    m.marco_archivado(false, 4);
    // With true, the list holds the entry manifests that are not archived, oldest date first, with
    // the raw yyyymmdd date as the second subitem. With false, it holds only the archived one, id
    // 2.
    m.cargo_lista_arch(true, l, 0);
    filas.clear();
    for (const auto& f : l.rows)
        filas.push_back(f.caption + " " + f.subItems.at(0) + " " + f.subItems.at(1) + " " +
                        std::to_string(f.stateIndex) + (f.checked ? " marcada" : ""));
    EXPECT_EQ(filas, (std::vector<std::string>{"ENTRADA VIEJO 20230101 4", "ENTRADA B 20240301 1",
                                               "ENTRADA C 20240310 3"}));
    m.cargo_lista_arch(false, l, 0);
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l.rows[0].stateIndex, 2);
    // Side 1 lists exit manifests only, with the caption SALIDA.
    m.cargo_lista_arch(true, l, 1);
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l.rows[0].caption, "SALIDA");

    ComboModel combo;
    // Distinct numbers dated from 1 to 10 March, in alphabetical order: A, B and C. S has no valid
    // date and VIEJO is outside the range.
    m.distintosManifiestosEnRangoDeFecha(combo, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 10));
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.items[0].text, "A");
    manifiesto(*t, 6, 1, "C", "20240302");
    // Both C manifests are in March, so there are two dates, newest first.
    m.distintasFechasParaUnManifiesto(combo, "C", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.items[0].text, "10/03/2024");
    EXPECT_EQ(combo.items[1].text, "02/03/2024");
}

TEST_P(Manifiesto, VuelosPredeclarados) {
    T_manifiesto m(&t->conn());
    // Numbers with an underscore, a space and a quote check both matching and ordering.
    m.agrego_manifiesto_predeclarado("UX_2", "US MIA", "UY MVD");
    m.agrego_manifiesto_predeclarado("UX 1", "BR GRU", "UY MVD");
    m.agrego_manifiesto_predeclarado("UXA2", "CL SCL", "UY MVD");
    m.agrego_manifiesto_predeclarado("O'H", "US ORD", "UY MVD");
    // Every flight is set to type 0, then a type 1 flight is added. The type 0 combo must leave
    // that one out.
    t->exec("update MANIFIESTOSDECLARADOS set tipo=0");
    t->exec(
        "insert into MANIFIESTOSDECLARADOS (numero, partida, destino, tipo) values ('UX 0', 'UY MVD', "
        "'US MIA', 1)");
    try {
        // A number already declared is refused with a DatabaseError that names it, even though its
        // origin differs.
        m.agrego_manifiesto_predeclarado("UX 1", "AR EZE", "UY MVD");
        ADD_FAILURE() << "a number already declared was taken";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("UX 1 ya está declarado"), std::string::npos) << e.what();
    }
    ComboModel combo;
    m.cargo_combo_vuelos(combo, 0);
    std::vector<std::string> textos;
    for (const auto& i : combo.items) textos.push_back(i.text);
    // The expected order matches the byte order of the characters: space, then letter, then
    // underscore.
    EXPECT_EQ(textos, (std::vector<std::string>{"O'H", "UX 1", "UXA2", "UX_2"}));
    // Empty combo text matches no item, so nothing is selected.
    EXPECT_EQ(combo.itemIndex, -1);
    combo.text = "UX_";  // "_" is a character typed, not a wildcard
    m.cargo_combo_vuelos(combo, 0);
    // Only UX_2 starts with "UX_". The typed text is kept and nothing is selected, since no item
    // matches it exactly.
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.text, "UX_");
    EXPECT_EQ(combo.itemIndex, -1);
    combo.text = "UX 1";
    m.cargo_combo_vuelos(combo, 0);
    // Text that equals an item selects it.
    EXPECT_EQ(combo.itemIndex, 0);
    std::string partida = "antes", destino = "antes";
    // An unknown number leaves both output strings untouched.
    m.cargo_datos_manif("NO", partida, destino);
    EXPECT_EQ(partida + destino, "antesantes");
    m.cargo_datos_manif("O'H", partida, destino);
    EXPECT_EQ(partida + "|" + destino, "US ORD|UY MVD");
}

TEST_P(Manifiesto, TransaccionesEnProceso) {
    manifiesto(*t, 3, 0, "UX 3", "20240315");
    T_manifiesto m(&t->conn());
    m.agrego_en_proceso(3, "T-2");
    m.agrego_en_proceso(9, "T-1");
    // Transaction T-2 already exists, so it keeps manifest 3.
    m.agrego_en_proceso(4, "T-2");  // already there: kept as it was
    const auto filas = t->rows("select * from PENDIENTES order by idtransaccion");
    ASSERT_EQ(filas.size(), 2u);
    // Stored in the table's own column order: id, date, time, manifest.
    EXPECT_EQ(filas[1].substr(0, 4), "T-2|");
    EXPECT_EQ(filas[1].substr(filas[1].size() - 2), "|3");
    // Only the length is checked, against an 8-digit date and an hh:mm:ss time, because the actual
    // values are taken when the row is stored.
    EXPECT_EQ(filas[1].size(), std::string("T-2|20240315|12:00:00|3").size());
    EXPECT_EQ(m.doy_id_por_IdTransaccion("T-2"), 3);
    // An unknown transaction answers 0.
    EXPECT_EQ(m.doy_id_por_IdTransaccion("T-3"), 0);
    ListModel l;
    m.cargo_en_proceso(l);
    ASSERT_EQ(l.count(), 2);
    // Rows are in transaction-id order. Manifest 9 has no row, so T-1 shows "No Encontrado", while
    // T-2 shows its manifest's number and date.
    EXPECT_EQ(l.rows[0].caption, "T-1");
    EXPECT_EQ(l.rows[0].subItems.at(2), "No Encontrado");
    EXPECT_EQ(l.rows[1].subItems.at(2), "UX 3 - 15/03/2024");
    EXPECT_EQ(l.rows[1].subItems.at(0), FormatDateTime("dd/MM/yyyy", Date()));
    // Only the named transaction is removed.
    m.elimino_transaccion("T-1");
    EXPECT_EQ(t->rows("select idtransaccion from PENDIENTES"), std::vector<std::string>{"T-2"});
}

TEST_P(Manifiesto, ListasParaEnviarValidanYAdjuntanElRegistro) {
    manifiesto(*t, 1, 0, "UX 1", "20240301");
    const int bien = guia(*t, 1, "B-OK");
    const int mal = guia(*t, 1, "A-MAL", 9, false);
    // In state 4 this bill is left out of the bills to send.
    guia(*t, 1, "C-NO", 4);  // not ready to send
    // Bill "B-OK" becomes a modification with operation B and customs number 5, so its row shows
    // MODIFICACION and BAJA.
    t->exec("update CONOCIMIENTOS set tipo_registro='M', operacion='B', numerodna=5 where id=" +
            std::to_string(bien));
    T_conocimiento c(&t->conn(), false);
    T_operaciones ops(&t->conn());
    T_tipo_envio tipos(&t->conn());
    T_tipo_doc_dna docs(&t->conn());
    T_manifiesto m(&t->conn());
    ListModel l;
    // Without catalogs set, the call throws logic_error. seteo_catalogos must come first.
    EXPECT_THROW(m.muestro_conocimientos_a_enviar(l, 1), std::logic_error);
    m.seteo_catalogos(&c, &ops, &tipos, &docs);
    m.muestro_conocimientos_a_enviar(l, 1);
    // The incomplete bill is listed, unchecked, with image 1 and a note about Descripcion, and
    // carries a TRegistro holding its id. The complete bill is checked, with image 0.
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l.rows[0].caption, "A-MAL");
    EXPECT_EQ(l.rows[0].subItems, (std::vector<std::string>{"ALTA", "", "Tipo: I", ""}));
    EXPECT_EQ(l.rows[0].imageIndex, 1);
    EXPECT_FALSE(l.rows[0].checked);
    EXPECT_NE(l.rows[0].note.find("Descripcion"), std::string::npos);
    EXPECT_EQ(std::any_cast<TRegistro>(l.rows[0].adjunto).IdConoc, mal);
    EXPECT_EQ(l.rows[1].subItems, (std::vector<std::string>{"MODIFICACION", "BAJA", "Tipo: I", ""}));
    EXPECT_EQ(l.rows[1].imageIndex, 0);
    EXPECT_TRUE(l.rows[1].checked);

    m.muestro_asociaciones_a_enviar(l, 1);
    // The documents list also includes the document of the bill in state 4.
    ASSERT_EQ(l.count(), 3);  // the bill not ready to send has its document ready too
    const ListRow& f = l.rows[0];
    EXPECT_EQ(f.caption, "B-OK");  // customs number 5, before the others' 77
    EXPECT_EQ(f.subItems, (std::vector<std::string>{"ALTA", "FACTURA COMERCIAL", "F-1", ""}));
    const auto& r = std::any_cast<const TRegistro&>(f.adjunto);
    EXPECT_EQ(r.IdConoc, bien);
    EXPECT_EQ(r.NroDna, 5);
    // The attached record keeps the document number with its spaces, plus its year, series,
    // operation and order 0.
    EXPECT_EQ(r.NroDoc, " F-1 ");
    EXPECT_EQ(r.AnoDocumento, 2024);
    EXPECT_EQ(r.SerieDocumento, 3);
    EXPECT_EQ(r.Operacion, "A");
    EXPECT_EQ(r.Orden, 0);
}

// Creates the suite once per engine and names each instance with that engine's label.
INSTANTIATE_TEST_SUITE_P(Motores, Manifiesto, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
