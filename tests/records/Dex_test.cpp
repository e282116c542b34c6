/*
 * Tests the customs declaration record T_DEX against every test engine. It covers saving, loading,
 * listing and deleting a declaration with its goods lines (DEX00002) and bags (DEX00003), undoing
 * a save that fails, refusing texts too wide for their columns, rebuilding missing tables and
 * drawing message ids (DEX00004) from two connections at once. Declarations are filled through the
 * lleno helper. They are checked back through a second T_DEX, raw SQL through TestDatabase, or the
 * xml() document read by QXmlStreamReader in leo_xml and picked apart with valor. DexXml builds
 * the document from an unsaved declaration on a single SQLite database, and checks its exact
 * formats and the refusal of bad characters. T_Sacas and estado_del_envio are also checked in
 * memory.
 */
#include "records/Dex.h"

#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>
#include <any>
#include <clocale>
#include <map>
#include <set>
#include <thread>

#include "data/DatabaseError.h"
#include "data/TImpQuery.h"
#include "data/TablaNueva.h"
#include "records/TablasDex.h"
#include "services/Errors.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// Quotes, a backslash, markup, an ampersand, right-to-left text and a character beyond the BMP: what a
// text of the user may hold and what each engine and the XML must keep byte for byte.
const std::string kHostil = "O'Br\\ien <b>&amp;</b> \"x\" \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x93\xa6";

// One value for each goods line lleno adds, compared exactly after loading; the third appears as
// "30.30" in the document.
const double kValores[] = {10.10, 20.20, 30.30};

// The fixture adds client 7, which every declaration uses as its sender. Its fields come back as
// the Remitente elements of the document and as the sender name in the lists.
class Dex : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        provisiono(*t);
        t->exec(
            "insert into CLIENTES (codigo, nombre, direccion, numero, tipodoc, telefono, mail) values "
            "(7, 'Exportadora del Sur', 'Rambla 1', '214455660018', 2, '099 123', 'ventas@sur.uy')");
    }

    // A declaration with every field set; texts hold `texto` (within each column's width).
    static void lleno(T_DEX& d, const std::string& texto, const std::string& guia) {
        // Resets d first, because some tests fill and save the same T_DEX more than once.
        d.inicializo();
        d.Nombre = "Nombre " + texto;
        d.NumeroGuia = guia;
        d.numerado = "N1";
        d.Remitente = 7;
        d.PaisDestinoMercaderia = 32;
        d.DestinatarioNombre = "Dest " + texto;
        d.DestinatarioDireccion = "Dir " + texto;
        d.DestinatarioTelefono = "Tel " + texto;
        d.Operacion = "A";
        // Six decimals: the stored value must come back exactly, while the document rounds it to
        // three ("12345.679").
        d.PesoBruto = 12345.678901;
        d.Bultos = 2;
        d.TipoBulto = "PCS";
        d.Canal = "";
        for (int i = 0; i < 3; ++i) {
            T_MercaderiaDex& m = d.Mercaderias.add();
            m.TipoMercaderia = "T" + std::to_string(i);
            m.Descripcion = "Desc " + std::to_string(i) + " " + texto;
            m.Cantidad = 1.5 + i;
            m.Unidad = 5;
            m.Moneda = 840;
            m.Valor = kValores[i];
        }
        // The first bag carries the user text, and Primera_saca must return it intact.
        d.Sacas.add().idSaca = "SACA " + texto;
        d.Sacas.add().idSaca = "S2";
    }

    // Counts one declaration's rows in a table; the code is an int, so concatenating it into the
    // SQL is enough.
    int cuenta(const std::string& tabla, int codigo) {
        return std::stoi(
            t->scalar("select count(*) from " + tabla + " where codigo=" + std::to_string(codigo)));
    }

    std::unique_ptr<TestDatabase> t;
};

