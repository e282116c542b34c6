// kalma leer end to end: the real binary on a database made by kalma base crear, with the courier's
// manifest in each workbook format (tests/data/manifiesto, made by genero_manifiesto.py there).
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Salida;

const std::string kManifiesto = std::string(KALMA_TEST_DATA_DIR) + "/manifiesto/manifiesto.";

// Runs kalma with its own data-source list and settings, so that nothing of the user's is read or changed.
class KalmaLeer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        const Salida s = kalma("base crear --alias LEERPRUEBA --archivo " + dir_->file("courier.db"));
        ASSERT_EQ(s.codigo, 0) << s.out << s.err;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // The arguments as a command line splits them at blanks.
    static Salida kalma(const std::string& args) {
        return test::Kalma(test::entornoEn(*dir_))(QProcess::splitCommand(QString::fromStdString(args)));
    }

    static test::TempDir* dir_;
};
test::TempDir* KalmaLeer::dir_ = nullptr;

// Guide 1001: three rows of a 5-piece, 10 kg shipment; 2002: key in column 1, known letter F; 3003: key
// with blanks, no shipment pieces, unknown country, currency and letter; 4004: 1 of 2 pieces of 30 kg, 700
// dollars. The row after the first one without keys is never read.
const char* const kLineasIngreso[] = {
    "KQZ1001\tJohn A. Smith\tMaría Pérez\tBOOKS\t3.00\t6.00\t8",
    "KQZ2002\tTienda Ñandú\tJosé Núñez\tTÉ VERDE\t1.00\t2.25\t8",
    "KQZ3003\t  Spaced Sender  \t\tPARTS\t1.00\t4.00\t-1",
    "KQZ4004\tAna\t\tSHOES\t1.00\t15.00\t11",
};

std::string lineas(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
}

class KalmaLeerFormato : public KalmaLeer, public ::testing::WithParamInterface<const char*> {};

TEST_P(KalmaLeerFormato, ListsTheGuidesOfTheCourierManifest) {
    const std::string archivo = kManifiesto + GetParam();
    Salida s = kalma("leer " + archivo + " --alias LEERPRUEBA --fecha 2024-03-15");
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, lineas({kLineasIngreso[0], kLineasIngreso[1], kLineasIngreso[2], kLineasIngreso[3]}));
    EXPECT_NE(s.err.find("KQZ3003"), std::string::npos) << "the guide left unprorated is named";
    EXPECT_EQ(
        s.err.rfind("La lectura se detuvo en la fila 8 (vacía); hay 1 filas con datos después que no se "
                    "leyeron\n",
                    0),
        0u)
        << s.err;

    // Egreso classifies the guides without a letter among the export types; a letter stays as it is.
    s = kalma("leer " + archivo + " --alias LEERPRUEBA --tipo egreso --fecha 2024-03-15");
    ASSERT_EQ(s.codigo, 0) << s.err;
    std::istringstream in(s.out);
    std::vector<std::string> tipos;
    for (std::string l; std::getline(in, l);) tipos.push_back(l.substr(l.rfind('\t') + 1));
    EXPECT_EQ(tipos, (std::vector<std::string>{"5", "8", "-1", "5"}));

    // The window's old alias argument works as well.
    s = kalma("leer " + archivo + " /alias=leerprueba --fecha 2024-03-15");
    EXPECT_EQ(s.codigo, 0) << s.err;
}

