// kalma importar as a user runs it: the real binary on an SQLite courier database made by kalma base
// crear, with the sample workbook of the repository, its data-source list and settings in a temporary
// folder.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include "data/DBConn.h"
#include "data/TImpQuery.h"
#include "support/Kalma.h"
#include "support/TestDatabase.h"
#include "support/XlsxFixture.h"

namespace kalma {
namespace {

const QString kMuestra = QString(KALMA_SOURCE_DIR) + "/samples/manifiesto_muestra.xlsx";

using test::Salida;

class KalmaImportar : public ::testing::Test {
  protected:
    void SetUp() override {
        const Salida s = kalma({"base", "crear", "--alias", "IMPORTAR", "--archivo", archivo()});
        ASSERT_EQ(s.codigo, 0) << s.out << s.err;
    }
    QString archivo() { return QString::fromStdString(dir.file("courier.db")); }
    // The sample with every manifest field; `quito` drops one option with its value.
    Salida importo(const QStringList& extra = {}, const QString& quito = {}) {
        QStringList args{"importar", kMuestra, "--alias", "IMPORTAR"};
        const QStringList campos{"--manifiesto", "UX 1234",       "--fecha",         "2024-03-15",
                                 "--master",     "369-1234 5675", "--partida",       "US MIA",
                                 "--destino",    "UY MVD",        "--transportista", "210000000019"};
        for (qsizetype i = 0; i < campos.size(); i += 2)
            if (campos[i] != quito) args << campos[i] << campos[i + 1];
        return kalma(args + extra);
    }
    std::vector<std::string> filas(const std::string& sql) {
        DBConn db;
        TDBParameters p;
        p.Alias = "IMPORTAR";
        p.Path = archivo().toStdString();
        if (!db.Connect(p)) return {"sin conexión"};
        TImpQuery q(&db);
        q.SQL().Add(sql);
        q.Open();
        std::vector<std::string> out;
        for (; !q.Eof(); q.Next()) out.push_back(q.FieldByName(q.FieldDefs().at(0).Name).AsString());
        return out;
    }
    void ejecuto(const std::string& sql) {
        DBConn db;
        TDBParameters p;
        p.Alias = "IMPORTAR";
        p.Path = archivo().toStdString();
        ASSERT_TRUE(db.Connect(p));
        TImpQuery q(&db);
        q.SQL().Add(sql);
        q.ExecSQL();
    }
    std::string uno(const std::string& sql) { return filas(sql).at(0); }

    test::TempDir dir;
    test::Kalma kalma{test::entornoEn(dir)};
};

TEST_F(KalmaImportar, GuardaLaMuestraYUnaSegundaVezLaReescribe) {
    Salida s = importo({"--json"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).object();
    EXPECT_EQ(o.value("idManif").toInt(), 1);
    EXPECT_EQ(o.value("guardadas").toInt(), 48);
    const QJsonArray guias = o.value("guias").toArray();
    ASSERT_EQ(guias.size(), 48);
    EXPECT_EQ(guias[0].toObject().value("Conocimiento").toString(), "KQZ4820011000");
    // Column 2 empty: the key comes from column 1; blanks around a key are dropped.
    EXPECT_EQ(guias[10].toObject().value("Conocimiento").toString(), "KQZ4820011070");
    EXPECT_EQ(guias[13].toObject().value("Conocimiento").toString(), "KQZ4820011091");
    std::set<int> ids;
    for (const auto& g : guias) ids.insert(g.toObject().value("id").toInt());
    EXPECT_EQ(ids.size(), 48u);

    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS where manifiesto=1"), "48");
    EXPECT_EQ(uno("select nombrecons from CONOCIMIENTOS where numero='KQZ4820011049'"), "María O'Neil");
    // One goods line per piece (documents have none), one payment line per paid guide.
    EXPECT_EQ(uno("select count(*) from CONOC_MERCADERIAS"), "92");
    EXPECT_EQ(uno("select count(*) from CONOC_PAGOS"), "43");
    // Guides without a letter were classified; none is left unclassified.
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS where tipoenvio=0"), "0");
    const auto antes =
        filas("select id || numero || nombrecons || pesobruto || valorfob from CONOCIMIENTOS order by id");

    s = importo();
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, "48 guías guardadas en el manifiesto UX 1234 (id 1).\n");
    EXPECT_EQ(
        filas("select id || numero || nombrecons || pesobruto || valorfob from CONOCIMIENTOS order by id"),
        antes);
    EXPECT_EQ(uno("select count(*) from CONOC_MERCADERIAS"), "92");
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "1");