// Every element of a declaration document, in order: (name, text) with the text decoded by a real parser.
std::vector<std::pair<std::string, std::string>> leo_xml(const std::string& doc) {
    // Each start element opens a pair. Text is appended to the last element opened, so containers
    // such as Mercaderias keep an empty text, and whitespace between lines is skipped. The parser
    // resolves entities, so the texts compare with the values as the user typed them.
    std::vector<std::pair<std::string, std::string>> v;
    QXmlStreamReader r(QString::fromStdString(doc));
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) v.push_back({r.name().toString().toStdString(), {}});
        if (r.isCharacters() && !r.isWhitespace() && !v.empty())
            v.back().second += r.text().toString().toStdString();
    }
    // A document that does not parse fails the test and prints the document.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << "\n" << doc;
    return v;
}

std::string valor(const std::vector<std::pair<std::string, std::string>>& v, const std::string& nombre,
                  int n = 0) {
    // n is compared before it is decreased, and only on a matching name, so n = 2 returns the
    // third element with that name.
    for (const auto& [k, x] : v)
        if (k == nombre && n-- == 0) return x;
    // A missing element fails the test and gives an empty text.
    ADD_FAILURE() << "sin elemento " << nombre;
    return {};
}

TEST_P(Dex, SavesLoadsListsWritesAndDeletesADeclarationWithHostileTexts) {
    T_DEX d(&t->conn());
    lleno(d, kHostil, "GUIA-" + kHostil);
    d.salvo();
    const int cod = d.Id();
    // The first save assigns a positive code and the creation day, 8 characters long, in the form
    // of the yyyymmdd limits the lists use.
    ASSERT_GT(cod, 0);
    EXPECT_EQ(d.fechacreado.size(), 8u);

    T_DEX l(&t->conn());
    ASSERT_TRUE(l.cargo(cod));
    EXPECT_EQ(l.Nombre, "Nombre " + kHostil);
    EXPECT_EQ(l.NumeroGuia, "GUIA-" + kHostil);
    EXPECT_EQ(l.numerado, "N1");
    EXPECT_EQ(l.Remitente, 7);
    EXPECT_EQ(l.PaisDestinoMercaderia, 32);
    EXPECT_EQ(l.DestinatarioNombre, "Dest " + kHostil);
    EXPECT_EQ(l.DestinatarioDireccion, "Dir " + kHostil);
    EXPECT_EQ(l.DestinatarioTelefono, "Tel " + kHostil);
    EXPECT_EQ(l.Operacion, "A");
    EXPECT_EQ(l.PesoBruto, 12345.678901);  // double precision on every engine
    EXPECT_EQ(l.Bultos, 2);
    EXPECT_EQ(l.TipoBulto, "PCS");
    EXPECT_EQ(l.fechacreado, d.fechacreado);
    ASSERT_EQ(l.Mercaderias.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const T_MercaderiaDex& m = l.Mercaderias.get_item(i);
        EXPECT_EQ(m.TipoMercaderia, "T" + std::to_string(i));
        EXPECT_EQ(m.Descripcion, "Desc " + std::to_string(i) + " " + kHostil);
        EXPECT_EQ(m.Cantidad, 1.5 + i);
        EXPECT_EQ(m.Unidad, 5);
        EXPECT_EQ(m.Moneda, 840);
        EXPECT_EQ(m.Valor, kValores[i]);
    }
    ASSERT_EQ(l.Sacas.Count(), 2);
    EXPECT_EQ(l.Sacas.Primera_saca(), "SACA " + kHostil);
    // The guide must match exactly: the bare prefix "GUIA-" finds no declaration.
    EXPECT_EQ(l.existe_dex_por_guia("GUIA-" + kHostil), cod);
    EXPECT_EQ(l.doy_codigo_por_guia("GUIA-" + kHostil), cod);
    EXPECT_EQ(l.existe_dex_por_guia("GUIA-"), 0);

    // Listed by its guide: the row carries the sender's name and the record of the declaration.
    ListModel lista;
    // The widest day range, state 0, and the user text alone as the guide filter. The text is only
    // part of the stored guide, and its quotes and backslash must be taken literally.
    l.cargo_lista(lista, "00000000", "99999999", 0, kHostil);
    ASSERT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.rows[0].caption, "Nombre " + kHostil);
    // The declaration number (0, as lleno leaves it unset), the sender's name from CLIENTES, the
    // guide, and an empty fourth column.
    EXPECT_EQ(lista.rows[0].subItems,
              (std::vector<std::string>{"0", "Exportadora del Sur", "GUIA-" + kHostil, ""}));
    // The row holds a Reg by value. The pointer form of any_cast gives null if the row holds any
    // other type.
    const Reg* reg = std::any_cast<Reg>(&lista.rows[0].adjunto);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->codigo, cod);
    EXPECT_EQ(reg->Guia, "GUIA-" + kHostil);
    // Every update the list began was also ended.
    EXPECT_EQ(lista.updateDepth, 0);

    // The document parses and gives every value back.
    const std::string doc = l.xml("garante&<x>@mail");
    const auto x = leo_xml(doc);
    EXPECT_EQ(valor(x, "NumeroGuia"), "GUIA-" + kHostil);
    EXPECT_EQ(valor(x, "GaranteMailNotifica"), "garante&<x>@mail");
    EXPECT_EQ(valor(x, "RemitenteTipoDocumento"), "2");
    EXPECT_EQ(valor(x, "RemitenteNumeroDocumento"), "214455660018");
    EXPECT_EQ(valor(x, "RemitenteNombre"), "Exportadora del Sur");
    EXPECT_EQ(valor(x, "RemitenteDireccion"), "Rambla 1");
    EXPECT_EQ(valor(x, "RemitenteTelefono"), "099 123");
    EXPECT_EQ(valor(x, "RemitenteMail"), "ventas@sur.uy");
    // The country code is padded to three digits: 32 gives "032".
    EXPECT_EQ(valor(x, "PaisDestinoMercaderia"), "032");
    EXPECT_EQ(valor(x, "DestinatarioNombre"), "Dest " + kHostil);
    EXPECT_EQ(valor(x, "DestinatarioDireccion"), "Dir " + kHostil);
    EXPECT_EQ(valor(x, "DestinatarioTelefono"), "Tel " + kHostil);
    EXPECT_EQ(valor(x, "PesoBruto"), "12345.679");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(valor(x, "TipoMercaderia", i), "T" + std::to_string(i));
        EXPECT_EQ(valor(x, "DescripcionMercaderia", i), "Desc " + std::to_string(i) + " " + kHostil);
    }
    EXPECT_EQ(valor(x, "Valor", 2), "30.30");
    EXPECT_EQ(valor(x, "IdentificadorSaca", 0), "SACA " + kHostil);
    EXPECT_EQ(valor(x, "IdentificadorSaca", 1), "S2");

    // Fewer lines on the next save: the rows beyond them go.
    l.Mercaderias.Delete(2);
    l.Sacas.Delete(1);
    l.salvo();
    // Saving a loaded declaration keeps its code instead of inserting a new one.
    EXPECT_EQ(l.Id(), cod);
    EXPECT_EQ(t->rows("select orden from DEX00002 where codigo=" + std::to_string(cod) + " order by orden"),
              (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(cuenta("DEX00003", cod), 1);

    // elimino removes the header, goods and bag rows, after which cargo reports that nothing was
    // found.
    l.elimino();
    EXPECT_EQ(cuenta("DEX00001", cod), 0);
    EXPECT_EQ(cuenta("DEX00002", cod), 0);
    EXPECT_EQ(cuenta("DEX00003", cod), 0);
    EXPECT_FALSE(l.cargo(cod));
}

TEST_P(Dex, ASaveThatFailsLeavesTheDeclarationAsItWas) {
    T_DEX d(&t->conn());
    lleno(d, "uno", "G1");
    d.salvo();
    const int cod = d.Id();
    // The bags' table refuses the write: the declaration and its goods stay as they were.
    t->exec("drop table DEX00003");
    t->exec(
        "create table DEX00003 (codigo integer, orden integer, idsaca varchar(100) check (idsaca <> "
        "'FALLA'))");
    d.Nombre = "cambiado";
    d.Mercaderias.Delete(0);
    d.Sacas.get_item(1).idSaca = "FALLA";
    EXPECT_THROW(d.salvo(), DatabaseError);
    EXPECT_EQ(t->scalar("select nombre from DEX00001 where codigo=" + std::to_string(cod)), "Nombre uno");
    EXPECT_EQ(cuenta("DEX00002", cod), 3);

    // A new declaration that fails leaves no row and keeps no code.
    T_DEX n(&t->conn());
    lleno(n, "dos", "G2");
    n.Sacas.get_item(1).idSaca = "FALLA";
    EXPECT_THROW(n.salvo(), DatabaseError);
    // The new declaration keeps neither a code nor a creation day from the failed attempt, and no
    // header row is left.
    EXPECT_EQ(n.Id(), 0);
    EXPECT_EQ(n.fechacreado, "");
    EXPECT_EQ(t->scalar("select count(*) from DEX00001"), "1");
}

TEST_P(Dex, ATextWiderThanItsColumnIsRefusedNamingTheField) {
    T_DEX d(&t->conn());
    lleno(d, "x", "G1");
    // "CAJA" and an 11-character goods type are both wider than their columns. Both are reported
    // together, header first, each named as table.column.
    d.TipoBulto = "CAJA";
    d.Mercaderias.get_item(1).TipoMercaderia = "12345678901";
    try {
        d.salvo();
        FAIL() << "no se rechazó";
    } catch (const TextosLargos& e) {
        ASSERT_EQ(e.textos.size(), 2u) << e.what();
        EXPECT_EQ(e.textos[0].columna, "DEX00001.tipobulto");
        EXPECT_EQ(e.textos[1].columna, "DEX00002.tipomercaderia");
        // The goods line is named counting from 1: item 1 is "línea 2".
        EXPECT_NE(std::string(e.what()).find("de la línea 2"), std::string::npos) << e.what();
    }
    // Nothing is written and the declaration gets no code.
    EXPECT_EQ(d.Id(), 0);
    EXPECT_EQ(t->scalar("select count(*) from DEX00001"), "0");
}

// The block builds one T_DEX so that every table exists. Each pass then drops a single table, and
// building a T_DEX must create it again.
TEST_P(Dex, CreateCompletesWhicheverTableIsMissing) {
    { T_DEX d(&t->conn()); }
    for (const char* falta : {"DEX00002", "DEX00001", "DEX00004"}) {
        t->exec(std::string("drop table ") + falta);
        T_DEX d(&t->conn());
        EXPECT_TRUE(existe_tabla(t->conn(), falta)) << falta;
    }
    // Made with its unique index.
    t->exec("insert into DEX00004 (codigo) values (1)");
    EXPECT_THROW(t->exec("insert into DEX00004 (codigo) values (1)"), DatabaseError);
}

TEST_P(Dex, MessageIdsAreUniqueBetweenWorkstations) {
    // Built on the test's own connection first, so the tables exist before the threads start.
    T_DEX d(&t->conn());
    constexpr int kPorEstacion = 15;
    std::vector<int> ids[2];
    std::vector<std::thread> hilos;
    for (auto& mios : ids) {
        // Each thread opens its own connection and T_DEX and writes only to its own vector,
        // captured by reference. The join below comes before the vectors are read. An ASSERT
        // inside the lambda ends only that thread's work.
        hilos.emplace_back([&] {
            DBConn db;
            ASSERT_TRUE(db.Connect(t->parameters()));
            T_DEX propia(&db);
            for (int i = 0; i < kPorEstacion; ++i) mios.push_back(propia.Nuevo_id_Mensaje());
        });
    }
    for (auto& h : hilos) h.join();
    std::set<int> todos;
    for (const auto& v : ids) todos.insert(v.begin(), v.end());
    // All 30 ids differ, and each one left a row with a date in DEX00004.
    EXPECT_EQ(todos.size(), 2u * kPorEstacion);
    EXPECT_EQ(t->scalar("select count(*) from DEX00004"), std::to_string(2 * kPorEstacion));
    EXPECT_EQ(t->scalar("select count(*) from DEX00004 where fecha is null"), "0");
    EXPECT_EQ(t->scalar("select fecha from DEX00004 where codigo=1").size(), 19u);  // dd/MM/yyyy hh:nn:ss
}

// Five declarations covering numbering, state, operation, channel and bags. The creation day is
// written straight into DEX00001 after each save, because salvo sets fechacreado itself.
TEST_P(Dex, ListsByDayStateGuideAndPendingWork) {
    T_DEX d(&t->conn());
    struct Caso {
        const char* guia;
        const char* fecha;
        int numero;
        int estado;
        const char* operacion;
        const char* canal;
        bool sacas;
    };
    const Caso casos[] = {
        {"AA1", "20240101", 0, 0, "A", "", false},       // not numbered, registration pending
        {"AA2", "20240105", 55, 0, "", "", false},       // numbered, waiting for the channel
        {"BB3", "20240110", 56, 9, "L", "", false},      // state 9, release
        {"BB4", "20240120", 57, 0, "B", "VERDE", true},  // numbered with channel, cancellation pending
        {"AA5", "20240201", 58, 1, "L", "", true},       // numbered, in state 1
    };
    std::map<std::string, int> cod;
    for (const auto& c : casos) {
        d.inicializo();
        d.NumeroGuia = c.guia;
        d.Nombre = std::string("D ") + c.guia;
        d.Remitente = 7;
        d.DeclaracionNumero = c.numero;
        d.estado = c.estado;
        d.Operacion = c.operacion;
        d.Canal = c.canal;
        if (c.sacas) d.Sacas.add().idSaca = "S";
        d.salvo();
        cod[c.guia] = d.Id();
        t->exec(std::string("update DEX00001 set fechacreado='") + c.fecha +
                "' where codigo=" + std::to_string(d.Id()));
    }
    const auto guias = [](const ListModel& l) {
        std::vector<std::string> v;
        for (const auto& r : l.rows) v.push_back(std::any_cast<Reg>(r.adjunto).Guia);
        return v;
    };
    using V = std::vector<std::string>;
    struct Filtro {
        const char* desde;
        const char* hasta;
        int estado;
        const char* guia;
        V esperadas;
    };
    // Both day limits are inclusive (AA1 on 20240101, AA5 on 20240201), and rows come newest
    // first. On these rows, state 1 lists the one unnumbered declaration, state 3 the one in state
    // 9, and state 2 the numbered ones not in state 9. The guide filter "AA" matches AA2 and AA5.
    const Filtro filtros[] = {
        {"20240101", "20240131", 0, "", {"BB4", "BB3", "AA2", "AA1"}},
        {"20240101", "20241231", 1, "", {"AA1"}},
        {"20240101", "20241231", 2, "", {"AA5", "BB4", "AA2"}},
        {"20240101", "20241231", 3, "", {"BB3"}},
        {"20240102", "20240201", 0, "AA", {"AA5", "AA2"}},
        {"20240102", "20240201", 0, "ZZ", {}},
        {"20240101", "20241231", 0, "%", {}},  // taken literally, not as a wildcard
        {"20240101", "20241231", 0, "A_", {}},
    };
    for (const auto& f : filtros) {
        ListModel l;
        d.cargo_lista(l, f.desde, f.hasta, f.estado, f.guia);
        EXPECT_EQ(guias(l), f.esperadas) << f.desde << " " << f.estado << " " << f.guia;
    }

    ListModel pendientes;
    // Kind 1 with state 0 lists AA1 (operation A) and BB4 (operation B), newest first. The
    // sub-items are the number, the sender, the operation's name and a fourth column that is empty
    // here.
    d.cargo_listaDNA(pendientes, 1, 0);
    EXPECT_EQ(guias(pendientes), (V{"BB4", "AA1"}));
    EXPECT_EQ(pendientes.rows[0].subItems, (V{"57", "Exportadora del Sur", "Baja", ""}));
    EXPECT_EQ(pendientes.rows[1].subItems[2], "Alta");
    EXPECT_EQ(pendientes.rows[1].imageIndex, 0);  // "A" is never waiting for bags

    ListModel canal;
    // Kind 2 lists AA2 and BB3. Both are numbered, without a channel or bags, with operation L or
    // none, and both are shown with image 1. AA5 is also numbered with operation L and no channel,
    // but it has bags and is not listed.
    d.cargo_listaDNA(canal, 2, 0);
    EXPECT_EQ(guias(canal), (V{"BB3", "AA2"}));
    EXPECT_EQ(canal.rows[1].subItems[2], "Liberacion");  // an empty operation is a release
    EXPECT_EQ(canal.rows[1].imageIndex, 1);              // ... without bags
    EXPECT_EQ(canal.rows[0].imageIndex, 1);

    ListModel enEstado;
    // With kind 1 and state 9, only BB3, the one declaration in state 9, is listed.
    d.cargo_listaDNA(enEstado, 1, 9);
    EXPECT_EQ(guias(enEstado), (V{"BB3"}));

    ListModel asociar;
    d.cargo_lista_para_asociar(asociar);
    ASSERT_EQ(asociar.count(), 2);  // AA2 and BB3: numbered, no channel, no bags
    // The same newest-first order: BB3 from 20240110 before AA2 from 20240105.
    EXPECT_EQ(std::any_cast<Reg>(asociar.rows[0].adjunto).codigo, cod["BB3"]);
    EXPECT_EQ(std::any_cast<Reg>(asociar.rows[1].adjunto).codigo, cod["AA2"]);

    // Afterwards, in code order, A (AA1) and B (BB4) are cleared, L (BB3, AA5) is kept, and the
    // empty one (AA2) stays empty.
    d.limpio_listaDNA();
    EXPECT_EQ(t->rows("select operacion from DEX00001 order by codigo"), (V{"", "", "L", "", "L"}));
}

TEST_P(Dex, ConsigneesOfASenderAndDeclarationsOfAGoodsType) {
    T_DEX d(&t->conn());
    lleno(d, "a", "G1");
    d.DestinatarioNombre = "Zeta";
    d.DestinatarioDireccion = "Calle Z";
    d.DestinatarioTelefono = "111";
    d.salvo();
    // The second lleno resets d, so only the name is changed: the consignee Alfa gets lleno's
    // address and telephone.
    lleno(d, "b", "G2");
    d.DestinatarioNombre = "Alfa";
    d.salvo();
    ComboModel combo;
    combo.text = "Nuevo";
    // The consignee names of sender 7 come in alphabetical order, then an item "Nuevo", the text
    // set before the call, which is left selected at index 2.
    d.cargo_lista_destinatarios(7, combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.items[0].text, "Alfa");
    EXPECT_EQ(combo.items[1].text, "Zeta");
    EXPECT_EQ(combo.items[2].text, "Nuevo");
    EXPECT_EQ(combo.itemIndex, 2);

    std::string dir = "antes", tel = "antes";
    d.cargo_datos_destinatario("Zeta", dir, tel);
    EXPECT_EQ(dir, "Calle Z");
    EXPECT_EQ(tel, "111");
    // An unknown consignee leaves both output texts as they were.
    d.cargo_datos_destinatario("Nadie", dir, tel);
    EXPECT_EQ(dir, "Calle Z");

    ListModel l;
    // Only lleno's second goods line has type T1, so both declarations appear once. The columns
    // show the guide, the quantity 2.5 and the value 20.20, the numbers formatted by FloatToStr.
    d.cargoDexSegunMercaderia(l, "T1");
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l.rows[0].subItems[0].substr(0, 1), "G");
    EXPECT_EQ(l.rows[0].subItems[2], TImpQuery::FloatToStr(2.5));
    EXPECT_EQ(l.rows[0].subItems[4], TImpQuery::FloatToStr(20.2));
}

