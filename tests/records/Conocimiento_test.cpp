// The bill record on real SQLite, PostgreSQL and MariaDB databases: save, load and re-save with lines of
// every kind, a save or delete that fails half-way, grouping, identity-card marks and the lookups by number.
#include "records/Conocimiento.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/DatabaseError.h"
#include "data/TImpQuery.h"
#include "records/Configuracion.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

// Texts that break naive quoting or a narrow character set.
const std::string kComillas = "O'Neil \"el \\\\ viejo\" \\";
// Multi-byte UTF-8 text, including characters of four bytes, so every engine's text columns must
// keep more than a narrow charset can.
const std::string kEmoji = "Caja 📦 frágil ✈️";
// Right-to-left script, which must come back in the same byte order it was stored in.
const std::string kDerecha = "שלום עליכם";

// Numbers go through the same conversion the query layer uses, so a value that survives a round
// trip prints the same text on both sides of a comparison.
std::string d(double v) {
    return TImpQuery::FloatToStr(v);
}

// Every stored field of the record and of its lines, one "name=value" text each, so a difference names
// itself.
std::vector<std::string> describo(const T_conocimiento& c) {
    std::vector<std::string> v;
    // `t` appends one "name=value" entry and `i` widens integers and booleans to long before
    // printing them.
    auto t = [&](const std::string& k, const std::string& s) { v.push_back(k + "=" + s); };
    auto i = [&](const std::string& k, long n) { t(k, std::to_string(n)); };
    // The comma operator chains the appends in a fixed order, so two descriptions compare entry by
    // entry and a lost or extra line shows as a length difference.
    i("id", c.id), i("manifiesto", c.manifiesto), t("numero", c.numero), t("NombreCons", c.NombreCons);
    i("CodDocCons", c.CodDocCons), t("NumeroCons", c.NumeroCons), t("DireccionConsig", c.DireccionConsig);
    t("TelefonoCons", c.TelefonoCons), t("CorreoCons", c.CorreoCons), i("Numerado", c.Numerado);
    i("estado", c.estado), i("NumeroDNA", c.NumeroDNA), i("Pais", c.Pais), t("embarque", c.embarque);
    t("descarga", c.descarga), t("master", c.master), t("operacion", c.operacion);
    t("tipo_registro", c.tipo_registro), t("NombreRemitente", c.NombreRemitente);
    t("DirRemitente", c.DirRemitente), t("TelRemitente", c.TelRemitente), i("opera", c.opera);
    t("PesoBruto", d(c.PesoBruto)), t("TipoBulto", c.TipoBulto), t("Bultos", d(c.Bultos));
    t("Descripcion", c.Descripcion), t("sust_peli", c.sust_peli), i("dnamaster", c.dnamaster);
    i("TipoEnvio", c.TipoEnvio), i("MonedaFOB", c.MonedaFOB), t("ValorFOB", d(c.ValorFOB));
    i("MonedaFlete", c.MonedaFlete), t("ValorFlete", d(c.ValorFlete)), i("padre", c.padre);
    i("obsequio", c.obsequio), i("noexpresa", c.noexpresa), i("pagoConfirmado", c.pagoConfirmado);
    i("TipoDocRemitente", c.TipoDocRemitente), t("DocumentoRemitente", c.DocumentoRemitente);
    t("fechaNacimientoCons", c.fechaNacimientoCons), i("validoFecha", c.validoFecha);
    i("cantEncomiendas", c.cantEncomiendas), t("MailAgente", c.MailAgente);
    // Each line is flattened with '|' between its fields, in the same field order for every line
    // of that kind.
    for (const auto& p : c.partidas)
        t("partida", p.partida + "|" + std::to_string(p.pais_origen) + "|" + p.operacion + "|" +
                         std::to_string(p.numerado) + "|" + std::to_string(p.estado));
    for (const auto& m : c.mercaderias)
        t("mercaderia", m.tipoDeMercaderia + "|" + m.descripcion + "|" + std::to_string(m.moneda) + "|" +
                            std::to_string(m.uc) + "|" + d(m.valor) + "|" + std::to_string(m.cantidad) + "|" +
                            m.tipo_registro + "|" + std::to_string(m.estado) + "|" +
                            std::to_string(m.numerado));
    for (const auto& p : c.pagos)
        t("pago", p.formaDePago + "|" + p.emisor + "|" + p.tarjeta + "|" + p.tipo_registro + "|" +
                      std::to_string(p.estado) + "|" + std::to_string(p.numerado));
    for (const auto& a : c.Asoc)
        t("asoc", std::to_string(a.tipo_doc) + "|" + d(a.cantidad) + "|" + a.numero_doc + "|" +
                      std::to_string(a.aduana) + "|" + std::to_string(a.ano_prese) + "|" +
                      std::to_string(a.nume_serie) + "|" + std::to_string(a.estado) + "|" +
                      std::to_string(a.numerado) + "|" + a.operacion);
    for (const auto& m : c.imagenes)
        t("imagen", std::to_string(m.secuencial) + "|" + std::to_string(m.numero) + "|" + m.tipo_registro +
                        "|" + std::to_string(m.estado) + "|" + std::to_string(m.numerado));
    for (const auto& u : c.vuces)
        t("vuce", u.codigo + "|" + u.numero + "|" + std::to_string(u.linea) + "|" + d(u.cantidad) + "|" +
                      d(u.valor) + "|" + d(u.peso) + "|" + u.tipo_registro + "|" + std::to_string(u.estado) +
                      "|" + std::to_string(u.numerado));
    return v;
}