    s = kalma({"manifiesto", "mostrar", "UX 1234", "--alias", "IMPORTAR"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.out.find("KQZ4820011049   María O'Neil"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("48 conocimientos"), std::string::npos);
}

TEST_F(KalmaImportar, SoloLasGuiasPedidasYLosDatosDelUltimoManifiesto) {
    const Salida una = importo({"--guias", "KQZ4820011000"});
    ASSERT_EQ(una.codigo, 0) << una.err;
    EXPECT_EQ(una.out, "1 guía guardada en el manifiesto UX 1234 (id 1).\n");
    // Carrier and airports left out: taken from the stored manifest with that number.
    Salida s = kalma({"importar", kMuestra, "--alias", "IMPORTAR", "--manifiesto", "UX 1234", "--master",
                      "M2", "--fecha", "2024-03-16", "--tipo", "EGRESO", "--guias",
                      "KQZ4820011007, KQZ4820011014", "--json"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out.substr(0, 30), "{\"idManif\": 2, \"guardadas\": 2,");
    EXPECT_EQ(
        filas(
            "select tipo_manif || fecha || transportista || partida || destino from MANIFIESTOS order by id"),
        (std::vector<std::string>{"020240315210000000019US MIAUY MVD", "120240316210000000019US MIAUY MVD"}));
    EXPECT_EQ(filas("select numero from CONOCIMIENTOS where manifiesto=2 order by id"),
              (std::vector<std::string>{"KQZ4820011007", "KQZ4820011014"}));

    s = importo({"--guias", "KQZ4820011000,KQZ999"});
    EXPECT_EQ(s.codigo, 2);
    EXPECT_EQ(s.err, "Guías que no están en la planilla: KQZ999\n");
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "3");

    // As the workbook writes them, without the courier's prefix.
    s = importo({"--guias", "4820011021,KQZ4820011028", "--json"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(filas("select numero from CONOCIMIENTOS where manifiesto=1 order by id"),
              (std::vector<std::string>{"KQZ4820011000", "KQZ4820011021", "KQZ4820011028"}));
    s = importo({"--guias", "999"});
    EXPECT_EQ(s.codigo, 2);
    EXPECT_EQ(s.err, "Guías que no están en la planilla: 999\n");
}

TEST_F(KalmaImportar, LaConfiguracionSeCargaAlArrancarYSinSusTablasSeImportaIgual) {
    // The configuration's first load gives an empty table its row: the start-up made it.
    ejecuto("delete from CONFIGURACION");
    Salida s = importo({"--guias", "KQZ4820011000"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.err, "");
    EXPECT_EQ(uno("select count(*) from CONFIGURACION"), "1");

    // A database without the configuration's tables: the import goes on and says what is missing.
    ejecuto("drop table VALIDACIONES");
    s = importo({"--guias", "KQZ4820011007"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.err.rfind("Aviso: No se pudo leer la configuración de la base Courier (", 0), 0u) << s.err;
    EXPECT_NE(s.err.find("Para completar la base: kalma base crear --alias IMPORTAR."), std::string::npos);
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "2");
}

TEST_F(KalmaImportar, CodigosDeSalida) {
    struct Caso {
        QString quito;
        const char* mensaje;
    };
    for (const Caso& c : {Caso{"--manifiesto", "Debe indicar Nro de Manifiesto\n"},
                          Caso{"--master", "Debe indicar Nro de Master\n"},
                          Caso{"--partida", "Debe indicar Aerop. de partida del Vuelo\n"},
                          Caso{"--destino", "Debe indicar Aerop. de destino del Vuelo\n"}}) {
        const Salida s = importo({}, c.quito);
        EXPECT_EQ(s.codigo, 2) << c.mensaje;
        EXPECT_EQ(s.err, c.mensaje);
    }
    // Blanks are no number: nothing is stored under a manifest numbered "   ".
    for (const QString& blancos : {QString("   "), QString(" \t ")}) {
        const Salida s = importo({"--manifiesto", blancos}, "--manifiesto");
        EXPECT_EQ(s.codigo, 2);
        EXPECT_EQ(s.err, "Debe indicar Nro de Manifiesto\n");
    }
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "0");

    Salida s = kalma({"importar", kMuestra, "--alias", "NOEXISTE", "--manifiesto", "1", "--master", "M",
                      "--partida", "P", "--destino", "D"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err,
              "No se conecto a base de datos Courier\nEl origen de datos NOEXISTE no está registrado. Para "
              "crear la base Courier: kalma base crear --alias NOEXISTE.\n");

    const std::string roto = dir.file("roto.xlsx");
    FILE* f = std::fopen(roto.c_str(), "w");
    std::fputs("PK\003\004 no es una planilla", f);
    std::fclose(f);
    for (const QString& planilla :
         {QString::fromStdString(roto), QString::fromStdString(dir.file("falta.xlsx"))}) {
        s = kalma({"importar", planilla, "--alias", "IMPORTAR", "--manifiesto", "1", "--master", "M",
                   "--partida", "P", "--destino", "D"});
        EXPECT_EQ(s.codigo, 3) << s.err;
        EXPECT_FALSE(s.err.empty());
    }
    // A workbook without guides has nothing to import: the window would not let the run start.
    const std::string vacia = dir.file("vacia.csv");
    f = std::fopen(vacia.c_str(), "w");
    std::fputs("AWB,HAWB\n", f);
    std::fclose(f);
    s = kalma({"importar", QString::fromStdString(vacia), "--alias", "IMPORTAR", "--manifiesto", "1",
               "--master", "M", "--partida", "P", "--destino", "D"});
    EXPECT_EQ(s.codigo, 3);
    EXPECT_EQ(s.err, "La planilla no tiene guías: no hay nada que importar\n");
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "0");
    EXPECT_EQ(importo({"--tipo", "salida"}).codigo, 2);
    EXPECT_EQ(importo({"--fecha", "2024-02-30"}).codigo, 2);

    // A value wider than its column is the command line's to mend, named by its option.
    s = importo({"--master", QString(101, 'M'), "--partida", QString(120, 'P')}, "--master");
    EXPECT_EQ(s.codigo, 2) << s.err;
    EXPECT_EQ(s.err,
              "El valor de --partida tiene 120 caracteres y la base admite 100: acórtelo.\n"
              "El valor de --master tiene 101 caracteres y la base admite 100: acórtelo.\n");
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "0");
}

// A guide whose cell is no number keeps the whole import out unless --omitir-invalidas is given; with it the
// other guides are stored and the skipped ones named. What the read left behind is said on stderr.
TEST_F(KalmaImportar, UnaGuiaIlegibleSeOmiteSoloSiSePide) {
    const std::string csv = dir.file("ilegible.csv");
    auto fila = [](const char* clave, const char* peso) {
        std::vector<std::string> c(36);
        c[1] = clave;
        c[20] = "1";
        c[24] = peso;
        std::string f;
        for (size_t i = 0; i < c.size(); ++i) f += (i ? "," : "") + c[i];
        return f + "\n";
    };
    FILE* f = std::fopen(csv.c_str(), "w");
    std::fputs((std::string(35, ',') + "\n" + fila("7", "2.5") + fila("8", "kg 3") + fila("9", "4") +
                std::string(35, ',') + "\n" + fila("10", "1"))
                   .c_str(),
               f);
    std::fclose(f);
    const QStringList args{"importar",     QString::fromStdString(csv),
                           "--alias",      "IMPORTAR",
                           "--manifiesto", "UX5",
                           "--master",     "M",
                           "--partida",    "P",
                           "--destino",    "D"};
    const std::string aviso =
        "La lectura se detuvo en la fila 5 (vacía); hay 1 filas con datos después que no se leyeron\n";
    const std::string hallazgo =
        "1 guía tiene datos que no se pueden leer y no se puede importar hasta que se corrija la planilla y "
        "se "
        "vuelva a leer:\n  KQZ8: fila 3, columna Y (peso): «kg 3» no es un número\n";

    Salida s = kalma(args);
    EXPECT_EQ(s.codigo, 3);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err, aviso + hallazgo +
                         "No se guardó ninguna guía. Corrija la planilla, o importe las demás con "
                         "--omitir-invalidas.\n");
    EXPECT_EQ(uno("select count(*) from manifiestos"), "0");

    // Only sound guides asked for: nothing to skip.
    s = kalma(args + QStringList{"--guias", "KQZ9"});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.err, aviso);

    s = kalma(args + QStringList{"--guias", "KQZ8", "--omitir-invalidas"});
    EXPECT_EQ(s.codigo, 3);
    EXPECT_EQ(s.err, aviso + hallazgo + "Se omiten: KQZ8\nNo queda ninguna guía que importar.\n");

    s = kalma(args + QStringList{"--omitir-invalidas"});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, "2 guías guardadas en el manifiesto UX5 (id 1).\n");
    EXPECT_EQ(s.err, aviso + hallazgo + "Se omiten: KQZ8\n");
    EXPECT_EQ(filas("select numero from conocimientos order by numero"),
              (std::vector<std::string>{"KQZ7", "KQZ9"}));
}

TEST_F(KalmaImportar, UnaFallaDeLaBaseDiceQueGuiaYUnaSegundaCorridaCompleta) {
    ejecuto(
        "create trigger rechazo after insert on CONOC_PAGOS when new.formapago='PREPAGO' "
        "begin select raise(abort, 'pago rechazado'); end");
    Salida s = importo();
    EXPECT_EQ(s.codigo, 4);
    EXPECT_NE(s.err.find("KQZ4820011014"), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("pago rechazado"), std::string::npos) << s.err;
    EXPECT_EQ(filas("select numero from CONOCIMIENTOS order by id"),
              (std::vector<std::string>{"KQZ4820011000", "KQZ4820011007"}));

    EXPECT_NE(s.err.find("Quedaron 2 guías guardadas en el manifiesto UX 1234"), std::string::npos) << s.err;

    ejecuto("drop trigger rechazo");
    s = importo();
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "48");
    EXPECT_EQ(uno("select count(distinct numero) from CONOCIMIENTOS"), "48");
    EXPECT_EQ(uno("select count(*) from CONOC_PAGOS"), "43");

