// kalma configuracion mostrar / fijar as a user runs them: the real binary on a courier database made by
// kalma base crear, with its settings in a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Salida;

// Fixture run once per engine from test::engines(): each test gets a new courier database made by
// test::creoBase, and runs the binary through `kalma` with its settings under `dir`.
class KalmaConfiguracion : public ::testing::TestWithParam<test::Engine> {
  protected:
    // The alias is taken from creoBase's result. If creation does not exit 0, the ASSERT ends the
    // test and prints stdout and stderr, so no test runs against a half-made database.
    void SetUp() override {
        t = std::make_unique<test::TestDatabase>(GetParam());
        const auto base = test::creoBase(kalma, *t, dir, "CONFIG");
        alias = base.alias;
        ASSERT_EQ(base.salida.codigo, 0) << base.salida.out << base.salida.err;
    }
    // Puts "--alias <alias>" right after the subcommand. For example {"fijar","--","ruc","1"}
    // becomes configuracion fijar --alias A -- ruc 1. `entrada` is fed to the program's standard
    // input.
    Salida configuracion(QStringList args, const QByteArray& entrada = {}) {
        return kalma(QStringList{"configuracion", args.value(0), "--alias", alias} + args.mid(1), entrada);
    }
    // Reads the settings back as JSON. Bad output gives an empty object, so the later value checks
    // fail instead of crashing. EXPECT rather than ASSERT lets the caller keep going.
    QJsonObject json() {
        const Salida s = configuracion({"mostrar", "--json"});
        EXPECT_EQ(s.codigo, 0) << s.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(s.out)).object();
    }

    // Must stay declared before `kalma`, whose environment is built from it in member order.
    test::TempDir dir;
    test::Kalma kalma{test::entornoEn(dir, false)};
    std::unique_ptr<test::TestDatabase> t;
    QString alias;
};

// Sets every field in its own process, then reads all of them back in one `mostrar --json`. The
// cases cover quotes and backslashes, right-to-left text, booleans written as 1/sí/SI, and a
// negative integer.
TEST_P(KalmaConfiguracion, FijaCadaCampoYLoMuestra) {
    struct Caso {
        QString campo, valor;
        QJsonValue esperado;
    };
    // The folder fields are refused when the folder does not exist, so the four subfolders are
    // made first.
    const QString van = QString::fromStdString(dir.file("van"));
    for (const char* sub : {"entrada", "salida", "temporal", "resp"})
        ASSERT_TRUE(QDir().mkpath(van + "/" + sub));
    // `esperado` holds the JSON type the field must come back as: a boolean true, a number, or a
    // string.
    const std::vector<Caso> casos = {
        {"declarante", "Despachante O'Brien \\ Cía", "Despachante O'Brien \\ Cía"},
        {"casilla", "\u05e9\u05dc\u05d5\u05dd", "\u05e9\u05dc\u05d5\u05dd"},
        {"ruc", "214455660018", "214455660018"},
        {"prefijo", "KQZ", "KQZ"},
        {"agrega_prefijo", "1", true},
        {"quitar_espacios", "sí", true},
        {"cliente_msg_imp", "1234", 1234},
        {"cliente_msg_exp", "-5", -5},
        {"lugar_guia_igual_manif", "SI", true},
        {"sustituir_especiales", "1", true},
        {"car_especiales", "áé\U0001F4E6", "áé\U0001F4E6"},
        {"email", "aduana@despachante.com.uy", "aduana@despachante.com.uy"},
        {"dir_in", van + "/entrada", van + "/entrada"},
        {"dir_out", van + "/salida", van + "/salida"},
        {"dir_temp", van + "/temporal", van + "/temporal"},
        {"dir_resp", van + "/resp", van + "/resp"},
        {"userdna", "usuario.dna", "usuario.dna"},
        {"tipo_envio_dna", "2", 2},
        {"cantenvios", "3", 3},  // names without regard to case
        {"enviar_a_desa", "1", true},
        {"salvar_resp", "1", true},
    };
    for (const auto& c : casos) {
        // "--" ends the options, so that a negative number is a value.
        const Salida s = configuracion({"fijar", "--", c.campo, c.valor});
        EXPECT_EQ(s.codigo, 0) << c.campo.toStdString() << ": " << s.err;
    }
    const QJsonObject o = json();
    for (const auto& c : casos) {
        // The field is set as "cantenvios" but the JSON key is "cantEnvios".
        const QString clave = c.campo == "cantenvios" ? "cantEnvios" : c.campo;
        EXPECT_EQ(o.value(clave), c.esperado) << clave.toStdString();
    }
    // Back to false, one of them by "no".
    EXPECT_EQ(configuracion({"fijar", "agrega_prefijo", "no"}).codigo, 0);
    // "no" and "0" both turn a boolean back off.
    EXPECT_EQ(configuracion({"fijar", "salvar_resp", "0"}).codigo, 0);
    EXPECT_FALSE(json().value("agrega_prefijo").toBool());
    EXPECT_FALSE(json().value("salvar_resp").toBool());
    // Many saves still leave a single row, so each save updates that row rather than adding one.
    EXPECT_EQ(t->rows("select count(*) from CONFIGURACION"), std::vector<std::string>{"1"});
}

