/*
 * Tests the two client catalogs on every engine: TCliente over iclientes, the broker's clients,
 * read through getters and setters, and T_cliente over CLIENTES, the private clients, read through
 * public fields. The fixture gives each test a freshly provisioned database, and lleno fills a
 * TCliente from one name and one document so that each save makes a new row. Other tests build
 * their tables by hand. They check that a refused save reserves no code, that a connection without
 * a transaction refuses a save whole, and that TCliente makes or completes its own table and
 * unique index.
 */
#include "catalogs/Clientes.h"

#include <gtest/gtest.h>

#include "app/core/BaseCourier.h"
#include "data/DatabaseError.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// Texts that must come back byte-exact from every engine.
const std::string kHostil = "O'Brien \\ 📦 עברית";

class Clientes : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        provisiono_base(t->conn());
    }
    std::unique_ptr<TestDatabase> t;
};

TCliente& lleno(TCliente& c, const std::string& nombre, int tipo, const std::string& doc, int pais) {
    // inicializo resets the code to 0 as well, so the save after each fill inserts a new row. The
    // derived fields are the DGI type as tipo + 1, and "E" or "099 " in front of the document
    // number.
    c.inicializo();
    c.setNombre(nombre);
    c.setDireccion("Calle " + nombre);
    c.setTipoDocumento(tipo);
    c.setTipoDocumentoDGI(tipo + 1);
    c.setNumeroDocumento(doc);
    c.setNumeroDocumentoEFact("E" + doc);
    c.setPais(pais);
    c.setNumeroTelefono("099 " + doc);
    return c;
}

}  // namespace