TEST_P(KalmaLeerFormato, JsonHasEveryFieldOfEachGuide) {
    const std::string formato = GetParam();
    const Salida s = kalma("leer " + kManifiesto + formato + " --alias LEERPRUEBA --json --fecha 2024-03-15");
    ASSERT_EQ(s.codigo, 0) << s.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(s.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(doc.object().keys(), (QStringList{"avisos", "guias"}));
    EXPECT_EQ(doc["avisos"].toArray(),
              QJsonArray{"La lectura se detuvo en la fila 8 (vacía); hay 1 filas con datos después que no se "
                         "leyeron"});
    const QJsonArray guias = doc.object()["guias"].toArray();
    ASSERT_EQ(guias.size(), 4);

    // Keys in the guide's declared order, exactly.
    const std::vector<std::string> claves = {"id",
                                             "nombre_archivo",
                                             "Conocimiento",
                                             "RemitenteNombre",
                                             "RemitenteDireccion",
                                             "RemitenteTelefono",
                                             "ConsignatarioNombre",
                                             "ConsignatarioDireccion",
                                             "ConsignatarioTelefono",
                                             "CodDocCons",
                                             "NumeroCons",
                                             "ConsignatarioMail",
                                             "ConsignatarioFechaNacimiento",
                                             "Mercaderias",
                                             "Pais",
                                             "Embarque",
                                             "Descarga",
                                             "TipoBulto",
                                             "Bultos",
                                             "BultosEmbarque",
                                             "PesoBruto",
                                             "Valor",
                                             "moneda",
                                             "TipoEnvio",
                                             "FechaNacimientoCons",
                                             "ListaMercaderias",
                                             "ListaPagos"};
    const std::string primera = s.out.substr(0, s.out.find('\n'));  // one guide per line
    size_t pos = 0;
    for (const auto& k : claves) {
        const size_t at = primera.find("\"" + k + "\":", pos);
        ASSERT_NE(at, std::string::npos) << k;
        pos = at;
    }
    for (const auto& g : guias) EXPECT_EQ(g.toObject().size(), static_cast<qsizetype>(claves.size()));

    const QJsonObject a = guias[0].toObject();
    EXPECT_EQ(a["id"], 0);
    EXPECT_EQ(a["Conocimiento"], "KQZ1001");
    EXPECT_EQ(a["RemitenteNombre"], "John A. Smith");
    EXPECT_EQ(a["RemitenteDireccion"], "100 Main St Suite 5");
    EXPECT_EQ(a["RemitenteTelefono"], "+1 305 555 0100");
    EXPECT_EQ(a["ConsignatarioNombre"], "María Pérez");
    EXPECT_EQ(a["ConsignatarioDireccion"], "Av. 18 de Julio 1234 apto 5");
    EXPECT_EQ(a["ConsignatarioTelefono"], "099 123 456");
    EXPECT_EQ(a["CodDocCons"], 2);
    EXPECT_EQ(a["NumeroCons"], "1234567-8");
    EXPECT_EQ(a["Mercaderias"], "BOOKS");
    EXPECT_EQ(a["Pais"], 840);
    EXPECT_EQ(a["Embarque"], "US MIA");
    EXPECT_EQ(a["Descarga"], "UY MVD");
    EXPECT_EQ(a["TipoBulto"], "PCS");
    EXPECT_EQ(a["Bultos"], 3);
    EXPECT_EQ(a["BultosEmbarque"], 5);
    EXPECT_EQ(a["PesoBruto"], 6);
    EXPECT_EQ(a["Valor"], 130);
    EXPECT_EQ(a["moneda"], 840);
    EXPECT_EQ(a["TipoEnvio"], 8);
    // A text file has no date cells: the date is the text as written.
    EXPECT_EQ(a["FechaNacimientoCons"], formato == "csv" ? "1980-05-17" : "19800517");
    EXPECT_EQ(a["ListaMercaderias"],
              (QJsonArray{QJsonObject{{"idMercaderia", 1}, {"descripcion", "BOOKS"}},
                          QJsonObject{{"idMercaderia", 2}, {"descripcion", "CLOTHES"}}}));
    EXPECT_EQ(a["ListaPagos"],
              (QJsonArray{QJsonObject{{"FormaPago", "TC"}, {"Emisor", "VISA"}, {"Tarjeta", "ABCD"}}}));

    const QJsonObject b = guias[1].toObject();
    EXPECT_EQ(b["Pais"], 156);
    EXPECT_EQ(b["Embarque"], "AR EZE");
    EXPECT_EQ(b["CodDocCons"], 0);
    EXPECT_EQ(b["PesoBruto"], 2.25);
    EXPECT_EQ(b["ListaMercaderias"], QJsonArray{});
    EXPECT_EQ(b["ListaPagos"],
              (QJsonArray{QJsonObject{{"FormaPago", "EF"}, {"Emisor", ""}, {"Tarjeta", ""}}}));

    const QJsonObject c = guias[2].toObject();
    EXPECT_EQ(c["Conocimiento"], "KQZ3003");
    EXPECT_EQ(c["Pais"], 0);
    EXPECT_EQ(c["moneda"], 0);
    EXPECT_EQ(c["CodDocCons"], 4);
    EXPECT_EQ(c["BultosEmbarque"], 0);
    EXPECT_EQ(c["TipoEnvio"], -1);

    const QJsonObject d = guias[3].toObject();
    EXPECT_EQ(d["Embarque"], "US JFK");
    EXPECT_EQ(d["CodDocCons"], 0);
    EXPECT_EQ(d["Valor"], 700);
    EXPECT_EQ(d["ListaMercaderias"],
              (QJsonArray{QJsonObject{{"idMercaderia", 1}, {"descripcion", "SHOES"}}}));
}

INSTANTIATE_TEST_SUITE_P(Formatos, KalmaLeerFormato, ::testing::Values("xlsx", "xls", "ods", "csv"));

// A newcomer reads a file before making any database: the reference catalogs of a new one classify it.
TEST_F(KalmaLeer, WithoutACourierDatabaseItReadsWithTheReferenceCatalogsAndSaysSo) {
    Salida s = kalma("leer " + kManifiesto + "xlsx --alias NOEXISTE --fecha 2024-03-15");
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, lineas({kLineasIngreso[0], kLineasIngreso[1], kLineasIngreso[2], kLineasIngreso[3]}));
    EXPECT_EQ(
        s.err.rfind("Aviso: El origen de datos NOEXISTE no está registrado. Para crear la base Courier: "
                    "kalma base crear --alias NOEXISTE.\nLa planilla se lee con los catálogos de "
                    "referencia de una base nueva; no se guarda nada.\n",
                    0),
        0u)
        << s.err;

    // The import still needs the database.
    s = kalma("importar " + kManifiesto +
              "xlsx --alias NOEXISTE --manifiesto UX1 --master M --partida A "
              "--destino B");
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err,
              "No se conecto a base de datos Courier\nEl origen de datos NOEXISTE no está registrado. Para "
              "crear la base Courier: kalma base crear --alias NOEXISTE.\n");
}