    // A rerun that fails again tells how many bills the manifest truly holds, not how many this run wrote.
    ejecuto(
        "create trigger rechazo after insert on CONOC_PAGOS when new.formapago='PREPAGO' "
        "begin select raise(abort, 'pago rechazado'); end");
    s = importo();
    EXPECT_EQ(s.codigo, 4);
    EXPECT_NE(s.err.find("Quedaron 48 guías guardadas en el manifiesto UX 1234"), std::string::npos) << s.err;
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "48");
}

// Ctrl-C in the middle of a long import, on each engine: the run ends after the guide it was storing,
// says how many it stored and exits 130; every bill stored is whole, and running again completes the rest.
class KalmaImportarDetenido : public ::testing::TestWithParam<test::Engine> {
  protected:
    static constexpr int kGuias = 2000;

    void SetUp() override {
        t = std::make_unique<test::TestDatabase>(GetParam());
        const auto base = test::creoBase(kalma, *t, dir, "DETENIDO");
        alias = base.alias;
        ASSERT_EQ(base.salida.codigo, 0) << base.salida.err;

        // One row per guide, each with a goods line and a payment line.
        fixture::Rows rows{std::vector<fixture::Cell>(36, fixture::Cell("titulo"))};
        for (int i = 0; i < kGuias; ++i) {
            std::vector<fixture::Cell> row(36);
            row[0] = "AWB";
            row[1] = std::to_string(500000 + i);
            row[8] = "US";
            row[11] = "Consignatario " + std::to_string(i);
            row[20] = 1;
            row[21] = "Libros";
            row[22] = 10.5;
            row[23] = "USD";
            row[24] = 2;
            row[31] = "TC";
            row[34] = 1 + i % 9;
            rows.push_back(std::move(row));
        }
        planilla = QString::fromStdString(dir.file("grande.xlsx"));
        ASSERT_TRUE(fixture::writeXlsx(planilla.toStdString(), rows));
    }