TEST_P(Clientes, BrokersClientsRoundTripAndLookups) {
    TCliente c(&t->conn());
    ASSERT_TRUE(lleno(c, kHostil, 2, "1234567-8", 858).salvo());
    EXPECT_EQ(c.Codigo(), 1);
    ASSERT_TRUE(lleno(c, "ACME SA", 4, "210000000018", 32).salvo());
    EXPECT_EQ(c.Codigo(), 2);
    // The third client repeats the first one's type and document, then is deactivated by code. It
    // serves the checks that inactive rows are ignored.
    ASSERT_TRUE(lleno(c, "BAJA", 2, "1234567-8", 858).salvo());
    ASSERT_TRUE(c.bajo(3));

    TCliente l(&t->conn());
    ASSERT_TRUE(l.cargo(1));
    EXPECT_EQ(l.Nombre(), kHostil);
    EXPECT_EQ(l.Direccion(), "Calle " + kHostil);
    EXPECT_EQ(l.NumeroDocumentoEFact(), "E1234567-8");
    // Filled with type 2, so the DGI type is 2 + 1 = 3.
    EXPECT_EQ(l.TipoDocumentoDGI(), 3);
    EXPECT_EQ(l.NumeroTelefono(), "099 1234567-8");
    EXPECT_EQ(l.Pais(), 858);
    EXPECT_FALSE(l.Inactivo());
    l.setNombre(kHostil + " 2");
    ASSERT_TRUE(l.salvo());  // an update keeps the code
    EXPECT_EQ(l.Codigo(), 1);
    // Three rows, so the update did not add one.
    EXPECT_EQ(t->scalar("select count(*) from iclientes"), "3");

    // Among the name and document checks, the first argument is the code to leave out. Excluding 3
    // still finds active client 1, but excluding 1 leaves only the inactive client 3, which does
    // not count. The next code is 4 because the inactive row still holds 3.
    const struct {
        const char* que;
        std::string obtenido, esperado;
    } casos[] = {
        {"DoyCodigo", std::to_string(l.DoyCodigo("ACME SA")), "2"},
        {"DoyCodigo ausente", std::to_string(l.DoyCodigo("acme sa")), "0"},
        {"DoyCodigoPorNroDoc", std::to_string(l.DoyCodigoPorNroDoc("210000000018")), "2"},
        {"DoyCodigoPorTipoYNroDoc", std::to_string(l.DoyCodigoPorTipoYNroDoc(4, "210000000018")), "2"},
        {"DoyCodigoPorTipoYNroDoc otro tipo", std::to_string(l.DoyCodigoPorTipoYNroDoc(2, "210000000018")),
         "0"},
        {"DoyNombrePorTipoYNroDoc de otro", l.DoyNombrePorTipoYNroDoc(2, "1234567-8"), "BAJA"},
        {"DoyNombrePorCodigo", l.DoyNombrePorCodigo(1), kHostil + " 2"},
        {"DoyNombrePorCodigo ausente", l.DoyNombrePorCodigo(9), ""},
        {"DoyDireccionPorCodigo", l.DoyDireccionPorCodigo(2), "Calle ACME SA"},
        {"DoyPaisPorCodigo", std::to_string(l.DoyPaisPorCodigo(2)), "32"},
        {"DoyTipoDocumentoPorCodigo", std::to_string(l.DoyTipoDocumentoPorCodigo(2)), "4"},
        {"DoyNumeroDocumentoPorCodigo", l.DoyNumeroDocumentoPorCodigo(2, 4), "210000000018"},
        {"DoyNumeroDocumentoPorCodigo otro tipo", l.DoyNumeroDocumentoPorCodigo(2, 2), ""},
        {"existe_nombre de otro activo", std::to_string(l.existe_nombre("ACME SA")), "1"},
        {"existe_nombre propio", std::to_string(l.existe_nombre(kHostil + " 2")), "0"},
        {"existe_nombre inactivo", std::to_string(l.existe_nombre(1, "BAJA")), "0"},
        {"existe_tipoNumeroDocumento", std::to_string(l.existe_tipoNumeroDocumento(3, 2, "1234567-8")), "1"},
        {"existe_tipoNumeroDocumento solo inactivo",
         std::to_string(l.existe_tipoNumeroDocumento(1, 2, "1234567-8")), "0"},
        {"doy_proximo_codigo", std::to_string(l.doy_proximo_codigo()), "4"},
    };
    for (const auto& k : casos) EXPECT_EQ(k.obtenido, k.esperado) << k.que;

    ASSERT_TRUE(l.cargo("ACME SA"));
    EXPECT_EQ(l.Codigo(), 2);
    // Type 4 maps to electronic-invoice type 2, as in the mapping test below.
    EXPECT_EQ(l.TipoDocumentoEFact1(), 2);
    ASSERT_TRUE(l.cargo_nro_doc("210000000018"));
    ASSERT_TRUE(l.cargo(4, "210000000018"));
    EXPECT_EQ(l.Codigo(), 2);
    EXPECT_FALSE(l.cargo(77));
    EXPECT_EQ(l.Codigo(), 2);  // a miss leaves the client as it was
    EXPECT_FALSE(l.cargo_nombre("NADIE"));

    ComboModel combo;
    // Each combo load replaces the contents. The false argument lists the 2 active clients in name
    // order, and true also lists the inactive one.
    l.cargo_combo(combo, false);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.items[0].text, "ACME SA");
    EXPECT_EQ(combo.items[0].code, 2);
    l.cargo_combo(combo, true);
    EXPECT_EQ(combo.count(), 3);
    l.cargo_comboNumerosDeDocumento(combo, true);
    EXPECT_EQ(combo.count(), 3);
    l.cargo_combo_por_pais(combo, 32);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.items[0].code, 2);
    // Plain SQL sets tipo, anulado and the razón social for ACME. The string overload of
    // existe_tipoNumeroDocumento then leaves out a client by razón social instead of by code.
    t->exec("update iclientes set tipo=1, anulado=0, razonSocial='ACME SOCIEDAD ANONIMA' where codigo=2");
    EXPECT_TRUE(l.existe_tipoNumeroDocumento("OTRA", 4, "210000000018"));
    EXPECT_FALSE(l.existe_tipoNumeroDocumento("ACME SOCIEDAD ANONIMA", 4, "210000000018"));
    l.cargo_combo_Nacionales(combo, false);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.items[0].text, "ACME SA");
    ListModel lista;
    l.cargo_lv(lista, false);
    ASSERT_EQ(lista.count(), 2);
    // Row order is not fixed, so ACME is found by its image index 2. Its caption is the razón
    // social, while the other client shows its name.
    const bool acmePrimero = lista.rows[0].imageIndex == 2;
    EXPECT_EQ(lista.rows[acmePrimero ? 0 : 1].caption, "ACME SOCIEDAD ANONIMA");
    EXPECT_EQ(lista.rows[acmePrimero ? 1 : 0].caption, kHostil + " 2");

    // bajo only marks the row inactive. The two eliminar calls delete rows, leaving one.
    ASSERT_TRUE(l.bajo("ACME SA"));
    EXPECT_EQ(t->scalar("select inactivo from iclientes where codigo=2"), "1");
    l.eliminar_porNombre("BAJA");
    l.eliminar(2);
    EXPECT_EQ(t->scalar("select count(*) from iclientes"), "1");
}