TEST_F(KalmaLeer, FailuresGiveTheirExitCodeAndASpanishReason) {
    const std::string basura = dir_->file("basura.xlsx");
    std::ofstream(basura) << "PK\x03\x04 truncado";
    Salida s = kalma("leer " + basura + " --alias LEERPRUEBA");
    EXPECT_EQ(s.codigo, 3);
    EXPECT_EQ(s.out, "");
    EXPECT_FALSE(s.err.empty());

    s = kalma("leer " + dir_->file("no-existe.xlsx") + " --alias LEERPRUEBA");
    EXPECT_EQ(s.codigo, 3);
    EXPECT_FALSE(s.err.empty());

    const struct {
        const char* args;
        const char* mensaje;
    } usos[] = {
        {"leer", "Indique una planilla"},
        {"leer a.xlsx b.xlsx", "Sobra el argumento: b.xlsx"},
        {"leer a.xlsx --tipo importacion", "Tipo de manifiesto desconocido"},
        {"leer a.xlsx --fecha 15/03/2024", "Fecha inválida"},
        {"leer a.xlsx --fecha 2024-02-30", "Fecha inválida"},
        {"leer a.xlsx --no-existe", "no-existe"},
    };
    for (const auto& u : usos) {
        s = kalma(u.args);
        EXPECT_EQ(s.codigo, 2) << u.args;
        EXPECT_NE(s.err.find(u.mensaje), std::string::npos) << u.args << ": " << s.err;
    }
}

// Quotes, backslashes, tabs and line breaks inside cells: escaped in JSON, blanks on the tab-separated line.
TEST_F(KalmaLeer, TextsWithQuotesAndLineBreaks) {
    const std::string csv = dir_->file("comillas.csv");
    std::vector<std::string> campos(36);
    campos[1] = "7";
    campos[2] = "\"Say \"\"hi\"\" \\ ok\"";
    campos[11] = "\"uno\ndos\tx\"";
    std::string fila;
    for (size_t i = 0; i < campos.size(); ++i) fila += (i ? "," : "") + campos[i];
    std::ofstream(csv) << std::string(35, ',') << "\n" << fila << "\n";

    Salida s = kalma("leer " + csv + " --alias LEERPRUEBA");
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, "KQZ7\tSay \"hi\" \\ ok\tuno dos x\t\t1.00\t0.00\t8\n");

    s = kalma("leer " + csv + " --alias LEERPRUEBA --json");
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.out.find(R"("RemitenteNombre":"Say \"hi\" \\ ok")"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(R"("ConsignatarioNombre":"uno\ndos\tx")"), std::string::npos) << s.out;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(s.out));
    EXPECT_EQ(doc["guias"][0]["ConsignatarioNombre"], "uno\ndos\tx");
}

