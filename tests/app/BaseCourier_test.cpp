// The courier database a new broker starts with: the schema and reference data on real SQLite and
// PostgreSQL databases, completing a database that has part of it, the statements of the import road
// on it, and `kalma base crear` run as a program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "app/core/BaseCourier.h"
#include "app/core/EsquemaSql.h"
#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "app/core/ManifiestosRecientes.h"
#include "catalogs/Monedas.h"
#include "catalogs/TipoEnvio.h"
#include "data/TImpQuery.h"
#include "services/Models.h"
#include "support/GuiasDePrueba.h"
#include "support/Kalma.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

class BaseCourier : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override { t = std::make_unique<TestDatabase>(GetParam()); }
    std::string uno(const std::string& sql) { return t->scalar(sql); }
    std::map<std::string, std::string> cuentas() {
        std::map<std::string, std::string> c;
        for (const auto& tabla : tablas_del_esquema()) c[tabla] = uno("select count(*) from " + tabla);
        return c;
    }
    std::unique_ptr<TestDatabase> t;
};

TEST_P(BaseCourier, CreaTodoYUnaSegundaVezNoCambiaNada) {
    const InformeBase primera = test::provisiono(*t);
    EXPECT_EQ(primera.tablasCreadas.size(), 31u);
    EXPECT_EQ(primera.indicesCreados.size(), 45u);
    EXPECT_GT(primera.filasInsertadas, 800);
    EXPECT_TRUE(primera.columnasAgregadas.empty());
    EXPECT_TRUE(primera.avisos.empty());
    const auto antes = cuentas();
    EXPECT_EQ(antes.at("MONEDAS"), "25");
    EXPECT_EQ(antes.at("PAISES"), antes.at("pais_iso_cod"));
    EXPECT_EQ(antes.at("CONFIGURACION"), "1");
    EXPECT_EQ(antes.at("VALIDACIONES"), "4");
    EXPECT_EQ(antes.at("CONOCIMIENTOS"), "0");

    const InformeBase segunda = test::provisiono(*t);
    EXPECT_TRUE(segunda.sinCambios());
    EXPECT_TRUE(segunda.avisos.empty());
    EXPECT_EQ(cuentas(), antes);
}