    void arranco(QProcess& p) {
        kalma.arranco(p, {"importar", planilla, "--alias", alias, "--manifiesto", "UX 9", "--fecha",
                          "2024-03-15", "--master", "M 9", "--partida", "US MIA", "--destino", "UY MVD"});
        ASSERT_TRUE(p.waitForStarted());
    }
    int guardadas() { return std::stoi(t->scalar("select count(*) from CONOCIMIENTOS")); }
    // Every bill once, each with its one goods line and its one payment line, and no line without a bill.
    void consistente() {
        EXPECT_EQ(t->scalar("select count(distinct numero) from CONOCIMIENTOS"),
                  t->scalar("select count(*) from CONOCIMIENTOS"));
        EXPECT_EQ(t->scalar("select count(*) from CONOCIMIENTOS c where "
                            "(select count(*) from CONOC_MERCADERIAS m where m.idcono=c.id) <> 1 or "
                            "(select count(*) from CONOC_PAGOS g where g.idcono=c.id) <> 1"),
                  "0");
        EXPECT_EQ(t->scalar("select count(*) from CONOC_MERCADERIAS m where not exists "
                            "(select 1 from CONOCIMIENTOS c where c.id=m.idcono)"),
                  "0");
        EXPECT_EQ(t->scalar("select count(*) from CONOC_PAGOS g where not exists "
                            "(select 1 from CONOCIMIENTOS c where c.id=g.idcono)"),
                  "0");
        EXPECT_EQ(t->scalar("select count(*) from MANIFIESTOS"), "1");
    }