TEST_P(Clientes, ElectronicInvoiceDocumentTypes) {
    TCliente c(&t->conn());
    // Maps the document type to the electronic-invoice type: 6 to 5, 4 to 2, 2 to 3, and 1 or 0 to
    // 0.
    for (const auto& [tipo, efact] : {std::pair{6, 5}, {4, 2}, {2, 3}, {1, 0}, {0, 0}}) {
        c.setTipoDocumento(tipo);
        EXPECT_EQ(c.TipoDocumentoEFact1(), efact) << tipo;
    }
}

// The key reservation and the update go together: a refused update leaves no row and no code behind.
TEST_P(Clientes, AFailedSaveLeavesNoReservedRow) {
    // A separate, unprovisioned database whose two client tables carry a check that refuses the
    // name RECHAZADO.
    TestDatabase otra(GetParam());
    otra.exec(
        "create table iclientes (codigo integer, nombre varchar(240) check (nombre <> 'RECHAZADO'), "
        "direccion varchar(240), tipodocumento integer, tipodocumentoDGI integer, numerodocumento "
        "varchar(100), numerodocumentoefact varchar(100), pais integer, inactivo integer, telefono "
        "varchar(200))");
    otra.exec(
        "create table CLIENTES (codigo integer not null primary key, nombre varchar(250) check (nombre <> "
        "'RECHAZADO'), direccion varchar(250), numero varchar(100), tipodoc integer, telefono varchar(100), "
        "mail varchar(250), fechaNacimiento varchar(8), validoCedula integer)");
    T_cliente c(&otra.conn());
    // The broker-side save reports the refusal as false, with no code and no row left behind.
    EXPECT_FALSE(lleno(c, "RECHAZADO", 2, "1", 858).salvo());
    EXPECT_EQ(c.Codigo(), 0);
    EXPECT_EQ(otra.scalar("select count(*) from iclientes"), "0");
    c.nombre = "RECHAZADO";
    // The private-client save reports the same refusal by throwing, and keeps id at 0.
    EXPECT_THROW(c.salvo(), DatabaseError);
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(otra.scalar("select count(*) from CLIENTES"), "0");
    c.nombre = "ACEPTADO";
    c.salvo();
    // The next accepted save gets code 1, so the refused one reserved nothing.
    EXPECT_EQ(c.id, 1);
}

