/*
 * Tests of T_configuracion against each database engine: the CONFIGURACION row and the
 * VALIDACIONES checks read and saved, the DNA password moved out of the database into a secrets
 * file, whole saves refused after another connection changed the stored data, and missing tables
 * or columns handled. Every test first points the per-user settings at a temporary folder through
 * AjustesAislados, so secrets and ini files land there and can be inspected. The parameterized
 * fixture then builds and provisions one database per engine; the last two tests need only SQLite.
 */
#include "records/Configuracion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/DatabaseError.h"
#include "services/Secretos.h"
#include "services/Settings.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// The settings store and the ini fallback in a folder of the test's own.
class AjustesAislados {
  public:
    // The earlier XDG_CONFIG_HOME is kept so the destructor can restore it; the variable then
    // points into the temporary folder, and the program name and Windows folder are given that
    // folder too.
    AjustesAislados() {
        if (const char* x = std::getenv("XDG_CONFIG_HOME")) antes_ = x;
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        seteo_programa("importacionKalma", dir.path());
        seteo_dir_windows(dir.path());
    }
    // Undoes the constructor so later tests see the normal settings: the variable is restored or,
    // if it was not set before, removed.
    ~AjustesAislados() {
        if (antes_)
            setenv("XDG_CONFIG_HOME", antes_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        seteo_programa("importacionKalma");
        seteo_dir_windows("");
    }
    // The settings files the tests inspect (Secretos.ini, importacionKalma.ini) are looked for
    // under config/Quintaros in the temporary folder.
    std::string archivo(const std::string& nombre) const {
        return dir.file("config") + "/Quintaros/" + nombre;
    }
    // Reads the whole file into a string; a file that cannot be opened gives an empty string.
    std::string contenido(const std::string& nombre) const {
        std::ifstream f(archivo(nombre));
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    TempDir dir;

  private:
    // Stays empty when XDG_CONFIG_HOME was unset, so the destructor removes the variable rather
    // than setting it to an empty value.
    std::optional<std::string> antes_;
};

// One instance per engine in engines(); SetUp builds a fresh database and provisions it with the
// tables and default checks.
class Configuracion : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        provisiono(*t);
    }
    // Secrets are stored under the connection's alias in upper case, e.g. alias "kalma" gives
    // scope "KALMA".
    std::string ambito() const { return mayusculas(t->conn().Alias); }
    // Only ASCII a–z change; every other byte, including those of multi-byte UTF-8 characters, is
    // left as it is.
    static std::string mayusculas(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }

    // Declared before t, so the settings are redirected before the database is made and are
    // restored only after it is destroyed.
    AjustesAislados ajustes;
    std::unique_ptr<TestDatabase> t;
};