    test::TempDir dir;
    test::Kalma kalma{test::entornoEn(dir, false)};
    std::unique_ptr<test::TestDatabase> t;
    QString alias, planilla;
};

TEST_P(KalmaImportarDetenido, CtrlCTrasLasPrimerasGuiasDejaTodoEnteroYOtraCorridaCompleta) {
    QProcess p;
    arranco(p);
    // Once it is storing, Ctrl-C. The program is held still while the test counts the guides stored, so
    // Ctrl-C surely comes before it stored them all, however the machine schedules the two.
    const pid_t pid = static_cast<pid_t>(p.processId());
    int vistas = 0;
    ASSERT_TRUE(test::retengo_cuando(
        pid, [&] { return (vistas = guardadas()) > 0; }, std::chrono::minutes(2),
        std::chrono::milliseconds(20)))
        << p.readAllStandardError().toStdString();
    ASSERT_LT(vistas, kGuias);
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(p.waitForFinished(120000));
    const std::string out = p.readAllStandardOutput().toStdString();
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130) << err;

    const int n = guardadas();
    EXPECT_GT(n, 0);
    EXPECT_LT(n, kGuias);
    EXPECT_EQ(out, std::to_string(n) + (n == 1 ? " guía guardada" : " guías guardadas") +
                       " en el manifiesto UX 9 (id 1).\n");
    EXPECT_EQ(err, std::string("Importación detenida: ") +
                       (n == 1 ? "quedó guardada " : "quedaron guardadas ") + std::to_string(n) + " de las " +
                       std::to_string(kGuias) + " guías marcadas; vuelva a importar para completar.\n");
    consistente();

    QProcess otra;
    arranco(otra);
    ASSERT_TRUE(otra.waitForFinished(300000));
    EXPECT_EQ(otra.exitCode(), 0) << otra.readAllStandardError().toStdString();
    EXPECT_EQ(guardadas(), kGuias);
    consistente();
}