TEST_P(BaseCourier, DatosDeReferenciaQueUsaLaLecturaDePlanillas) {
    test::provisiono(*t);
    // Countries by ISO code, as the reader looks them up.
    EXPECT_EQ(uno("select codpais from pais_iso_cod where pais='AR'"), "32");
    EXPECT_EQ(uno("select codpais from pais_iso_cod where pais='UY'"), "858");
    EXPECT_EQ(uno("select codpais from pais_iso_cod where pais='US'"), "840");
    EXPECT_EQ(uno("select codpais from pais_iso_cod where pais='uy'"), "");
    EXPECT_EQ(t->rows("select nombre, region from PAISES where codigo in (32, 76, 840, 858) order by codigo"),
              (std::vector<std::string>{"ARGENTINA|1", "BRASIL|1", "ESTADOS UNIDOS|0", "URUGUAY|1"}));
    EXPECT_EQ(uno("select count(*) from pais_iso_cod i where not exists (select 1 from PAISES p where "
                  "p.codigo=i.codpais)"),
              "0");

    // Currencies by the workbook's code, through the real catalog, which finds its table made.
    {
        Tmonedas monedas(&t->conn(), false);
        EXPECT_EQ(monedas.doy_codigo_por_externo("USD"), 840);
        EXPECT_EQ(monedas.doy_codigo_por_externo("EUR"), 902);
        EXPECT_EQ(monedas.doy_codigo_por_externo("BRL"), 76);
        EXPECT_EQ(monedas.doy_codigo_por_externo("UYU"), 858);
        EXPECT_EQ(monedas.doy_codigo_por_externo("usd"), 0);
        EXPECT_EQ(monedas.doy_nombre(840), "DOLARES AMERICANOS");
        EXPECT_EQ(monedas.doy_codigo_externo(862), "VES");
    }
    EXPECT_EQ(uno("select count(*) from MONEDAS where CodExterno is null or CodExterno=''"), "0");

    // Shipment types by letter, as the reader and the bill lists ask.
    EXPECT_EQ(uno("select codigo from TIPO_ENVIOS where codigoDNA='I'"), "11");
    EXPECT_EQ(uno("select codigo from TIPO_ENVIOS where codigoDNA='B' and desde <= '20240315' and hasta >= "
                  "'20240315'"),
              "12");
    EXPECT_EQ(uno("select codigo from TIPO_ENVIOS where codigoDNA='R'"), "13");
    EXPECT_EQ(uno("select codigo from TIPO_ENVIOS where codigoDNA='Z'"), "");
    EXPECT_EQ(uno("select count(*) from TIPO_ENVIOS where codigo in (1, 5) and maximo=0 and tipo=0"), "1");

    // Places: country rows and the places the reader writes.
    EXPECT_EQ(uno("select nombre from LUGARES where pais='UY' and lugar='MVD'"), "MONTEVIDEO");
    EXPECT_EQ(uno("select nombre from LUGARES where pais='US' and lugar='MIA'"), "MIAMI");
    EXPECT_EQ(uno("select nombre from LUGARES where pais='AR' and lugar='EZE'"), "BUENOS AIRES - EZEIZA");
    EXPECT_EQ(uno("Select CodPais From LUGARES Where Pais='UY' and lugar='000'"), "858");
    EXPECT_EQ(uno("select count(*) from LUGARES where lugar='000'"), uno("select count(*) from PAISES"));

    // The small catalogs.
    EXPECT_EQ(t->rows("select codigo, nombre from OPER order by codigo"),
              (std::vector<std::string>{"A|ALTA", "B|BAJA", "M|MODIFICACION"}));
    EXPECT_EQ(uno("select nombre from DOCDNA where codigo=34"), "DSMRA");
    EXPECT_DOUBLE_EQ(std::stod(uno("select coef from PESO where Cod='LB'")), 0.45359237);
    EXPECT_DOUBLE_EQ(std::stod(uno("select coef from PESO where Cod='OZ'")), 0.028349523125);
    EXPECT_EQ(uno("select count(*) from VISTASCONOC where visible=1"), "9");
    EXPECT_EQ(uno("select campo from VISTASCONOC where posicion=8"), "TipoEnvio");
    EXPECT_EQ(t->rows("select campo, validar from VALIDACIONES order by campo"),
              (std::vector<std::string>{"DESCARGA|1", "EMBARQUE|1", "MASTER|1", "PAIS|1"}));
    EXPECT_EQ(uno("select garante from CONFIGURACION"), "");
}

// The shipment-type catalog adds the weight range itself; on the provisioned table its upgrade runs and
// the classification by value, weight and date then works.
TEST_P(BaseCourier, ElCatalogoDeTiposDeEnvioAgregaElRangoDePeso) {
    test::provisiono(*t);
    for (const char* s :
         {"alter table TIPO_ENVIOS add minpeso float", "alter table TIPO_ENVIOS add maxpeso float",
          "update TIPO_ENVIOS set maxpeso=999999", "update TIPO_ENVIOS set minpeso=0",
          "update TIPO_ENVIOS set maxpeso=20 where codigo=11"})
        t->exec(s);
    auto clasifico = [&](const std::string& valor, const std::string& peso) {
        std::string sql = "select * from TIPO_ENVIOS where tipo=0 and minimo<=" + valor +
                          " and maximo>=" + valor +
                          " and maximo<>0 and desde<='20240315' and hasta>='20240315'";
        if (peso != "0") sql += " and minpeso<" + peso + " and maxpeso>=" + peso;
        return uno(sql + " order by maximo, codigo");
    };
    EXPECT_EQ(clasifico("150.000000", "5.000000"), "8");
    EXPECT_EQ(clasifico("200.000000", "0"), "8");
    EXPECT_EQ(clasifico("500.000000", "20.000000"), "11");
    EXPECT_EQ(clasifico("500.000000", "25.000000"), "12");
    EXPECT_EQ(clasifico("5000.000000", "1.000000"), "12");
    // The next start finds the columns there and leaves them.
    EXPECT_TRUE(test::provisiono(*t).sinCambios());
}