INSTANTIATE_TEST_SUITE_P(Motores, Dex, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });

// ---- the document, without a database ----

class DexXml : public ::testing::Test {
  protected:
    // The SQLite database only serves the sender lookup in xml(); d is never saved.
    void SetUp() override {
        t = std::make_unique<TestDatabase>(Engine::SQLite);
        provisiono(*t);
        d = std::make_unique<T_DEX>(&t->conn());
    }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<T_DEX> d;
};

// Every element ends with CRLF. Weight, packages and quantity carry three decimals (0.0005 becomes
// "0.001"), and the value two (10.006 becomes "10.01"). The unit is padded to two digits (5
// becomes "05", 123 is unchanged), and the currency to three (2 becomes "002").
TEST_F(DexXml, WritesTheDocumentLineByLineWithItsFormats) {
    d->NumeroGuia = "123";
    d->Remitente = 999;  // not a client: the sender's elements stay empty
    d->PaisDestinoMercaderia = 32;
    d->Operacion = "A";
    d->PesoBruto = 12.5;
    d->Bultos = 1;
    d->TipoBulto = "PCS";
    d->DeclaracionAno = 2024;
    d->DeclaracionNumero = 7;
    T_MercaderiaDex& m = d->Mercaderias.add();
    m.TipoMercaderia = "01";
    m.Descripcion = "Libros";
    m.Cantidad = 2;
    m.Unidad = 5;
    m.Moneda = 840;
    m.Valor = 10;
    T_MercaderiaDex& m2 = d->Mercaderias.add();
    m2.Cantidad = 0.0005;
    m2.Unidad = 123;
    m2.Moneda = 2;
    m2.Valor = 10.006;
    // The document must not follow a decimal-comma locale.
    const char* antes = std::setlocale(LC_NUMERIC, nullptr);
    const std::string guardado = antes ? antes : "C";
    std::setlocale(LC_NUMERIC, "es_UY.UTF-8");
    const std::string doc = d->xml("g@x.uy");
    std::setlocale(LC_NUMERIC, guardado.c_str());
    EXPECT_EQ(
        doc,
        "<Declaracion>\r\n<NumeroGuia>123</NumeroGuia>\r\n<GaranteMailNotifica>g@x.uy</"
        "GaranteMailNotifica>\r\n"
        "<RemitenteTipoDocumento>0</RemitenteTipoDocumento>\r\n"
        "<RemitenteNumeroDocumento></RemitenteNumeroDocumento>\r\n<RemitenteNombre></RemitenteNombre>\r\n"
        "<RemitenteDireccion></RemitenteDireccion>\r\n<RemitenteTelefono></RemitenteTelefono>\r\n"
        "<RemitenteMail></RemitenteMail>\r\n<PaisDestinoMercaderia>032</PaisDestinoMercaderia>\r\n"
        "<DestinatarioNombre></DestinatarioNombre>\r\n<DestinatarioDireccion></DestinatarioDireccion>\r\n"
        "<DestinatarioTelefono></DestinatarioTelefono>\r\n<DepositoLocalizacion>2081</"
        "DepositoLocalizacion>\r\n"
        "<TipoOperacion>A</TipoOperacion>\r\n<PesoBruto>12.500</PesoBruto>\r\n<Bultos>1.000</Bultos>\r\n"
        "<TipoBulto>PCS</TipoBulto>\r\n<DeclaracionAnio>2024</DeclaracionAnio>\r\n"
        "<DeclaracionNumero>7</DeclaracionNumero>\r\n<Mercaderias>\r\n"
        "<Mercaderia>\r\n<TipoMercaderia>01</TipoMercaderia>\r\n"
        "<DescripcionMercaderia>Libros</DescripcionMercaderia>\r\n<CantidadComercial>2.000</"
        "CantidadComercial>\r\n"
        "<UnidadComercial>05</UnidadComercial>\r\n<Moneda>840</Moneda>\r\n<Valor>10.00</Valor>\r\n"
        "</Mercaderia>\r\n"
        "<Mercaderia>\r\n<TipoMercaderia></TipoMercaderia>\r\n"
        "<DescripcionMercaderia></DescripcionMercaderia>\r\n<CantidadComercial>0.001</CantidadComercial>\r\n"
        "<UnidadComercial>123</UnidadComercial>\r\n<Moneda>002</Moneda>\r\n<Valor>10.01</Valor>\r\n"
        "</Mercaderia>\r\n"
        "</Mercaderias>\r\n<Sacas>\r\n</Sacas>\r\n</Declaracion>\r\n");
    // The exact text must also parse as a document.
    leo_xml(doc);
}