// A bill with every field set and two lines of each kind.
void lleno(T_conocimiento& c, int manifiesto) {
    // Starts from the record's own reset, so any field the reset sets and this function does not
    // set is checked too.
    c.inicializo();
    // The reset leaves these to the caller.
    c.Asoc.Clear(), c.imagenes.Clear(), c.vuces.Clear();
    c.manifiesto = manifiesto;
    // For manifest 3 this gives "KQZ3 001", the number the over-long description test expects in
    // its error message.
    c.numero = "KQZ" + std::to_string(manifiesto) + " 001";
    c.NombreCons = kComillas;
    c.CodDocCons = 2;
    c.NumeroCons = "1234567-8";
    c.DireccionConsig = kDerecha + " 18 de Julio";
    c.TelefonoCons = "099 123 456";
    c.CorreoCons = "jose@example.com";
    c.Numerado = true;
    c.estado = 9;
    c.NumeroDNA = 445566;
    c.Pais = 840;
    c.embarque = "US MIA";
    c.descarga = "UY MVD";
    c.master = "369-1234 5675";
    c.operacion = "X";
    c.tipo_registro = "M";
    c.NombreRemitente = kEmoji;
    // A trailing backslash checks that a value ending in an escape character is quoted whole.
    c.DirRemitente = "410 Terry Ave N\\";
    c.TelRemitente = "+1 206";
    c.opera = 3;
    c.PesoBruto = 12.5;
    c.TipoBulto = "PCS";
    c.Bultos = 2;
    // The angle brackets show whether a load for messages strips them.
    c.Descripcion = "Auriculares <inalámbricos>";
    c.sust_peli = "N";
    c.dnamaster = 77;
    c.TipoEnvio = 11;
    c.MonedaFOB = 2225;
    c.ValorFOB = 199.99;
    c.MonedaFlete = 2225;
    c.ValorFlete = 0.25;
    c.obsequio = true;
    c.noexpresa = false;
    c.pagoConfirmado = true;
    c.TipoDocRemitente = 4;
    c.DocumentoRemitente = "AB-9";
    c.fechaNacimientoCons = "19850412";
    c.validoFecha = 1;
    c.MailAgente = "agente@example.com";
    // Builds two lines of each of the six kinds, and `k` alternates the numbered flag so that both
    // values are stored and read back.
    for (int k = 1; k <= 2; ++k) {
        const std::string s = std::to_string(k);
        auto& p = c.partidas.add();
        p = {"0101.10." + s, 32, "A", k == 1, 9};
        auto& m = c.mercaderias.add();
        m.tipoDeMercaderia = "000" + s, m.descripcion = kEmoji + " " + s, m.moneda = 2225, m.uc = 1;
        m.valor = 19.75 * k, m.cantidad = k, m.tipo_registro = "A", m.estado = 9, m.numerado = k == 2;
        auto& g = c.pagos.add();
        g.formaDePago = "TC", g.emisor = "VISA" + s, g.tarjeta = "4111" + s, g.tipo_registro = "A",
        g.estado = 9;
        auto& a = c.Asoc.add();
        // The document number carries the quoting text plus a digit, so detail tables are tested
        // for quoting as well as the bill row.
        a.tipo_doc = k, a.cantidad = 1.5 * k, a.numero_doc = kComillas + s, a.aduana = 1, a.ano_prese = 2024;
        a.nume_serie = k, a.estado = 9, a.numerado = k == 1, a.operacion = "A";
        auto& i = c.imagenes.add();
        i.secuencial = k, i.numero = 100 + k, i.tipo_registro = "A", i.estado = 9, i.numerado = k == 2;
        auto& u = c.vuces.add();
        u.codigo = "V" + s, u.numero = kDerecha + s, u.linea = k, u.cantidad = 3, u.valor = 4.5,
        u.peso = 0.125;
        // Permit lines are never numbered.
        u.tipo_registro = "A", u.estado = 9, u.numerado = false;
    }
}

