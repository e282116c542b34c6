// Start-up of the window program through its real command line and connection.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

#include "Apoyo.h"
#include "app/core/Arranque.h"
#include "app/core/Compartidos.h"
#include "app/gui/ModeloLista.h"
#include "app/gui/Programa.h"
#include "app/gui/TForm1.h"
#include "records/Configuracion.h"
#include "records/Conocimiento.h"

namespace kalma::test {
namespace {

// Returns the date `n` days before today in the yyyyMMdd text the manifest rows store. For
// example, n=0 gives today, so "days ago" is always measured from when the test runs.
std::string hace_dias(int n) {
    return QDate::currentDate().addDays(-n).toString("yyyyMMdd").toStdString();
}

// With an alias that has no registered data source, FormCreate returns 1. Exactly one box is
// recorded: the no-connection text, then a hint naming the alias and the create command. No window
// is built.
TEST(ArranqueVentana, SinBaseMuestraElMensajeYTerminaConUno) {
    Mensajes mensajes;
    Programa programa;
    EXPECT_EQ(programa.FormCreate({"/ALIAS=KALMA_NO_EXISTE"}), 1);
    EXPECT_EQ(mensajes.textos, std::vector<std::string>{std::string(kNoSeConecto) +
                                                        "\nEl origen de datos KALMA_NO_EXISTE no está "
                                                        "registrado. Para crear la base Courier: kalma base "
                                                        "crear --alias KALMA_NO_EXISTE."});
    EXPECT_EQ(programa.form(), nullptr);
}

TEST(ArranqueVentana, UnObjetoCompartidoQueNoSePuedeCrearSeNombraYTerminaConUno) {
    BaseProvista base;
    // Without VISTASCONOC, building the shared list-view catalog fails. Startup then stops with 1,
    // dropping both the window and the shared objects.
    base.t().exec("DROP TABLE VISTASCONOC");
    registro_dsn("KALMA_GUI_SIN_VISTAS", base.t().file());
    Mensajes mensajes;
    Programa programa;
    EXPECT_EQ(programa.FormCreate({"/ALIAS=KALMA_GUI_SIN_VISTAS"}), 1);
    ASSERT_EQ(mensajes.textos.size(), 1u);
    // rfind with start 0 can only match at position 0, so this is a starts-with check. The
    // driver's own error text may follow the prefix.
    EXPECT_EQ(mensajes.textos[0].rfind(
                  "No se pudo crear el catálogo de vistas de las listas de conocimientos: ", 0),
              0u)
        << mensajes.textos[0];
    EXPECT_EQ(programa.form(), nullptr);
    EXPECT_EQ(programa.compartidos(), nullptr);
}

TEST(ArranqueVentana, ConBaseAbreLaVentanaConLosManifiestosRecientes) {
    BaseProvista base;
    // Offered: numbers dated within the last 30 days, each once, in order. Not offered: exactly 30 days
    // ago or earlier.
    const struct {
        int id;
        const char* numero;
        int dias;
    } manifiestos[] = {{1, "UX20", 1}, {2, "UX10", 5}, {3, "UX10", 2}, {4, "UX30", 30}, {5, "UX05", 40}};
    for (const auto& m : manifiestos)
        base.t().exec("insert into manifiestos (id, numero_manif, fecha) values (" + std::to_string(m.id) +
                      ", '" + m.numero + "', '" + hace_dias(m.dias) + "')");
    registro_dsn("KALMA_GUI_ARRANQUE", base.t().file());

    Mensajes mensajes;
    Programa programa;
    // The alias is taken in capitals; other arguments are ignored.
    ASSERT_EQ(programa.FormCreate({"/x=1", "/alias=kalma_gui_arranque"}), 0);
    EXPECT_TRUE(mensajes.textos.empty());
    // The lower-case alias argument comes back upper-cased.
    EXPECT_EQ(programa.alias(), "KALMA_GUI_ARRANQUE");
    ASSERT_NE(programa.form(), nullptr);

    // A fresh window has no manifest chosen, today's date, the first direction, an empty list, a
    // hidden bar, a disabled import button and a blank status.
    TForm1& f = *programa.form();
    QStringList items;
    for (int i = 0; i < f.manifiesto->count(); ++i) items << f.manifiesto->itemText(i);
    EXPECT_EQ(items, QStringList({"UX10", "UX20"}));
    EXPECT_EQ(f.manifiesto->currentText(), "");
    EXPECT_EQ(f.fechaManif->date(), QDate::currentDate());
    EXPECT_EQ(f.tipomanif->currentIndex(), 0);
    EXPECT_EQ(f.filas().rowCount(), 0);
    EXPECT_TRUE(f.barra->isHidden());
    EXPECT_FALSE(f.boton->isEnabled());
    EXPECT_EQ(f.status->text(), "");
}

TEST(ArranqueVentana, ElConocimientoCompartidoUsaLaConfiguracionDelDespachante) {
    BaseProvista base;
    // Sets a prefix and turns on both the prefix and space-removal options, so the shared bill
    // record must read them from this row.
    base.t().exec("update CONFIGURACION set prefijo='KQZ', agrega_prefijo=1, quitar_espacios=1");
    registro_dsn("KALMA_GUI_CONFIG", base.t().file());
    Mensajes mensajes;
    Programa programa;
    ASSERT_EQ(programa.FormCreate({"/ALIAS=KALMA_GUI_CONFIG"}), 0);
    EXPECT_TRUE(mensajes.textos.empty());
    ASSERT_NE(programa.compartidos(), nullptr);
    EXPECT_EQ(programa.compartidos()->configuracion().prefijo, "KQZ");

    // A new bill's number starts with the prefix, and a saved one loses its spaces.
    T_conocimiento& c = programa.compartidos()->conocimiento();
    c.inicializo();
    EXPECT_EQ(c.numero, "KQZ");
    c.numero = "KQZ 12 34";
    c.salvo();
    EXPECT_EQ(c.numero, "KQZ1234");
    // Reading the row back from the file shows the stripped number was stored, not only changed in
    // memory.
    EXPECT_EQ(base.t().scalar("select numero from CONOCIMIENTOS where id=" + std::to_string(c.id)),
              "KQZ1234");
}

TEST(ArranqueVentana, SinTablasDeConfiguracionLoDiceYLaVentanaAbre) {
    BaseProvista base;
    // Dropping VALIDACIONES makes the configuration read fail. Startup still returns 0 and opens
    // the window, recording one message that names the failure and the create command for this
    // alias.
    base.t().exec("DROP TABLE VALIDACIONES");
    registro_dsn("KALMA_GUI_SIN_CONFIG", base.t().file());
    Mensajes mensajes;
    Programa programa;
    ASSERT_EQ(programa.FormCreate({"/ALIAS=KALMA_GUI_SIN_CONFIG"}), 0);
    ASSERT_EQ(mensajes.textos.size(), 1u);
    EXPECT_NE(mensajes.textos[0].find("No se pudo leer la configuración"), std::string::npos)
        << mensajes.textos[0];
    EXPECT_NE(mensajes.textos[0].find("kalma base crear --alias KALMA_GUI_SIN_CONFIG"), std::string::npos)
        << mensajes.textos[0];
    EXPECT_NE(programa.form(), nullptr);
    programa.compartidos()->conocimiento().inicializo();
    // No prefix was loaded, so a new bill starts with an empty number.
    EXPECT_EQ(programa.compartidos()->conocimiento().numero, "");
}

TEST(ArranqueVentana, ElArchivoNombradoAlArrancarSeLee) {
    BaseProvista base;
    registro_dsn("KALMA_GUI_ARCHIVO", base.t().file());
    TempDir dir;
    const std::string planilla = dir.file("vuelo.xlsx");
    escribo_planilla(planilla, {{"100", "Ana", "Luis", "LIBROS"}, {"200", "Bob", "Rosa", "ROPA"}});

    Mensajes mensajes;
    Programa programa;
    const std::vector<std::string> args{"/ALIAS=KALMA_GUI_ARCHIVO", planilla};
    ASSERT_EQ(programa.FormCreate(args), 0);
    // FormCreate alone does not read the workbook. It is read by this separate call, which takes
    // the same arguments.
    programa.abro_planilla_de_argumentos(args);
    // The streamed message is only built when the expectation fails, so front() is reached only
    // when textos is not empty.
    EXPECT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
    EXPECT_EQ(programa.form()->filas().rowCount(), 2);
    EXPECT_EQ(programa.form()->status->text(), "2 guías leídas de vuelo.xlsx");
    EXPECT_TRUE(programa.form()->boton->isEnabled());

    // One that cannot be read is reported, and the window stays open and empty.
    Programa otro;
    const std::vector<std::string> falta{"/ALIAS=KALMA_GUI_ARCHIVO", dir.file("no-esta.xlsx")};
    ASSERT_EQ(otro.FormCreate(falta), 0);
    otro.abro_planilla_de_argumentos(falta);
    // The recorder is shared by both programs, so the unreadable file adds exactly one box to the
    // earlier zero.
    EXPECT_EQ(mensajes.textos.size(), 1u);
    EXPECT_EQ(otro.form()->filas().rowCount(), 0);
    EXPECT_FALSE(otro.form()->boton->isEnabled());
}

TEST(ArranqueVentana, QueArgumentoEsLaPlanilla) {
    const std::pair<std::vector<std::string>, std::string> casos[] = {
        {{}, ""},
        {{"/ALIAS=COURIER2", "m.xlsx"}, "m.xlsx"},
        {{"/home/ana/vuelos/m.xlsx", "/alias=a/b"}, "/home/ana/vuelos/m.xlsx"},
        {{"/X=1", "/ALIAS", "-style", "--algo"}, ""},
    };
    // An absolute path is taken as the workbook, while "/alias=a/b" is not. A bare "/ALIAS",
    // "-style" and "--algo" never count as a file, and no arguments give "".
    for (const auto& [args, archivo] : casos) EXPECT_EQ(archivo_de_argumentos(args), archivo);
}

TEST(ArranqueVentana, AyudaEnEspanol) {
    QProcess p;
    // Runs the built program with --help and compares its output with kUsoVentana exactly. It
    // waits up to 60 s and expects exit code 0 and nothing on stderr.
    p.start(QString(KALMA_BUILD_DIR) + "/importacionKalma", {"--help"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), kUsoVentana);
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
}

}  // namespace
}  // namespace kalma::test