INSTANTIATE_TEST_SUITE_P(Motores, KalmaImportarDetenido, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma

namespace kalma {
namespace {

// A mistyped manifest number must not store the flight twice: guides stored in another manifest are left
// out, said on stderr, unless --permitir-repetidas is given; the manifest they are in is not another one.
TEST_F(KalmaImportar, UnaGuiaYaGuardadaEnOtroManifiestoSoloSeGuardaSiSeLaPermite) {
    Salida s = importo({"--guias", "4820011000,4820011007"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    const std::string id = uno("select id from manifiestos where numero_manif='UX 1234'");

    // The same manifest again: nothing is repeated, nothing is said.
    s = importo({"--guias", "4820011000"});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.err.find("otro manifiesto"), std::string::npos) << s.err;

    // Another manifest number: the two are left out and named, the other 46 are stored, exit 3.
    const QStringList otro{"--manifiesto", "UX 1243", "--json"};
    s = importo(otro, "--manifiesto");
    EXPECT_EQ(s.codigo, 3) << s.err;
    EXPECT_NE(
        s.err.find("Aviso: 2 guías ya están guardadas en otro manifiesto: KQZ4820011000 (en UX 1234 del "
                   "15/03/2024 (id " +
                   id + ")), KQZ4820011007 (en UX 1234"),
        std::string::npos)
        << s.err;
    EXPECT_NE(s.err.find("No se guardan en el manifiesto UX 1243; para guardarlas también en él: "
                         "--permitir-repetidas."),
              std::string::npos)
        << s.err;
    QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).object();
    EXPECT_EQ(json["guardadas"].toInt(), 46);
    QJsonArray repetidas = json["repetidas"].toArray();
    ASSERT_EQ(repetidas.size(), 2);
    EXPECT_EQ(repetidas[0].toObject()["Conocimiento"].toString(), "KQZ4820011000");
    EXPECT_FALSE(repetidas[0].toObject()["guardada"].toBool());
    EXPECT_EQ(repetidas[0].toObject()["manifiestos"].toArray()[0].toObject()["fecha"].toString(),
              "2024-03-15");
    EXPECT_EQ(uno("select count(*) from conocimientos c inner join manifiestos m on m.id=c.manifiesto "
                  "where m.numero_manif='UX 1243' and c.numero in ('KQZ4820011000','KQZ4820011007')"),
              "0");

    // Only repeated guides asked for: nothing is left to import.
    s = importo({"--manifiesto", "UX 1243", "--guias", "4820011000"}, "--manifiesto");
    EXPECT_EQ(s.codigo, 3);
    EXPECT_NE(s.err.find("No queda ninguna guía que importar."), std::string::npos) << s.err;

    // Allowed: stored in this manifest too, still warned of.
    s = importo(otro + QStringList{"--permitir-repetidas"}, "--manifiesto");
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.err.find("Aviso: 2 guías ya están guardadas en otro manifiesto"), std::string::npos) << s.err;
    json = QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).object();
    EXPECT_EQ(json["guardadas"].toInt(), 48);
    EXPECT_TRUE(json["repetidas"].toArray()[1].toObject()["guardada"].toBool());
    EXPECT_EQ(uno("select count(*) from conocimientos where numero='KQZ4820011000'"), "2");
}

}  // namespace
}  // namespace kalma