// Numbers with a decimal comma read whole; a guide whose cell holds more than a number is listed with its
// "errores", the others as usual, and the exit says that some guide cannot be imported.
TEST_F(KalmaLeer, DecimalCommaNumbersAndCellsThatAreNoNumber) {
    const auto csv = [&](const char* nombre, const std::vector<std::pair<const char*, const char*>>& guias) {
        std::string texto = std::string(35, ';') + "\n";
        for (const auto& [clave, peso] : guias) {
            std::vector<std::string> campos(36);
            campos[1] = clave;
            campos[20] = "1";
            campos[24] = peso;
            for (size_t i = 0; i < campos.size(); ++i) texto += (i ? ";" : "") + campos[i];
            texto += "\n";
        }
        std::string path = dir_->file(nombre);
        std::ofstream(path) << texto;
        return path;
    };
    Salida s = kalma("leer " + csv("coma.csv", {{"7", "1.471,37"}, {"8", "1,234.50"}}) +
                     " --alias LEERPRUEBA --json");
    ASSERT_EQ(s.codigo, 0) << s.err;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(s.out));
    EXPECT_EQ(doc["guias"][0]["PesoBruto"], 1471.37);
    EXPECT_EQ(doc["guias"][1]["PesoBruto"], 1234.5);
    EXPECT_TRUE(doc["guias"][0]["errores"].isUndefined());

    const std::string kilos = csv("kilos.csv", {{"7", "6,24 kg"}, {"8", "0,75"}});
    s = kalma("leer " + kilos + " --alias LEERPRUEBA --json");
    EXPECT_EQ(s.codigo, 3);
    doc = QJsonDocument::fromJson(QByteArray::fromStdString(s.out));
    ASSERT_EQ(doc["guias"].toArray().size(), 2) << s.out;
    EXPECT_EQ(doc["guias"][0]["errores"].toArray(),
              QJsonArray{"fila 2, columna Y (peso): «6,24 kg» no es un número"});
    EXPECT_EQ(doc["guias"][1]["PesoBruto"], 0.75);
    EXPECT_TRUE(doc["guias"][1]["errores"].isUndefined());
    EXPECT_EQ(
        s.err,
        "1 guía tiene datos que no se pueden leer y no se puede importar hasta que se corrija la planilla y "
        "se vuelva a leer:\n  KQZ7: fila 2, columna Y (peso): «6,24 kg» no es un número\n");

    s = kalma("leer " + kilos + " --alias LEERPRUEBA");
    EXPECT_EQ(s.codigo, 3);
    EXPECT_EQ(s.out.substr(0, 5), "KQZ7\t");
    EXPECT_NE(s.out.find("\nKQZ8\t"), std::string::npos) << s.out;
}

// A workbook without guides, or a file that is no workbook, says so and exits 3 with nothing printed.
TEST_F(KalmaLeer, AFileWithoutGuidesOrNoWorkbookAtAllIsRefused) {
    const std::string vacio = dir_->file("vacio.csv");
    std::ofstream(vacio) << "HAWB,HAWB2,SHIPPER\n,,nadie\n9,9,tarde\n";
    const std::string textoXls = dir_->file("manifiesto.xls");
    std::ofstream(textoXls) << "HAWB,HAWB2,SHIPPER\n1,1,Ana\n";
    const struct {
        std::string args;
        const char* mensaje;
    } casos[] = {
        {vacio, "La planilla no tiene guías\n"},
        {vacio + " --json", "La planilla no tiene guías\n"},
        {std::string(KALMA_SOURCE_DIR) + "/README.md",
         "El archivo no es una planilla reconocida: parece un texto sin columnas"},
        {textoXls, "El archivo tiene la extensión .xls pero su contenido es texto plano"},
    };
    for (const auto& c : casos) {
        const Salida s = kalma("leer " + c.args + " --alias LEERPRUEBA");
        EXPECT_EQ(s.codigo, 3) << c.args;
        EXPECT_EQ(s.out, "") << c.args;
        EXPECT_EQ(s.err.rfind(c.mensaje, 0), 0u) << c.args << ": " << s.err;
    }
}