// The password never appears in output. The CONFIGURACION column stays empty, and only the
// passdna_guardada flag tells whether one is kept.
TEST_P(KalmaConfiguracion, LaContrasenaNoSeMuestraNiQuedaEnLaBase) {
    const std::string clave = "cl@ve-'secreta'";
    EXPECT_FALSE(json().value("passdna_guardada").toBool());
    // Read from standard input, so that it is in no process list.
    Salida s = configuracion({"fijar", "passdna"}, QByteArray::fromStdString(clave + "\n"));
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, "Guardado passdna: (guardada)\n");
    const QJsonObject o = json();
    EXPECT_TRUE(o.value("passdna_guardada").toBool());
    // The JSON carries the flag only, never a passdna key.
    EXPECT_FALSE(o.contains("passdna"));
    s = configuracion({"mostrar"});
    EXPECT_EQ(s.codigo, 0);
    // The text form pads the field name to a fixed column and prints "(guardada)" in place of the
    // value.
    EXPECT_NE(s.out.find("passdna                 (guardada)\n"), std::string::npos) << s.out;
    EXPECT_EQ(s.out.find("secreta"), std::string::npos);
    EXPECT_EQ(t->scalar("select passdna from CONFIGURACION"), "");

    // A clear password left in the table by an earlier program is moved on the next load.
    t->exec("update CONFIGURACION set passdna='antigua'");
    // Loading the settings empties the column and hides the old value from the output.
    s = configuracion({"mostrar", "--json"});
    EXPECT_EQ(s.out.find("antigua"), std::string::npos);
    EXPECT_EQ(t->scalar("select passdna from CONFIGURACION"), "");
    // Saving another field keeps the moved password.
    EXPECT_EQ(configuracion({"fijar", "declarante", "X"}).codigo, 0);
    EXPECT_TRUE(json().value("passdna_guardada").toBool());
    EXPECT_EQ(t->scalar("select passdna from CONFIGURACION"), "");
    // An empty value removes the stored password, so the flag goes back to false.
    EXPECT_EQ(configuracion({"fijar", "passdna", ""}).codigo, 0);
    EXPECT_FALSE(json().value("passdna_guardada").toBool());
}

// Workstations changing different fields at the same moment: every change is kept, the checks too.
TEST_P(KalmaConfiguracion, FijarALaVezNoPierdeCambios) {
    // Each entry is a field and a value pattern. %1 becomes the round's mark; "%2" marks the
    // validation, whose 1/0 value alternates by round.
    const std::vector<QStringList> cambios = {
        {"declarante", "Declarante %1"},
        {"email", "puesto%1@despachante.com.uy"},
        {"casilla", "Casilla %1"},
        {"validacion.PESO", "%2"},
    };
    // With n=2 only declarante and email are written at the same time; with n=4 casilla and
    // validacion.PESO join them. The marks 20–22 and 40–42 differ in every round, so a lost write
    // shows up.
    for (const int n : {2, 4}) {
        for (int ronda = 0; ronda < 3; ++ronda) {
            const QString marca = QString::number(n * 10 + ronda);
            std::vector<std::unique_ptr<QProcess>> procesos;
            for (int i = 0; i < n; ++i) {
                const QString& forma = cambios[static_cast<size_t>(i)][1];
                // PESO gets "1" in rounds 0 and 2, and "0" in round 1.
                const QString valor = forma == "%2" ? QString(ronda % 2 ? "0" : "1") : forma.arg(marca);
                procesos.push_back(std::make_unique<QProcess>());
                // All n processes are started before any is waited on, so their saves overlap.
                kalma.arranco(*procesos.back(), {"configuracion", "fijar", "--alias", alias,
                                                 cambios[static_cast<size_t>(i)][0], valor});
            }
            for (auto& p : procesos) {
                ASSERT_TRUE(p->waitForFinished(60000));
                EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            }
            const QJsonObject o = json();
            EXPECT_EQ(o.value("declarante").toString(), "Declarante " + marca) << n;
            EXPECT_EQ(o.value("email").toString(), "puesto" + marca + "@despachante.com.uy") << n;
            // With n=2, casilla and PESO were not written this round, so they are not checked.
            if (n < 4) continue;
            EXPECT_EQ(o.value("casilla").toString(), "Casilla " + marca);
            EXPECT_EQ(t->rows("select validar from VALIDACIONES where campo='PESO'"),
                      std::vector<std::string>{ronda % 2 ? "0" : "1"});
        }
    }
    // The other checks stayed as a new database has them.
    EXPECT_EQ(t->scalar("select validar from VALIDACIONES where campo='MASTER'"), "1");
    EXPECT_EQ(t->rows("select count(*) from CONFIGURACION"), std::vector<std::string>{"1"});
}