// CR, LF and tab pass and come back unchanged. The other control characters, a noncharacter, cut
// UTF-8 and an encoded surrogate are refused with a UsageError naming the field, and a bag's field
// names the bag counting from 1.
TEST_F(DexXml, ControlCharactersAreRefusedNamingTheFieldAndLineBreaksRoundTrip) {
    d->DestinatarioDireccion = "Calle 1\r\nPiso 2\tA";
    d->Sacas.add().idSaca = "S1";
    const auto x = leo_xml(d->xml(""));
    EXPECT_EQ(valor(x, "DestinatarioDireccion"), "Calle 1\r\nPiso 2\tA");

    struct Caso {
        std::string* campo;
        std::string texto;
        const char* nombre;
    };
    const Caso casos[] = {
        {&d->DestinatarioNombre, std::string("a\x01z"), "DestinatarioNombre"},
        {&d->NumeroGuia, std::string("a\x1b"), "NumeroGuia"},
        {&d->Sacas.get_item(0).idSaca, std::string("\xef\xbf\xbe"), "idSaca de la saca 1"},  // U+FFFE
        {&d->TipoBulto, std::string("\xc3"), "TipoBulto"},                                   // cut UTF-8
        {&d->Operacion, std::string("\xed\xa0\x80"), "Operacion"},                           // a surrogate
    };
    for (const auto& c : casos) {
        // Each case puts back the field it changed, so one bad value is tested at a time.
        const std::string antes = *c.campo;
        *c.campo = c.texto;
        try {
            d->xml("");
            // Reached only if xml returned instead of refusing the text.
            ADD_FAILURE() << c.nombre << ": no se rechazó";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.nombre), std::string::npos) << e.what();
        }
        *c.campo = antes;
    }
}