// Whether the process takes SIGTERM itself yet (its handler is installed), from /proc.
bool atiende_sigterm(qint64 pid) {
    std::ifstream estado("/proc/" + std::to_string(pid) + "/status");
    for (std::string l; std::getline(estado, l);)
        if (l.rfind("SigCgt:", 0) == 0) return (std::stoull(l.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// SIGTERM at the first moment the program can take it stops it as cleanly as later: its message and 130.
TEST_F(KalmaLeer, ASignalWhileStartingStopsCleanly) {
    const struct {
        QStringList args;
        const char* mensaje;
    } casos[] = {
        {{"leer", QString::fromStdString(kManifiesto + "xlsx"), "--alias", "LEERPRUEBA"},
         "Lectura detenida: no se listó ninguna guía.\n"},
        {{"importar", QString::fromStdString(kManifiesto + "xlsx"), "--alias", "LEERPRUEBA", "--manifiesto",
          "UX 5", "--master", "M", "--partida", "A", "--destino", "B"},
         "Importación detenida durante la lectura de la planilla: no se guardó ninguna guía.\n"},
    };
    for (const auto& c : casos) {
        QProcess p;
        test::Kalma(test::entornoEn(*dir_)).arranco(p, c.args);
        ASSERT_TRUE(p.waitForStarted());
        // Looked at while the program is held still, and let go on only a moment between looks: it is
        // caught just after it takes the signal.
        const pid_t pid = static_cast<pid_t>(p.processId());
        ASSERT_TRUE(test::retengo_cuando(
            pid, [&] { return atiende_sigterm(pid); }, std::chrono::seconds(60),
            std::chrono::microseconds(200)));
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.mensaje;
        EXPECT_EQ(p.exitCode(), 130) << c.mensaje;
        EXPECT_EQ(p.readAllStandardError().toStdString(), c.mensaje);
        EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
    }
}

// On a terminal the read shows how far it got, on one line it clears at the end; piped or with --json
// nothing of it is written (the other tests compare stderr whole).
TEST_F(KalmaLeer, ProgressOnlyOnATerminal) {
    const test::Kalma k(test::entornoEn(*dir_));
    const QString orden = test::programaKalma() + " leer " + QString::fromStdString(kManifiesto) +
                          "xlsx --alias LEERPRUEBA --fecha 2024-03-15";
    Salida s = k.corro("script", {"-qefc", orden, "/dev/null"});
    ASSERT_EQ(s.codigo, 0) << s.out;
    EXPECT_NE(s.out.find("\rLeyendo la planilla: 0 de "), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(" filas\x1b[K"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("\r\x1b[K"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("KQZ4004"), std::string::npos) << s.out;

    s = k.corro("script", {"-qefc", orden + " --json", "/dev/null"});
    ASSERT_EQ(s.codigo, 0) << s.out;
    EXPECT_EQ(s.out.find("Leyendo"), std::string::npos) << s.out;
}

// A weight that overflows when prorated (1e308 over a shipment of 1e-320 pieces) or turns into NaN (0 over
// the same) is a bad cell of its guide: the read names the guides and the columns, and nothing is stored.
TEST_F(KalmaLeer, ANumberThatOverflowsIsABadCell) {
    const std::string csv = dir_->file("infinito.csv");
    auto fila = [](const char* clave, const char* bultosEmbarque, const char* peso) {
        std::vector<std::string> c(36);
        c[1] = clave;
        c[20] = bultosEmbarque;
        c[24] = peso;
        std::string f;
        for (size_t i = 0; i < c.size(); ++i) f += (i ? "," : "") + c[i];
        return f + "\n";
    };
    std::ofstream(csv) << std::string(35, ',') << "\n"
                       << fila("7", "2", "5") << fila("8", "1e-320", "1e308") << fila("8", "1e-320", "1e308")
                       << fila("9", "1e-320", "0");
    const std::string mensaje =
        "2 guías tienen datos que no se pueden leer y no se pueden importar hasta que se corrija la planilla "
        "y "
        "se vuelva a leer:\n"
        "  KQZ8: el peso (columna Y, prorrateado con los bultos del embarque de la columna U) no da un "
        "número "
        "finito\n"
        "  KQZ9: el peso (columna Y, prorrateado con los bultos del embarque de la columna U) no da un "
        "número "
        "finito\n";
    Salida s = kalma("leer " + csv + " --alias LEERPRUEBA");
    EXPECT_EQ(s.codigo, 3) << s.err;
    EXPECT_EQ(s.err, mensaje);
    EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), 3) << s.out;

    s = kalma("importar " + csv + " --manifiesto UX9 --master M --partida A --destino B --alias LEERPRUEBA");
    EXPECT_EQ(s.codigo, 3) << s.err;
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err, mensaje +
                         "No se guardó ninguna guía. Corrija la planilla, o importe las demás con "
                         "--omitir-invalidas.\n");
}

}  // namespace
}  // namespace kalma