// The weight-range upgrade of the shipment types, cut short by an earlier version (which committed each
// statement on its own) after the first alter, after both alters or after the first update, is finished by
// kalma base crear or by the catalog's next start; a later provisioning then has nothing to do.
TEST_P(BaseCourier, UnaMejoraDelRangoDePesoInterrumpidaSeCompleta) {
    const char* const mejora[] = {"alter table TIPO_ENVIOS add minpeso float",
                                  "alter table TIPO_ENVIOS add maxpeso float",
                                  "update TIPO_ENVIOS set maxpeso=999999"};
    const struct {
        int hechas;
        bool porBase;
    } casos[] = {{1, true}, {2, true}, {3, true}, {2, false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.hechas) + (caso.porBase ? " base crear" : " arranque"));
        test::TestDatabase b(GetParam());
        test::provisiono(b);
        for (int i = 0; i < caso.hechas; ++i) b.exec(mejora[i]);
        const std::string filas = b.scalar("select count(*) from TIPO_ENVIOS");
        if (caso.porBase) {
            const InformeBase i = test::provisiono(b);
            EXPECT_EQ(i.columnasAgregadas.size(), caso.hechas == 1 ? 1u : 0u);
            EXPECT_EQ(std::to_string(i.filasCompletadas), filas);
        } else {
            T_tipo_envio te(&b.conn());
        }
        EXPECT_EQ(b.rows("select codigo, cast(minpeso as integer), cast(maxpeso as integer) from TIPO_ENVIOS "
                         "where codigo in (8, 11) order by codigo"),
                  (std::vector<std::string>{"8|0|999999", "11|0|20"}));
        EXPECT_EQ(b.scalar("select count(*) from TIPO_ENVIOS where minpeso is null or maxpeso is null"), "0");
        EXPECT_TRUE(test::provisiono(b).sinCambios());
    }
}

// The import run and the manifest fields of the window, with their own statements, on the provisioned
// schema: several lines per bill, 200-character descriptions, bills told apart by case.
TEST_P(BaseCourier, ElCaminoDeLaImportacionCorreSobreLaBase) {
    test::provisiono(*t);
    TImpQuery cons(&t->conn(), true);
    TGuias guias;
    test::guias_de_prueba(guias);
    TGuia& larga = guias.Agrego("KQZabc5");
    larga.Pais = 858;
    larga.moneda = 840;
    TMercaderia& m = larga.ListaMercaderias.add();
    m.idMercaderia = 3;
    m.descripcion = std::string(150, 'x') + std::string(50, 'n');
    for (int i = 0; i < 3; ++i) larga.ListaPagos.add().FormaPago = "TC";
    guias.Agrego("KQZABC5").Pais = 32;
    const std::vector<bool> todas(static_cast<size_t>(guias.Count()), true);
    const auto r = importo_guias(cons, guias, todas, test::campos_de_prueba());
    EXPECT_EQ(r.guardadas, guias.Count());
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), std::to_string(guias.Count()));
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS where numero='KQZabc5'"), "1");
    EXPECT_EQ(
        uno("select count(*) from CONOC_PAGOS c, CONOCIMIENTOS k where c.idcono=k.id and k.numero='KQZabc5'"),
        "3");
    EXPECT_EQ(uno("select c.descripcion from CONOC_MERCADERIAS c, CONOCIMIENTOS k where c.idcono=k.id and "
                  "k.numero='KQZabc5'"),
              m.descripcion);
    EXPECT_EQ(uno("select count(*) from CONOC_MERCADERIAS where idmercaderia='0007'"), "1");

    // A second run rewrites the same rows.
    const auto again = importo_guias(cons, guias, todas, test::campos_de_prueba());
    EXPECT_EQ(again.idManif, r.idManif);
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), std::to_string(guias.Count()));
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "1");

    ComboModel combo;
    cargo_manifiestos(cons, combo, test::campos_de_prueba().fecha + 1);
    ASSERT_EQ(combo.count(), 1);
    const auto datos = doy_ultimo_manifiesto(cons, test::campos_de_prueba().numero);
    ASSERT_TRUE(datos.has_value());
    EXPECT_EQ(datos->transportista, test::campos_de_prueba().transportista);
}