// A stored text is shown as stored, but a control character in it cannot act on the terminal.
TEST_P(KalmaConfiguracion, MostrarEscapaLosCaracteresDeControl) {
    // Written straight to the table: an ANSI clear-screen sequence and a newline inside the name.
    t->exec("update CONFIGURACION set declarante='a\x1b[2J\nb'");
    // A validation row whose field name is an OSC sequence ending in BEL.
    t->exec("insert into VALIDACIONES (campo,validar) values ('\x1b]0;X\x07',1)");
    const Salida s = configuracion({"mostrar"});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(s.out.find('\x07'), std::string::npos);
    // Control bytes are printed as \x plus two lower-case hex digits (newline becomes \x0a).
    // Printable characters around them stay as they were.
    EXPECT_NE(s.out.find("declarante              a\\x1b[2J\\x0ab\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("  \\x1b]0;X\\x07 "), std::string::npos) << s.out;
    // JSON keeps the stored text unchanged; only the text form escapes it.
    EXPECT_EQ(json().value("declarante").toString(), "a\x1b[2J\nb");
}

INSTANTIATE_TEST_SUITE_P(Motores, KalmaConfiguracion, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

// Same fixture, used only so these usage checks run on SQLite alone.
class KalmaConfiguracionUso : public KalmaConfiguracion {};

// Each bad call must exit 2, write nothing to stdout, and leave the CONFIGURACION row as it was.
TEST_P(KalmaConfiguracionUso, UnErrorDeUsoNoCambiaNada) {
    const auto antes = t->rows("select * from CONFIGURACION");
    struct Caso {
        QStringList args;
        std::string error;
    };
    // Messages without a trailing newline are matched as prefixes, so text after them is allowed.
    // A number too large for the field gets the same message as one with letters in it.
    // /etc/passwd exists but is not a folder, and is refused as missing.
    const std::vector<Caso> casos = {
        {{"fijar"}, "Indique el campo: kalma configuracion fijar CAMPO VALOR\n"},
        {{"fijar", "nada", "1"}, "Campo desconocido: nada\n"},
        {{"fijar", "declarante"}, "Falta el valor: kalma configuracion fijar declarante VALOR\n"},
        {{"fijar", "usar_firmador_externo", "1"}, "El campo usar_firmador_externo es de solo lectura\n"},
        {{"fijar", "cantEnvios", "3x"}, "Valor inválido para cantEnvios: debe ser un número entero\n"},
        {{"fijar", "cantEnvios", "99999999999"},
         "Valor inválido para cantEnvios: debe ser un número entero\n"},
        {{"fijar", "agrega_prefijo", "2"}, "Valor inválido para agrega_prefijo: use 1 o 0 (sí o no)\n"},
        {{"fijar", "ruc", "123456789012345678901"}, "El valor de ruc tiene 21 caracteres; caben 20\n"},
        {{"fijar", "ruc", "21.445566.0018"}, "Valor inválido para ruc: el RUC son 12 dígitos"},
        {{"fijar", "ruc", "2144556600"}, "Valor inválido para ruc: el RUC son 12 dígitos"},
        {{"fijar", "email", "aduana.despachante.com.uy"}, "Valor inválido para email: una dirección"},
        {{"fijar", "email", "a@b@c"}, "Valor inválido para email: una dirección"},
        {{"fijar", "email", "a@b.uy, otro@c.uy"}, "Valor inválido para email: una dirección"},
        {{"fijar", "dir_in", "/no/existe/entrada"},
         "Valor inválido para dir_in: la carpeta /no/existe/entrada no existe\n"},
        {{"fijar", "dir_resp", "/etc/passwd"},
         "Valor inválido para dir_resp: la carpeta /etc/passwd no existe\n"},
        {{"fijar", "validacion.PAIS", "quizás"},
         "Valor inválido para validacion.PAIS: use 1 o 0 (sí o no)\n"},
        {{"fijar", "validacion.", "1"}, "Indique el campo de la validación"},
        {{"fijar", "prefijo", "A", "B"}, "Sobra el argumento: B\n"},
        {{"mostrar", "--xml"}, "Opción desconocida: --xml\n"},
    };
    for (const auto& c : casos) {
        const Salida s = configuracion(c.args);
        EXPECT_EQ(s.codigo, 2) << c.args.join(' ').toStdString();
        // Compares only the start of stderr, as long as the expected message.
        EXPECT_EQ(s.err.substr(0, c.error.size()), c.error) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.out, "");
    }
    EXPECT_EQ(t->rows("select * from CONFIGURACION"), antes);
    // An empty value clears a field whatever its shape.
    for (const char* campo : {"email", "ruc", "dir_in"})
        EXPECT_EQ(configuracion({"fijar", campo, ""}).codigo, 0) << campo;
    // An unregistered alias is a connection failure: exit 1, not a usage error.
    const Salida s = kalma({"configuracion", "mostrar", "--alias", "NOEXISTE"});
    EXPECT_EQ(s.codigo, 1);
    // 38 is the length of the first line, newline included.
    EXPECT_EQ(s.err.substr(0, 38), "No se conecto a base de datos Courier\n");
}

INSTANTIATE_TEST_SUITE_P(Motores, KalmaConfiguracionUso, ::testing::Values(test::Engine::SQLite),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
