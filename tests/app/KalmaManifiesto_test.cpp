// kalma manifiesto listar, archivar, borrar and enviar as a user runs them, on the bills that kalma importar
// stored from the sample workbook into a courier database made by kalma base crear, on every engine.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

// The sample workbook from the source tree; the build defines KALMA_SOURCE_DIR.
const QString kMuestra = QString(KALMA_SOURCE_DIR) + "/samples/manifiesto_muestra.xlsx";

using test::Salida;

// Runs once per engine. Each test gets a fresh base with the sample imported as manifest "UX 1234"
// (ingreso, 2024-03-15), which the tests address as id 1.
class KalmaManifiesto : public ::testing::TestWithParam<test::Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<test::TestDatabase>(GetParam());
        const auto base = test::creoBase(kalma, *t, dir, "MANIFCLI");
        alias = base.alias;
        ASSERT_EQ(base.salida.codigo, 0) << base.salida.out << base.salida.err;
        importo("UX 1234", "ingreso", "2024-03-15");
        // guias is the number of bills the import stored, and the tests require more than one.
        guias = std::stoi(t->scalar("select count(*) from CONOCIMIENTOS"));
        ASSERT_GT(guias, 1);
    }
    // An ASSERT inside this void helper returns only from the helper, so a caller keeps running
    // after a failed import.
    void importo(const QString& numero, const QString& tipo, const QString& fecha) {
        const Salida s = kalma({"importar", kMuestra, "--alias", alias, "--manifiesto", numero, "--tipo",
                                tipo, "--fecha", fecha, "--master", "369-1234 5675", "--partida", "US MIA",
                                "--destino", "UY MVD", "--transportista", "210000000019",
                                // the same guides in a second manifest, on purpose
                                "--permitir-repetidas"});
        ASSERT_EQ(s.codigo, 0) << s.out << s.err;
    }
    // Runs "kalma manifiesto <args> --alias <alias>".
    Salida manifiesto(const QStringList& args) {
        return kalma(QStringList{"manifiesto"} + args + QStringList{"--alias", alias});
    }
    // Appends --json and expects exit 0 and parseable output. Both checks are non-fatal, so a
    // failure returns a null document and the later checks fail too.
    QJsonDocument json(const QStringList& args) {
        const Salida s = manifiesto(args + QStringList{"--json"});
        EXPECT_EQ(s.codigo, 0) << s.err;
        QJsonParseError e;
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(s.out), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << s.out;
        return d;
    }
    // The first value of the first row, as text.
    std::string uno(const std::string& sql) { return t->scalar(sql); }

    std::unique_ptr<test::TestDatabase> t;
    test::TempDir dir;
    test::Kalma kalma{test::entornoEn(dir, false)};
    QString alias;
    int guias = 0;
};

TEST_P(KalmaManifiesto, ListarDaCadaManifiestoConSusDatosEnJson) {
    // Manifest 7 is egreso (tipo 1), has a quoted number and estado 3, is not archived and has no
    // bills.
    t->exec(
        "insert into MANIFIESTOS (id, tipo_manif, numero_manif, fecha, estado, archivado) values "
        "(7, 1, 'SALE \"1\"', '20240401', 3, 0)");
    // Manifest 8 is ingreso and archived, so a plain listar must leave it out.
    t->exec(
        "insert into MANIFIESTOS (id, tipo_manif, numero_manif, fecha, estado, archivado) values "
        "(8, 0, 'VIEJO', '20230101', 0, 1)");
    // A plain listar gives unarchived manifests by id, with ISO dates. The imported one shows
    // estado 2 and its bill count.
    const QJsonArray todos = json({"listar"}).array();
    const QJsonArray esperado{QJsonObject{{"id", 1},
                                          {"numero", "UX 1234"},
                                          {"fecha", "2024-03-15"},
                                          {"tipo", 0},
                                          {"estado", 2},
                                          {"archivado", false},
                                          {"guias", guias}},
                              QJsonObject{{"id", 7},
                                          {"numero", "SALE \"1\""},
                                          {"fecha", "2024-04-01"},
                                          {"tipo", 1},
                                          {"estado", 3},
                                          {"archivado", false},
                                          {"guias", 0}}};
    // Comparing QJsonArray values ignores the order of members, so the raw text is checked next.
    EXPECT_EQ(todos, esperado);
    // The members in the order given, as other programs read them.
    const Salida s = manifiesto({"listar", "--json", "--tipo", "egreso"});
    // rfind at position 0 tests for a prefix: stdout must start with exactly this text, with
    // quotes escaped and ", " and ": " as separators. --tipo egreso keeps only manifest 7.
    EXPECT_EQ(
        s.out.rfind("[{\"id\": 7, \"numero\": \"SALE \\\"1\\\"\", \"fecha\": \"2024-04-01\", \"tipo\": 1, "
                    "\"estado\": 3, \"archivado\": false, \"guias\": 0}]",
                    0),
        0u)
        << s.out;
    // --archivados lists only archived manifests, here filtered to ingreso, which leaves manifest
    // 8.
    const QJsonArray archivados = json({"listar", "--archivados", "--tipo", "ingreso"}).array();
    ASSERT_EQ(archivados.size(), 1);
    EXPECT_EQ(archivados[0].toObject()["id"].toInt(), 8);
    EXPECT_TRUE(archivados[0].toObject()["archivado"].toBool());

    const Salida texto = manifiesto({"listar"});
    EXPECT_EQ(texto.codigo, 0);
    EXPECT_NE(texto.out.find("UX 1234"), std::string::npos) << texto.out;
    EXPECT_EQ(texto.out.find("VIEJO"), std::string::npos) << texto.out;
    // An unknown --tipo gives exit 2.
    EXPECT_EQ(manifiesto({"listar", "--tipo", "aereo"}).codigo, 2);
}