// A database that has part of the schema, say MONEDAS as the currency catalog makes it, gets what is
// missing; nothing it holds is dropped or rewritten.
TEST_P(BaseCourier, CompletaUnaBaseQueTieneParteDelEsquema) {
    t->exec(
        "CREATE TABLE MONEDAS (codigo integer, moneda varchar(240), signo varchar(3), cod_brou integer, "
        "mone_fact integer, cod_latu integer, codigo_dgi varchar(10))");
    t->exec("CREATE UNIQUE INDEX MONEDASPX on MONEDAS (codigo)");
    t->exec("INSERT INTO MONEDAS VALUES(840,'DOLARES','U$S',2225,1,0,'')");
    t->exec("INSERT INTO MONEDAS VALUES(999,'PROPIA','',0,0,0,'')");
    t->exec("CREATE TABLE OPER (codigo varchar(3), nombre varchar(50))");
    t->exec("INSERT INTO OPER VALUES ('A','ALTA PROPIA')");

    const InformeBase i = test::provisiono(*t);
    EXPECT_EQ(i.tablasCreadas.size(), 29u);
    EXPECT_EQ(i.columnasAgregadas, (std::vector<std::string>{"MONEDAS.cod_dna", "MONEDAS.CodExterno"}));
    EXPECT_EQ(i.filasCompletadas, 1);
    EXPECT_TRUE(i.avisos.empty());
    EXPECT_EQ(
        t->rows("select codigo, moneda, signo, cod_brou, mone_fact, CodExterno from MONEDAS order by codigo"),
        (std::vector<std::string>{"840|DOLARES|U$S|2225|1|USD", "999|PROPIA||0|0|"}));
    EXPECT_EQ(t->rows("select * from OPER"), (std::vector<std::string>{"A|ALTA PROPIA"}));
    // The index of OPER was missing and is there now: a second code A is refused.
    EXPECT_THROW(t->exec("INSERT INTO OPER VALUES ('A','OTRA')"), DatabaseError);
    EXPECT_TRUE(test::provisiono(*t).sinCambios());
}

// The starting goods types and carriers go into a broker's existing tables too, but only those missing:
// a broker's own type under a shipped code keeps its description, a carrier of their own with a shipped
// flight prefix keeps it alone, and nothing else of theirs changes. A second run adds nothing.
TEST_P(BaseCourier, TiposDeMercaderiaYTransportistasSoloAgreganLosQueFaltan) {
    t->exec("CREATE TABLE TIPOS_MERCADERIAS (codigo varchar(20), descripcion varchar(200))");
    t->exec("INSERT INTO TIPOS_MERCADERIAS VALUES ('0001','VESTIMENTA PROPIA')");
    t->exec("INSERT INTO TIPOS_MERCADERIAS VALUES ('ZZ','PROPIO')");
    t->exec("CREATE TABLE TRANSPORTISTAS (nombre varchar(100), ruc varchar(20), prefijo varchar(10))");
    t->exec("INSERT INTO TRANSPORTISTAS VALUES ('MI AEROLINEA','210000000018','UX')");
    t->exec("INSERT INTO TRANSPORTISTAS VALUES ('IBERIA','219999999999',NULL)");

    test::provisiono(*t);
    EXPECT_EQ(uno("select descripcion from TIPOS_MERCADERIAS where codigo='0001'"), "VESTIMENTA PROPIA");
    EXPECT_EQ(uno("select descripcion from TIPOS_MERCADERIAS where codigo='ZZ'"), "PROPIO");
    EXPECT_EQ(uno("select descripcion from TIPOS_MERCADERIAS where codigo='0002'"), "LIBROS E IMPRESOS");
    EXPECT_EQ(uno("select count(*) from TIPOS_MERCADERIAS"), "17");
    EXPECT_EQ(t->rows("select nombre, ruc from TRANSPORTISTAS where prefijo='UX'"),
              std::vector<std::string>{"MI AEROLINEA|210000000018"});
    EXPECT_EQ(t->rows("select ruc, prefijo from TRANSPORTISTAS where nombre='IBERIA'"),
              std::vector<std::string>{"219999999999|"});
    EXPECT_EQ(uno("select nombre from TRANSPORTISTAS where prefijo='LA'"), "LATAM AIRLINES");
    EXPECT_EQ(uno("select count(*) from TRANSPORTISTAS"), "15");  // 2 of theirs, 13 of the 15 shipped

    const auto antes = cuentas();
    EXPECT_TRUE(test::provisiono(*t).sinCambios());
    EXPECT_EQ(cuentas(), antes);
}