TEST(Sacas, FindsBagsByIdentifier) {
    T_Sacas s;
    EXPECT_EQ(s.get_item_nombre("X"), nullptr);
    EXPECT_EQ(s.Primera_saca(), "");
    // On an empty list this creates the first bag. The second call renames that bag from A to C,
    // so the list holds two bags and A is no longer found.
    s.seteo_primera_saca("A");
    s.add().idSaca = "B";
    s.seteo_primera_saca("C");
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Primera_saca(), "C");
    EXPECT_TRUE(s.esta_saca("B"));
    EXPECT_EQ(s.get_item_nombre("B"), &s.get_item(1));
    EXPECT_EQ(s.get_item_nombre("A"), nullptr);
}

// Only a release ("L") without bags gives 1; with bags, or for A and B, it gives 0.
TEST_F(DexXml, EstadoDelEnvioWaitsForBagsOnlyOnARelease) {
    struct Caso {
        const char* oper;
        bool sacas;
        int esperado;
    };
    for (const Caso c : {Caso{"L", false, 1}, Caso{"L", true, 0}, Caso{"A", false, 0}, Caso{"B", false, 0}}) {
        d->Sacas.Clear();
        if (c.sacas) d->Sacas.add();
        EXPECT_EQ(d->estado_del_envio(c.oper), c.esperado) << c.oper;
    }
}

}  // namespace