// Text with quotes, backslashes, right-to-left and four-byte characters and a negative number must
// come back unchanged from a new load.
TEST_P(Configuracion, SavesAndLoadsEveryField) {
    // The signer's fields are set by another program; saving must leave them as they are.
    t->exec(
        "update CONFIGURACION set usar_firmador_externo=1, Id_firmador_externo=7, "
        "Addr_firmador_externo='https://firma.local:8443'");
    T_configuracion c(&t->conn());
    EXPECT_TRUE(c.usar_firmador_externo);
    c.declarante = "Despachante O'Brien \\ Cía";
    c.casilla = "CASILLA-\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";  // right-to-left text
    c.ruc = "214455660018";
    c.prefijo = "KQZ\\";
    c.agrega_prefijo = true;
    c.quitar_espacios = true;
    c.cliente_msg_imp = 1234;
    c.cliente_msg_exp = -5;
    c.lugar_guia_igual_manif = true;
    c.sustituir_especiales = true;
    c.car_especiales = "áéíóú'\"%_\xf0\x9f\x93\xa6";  // with a character outside the BMP
    c.email = "aduana@despachante.com.uy";
    c.userdna = "usuario.dna";
    c.passdna = "cl@ve 'secreta' \\ \xf0\x9f\x94\x91";
    c.tipo_envio_dna = 2;
    c.cantEnvios = 3;
    c.salvar_resp = true;
    c.dir_in = "/srv/van/entrada";
    c.dir_out = "/srv/van/salida";
    c.dir_temp = "/tmp/van";
    c.dir_resp = "/srv/van/respuestas";
    // The signer fields are changed in memory only; the reload below must still show 1, 7 and the
    // original address.
    c.usar_firmador_externo = false;
    c.Id_firmador_externo = 0;
    c.Addr_firmador_externo = "cambiado";
    c.salvo();

    T_configuracion l(&t->conn());
    EXPECT_EQ(l.declarante, c.declarante);
    EXPECT_EQ(l.casilla, c.casilla);
    EXPECT_EQ(l.ruc, c.ruc);
    EXPECT_EQ(l.prefijo, c.prefijo);
    EXPECT_TRUE(l.agrega_prefijo);
    EXPECT_TRUE(l.quitar_espacios);
    EXPECT_EQ(l.cliente_msg_imp, 1234);
    EXPECT_EQ(l.cliente_msg_exp, -5);
    EXPECT_TRUE(l.lugar_guia_igual_manif);
    EXPECT_TRUE(l.sustituir_especiales);
    EXPECT_EQ(l.car_especiales, c.car_especiales);
    EXPECT_EQ(l.email, c.email);
    EXPECT_EQ(l.userdna, c.userdna);
    EXPECT_EQ(l.passdna, c.passdna);
    EXPECT_EQ(l.tipo_envio_dna, 2);
    EXPECT_EQ(l.cantEnvios, 3);
    EXPECT_TRUE(l.salvar_resp);
    EXPECT_EQ(l.dir_in, c.dir_in);
    EXPECT_EQ(l.dir_out, c.dir_out);
    EXPECT_EQ(l.dir_temp, c.dir_temp);
    EXPECT_EQ(l.dir_resp, c.dir_resp);
    EXPECT_TRUE(l.usar_firmador_externo);
    EXPECT_EQ(l.Id_firmador_externo, 7);
    EXPECT_EQ(l.Addr_firmador_externo, "https://firma.local:8443");
    // The VAN folders given to other code follow the saved dir_in, dir_out and dir_temp.
    const CarpetasVan carpetas = doy_carpetas_van();
    EXPECT_EQ(carpetas.entrada, c.dir_in);
    EXPECT_EQ(carpetas.salida, c.dir_out);
    EXPECT_EQ(carpetas.temporal, c.dir_temp);

    // Flags back to false, and one row still.
    l.agrega_prefijo = l.quitar_espacios = l.lugar_guia_igual_manif = l.sustituir_especiales = l.salvar_resp =
        false;
    // rows() joins a row's columns with '|', so five false flags stored as 0 read "0|0|0|0|0", and
    // a single entry means the save updated the row rather than adding one.
    l.salvo();
    EXPECT_EQ(t->rows("select agrega_prefijo, quitar_espacios, lugar_guia, sustituir_especiales, salvar_resp "
                      "from CONFIGURACION"),
              std::vector<std::string>{"0|0|0|0|0"});

    // The password is nowhere in the database; it is in the owner-only secrets' file.
    EXPECT_EQ(t->scalar("select passdna from CONFIGURACION"), "");
    // The password is read back from the secrets store under the alias scope; the file must be
    // readable by its owner only (mode 0600).
    EXPECT_EQ(leo_secreto(ambito(), "passdna"), c.passdna);
    struct stat st {};
    ASSERT_EQ(::stat(ajustes.archivo("Secretos.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The program's ini file must not contain any part of the password.
    EXPECT_EQ(ajustes.contenido("importacionKalma.ini").find("cl@ve"), std::string::npos);
}

// Constructing over an empty table inserts one row whose garante, declarante and agrega_prefijo
// read empty, shown as "||"; loading again does not add a second row.
TEST_P(Configuracion, AnEmptyTableGetsOneRowWithAnEmptyGuarantor) {
    t->exec("delete from CONFIGURACION");
    T_configuracion c(&t->conn());
    EXPECT_EQ(t->rows("select garante, declarante, agrega_prefijo from CONFIGURACION"),
              std::vector<std::string>{"||"});
    EXPECT_EQ(c.ruc, "");
    EXPECT_FALSE(c.agrega_prefijo);
    c.cargo();
    EXPECT_EQ(t->scalar("select count(*) from CONFIGURACION"), "1");
}

// Each entry in filas is split at its first '|': the name is quoted into the insert, the validar
// part goes in unquoted as a number.
struct CasoValido {
    std::vector<std::string> filas;  // campo|validar of VALIDACIONES
    std::string campo;
    bool esperado;
};

// Names match ignoring case, only validar=1 turns a check on (2 does not), a stored "PAIS " with a
// trailing space does not match "PAIS", and with two rows for one field a 1 wins in either order.
TEST_P(Configuracion, ValidoAsksTheStoredChecks) {
    const std::vector<CasoValido> casos = {
        {{"PAIS|1"}, "pais", true},           {{"PAIS|1"}, "PAIS", true},
        {{"DESCARGA|1"}, "pais", false},      {{}, "PAIS", false},
        {{"PAIS|0"}, "PAIS", false},          {{"PAIS|1", "PAIS|0"}, "Pais", true},
        {{"PAIS|0", "PAIS|1"}, "Pais", true}, {{"PAIS|2"}, "PAIS", false},
        {{"master|1"}, "MASTER", true},  // stored in lower case: loaded upper-cased
        {{"PAIS |1"}, "PAIS", false},
    };
    // The table is emptied and a new T_configuracion built for every case, since the checks are
    // read when the object is constructed.
    for (const auto& caso : casos) {
        t->exec("delete from VALIDACIONES");
        for (const auto& f : caso.filas) {
            const auto bar = f.find('|');
            t->exec("insert into VALIDACIONES (campo, validar) values ('" + f.substr(0, bar) + "', " +
                    f.substr(bar + 1) + ")");
        }
        T_configuracion c(&t->conn());
        EXPECT_EQ(c.valido(caso.campo), caso.esperado)
            << caso.campo << " with " << testing::PrintToString(caso.filas);
    }
}

// The list shows the four default checks, PAIS first and ticked; unticking it and adding "peso"
// gives five checks, stored upper-cased as PESO.
TEST_P(Configuracion, ChecksRoundTripThroughTheList) {
    T_configuracion c(&t->conn());
    ListModel lista;
    c.cargo_validaciones(lista);
    ASSERT_EQ(lista.count(), 4);  // the checks a new database starts with
    EXPECT_EQ(lista.rows[0].caption, "PAIS");
    EXPECT_TRUE(lista.rows[0].checked);
    lista.rows[0].checked = false;
    lista.add().caption = "peso";
    lista.rows.back().checked = true;
    c.actualizo_validaciones(lista);
    // Until salvo the in-memory check keeps the list's lower-case name.
    EXPECT_EQ(c.validaciones.getitem(4).campo, "peso");  // as shown until saved
    c.salvo();
    EXPECT_EQ(t->scalar("select count(*) from VALIDACIONES"), "5");
    EXPECT_EQ(t->scalar("select validar from VALIDACIONES where campo='PESO'"), "1");
    T_configuracion l(&t->conn());
    EXPECT_FALSE(l.valido("pais"));
    EXPECT_TRUE(l.valido("peso"));
    EXPECT_TRUE(l.valido("master"));
}

// A save that fails part-way must roll back both tables: the unique index makes the second PAIS
// insert fail after the first succeeded.
TEST_P(Configuracion, AFailedSaveLeavesRowAndChecksAsTheyWere) {
    T_configuracion c(&t->conn());
    const auto checks = t->rows("select campo, validar from VALIDACIONES order by campo");
    const auto fila = t->rows("select declarante, prefijo from CONFIGURACION");
    // The second check of the same field breaks the unique index after the first was written.
    t->exec("create unique index VALIDACIONESX01 on VALIDACIONES (campo)");
    c.declarante = "otro";
    c.prefijo = "ZZ";
    c.validaciones.Clear();
    c.validaciones.add() = {"PAIS", true};
    c.validaciones.add() = {"PAIS", false};
    EXPECT_THROW(c.salvo(), DatabaseError);
    EXPECT_EQ(t->rows("select campo, validar from VALIDACIONES order by campo"), checks);
    EXPECT_EQ(t->rows("select declarante, prefijo from CONFIGURACION"), fila);
    // The MASTER check from the provisioned data survives the failed save.
    EXPECT_TRUE(T_configuracion(&t->conn()).valido("MASTER"));
}

// A whole save (the window's) never overwrites what another workstation stored after this one loaded;
// its own single-field saves and a reload make it current again.
TEST_P(Configuracion, AWholeSaveRefusesAChangedStoredConfiguration) {
    T_configuracion c(&t->conn());
    // A second connection with the same parameters acts as another workstation.
    DBConn otra;
    ASSERT_TRUE(otra.Connect(t->parameters()));
    {
        T_configuracion o(&otra);
        o.email = "otro@puesto.uy";
        o.salvo_campo("email");
    }
    c.declarante = "mio";
    try {
        // c loaded before the other connection's email save, so its whole save must throw
        // ConfiguracionCambiada and write nothing: declarante stays empty.
        c.salvo();
        FAIL() << "saved over another workstation's change";
    } catch (const ConfiguracionCambiada& e) {
        EXPECT_STREQ(e.what(), "otro puesto cambió la configuración; vuelva a cargarla");
    }
    EXPECT_EQ(t->rows("select declarante, email from CONFIGURACION"),
              std::vector<std::string>{"|otro@puesto.uy"});

    // Reloading picks up the other change; after that, c's own single-field save and whole save
    // succeed one after the other.
    c.cargo();
    EXPECT_EQ(c.email, "otro@puesto.uy");
    c.declarante = "mio";
    c.salvo_campo("declarante");
    c.prefijo = "KQZ";
    c.salvo();  // its own saves do not make it stale
    EXPECT_EQ(t->rows("select declarante, email, prefijo from CONFIGURACION"),
              std::vector<std::string>{"mio|otro@puesto.uy|KQZ"});

    // A check changed elsewhere counts as well.
    T_configuracion(&otra).salvo_validacion("peso", true);
    EXPECT_THROW(c.salvo(), ConfiguracionCambiada);
    EXPECT_EQ(t->scalar("select validar from VALIDACIONES where campo='PESO'"), "1");
    c.cargo();
    EXPECT_TRUE(c.valido("peso"));
    c.salvo();
    EXPECT_EQ(t->scalar("select count(*) from VALIDACIONES"), "5");
}

// The doubled quote in the SQL stores antigua'clave; constructing reads it, moves it to the
// secrets file and empties the column.
TEST_P(Configuracion, AClearPasswordMovesToTheSecretsFile) {
    t->exec("update CONFIGURACION set passdna='antigua''clave'");
    {
        T_configuracion c(&t->conn());
        EXPECT_EQ(c.passdna, "antigua'clave");
    }
    EXPECT_EQ(t->scalar("select passdna from CONFIGURACION"), "");
    EXPECT_EQ(leo_secreto(ambito(), "passdna"), "antigua'clave");
    EXPECT_EQ(T_configuracion(&t->conn()).passdna, "antigua'clave");
    // A clear value written later by another program replaces the stored one.
    t->exec("update CONFIGURACION set passdna='nueva'");
    EXPECT_EQ(T_configuracion(&t->conn()).passdna, "nueva");
    EXPECT_EQ(t->scalar("select passdna from CONFIGURACION"), "");
}

// The first call creates config01 and returns 0; with the table present and empty it returns 0
// again; a stored 20240315 comes back as is.
TEST_P(Configuracion, LastOnlineUpdateCreatesItsTable) {
    T_configuracion c(&t->conn());
    EXPECT_EQ(c.doy_ultima_act_online(), 0);  // created here
    EXPECT_EQ(c.doy_ultima_act_online(), 0);  // no row
    t->exec("insert into config01 (ult_online) values (20240315)");
    EXPECT_EQ(c.doy_ultima_act_online(), 20240315);
    // A table without the column cannot be made again: that error is the caller's.
    t->exec("drop table config01");
    t->exec("create table config01 (otra integer)");
    // A config01 lacking ult_online cannot be recreated, so the DatabaseError reaches the caller.
    EXPECT_THROW(c.doy_ultima_act_online(), DatabaseError);
}

// An older CONFIGURACION without the email column: the constructor adds it, wide enough for a
// 240-character address to save and reload.
TEST_P(Configuracion, AMissingEmailColumnIsAdded) {
    t->exec("drop table CONFIGURACION");
    t->exec(
        "create table CONFIGURACION (declarante varchar(100), lugar varchar(100), garante varchar(20), "
        "prefijo varchar(20), agrega_prefijo integer, quitar_espacios integer, cliente_msg_imp integer, "
        "cliente_msg_exp integer, lugar_guia integer, sustituir_especiales integer, car_especiales "
        "varchar(100), userdna varchar(100), passdna varchar(100), tipo_envio_dna integer, cantEnvios "
        "integer, usar_firmador_externo integer, Id_firmador_externo integer, Addr_firmador_externo "
        "varchar(250), salvar_resp integer)");
    T_configuracion c(&t->conn());
    c.email = std::string(240, 'e');
    c.salvo();
    EXPECT_EQ(T_configuracion(&t->conn()).email, c.email);
}

// Test names carry the engine's label from engineLabel.
INSTANTIATE_TEST_SUITE_P(Motores, Configuracion, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });

// What needs no database beyond SQLite: the missing tables and the per-user settings.
TEST(ConfiguracionSinTablas, AMissingTableRaises) {
    // Without CONFIGURACION the constructor throws; after creating it, it still throws because
    // VALIDACIONES is missing.
    AjustesAislados ajustes;
    TestDatabase t(Engine::SQLite);
    EXPECT_THROW(T_configuracion c(&t.conn()), DatabaseError);
    t.exec(
        "create table CONFIGURACION (declarante varchar(100), lugar varchar(100), garante varchar(20), "
        "prefijo varchar(20), agrega_prefijo integer, quitar_espacios integer, cliente_msg_imp integer, "
        "cliente_msg_exp integer, lugar_guia integer, sustituir_especiales integer, car_especiales "
        "varchar(100), email varchar(240), userdna varchar(100), passdna varchar(100), tipo_envio_dna "
        "integer, cantEnvios integer, usar_firmador_externo integer, Id_firmador_externo integer, "
        "Addr_firmador_externo varchar(250), salvar_resp integer)");
    EXPECT_THROW(T_configuracion c(&t.conn()), DatabaseError);  // VALIDACIONES
}

TEST(ConfiguracionAjustes, FoldersFromTheIniFallbackAndTheTestSwitch) {
    AjustesAislados ajustes;
    TestDatabase t(Engine::SQLite);
    provisiono(t);
    // With no folders stored in the database, the four VAN folders are read from the ini file in
    // the temporary folder.
    std::ofstream(ajustes.dir.file("importacionKalma.ini"))
        << "[VAN]\nENTRADA=/van/in\nSALIDA=/van/out\nTEMPORAL=/van/tmp\nDIRRESP=/van/resp\n";
    struct Caso {
        std::optional<std::string> desa;
        bool esperado;
    };
    // Only a stored DESA of exactly "1" sets enviar_a_desa; nothing stored, "0", "2", "si" and
    // "1x" all give false. Each case overwrites the previous value.
    for (const Caso& caso : std::vector<Caso>{
             {std::nullopt, false}, {"1", true}, {"0", false}, {"2", false}, {"si", false}, {"1x", false}}) {
        if (caso.desa) {
            ASSERT_TRUE(registro_grabo("importacionKalma", "DESA", *caso.desa));
        }
        T_configuracion c(&t.conn());
        EXPECT_EQ(c.enviar_a_desa, caso.esperado) << caso.desa.value_or("(none)");
        EXPECT_EQ(c.dir_in, "/van/in");
        EXPECT_EQ(c.dir_out, "/van/out");
        EXPECT_EQ(c.dir_temp, "/van/tmp");
        EXPECT_EQ(c.dir_resp, "/van/resp");
    }
    T_configuracion c(&t.conn());
    // grabo_enviar_a_desa stores the switch so that a new T_configuracion reads it as true.
    ASSERT_TRUE(c.grabo_enviar_a_desa(true));
    EXPECT_TRUE(T_configuracion(&t.conn()).enviar_a_desa);
}

}  // namespace