// A run cut short after adding a reference column (MariaDB commits each table change on its own) left
// it without values in any row: the next run gives them, and touches no column a row has a value in.
TEST_P(BaseCourier, UnaColumnaAgregadaSinSusValoresSeCompleta) {
    test::provisiono(*t);
    const auto codigos = t->rows("select codigo, CodExterno from MONEDAS order by codigo");
    t->exec("update MONEDAS set CodExterno=NULL");
    t->exec("update OPER set nombre='PROPIO' where codigo='A'");
    const InformeBase i = test::provisiono(*t);
    EXPECT_TRUE(i.columnasAgregadas.empty());
    EXPECT_EQ(std::to_string(i.filasCompletadas), uno("select count(*) from MONEDAS"));
    EXPECT_EQ(t->rows("select codigo, CodExterno from MONEDAS order by codigo"), codigos);
    EXPECT_EQ(uno("select nombre from OPER where codigo='A'"), "PROPIO");
    EXPECT_TRUE(test::provisiono(*t).sinCambios());
}

INSTANTIATE_TEST_SUITE_P(Motores, BaseCourier, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

TEST(EsquemaSql, MariaDbRecibeColacionBinariaYDatetime) {
    std::string d0000008;
    for (const auto& s : sentencias_sql(texto_sql("esquema.sql")))
        if (s.rfind("CREATE TABLE D0000008", 0) == 0) d0000008 = s;
    ASSERT_FALSE(d0000008.empty());
    const std::string maria = adapto_a_motor(d0000008, Dialect::forEngine("MYSQL"));
    EXPECT_NE(maria.find("fecha datetime"), std::string::npos) << maria;
    EXPECT_NE(maria.find("COLLATE=utf8mb4_nopad_bin"), std::string::npos) << maria;
    EXPECT_EQ(adapto_a_motor(d0000008, Dialect::forEngine("POSTGRESQL")), d0000008);
    EXPECT_EQ(adapto_a_motor("CREATE INDEX X ON T (a)", Dialect::forEngine("MYSQL")),
              "CREATE INDEX X ON T (a)");
}

TEST(EsquemaSql, LeeSentenciasConComillasYComentarios) {
    const auto s = sentencias_sql("-- c; x\nINSERT INTO T (a,b) VALUES ('x;--y','D''A');\nselect 1");
    ASSERT_EQ(s.size(), 2u);
    FilaSql f;
    ASSERT_TRUE(leo_fila(s[0], f));
    EXPECT_EQ(f.tabla, "T");
    EXPECT_EQ(f.valores, (std::vector<std::string>{"'x;--y'", "'D''A'"}));
    EXPECT_FALSE(leo_fila(s[1], f));
}

// `kalma base crear` as a user runs it, with the user's folders and ODBC file in a temporary folder.
class ProgramaBaseCrear : public ::testing::Test {
  protected:
    struct Salida {
        int codigo;
        std::string texto;
    };
    Salida corro(const QStringList& args, const QProcessEnvironment& env) {
        const test::Salida s = test::Kalma(env)(args);
        return {s.codigo, s.out + s.err};
    }
    QProcessEnvironment entorno() { return test::entornoEn(dir); }
    std::string ini() { return dir.file("odbc.ini"); }
    std::string leo(const std::string& archivo) {
        std::ifstream f(archivo);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    test::TempDir dir;
};

TEST_F(ProgramaBaseCrear, CreaLaBaseSqliteYSuOrigenDeDatos) {
    const std::string base = dir.file("x/courier.db");
    auto r = corro({"base", "crear", "--archivo", QString::fromStdString(base)}, entorno());
    ASSERT_EQ(r.codigo, 0) << r.texto;
    EXPECT_TRUE(std::filesystem::exists(base));
    EXPECT_NE(r.texto.find("Tablas creadas (31)"), std::string::npos) << r.texto;
    const std::string odbc = leo(ini());
    EXPECT_NE(odbc.find("[DBCOURIER]"), std::string::npos) << odbc;
    EXPECT_NE(odbc.find("SQLite3"), std::string::npos) << odbc;
    EXPECT_NE(odbc.find(base), std::string::npos) << odbc;

    r = corro({"probar-conexion"}, entorno());
    EXPECT_EQ(r.codigo, 0) << r.texto;
    EXPECT_EQ(r.texto, "SQLITE\n");

    r = corro({"base", "crear", "--archivo", QString::fromStdString(base)}, entorno());
    EXPECT_EQ(r.codigo, 0) << r.texto;
    EXPECT_NE(r.texto.find("no se cambió nada"), std::string::npos) << r.texto;
    EXPECT_EQ(leo(ini()), odbc);

    // The WAL journal is set on the file itself.
    DBConn db;
    TDBParameters p;
    p.Path = base;
    ASSERT_TRUE(db.Connect(p));
    TImpQuery q(&db);
    q.SQL().Add("PRAGMA journal_mode");
    q.Open();
    EXPECT_EQ(q.FieldByName(q.FieldDefs().at(0).Name).AsString(), "wal");
}

TEST_F(ProgramaBaseCrear, SinArchivoNiOrigenUsaElArchivoPorDefecto) {
    auto r = corro({"base", "crear", "--alias", "OTRA"}, entorno());
    ASSERT_EQ(r.codigo, 0) << r.texto;
    EXPECT_TRUE(std::filesystem::exists(dir.file("datos/importacionKalma/courier.db")));
    EXPECT_NE(leo(ini()).find("[OTRA]"), std::string::npos);
    r = corro({"probar-conexion", "/ALIAS=OTRA"}, entorno());
    EXPECT_EQ(r.texto, "SQLITE\n");
}

TEST_F(ProgramaBaseCrear, NoReemplazaUnOrigenDeDatosDeOtroMotor) {
    {
        std::ofstream f(ini());
        f << "[DBCOURIER]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=1\nDatabase=nada\n";
    }
    const std::string antes = leo(ini());
    const auto r = corro({"base", "crear", "--archivo", QString::fromStdString(dir.file("c.db"))}, entorno());
    EXPECT_EQ(r.codigo, 2) << r.texto;
    EXPECT_NE(r.texto.find("no se reemplaza"), std::string::npos) << r.texto;
    EXPECT_EQ(leo(ini()), antes);
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.db")));
    // Without --archivo the data source is used, and it cannot be reached.
    const auto sinBase = corro({"base", "crear"}, entorno());
    EXPECT_EQ(sinBase.codigo, 1) << sinBase.texto;
}

// A name that the data-source list cannot hold is refused before anything is made: no database file, no
// entry in the user's data-source list.
TEST_F(ProgramaBaseCrear, UnNombreDeOrigenInvalidoNoCreaNada) {
    const QString archivo = QString::fromStdString(dir.file("c.db"));
    const struct {
        QStringList args;
        const char* mensaje;
    } casos[] = {
        {{"--alias", "A\n[B]"}, "tiene un carácter de control"},
        {{"--alias", "A]B"}, "no puede tener ninguno de los caracteres []{}(),;?*=!@\\"},
        {{"--alias", "A=B", "--archivo", archivo}, "no puede tener ninguno"},
        {{"--alias", " A"}, "no puede empezar ni terminar con blancos"},
        {{"--alias", QString(33, 'A')}, "tiene más de 32 caracteres"},
        {{"--alias", "", "--archivo", archivo}, "Falta el nombre del origen de datos."},
        {{"/ALIAS="}, "Falta el nombre del origen de datos."},
    };
    for (const auto& c : casos) {
        const auto r = corro(QStringList{"base", "crear"} + c.args, entorno());
        EXPECT_EQ(r.codigo, 2) << r.texto;
        EXPECT_NE(r.texto.find(c.mensaje), std::string::npos) << r.texto;
    }
    EXPECT_FALSE(std::filesystem::exists(ini()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.db")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("datos")));
    // At the limit the name is taken.
    const auto r = corro({"base", "crear", "--alias", QString(32, 'A'), "--archivo", archivo}, entorno());
    EXPECT_EQ(r.codigo, 0) << r.texto;
}

// The consignees' data is personal: the database file, its journal files and the folder made for them are
// the owner's only, whatever the umask.
TEST_F(ProgramaBaseCrear, LaBaseYSuCarpetaSonSoloDelDueno) {
    const mode_t previa = ::umask(022);
    const auto r = corro({"base", "crear"}, entorno());
    ::umask(previa);
    ASSERT_EQ(r.codigo, 0) << r.texto;
    auto modo = [](const std::string& ruta) {
        struct stat st {};
        return ::stat(ruta.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    const std::string base = dir.file("datos/importacionKalma/courier.db");
    EXPECT_EQ(modo(dir.file("datos/importacionKalma")), 0700);
    EXPECT_EQ(modo(dir.file("datos")), 0700);
    EXPECT_EQ(modo(base), 0600);
    // The journal files of WAL mode exist while a connection writes.
    DBConn db;
    TDBParameters p;
    p.Path = base;
    ASSERT_TRUE(db.Connect(p));
    TImpQuery q(&db);
    q.SQL().Add("update OPER set nombre=nombre");
    q.ExecSQL();
    EXPECT_EQ(modo(base + "-wal"), 0600);
    EXPECT_EQ(modo(base + "-shm"), 0600);
}

// kalma base crear and kalma importar on the data source of a database server, as a broker runs them.
class ProgramaEnServidor : public ::testing::TestWithParam<Engine> {};

TEST_P(ProgramaEnServidor, ProvisionaLaBaseDelOrigenDeDatosEImportaLaMuestra) {
    if (!test::available(GetParam())) GTEST_SKIP() << "sin servidor de prueba";
    TestDatabase t(GetParam());
    auto corro = [](const QStringList& args) {
        const test::Salida s = test::Kalma{}(args);
        return std::make_pair(s.codigo, s.out + s.err);
    };
    const QString alias = QString::fromStdString(t.alias());
    auto [codigo, salida] = corro({"base", "crear", "--alias", alias});
    ASSERT_EQ(codigo, 0) << salida;
    const std::string motor = GetParam() == Engine::PostgreSQL ? "(POSTGRESQL)" : "(MYSQL)";
    EXPECT_NE(salida.find(motor), std::string::npos) << salida;
    EXPECT_EQ(salida.find("Aviso"), std::string::npos) << salida;
    EXPECT_EQ(t.scalar("select codigo from MONEDAS where CodExterno='USD'"), "840");
    EXPECT_EQ(t.scalar("select nombre from LUGARES where pais='UY' and lugar='MVD'"), "MONTEVIDEO");

    const QStringList importar{
        "importar",        QString(KALMA_SOURCE_DIR) + "/samples/manifiesto_muestra.xlsx",
        "--alias",         alias,
        "--manifiesto",    "UX 1234",
        "--fecha",         "2024-03-15",
        "--master",        "369-1234 5675",
        "--partida",       "US MIA",
        "--destino",       "UY MVD",
        "--transportista", "210000000019"};
    std::tie(codigo, salida) = corro(importar);
    ASSERT_EQ(codigo, 0) << salida;
    EXPECT_EQ(salida, "48 guías guardadas en el manifiesto UX 1234 (id 1).\n");
    EXPECT_EQ(t.scalar("select count(*) from CONOCIMIENTOS where manifiesto=1"), "48");
    EXPECT_EQ(t.scalar("select nombrecons from CONOCIMIENTOS where numero='KQZ4820011049'"), "María O'Neil");
    EXPECT_EQ(t.scalar("select count(*) from CONOC_MERCADERIAS"), "92");
    EXPECT_EQ(t.scalar("select count(*) from CONOC_PAGOS"), "43");
    // A second run rewrites the same manifest and bills in place.
    std::tie(codigo, salida) = corro(importar);
    ASSERT_EQ(codigo, 0) << salida;
    EXPECT_EQ(t.scalar("select count(*) from CONOCIMIENTOS"), "48");
    EXPECT_EQ(t.scalar("select count(*) from MANIFIESTOS"), "1");
}

INSTANTIATE_TEST_SUITE_P(Motores, ProgramaEnServidor, ::testing::Values(Engine::PostgreSQL, Engine::MariaDB),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