// What the database holds for bill `id`: its row and the rows of its six detail tables.
std::vector<std::string> guardado(TestDatabase& t, int id) {
    // The id is an int, so concatenating it into the SQL needs no quoting.
    const std::string k = std::to_string(id);
    std::vector<std::string> v;
    // Every query orders its rows so that two snapshots compare line by line.
    for (const std::string& sql : {"select * from CONOCIMIENTOS where id=" + k,
                                   "select * from PARTIDAS_ARANC where idConoc=" + k + " order by Orden",
                                   "select * from CONOC_MERCADERIAS where idCono=" + k + " order by orden",
                                   "select * from CONOC_PAGOS where idCono=" + k + " order by orden",
                                   "select * from CONOC_ASOC where idcono=" + k + " order by orden",
                                   "select * from CONOC_IMAGENES where idCono=" + k + " order by secuencial",
                                   "select * from CONOC_VUCE where idCono=" + k + " order by linea"}) {
        // The SQL text is pushed first as a header. A bill with no rows therefore still yields
        // seven entries, which the delete test counts on.
        v.push_back(sql);
        // Each row arrives as one text with '|' between columns, as the expected values elsewhere
        // in this suite show.
        for (auto& r : t.rows(sql)) v.push_back(std::move(r));
    }
    return v;
}

// A statement on `tabla` (INSERT or DELETE) that the database refuses, as each engine writes a trigger.
void falla_en(TestDatabase& t, const std::string& tabla, const std::string& cuando) {
    // Each engine spells a refusing trigger differently. SQLite raises ABORT inside the trigger
    // body, PostgreSQL needs a separate plpgsql function, and MariaDB signals SQLSTATE 45000.
    // Every variant is named "falla" so it can be dropped by that name.
    switch (t.engine()) {
        case Engine::SQLite:
            t.exec("create trigger falla before " + cuando + " on " + tabla +
                   " begin select raise(abort, 'falla'); end");
            break;
        case Engine::PostgreSQL:
            // "create or replace" lets this run twice in one test, because the function outlives
            // the trigger that is dropped.
            t.exec(
                "create or replace function falla() returns trigger language plpgsql as $$ begin raise "
                "exception "
                "'falla'; "
                "end $$");
            // `cuando` is "insert" or "delete", and the trigger fires before each row of that
            // statement.
            t.exec("create trigger falla before " + cuando + " on " + tabla +
                   " for each row execute function falla()");
            break;
        case Engine::MariaDB:
            t.exec("create trigger falla before " + cuando + " on " + tabla +
                   " for each row signal sqlstate '45000' set message_text = 'falla'");
            break;
    }
}

// Every test runs once per engine on a fresh database.
class Conocimiento : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        // The schema is provisioned before any record is built on the connection.
        test::provisiono(*t);
        // With false, construction skips the start-up index maintenance that the maintenance test
        // shows with true.
        c = std::make_unique<T_conocimiento>(&t->conn(), false);
    }
    // Reads the single value of a one-value query as text.
    std::string uno(const std::string& sql) { return t->scalar(sql); }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<T_conocimiento> c;
};