// The access kinds other than the start-up one hold no transaction: a save that needs one is refused
// before anything is written, and says what was refused.
TEST_P(Clientes, ASaveThatCannotBeOneTransactionIsRefusedWhole) {
    for (TDBAccess kind : {BDFireDac, BDSqlConn}) {
        if (kind == BDSqlConn && GetParam() == Engine::SQLite) continue;  // that kind opens no file
        SCOPED_TRACE(kind);
        DBConn db;
        // Opens a second connection of the given kind on the same database. Counts are still read
        // through the fixture's connection.
        ASSERT_TRUE(db.Connect(t->parameters(kind))) << db.ConnectError();
        const std::string antes = t->scalar("select count(*) from CLIENTES");
        T_cliente c(&db);
        c.nombre = "Sin transacción";
        try {
            c.salvo();
            ADD_FAILURE() << "saved without a transaction";
        } catch (const DatabaseError& e) {
            // rfind with position 0 checks that the message begins with that text.
            EXPECT_EQ(std::string(e.what()).rfind("No se puede guardar el cliente", 0), 0u) << e.what();
        }
        EXPECT_EQ(c.id, 0);
        EXPECT_EQ(t->scalar("select count(*) from CLIENTES"), antes);
    }
}

TEST_P(Clientes, PrivateClientsRoundTripAndLookups) {
    T_cliente c(&t->conn());
    const struct {
        const char* nombre;
        const char* numero;
        int tipo;
        const char* nacimiento;
    } filas[] = {
        {"Ana Pérez", "1234567-8", 2, "19800105"},
        {"María O'Neil", "AB123", 6, "1975"},
        {"Juan Ana", "2000000-1", 4, ""},
        {"Pedro", "1234567-8", 6, "20010230"},
    };
    for (const auto& f : filas) {
        // inicializo resets id to 0, so each save inserts a row numbered from 1 upward. The
        // 300-character address is stored cut to 250 characters.
        c.inicializo();
        c.nombre = f.nombre;
        c.nro_doc = f.numero;
        c.tipo_doc = f.tipo;
        c.direccion = std::string(300, 'x');
        c.telefono = "099";
        c.correo = std::string(f.nombre) + "@correo.uy";
        c.fechaNacimiento = f.nacimiento;
        c.validoCedula = false;
        c.salvo();
    }
    EXPECT_EQ(c.id, 4);
    EXPECT_EQ(t->scalar("select length(direccion) from CLIENTES where codigo=1"), "250");

    T_cliente l(&t->conn());
    ASSERT_TRUE(l.cargo(2));
    EXPECT_EQ(l.nombre, "María O'Neil");
    EXPECT_EQ(l.correo, "María O'Neil@correo.uy");
    l.inicializo();  // keeps e-mail, birth date and the validated mark
    EXPECT_EQ(l.id, 0);
    EXPECT_EQ(l.nombre, "");
    EXPECT_EQ(l.correo, "María O'Neil@correo.uy");
    EXPECT_EQ(l.fechaNacimiento, "1975");

    ASSERT_TRUE(l.cargo("Juan Ana"));
    EXPECT_EQ(l.id, 3);
    EXPECT_FALSE(l.cargo_nombre(""));
    // Pedro and Ana share the number, so the type argument decides the match.
    ASSERT_TRUE(l.cargo_por_numero(6, "1234567-8"));
    EXPECT_EQ(l.id, 4);
    EXPECT_FALSE(l.cargo_por_numero(2, ""));
    EXPECT_FALSE(l.cargo(99));

    // Only the type-2 holder of the number, the identity card, is marked as validated.
    l.seteoValidarCedula("1234567-8");
    EXPECT_EQ(t->scalar("select validoCedula from CLIENTES where codigo=1"), "1");
    EXPECT_EQ(t->scalar("select validoCedula from CLIENTES where codigo=4"), "0");  // not an identity card

    const struct {
        const char* que;
        bool obtenido, esperado;
    } existe[] = {
        {"existe_cliente", l.existe_cliente("Pedro", 0), true},
        {"existe_cliente el mismo", l.existe_cliente("Pedro", 4), false},
        {"existe_cliente_doc", l.existe_cliente_doc("AB123", 6), true},
        {"existe_cliente_doc otro tipo", l.existe_cliente_doc("AB123", 2), false},
        {"existe_cliente_cod", l.existe_cliente_cod(3), true},
        {"existe_cliente_cod ausente", l.existe_cliente_cod(30), false},
    };
    for (const auto& e : existe) EXPECT_EQ(e.obtenido, e.esperado) << e.que;
    EXPECT_EQ(l.DoyNombrePorCodigo(1), "Ana Pérez");
    EXPECT_EQ(l.DoyNombrePorCodigo(10), "");

    ComboModel combo;
    l.cargo_combo(combo);
    ASSERT_EQ(combo.count(), 4);
    // Each item reads "name (number)" and carries the client's id. The national combo keeps the
    // type-2 and type-4 clients only.
    EXPECT_EQ(combo.items[0].text, "Ana Pérez (1234567-8)");
    EXPECT_EQ(combo.items[0].code, 1);
    l.cargo_combo_nacionales(combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.items[1].text, "Juan Ana (2000000-1)");

    ListModel lista;
    // The name filter matches anywhere in the name, so both Ana Pérez and Juan Ana are listed. The
    // birth date "19800105" is shown as "05/01/1980".
    l.cargo_listview(lista, "Ana", "", 0);
    ASSERT_EQ(lista.count(), 2);
    EXPECT_EQ(lista.rows[0].caption, "Ana Pérez");
    EXPECT_EQ(lista.rows[0].subItems,
              (std::vector<std::string>{"CEDULA DE IDENTIDAD", "1234567-8", std::string(250, 'x'), "099",
                                        "05/01/1980", ""}));
    EXPECT_EQ(lista.rows[0].imageIndex, 1);
    EXPECT_EQ(lista.rows[1].subItems[0], "RUT");
    EXPECT_EQ(lista.rows[1].subItems[4], "");
    // A number prefix and type 6 select only Pedro. His stored date 20010230 is not a real date
    // and is shown empty.
    l.cargo_listview(lista, "", "1234567", 6);
    ASSERT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.rows[0].caption, "Pedro");
    EXPECT_EQ(lista.rows[0].subItems[4], "");

    l.elimino(4);
    EXPECT_FALSE(l.existe_cliente_cod(4));
}