// archivar 1 moves the manifest out of the plain listing into --archivados, and --restaurar brings
// it back with archivado stored as 0.
TEST_P(KalmaManifiesto, ArchivarYRestaurar) {
    Salida s = manifiesto({"archivar", "1"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(json({"listar"}).array().size(), 0);
    EXPECT_EQ(json({"listar", "--archivados"}).array().size(), 1);
    s = manifiesto({"archivar", "1", "--restaurar"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(json({"listar"}).array().size(), 1);
    EXPECT_EQ(uno("select archivado from MANIFIESTOS where id=1"), "0");
    // A manifest that is not there: told in Spanish, exit 5 (as kalma manifiesto xml); no id, or one that
    // is not an id: exit 2. Nothing changed either way.
    for (const QStringList& falta : {QStringList{"archivar", "9"}, QStringList{"borrar", "9"},
                                     QStringList{"borrar", "9", "--con-guias"}, QStringList{"enviar", "9"}}) {
        s = manifiesto(falta);
        EXPECT_EQ(s.codigo, 5) << falta.join(' ').toStdString();
        EXPECT_NE(s.err.find("No hay manifiesto de id 9"), std::string::npos) << s.err;
    }
    // "UX" is not a number, 0 is not accepted as an id, and archivar has no id. "anifiesto"
    // matches the message whether or not it starts with a capital.
    for (const QStringList& malo :
         {QStringList{"borrar", "UX"}, QStringList{"borrar", "0"}, QStringList{"archivar"}}) {
        s = manifiesto(malo);
        EXPECT_EQ(s.codigo, 2) << malo.join(' ').toStdString();
        EXPECT_NE(s.err.find("anifiesto"), std::string::npos) << s.err;
    }
    // Only the imported manifest remains, so none of the failed calls deleted anything.
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "1");
}

// The second import gives manifest 2, with the same guide numbers as manifest 1.
TEST_P(KalmaManifiesto, BorrarDesligaLasGuiasOLasBorraConSusLineas) {
    importo("UX 9", "egreso", "2024-03-16");
    // The goods line count before deleting, to show that a plain borrar keeps every line.
    const std::string lineas = uno("select count(*) from CONOC_MERCADERIAS");
    Salida s = manifiesto({"borrar", "2"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    // A plain borrar detaches the manifest's bills by setting manifiesto to -1 instead of deleting
    // them.
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS where manifiesto=-1"), std::to_string(guias));
    EXPECT_EQ(uno("select count(*) from CONOC_MERCADERIAS"), lineas);

    // With --con-guias, manifest 1's bills and their goods lines go too, and stdout reports how
    // many bills were deleted.
    s = manifiesto({"borrar", "1", "--con-guias"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.out.find("borrado con sus " + std::to_string(guias) + " conocimientos"), std::string::npos)
        << s.out;
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "0");
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), std::to_string(guias));  // the detached ones
    // No goods line is left pointing at a deleted bill.
    EXPECT_EQ(uno("select count(*) from CONOC_MERCADERIAS m where not exists (select 1 from CONOCIMIENTOS c "
                  "where c.id=m.idCono)"),
              "0");
}

TEST_P(KalmaManifiesto, UnBorradoQueFallaNoSeDaPorHechoYRepetirloTermina) {
    // The manifest row cannot be deleted: a plain delete changes nothing, one with its bills stops with
    // the bills gone and the manifest still there.
    switch (t->engine()) {
        case test::Engine::SQLite:
            // RAISE(ABORT) in a BEFORE DELETE trigger cancels the statement with this message.
            t->exec(
                "create trigger falla before delete on MANIFIESTOS begin select raise(abort, 'falla de "
                "prueba'); end");
            break;
        case test::Engine::PostgreSQL:
            // PostgreSQL needs the trigger function to exist before the trigger that calls it.
            t->exec(
                "create function falla_prueba() returns trigger language plpgsql as $$ begin raise exception "
                "'falla de prueba'; end $$");
            t->exec(
                "create trigger falla before delete on MANIFIESTOS for each row execute function "
                "falla_prueba()");
            break;
        case test::Engine::MariaDB:
            // SIGNAL SQLSTATE '45000' raises a user error with this text.
            t->exec(
                "create trigger falla before delete on MANIFIESTOS for each row signal sqlstate '45000' set "
                "message_text='falla de prueba'");
            break;
    }
    struct Caso {
        QStringList args;
        const char* mensaje;
        std::string quedan;  // bills still on manifest 1
    };
    // Both cases must exit 4 with nothing on stdout, and stderr must start with a message naming
    // the manifest and carry the database's error text. A plain borrar leaves every bill on
    // manifest 1, while --con-guias has already deleted them, so none remain.
    for (const Caso& c :
         {Caso{{"borrar", "1"}, "No se borró el manifiesto UX 1234 (id 1): ", std::to_string(guias)},
          Caso{{"borrar", "1", "--con-guias"},
               "No se terminó de borrar el manifiesto UX 1234 (id 1): ",
               "0"}}) {
        const Salida s = manifiesto(c.args);
        const std::string caso = c.args.join(' ').toStdString();
        EXPECT_EQ(s.codigo, 4) << caso;
        EXPECT_EQ(s.out, "") << caso;
        EXPECT_EQ(s.err.rfind(c.mensaje, 0), 0u) << s.err;
        EXPECT_NE(s.err.find("falla de prueba"), std::string::npos) << s.err;
        EXPECT_EQ(uno("select count(*) from MANIFIESTOS where id=1"), "1") << caso;
        EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS where manifiesto=1"), c.quedan) << caso;
    }
    // PostgreSQL's DROP TRIGGER needs the table name; SQLite and MariaDB take the trigger name
    // alone.
    t->exec(t->engine() == test::Engine::PostgreSQL ? "drop trigger falla on MANIFIESTOS"
                                                    : "drop trigger falla");
    // Repeating the delete finishes it. No bills are left, so it reports 0.
    const Salida s = manifiesto({"borrar", "1", "--con-guias"});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, "Manifiesto UX 1234 (id 1) borrado con sus 0 conocimientos\n");
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "0");
}

TEST_P(KalmaManifiesto, EnviarDaLasGuiasValidadasYLosDocumentos) {
    // Every bill gets estado 9. The first one is then broken and given one associated document.
    t->exec("update CONOCIMIENTOS set estado=9");
    const std::string primero = uno("select min(id) from CONOCIMIENTOS");
    t->exec("update CONOCIMIENTOS set descripcion='', numerodna=41 where id=" + primero);  // an error
    t->exec(
        "insert into CONOC_ASOC (idcono, orden, tipo_doc, num_doc, ano, serie, estado, operacion) values (" +
        primero + ", 2, 2, ' FC \"9\" ', 2024, 1, 9, 'A')");
    const QJsonObject o = json({"enviar", "1"}).object();
    // QJsonObject::keys() is sorted, so this checks that the object has exactly these two members.
    ASSERT_EQ(o.keys(), (QStringList{"asociaciones", "conocimientos"}));
    const QJsonArray c = o["conocimientos"].toArray();
    ASSERT_EQ(c.size(), guias);
    bool vioElMalo = false;
    for (const auto& v : c) {
        const QJsonObject g = v.toObject();
        // Each bill has exactly these members. resultado lies in 0..2 and marcado is true unless
        // resultado is 1, which the broken bill must get.
        EXPECT_EQ(g.keys(), (QStringList{"id", "marcado", "numero", "resultado"}));
        const int r = g["resultado"].toInt();
        EXPECT_TRUE(r >= 0 && r <= 2);
        EXPECT_EQ(g["marcado"].toBool(), r != 1);
        EXPECT_EQ(uno("select numero from CONOCIMIENTOS where id=" + std::to_string(g["id"].toInt())),
                  g["numero"].toString().toStdString());
        if (std::to_string(g["id"].toInt()) == primero) {
            vioElMalo = true;
            EXPECT_EQ(r, 1);
        }
    }
    EXPECT_TRUE(vioElMalo);
    const QJsonArray a = o["asociaciones"].toArray();
    ASSERT_EQ(a.size(), 1);
    // The single association carries the bill's number and numerodna. tipo_doc 2 is shown by its
    // description, and num_doc is kept with its spaces and quotes.
    EXPECT_EQ(
        a[0].toObject(),
        (QJsonObject{
            {"id", std::stoi(primero)},
            {"numero", QString::fromStdString(uno("select numero from CONOCIMIENTOS where id=" + primero))},
            {"numerodna", 41},
            {"orden", 2},
            {"operacion", "A"},
            {"tipo_documento", "FACTURA COMERCIAL"},
            {"documento", " FC \"9\" "},
            {"ano", 2024},
            {"serie", 1}}));
    // Text mode says that bills with errors are not sent.
    const Salida texto = manifiesto({"enviar", "1"});
    EXPECT_EQ(texto.codigo, 0) << texto.err;
    EXPECT_NE(texto.out.find("con errores, no se envía"), std::string::npos) << texto.out;
}

INSTANTIATE_TEST_SUITE_P(Motores, KalmaManifiesto, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