TEST_P(Conocimiento, GuardaCargaYRegrabaSinPerderNada) {
    lleno(*c, 3);
    // A first save into an empty table returns 2 and assigns id 1.
    EXPECT_EQ(c->salvo(), 2);
    EXPECT_EQ(c->id, 1);
    const auto escrito = describo(*c);
    // The stored rows are snapshotted before any reload, so the re-save can be compared byte for
    // byte.
    const auto filas = guardado(*t, 1);

    // A separate record loads the bill, so nothing left over in the saving record can make the
    // comparison pass.
    T_conocimiento otro(&t->conn(), false);
    ASSERT_TRUE(otro.cargo(1));
    EXPECT_EQ(describo(otro), escrito);
    // Positions as stored: from 1 for goods and payments, from 0 for linked documents.
    EXPECT_EQ(t->rows("select orden from CONOC_MERCADERIAS where idCono=1 order by orden"),
              (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(t->rows("select orden from CONOC_ASOC where idcono=1 order by orden"),
              (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(uno("select MailAgente from CONOCIMIENTOS where id=1"), "agente@example.com");

    // A re-save of what was loaded changes no stored byte and duplicates no line.
    otro.salvo();
    EXPECT_EQ(guardado(*t, 1), filas);
    otro.cargo(1);
    EXPECT_EQ(describo(otro), escrito);

    // The next new bill takes the next id.
    lleno(*c, 4);
    // The id is cleared so the save inserts a new bill. It gets 2, one past the only stored id.
    c->id = 0;
    c->salvo();
    EXPECT_EQ(c->id, 2);
}

TEST_P(Conocimiento, CargarUnaGuiaQueNoExisteNoCambiaNada) {
    lleno(*c, 3);
    const auto antes = describo(*c);
    // A missing id returns false and leaves every field and line as it was before the call.
    EXPECT_FALSE(c->cargo(99));
    EXPECT_EQ(describo(*c), antes);
}

// After a load, a reset leaves nothing of the loaded bill: a new bill saved then is stored exactly as one
// saved from a record that never held another.
TEST_P(Conocimiento, TrasCargarUnaGuiaInicializoNoDejaNadaDeElla) {
    lleno(*c, 3);
    // The first tariff line is marked numbered, so a flag that leaked into the next bill would
    // show.
    c->partidas.get_item(0).numerado = true;
    c->salvo();
    ASSERT_TRUE(c->cargo(1));
    // The same steps are applied to the reloaded record and to a fresh one, and their stored
    // results must match.
    auto nueva = [](T_conocimiento& k) {
        k.inicializo();
        k.numero = "KQZ NUEVA";
        k.mercaderias.add().descripcion = "Solo esta";
    };
    nueva(*c);
    c->salvo();
    T_conocimiento fresco(&t->conn(), false);
    nueva(fresco);
    fresco.salvo();
    // The reloaded record gets id 2 and the fresh one gets 3.
    ASSERT_EQ(c->id, 2);
    ASSERT_EQ(fresco.id, 3);
    // The stored rows of a bill without its id, which leads each of them.
    auto sin_id = [&](int id) {
        std::vector<std::string> v;
        for (const auto& f : guardado(*t, id))
            if (f.find('|') != std::string::npos) v.push_back(f.substr(f.find('|') + 1));
        return v;
    };
    EXPECT_EQ(sin_id(2), sin_id(3));
    // These are checked apart because the loaded bill had linked documents, permit lines and the
    // birth date mark, and none of them may reach the new bill.
    EXPECT_EQ(uno("select count(*) from CONOC_ASOC where idcono=2"), "0");
    EXPECT_EQ(uno("select count(*) from CONOC_VUCE where idCono=2"), "0");
    EXPECT_EQ(uno("select validoFecha from CONOCIMIENTOS where id=2"), "0");
}

TEST_P(Conocimiento, CargaParaMensajeYSoloLaGuia) {
    lleno(*c, 3);
    c->salvo();
    T_conocimiento otro(&t->conn(), false);
    // With the second flag set and the third not, the description comes back without its angle
    // brackets and the goods lines are loaded.
    ASSERT_TRUE(otro.cargo(1, true, false));
    EXPECT_EQ(otro.Descripcion, "Auriculares inalámbricos");
    EXPECT_EQ(otro.mercaderias.Count(), 2);
    // The lines are changed in memory so the next load shows whether it touches them.
    otro.mercaderias.Clear();
    otro.pagos.add();
    // With both flags set, the lines are left as they were in memory (no goods, three payments)
    // and the description keeps its brackets.
    ASSERT_TRUE(otro.cargo(1, true, true));
    EXPECT_EQ(otro.mercaderias.Count(), 0);
    EXPECT_EQ(otro.pagos.Count(), 3);
    EXPECT_EQ(otro.Descripcion, "Auriculares <inalámbricos>");
}

// What the save writes differs from the record in a few rules; each case shows one.
struct Regla {
    const char* nombre;
    // Applied after `lleno`, before the save.
    std::function<void(T_conocimiento&)> cambio;
    const char* consulta;  // on bill 1, after the save
    // The expected text of the single value `consulta` reads.
    std::string guardado;
    // Whether the save also changed the record. The freight rule keeps 0 in memory while storing
    // 8, but the length rules trim the record as well.
    std::function<bool(const T_conocimiento&)> enMemoria;
};

TEST_P(Conocimiento, ReglasDeLaGrabacion) {
    // Each "ñ" is two bytes in UTF-8, so `m250` holds 250 characters in 500 bytes. `substr(0,
    // 400)` takes exactly 200 characters, because 400 falls on a character boundary.
    const std::string d300(300, 'd'), n250(250, 'n');
    std::string m250;
    for (int i = 0; i < 250; ++i) m250 += "ñ";
    const std::vector<Regla> reglas = {
        {"flete sin tipo de envio", [](T_conocimiento& k) { k.TipoEnvio = 0, k.MonedaFlete = 3; },
         "select TipoEnvio from CONOCIMIENTOS where id=1", "8",
         [](const T_conocimiento& k) { return k.TipoEnvio == 0; }},
        {"sin flete ni tipo", [](T_conocimiento& k) { k.TipoEnvio = 0, k.MonedaFlete = 0; },
         "select TipoEnvio from CONOCIMIENTOS where id=1", "0",
         [](const T_conocimiento& k) { return k.TipoEnvio == 0; }},
        {"direccion de 300", [&](T_conocimiento& k) { k.DireccionConsig = d300; },
         "select DireccionConsig from CONOCIMIENTOS where id=1", std::string(250, 'd'),
         [](const T_conocimiento& k) { return k.DireccionConsig.size() == 250; }},
        {"correo de 251", [&](T_conocimiento& k) { k.CorreoCons = n250 + "x"; },
         "select MailConsig from CONOCIMIENTOS where id=1", n250,
         [&](const T_conocimiento& k) { return k.CorreoCons == n250; }},
        // 200 characters fit, however many bytes they take.
        {"descripcion de 200 letras de dos bytes",
         [&](T_conocimiento& k) { k.mercaderias.get_item(0).descripcion = m250.substr(0, 400); },
         "select descripcion from CONOC_MERCADERIAS where idCono=1 and orden=1", m250.substr(0, 400),
         [&](const T_conocimiento& k) {
             return k.mercaderias.get_item(0).descripcion == m250.substr(0, 400);
         }},
        {"descripcion de 200",
         [](T_conocimiento& k) { k.mercaderias.get_item(0).descripcion = std::string(200, 'x'); },
         "select descripcion from CONOC_MERCADERIAS where idCono=1 and orden=1", std::string(200, 'x'),
         [](const T_conocimiento& k) { return k.mercaderias.get_item(0).descripcion.size() == 200; }},
    };
    for (const auto& r : reglas) {
        SCOPED_TRACE(r.nombre);
        // Emptying the table makes each rule's save land on id 1, so the query on id 1 reads this
        // rule's row.
        t->exec("delete from CONOCIMIENTOS");
        lleno(*c, 3);
        r.cambio(*c);
        c->salvo();
        EXPECT_EQ(c->id, 1);
        EXPECT_EQ(uno(r.consulta), r.guardado);
        EXPECT_TRUE(r.enMemoria(*c));
    }
}

// A goods description wider than its column is refused whole, naming it, before anything is written: the
// stored bill and the record stay as they were.
TEST_P(Conocimiento, UnaDescripcionMasAnchaQueSuColumnaNoSeGuarda) {
    lleno(*c, 3);
    c->salvo();
    const auto filas = guardado(*t, 1);
    std::string m201;
    // 201 characters in 402 bytes: one character over a limit that counts characters, not bytes.
    for (int i = 0; i < 201; ++i) m201 += "ñ";
    c->mercaderias.get_item(1).descripcion = m201;
    try {
        c->salvo();
        // Reached only if the save does not throw.
        FAIL() << "debía rechazar la descripción";
    } catch (const TextosLargos& e) {
        // Exactly one entry, naming the table and column, with the length and the limit in
        // characters. The message numbers goods lines from 1, so index 1 reads "mercadería 2".
        ASSERT_EQ(e.textos.size(), 1u);
        EXPECT_EQ(e.textos[0].columna, "CONOC_MERCADERIAS.descripcion");
        EXPECT_EQ(e.textos[0].largo, 201u);
        EXPECT_EQ(e.textos[0].limite, 200u);
        EXPECT_NE(
            std::string(e.what()).find("Guía KQZ3 001: la descripción (mercadería 2) tiene 201 caracteres"),
            std::string::npos)
            << e.what();
    }
    // The refused text is not trimmed in the record, and the stored rows are untouched.
    EXPECT_EQ(c->mercaderias.get_item(1).descripcion, m201);
    EXPECT_EQ(guardado(*t, 1), filas);
    // As a new bill the same text is refused before any insert: the id stays 0 and the table keeps
    // its one row.
    c->id = 0;
    EXPECT_THROW(c->salvo(), TextosLargos);
    EXPECT_EQ(c->id, 0);
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "1");
}

TEST_P(Conocimiento, NumeroSegunLaConfiguracion) {
    T_configuracion conf(&t->conn());
    conf.prefijo = "KQZ";
    conf.agrega_prefijo = conf.quitar_espacios = false;
    // The record keeps a pointer to the configuration, so changing flags afterwards affects later
    // calls.
    c->seteo_configuracion(&conf);
    // Without `agrega_prefijo` the reset leaves the number empty. With it, the number starts as
    // the prefix.
    c->inicializo();
    EXPECT_EQ(c->numero, "");
    conf.agrega_prefijo = true;
    c->inicializo();
    EXPECT_EQ(c->numero, "KQZ");
    c->numero = "KQZ 12 34";
    // Spaces are kept while `quitar_espacios` is false.
    c->salvo();
    EXPECT_EQ(uno("select numero from CONOCIMIENTOS where id=1"), "KQZ 12 34");
    conf.quitar_espacios = true;
    // With `quitar_espacios` set, the save removes the spaces in the record and in the row: "KQZ
    // 12 34" becomes "KQZ1234". The bill keeps id 1, so the row is updated.
    c->salvo();
    EXPECT_EQ(c->numero, "KQZ1234");
    EXPECT_EQ(uno("select numero from CONOCIMIENTOS where id=1"), "KQZ1234");
}

// A save or a delete that the database refuses half-way leaves the bill exactly as it was.
TEST_P(Conocimiento, UnaFallaAMitadNoDejaLaGuiaAMedias) {
    lleno(*c, 3);
    c->salvo();
    const auto antes = guardado(*t, 1);
    // Every insert into the permit line table is refused from here on.
    falla_en(*t, "CONOC_VUCE", "insert");

    // Every line removed first, then the new ones inserted: the permit line is refused last.
    c->NombreCons = "otro nombre";
    c->mercaderias.add().descripcion = "tercera";
    // The database error reaches the caller, and the snapshot must match. The deleted lines and
    // the changed name therefore have to be undone along with the refused insert.
    EXPECT_THROW(c->salvo(), DatabaseError);
    EXPECT_EQ(guardado(*t, 1), antes);

    // A new bill leaves no row with only its id, and keeps no id.
    lleno(*c, 4);
    // The refused insert of a new bill must leave its id at 0, and the table must keep only the
    // first bill's row.
    EXPECT_THROW(c->salvo(), DatabaseError);
    EXPECT_EQ(c->id, 0);
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "1");

    // PostgreSQL drops a trigger by name and table, while the other two engines drop it by name
    // alone.
    t->exec(t->engine() == Engine::PostgreSQL ? "drop trigger falla on CONOC_VUCE" : "drop trigger falla");
    falla_en(*t, "CONOC_VUCE", "delete");
    // A refused delete of permit lines must leave the bill and all its lines in place.
    EXPECT_THROW(c->baja(1), DatabaseError);
    EXPECT_EQ(guardado(*t, 1), antes);
}

TEST_P(Conocimiento, BajaNoDejaLineas) {
    lleno(*c, 3);
    c->salvo();
    lleno(*c, 4);
    c->salvo();
    c->baja(1);
    // Seven entries are the SQL headers alone.
    EXPECT_EQ(guardado(*t, 1).size(), 7u);  // only the statements: no row in any table
    // 7 headers, 1 bill row and 2 lines in each of 6 tables, which is 20 entries.
    EXPECT_EQ(guardado(*t, 2).size(), 7u + 1 + 2 * 6);
}

TEST_P(Conocimiento, AgrupaYDesagrupa) {
    for (int id : {5, 9}) {
        lleno(*c, 3);
        // Reserves the requested id, or the next free one, and the save then fills in that
        // reserved row.
        c->id = c->agrego_ID(id);
        c->salvo();
    }
    // Bill 9 becomes the parent of bill 5.
    c->seteo_padre(5, 9);
    // While bill 5 has a parent, state 0 is stored as 10, as the expected "5|10|9" shows. Bill 9
    // has no parent, so that field is empty.
    c->cambio_estado(5, 0);
    c->cambio_estado(9, 3);
    EXPECT_EQ(t->rows("select id, estado, padre from CONOCIMIENTOS order by id"),
              (std::vector<std::string>{"5|10|9", "9|3|"}));
    // Bill 9 counts as the result of a grouping only while some bill points to it as parent.
    EXPECT_TRUE(c->es_guia_resultante_de_agrupar(9));
    EXPECT_FALSE(c->es_guia_resultante_de_agrupar(5));
    // Ungrouping sets both the state and the parent of bill 5 to 0.
    c->desagrupar_guia(5);
    EXPECT_EQ(uno("select estado from CONOCIMIENTOS where id=5"), "0");
    EXPECT_EQ(uno("select padre from CONOCIMIENTOS where id=5"), "0");
    EXPECT_FALSE(c->es_guia_resultante_de_agrupar(9));
    // Without a parent, the state is stored as given.
    c->cambio_estado(5, 9);
    EXPECT_EQ(uno("select estado from CONOCIMIENTOS where id=5"), "9");
}

TEST_P(Conocimiento, ReservaDeIdSaltaLosTomados) {
    // The second request for 1 finds it taken and returns 2. Id 5 is free, so it is returned as
    // asked.
    EXPECT_EQ(c->agrego_ID(1), 1);
    EXPECT_EQ(c->agrego_ID(1), 2);
    EXPECT_EQ(c->agrego_ID(5), 5);
    // Returns 6, one past the highest id, and inserts nothing: the count stays at the three
    // reserved rows.
    EXPECT_EQ(c->nuevo_numero(), 6);
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "3");
    // A refusal that is not a taken id is not retried.
    t->exec("drop table CONOCIMIENTOS");
    EXPECT_THROW(c->agrego_ID(7), DatabaseError);
}

TEST_P(Conocimiento, CambiosSueltosYMarcasDeCedula) {
    lleno(*c, 3);
    c->salvo();
    lleno(*c, 4);
    // Bill 2 shares the consignee name, document and birth date with bill 1 but lacks the
    // validated mark.
    c->validoFecha = 0;
    c->salvo();
    // The operation change writes the `tipo_registro` column, as the expected "B|4" shows.
    c->cambio_operacion(1, "B");
    c->seteoCantidadEncomiendas(1, 4);
    EXPECT_EQ(t->rows("select tipo_registro, cantEncomiendas from CONOCIMIENTOS where id=1"),
              (std::vector<std::string>{"B|4"}));

    // True because bill 1 carries the mark for the same name, document and birth date.
    EXPECT_TRUE(c->tieneLaCedulaValidada(kComillas, "1234567-8", "19850412"));
    t->exec("update CONOCIMIENTOS set validoFecha=0");
    EXPECT_FALSE(c->tieneLaCedulaValidada(kComillas, "1234567-8", "19850412"));
    // Marks every bill with that name, document and birth date, which here means both bills.
    c->seteoGuiasCedulaValidada(kComillas, "1234567-8", "19850412");
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS where validoFecha=1"), "2");
    // One day's difference in the birth date matches no bill.
    EXPECT_FALSE(c->tieneLaCedulaValidada(kComillas, "1234567-8", "19850413"));

    // Writes name, number, birth date and address into bill 2 only.
    c->salvoDatosCedula(kEmoji, "9", "20000101", kDerecha, 2);
    EXPECT_EQ(
        t->rows("select NombreCons, NumeroCons, fechaNacimientoCons, DireccionConsig from CONOCIMIENTOS "
                "where id=2"),
        (std::vector<std::string>{kEmoji + "|9|20000101|" + kDerecha}));
}

TEST_P(Conocimiento, BusquedasPorNumero) {
    // Manifest 3 has `tipo_manif` 0 and manifest 4 has 1. Both bills get the same number, bill 1
    // on manifest 3 and bill 2 on manifest 4.
    t->exec("insert into MANIFIESTOS (id, tipo_manif) values (3, 0)");
    t->exec("insert into MANIFIESTOS (id, tipo_manif) values (4, 1)");
    for (int m : {3, 4}) {
        lleno(*c, m);
        c->id = 0;
        c->numero = "AB123CD";
        c->salvo();
    }
    // "123" finds the bill whose number contains it within the given manifest. Manifest 5 holds no
    // bill, so the result is 0.
    EXPECT_EQ(c->doy_id_conoc_busqueda(3, "123"), 1);
    EXPECT_EQ(c->doy_id_conoc_busqueda(4, "123"), 2);
    EXPECT_EQ(c->doy_id_conoc_busqueda(5, "123"), 0);
    EXPECT_EQ(c->doy_id_conoc_por_manif(0, "AB123CD", 0) != 0, true);
    EXPECT_EQ(c->doy_id_conoc_por_manif(4, "AB123CD", 0), 2);
    // The match is case-sensitive.
    EXPECT_EQ(c->doy_id_conoc_por_manif(4, "ab123cd", 0), 0);
    // With manifest 0 and third argument 1, the result is bill 2, whose manifest has `tipo_manif`
    // 1. On manifest 3, which has `tipo_manif` 0, the same argument finds nothing.
    EXPECT_EQ(c->doy_id_conoc(0, "AB123CD", 1), 2);
    EXPECT_EQ(c->doy_id_conoc(3, "AB123CD", 0), 1);
    EXPECT_EQ(c->doy_id_conoc(3, "AB123CD", 1), 0);
    EXPECT_EQ(c->existe_conocimiento("AB123CD", 3, 0), 1);
    EXPECT_EQ(c->existe_conocimiento("AB123CD", 3, 1), 0);
    // Part of a stored number is enough to find its manifest. "ZZ" matches no number and gives 0.
    EXPECT_EQ(c->manifiestoSegunGuia("B123C") != 0, true);
    EXPECT_EQ(c->manifiestoSegunGuia("ZZ"), 0);
}

TEST_P(Conocimiento, MantenimientoDeIndicesAlArrancar) {
    // A broker's older table: ids may be missing and nothing keeps them unique.
    t->exec("drop table CONOCIMIENTOS");
    t->exec("create table CONOCIMIENTOS (id integer, manifiesto integer)");
    t->exec("insert into CONOCIMIENTOS (manifiesto) values (7)");
    t->exec("insert into CONOCIMIENTOS (id, manifiesto) values (1, 7)");
    // Constructing with false leaves both rows in place.
    T_conocimiento sinMantenimiento(&t->conn(), false);
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "2");
    // Constructing with true removes the row without an id, leaving "1|7".
    T_conocimiento compartido(&t->conn(), true);
    EXPECT_EQ(t->rows("select id, manifiesto from CONOCIMIENTOS"), (std::vector<std::string>{"1|7"}));
    // Now a taken id is refused, and the reservation moves past it.
    EXPECT_EQ(compartido.agrego_ID(1), 2);
    // The goods and payment tables keep their indexes, already there: asking again changes nothing.
    T_conocimiento otraVez(&t->conn(), true);
    EXPECT_EQ(otraVez.agrego_ID(1), 3);
}