// The broker's clients table made by the catalog itself: made whole once, and completed after a start cut
// short between the table and its index.
TEST(ClientesSinTablas, TheCatalogMakesItsTableOnce) {
    for (Engine e : engines()) {
        SCOPED_TRACE(engineLabel(e));
        TestDatabase t(e);
        {
            TCliente c(&t.conn());
            ASSERT_TRUE(lleno(c, "UNO", 2, "1", 858).salvo());
        }
        TCliente c(&t.conn());
        EXPECT_TRUE(c.cargo(1));
        EXPECT_EQ(c.NumeroTelefono(), "099 1");
        // The unique index refuses a second row with one code.
        EXPECT_THROW(t.exec("insert into iclientes (codigo) values (1)"), DatabaseError);

        TestDatabase cortada(e);
        cortada.exec("create table iclientes (codigo integer, nombre varchar(240))");
        // The table here has only two columns and no index. Building the catalog adds the missing
        // columns, which the null check on telefono and tipoDocumentoDGI proves exist, and then
        // adds the unique index.
        TCliente completa(&cortada.conn());
        cortada.exec("insert into iclientes (codigo) values (1)");
        EXPECT_EQ(
            cortada.scalar("select count(*) from iclientes where telefono is null and tipoDocumentoDGI is "
                           "null"),
            "1");
        EXPECT_THROW(cortada.exec("insert into iclientes (codigo) values (1)"), DatabaseError);
    }
}

// Runs every Clientes test once per engine, each named by its engine label.
INSTANTIATE_TEST_SUITE_P(Motores, Clientes, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