// Runs every test once for each engine in `test::engines()`, named by the engine label.
INSTANTIATE_TEST_SUITE_P(Motores, Conocimiento, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

TEST(ConocimientoEnMemoria, TipoDeEnvioPorDefectoYLimpiezaParaMensajes) {
    // Without a connection, only the methods that work on memory are used.
    T_conocimiento c(nullptr, false);
    c.tipo = 0;
    c.TipoEnvio = 12;
    // A shipping type already set stays 12, while the state becomes 2. With 0 in `TipoEnvio`, the
    // default is 1 when `tipo` is 0 and 5 when `tipo` is 1.
    c.seteo_tipo_envio(3);
    EXPECT_EQ(c.TipoEnvio, 12);
    EXPECT_EQ(c.estado, 2);
    c.seteo_tipo_envio(0);
    EXPECT_EQ(c.TipoEnvio, 1);
    c.tipo = 1;
    c.seteo_tipo_envio(0);
    EXPECT_EQ(c.TipoEnvio, 5);

    c.numero = "<K>Q<<Z>";
    c.Descripcion = "a<b>c";
    c.CorreoCons = "<x@y>";
    // Removes every '<' and '>' from the number and the description, including the repeated ones.
    // The consignee mail keeps them.
    c.elimino_caracteres_xml();
    EXPECT_EQ(c.numero, "KQZ");
    EXPECT_EQ(c.Descripcion, "abc");
    EXPECT_EQ(c.CorreoCons, "<x@y>");
}

}  // namespace
}  // namespace kalma
