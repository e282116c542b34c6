// The main window driven as a user would, on a provisioned SQLite courier database.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include "app/gui/DialogoAbrir.h"

#include "Apoyo.h"
#include "app/core/Arranque.h"
#include "app/core/Compartidos.h"
#include "app/gui/ModeloLista.h"
#include "app/gui/TForm1.h"
#include "data/TImpQuery.h"

namespace kalma::test {
namespace {

// The window with the open dialog replaced by a chosen file, and its questions answered by the test.
class VentanaDePrueba : public TForm1 {
  public:
    using TForm1::TForm1;
    QString archivo;
    int pedidos = 0;
    bool respuesta = true;
    std::vector<std::string> preguntas;
    std::function<void()> alPreguntar;  // runs while the question is shown
    std::vector<std::string> avisos;    // the boxes the window showed

  protected:
    QString pido_archivo() override {
        ++pedidos;
        return archivo;
    }
    bool pregunto(const QString& pregunta) override {
        preguntas.push_back(pregunta.toStdString());
        if (alPreguntar) alPreguntar();
        return respuesta;
    }
    void aviso(const QString& texto) override { avisos.push_back(texto.toStdString()); }
};

class Ventana : public ::testing::Test {
  protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Uruguay));
        compartidos = std::make_unique<Compartidos>(base.conn());
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The window, made after the test has put what it needs into the database.
    VentanaDePrueba& abro() {
        form = std::make_unique<VentanaDePrueba>(*compartidos);
        return *form;
    }
    std::string planilla(const std::vector<FilaPlanilla>& filas,
                         const std::string& nombre = "manifiesto.xlsx") {
        std::string path = dir.file(nombre);
        escribo_planilla(path, filas);
        return path;
    }
    // Three guides; KQZ100 has two rows sharing a shipment of 2 pieces.
    std::string planilla_tres_guias() {
        return planilla({{"100", "Ana Pérez", "Luis Gómez", "LIBROS", 2, 2500.5, 10, "EF"},
                         {"100", "Ana Pérez", "Luis Gómez", "LIBROS", 2, 2500.5, 10},
                         {"200", "Bob", "María", "ROPA", 1, 3, 20, "TC"},
                         {"300", "O'Hara", "José", "JUGUETES", 1, 1, 5}});
    }
    void lleno_campos(const char* numero, const char* mawb, const char* salida, const char* llegada) {
        form->manifiesto->setEditText(numero);
        form->master->setText(mawb);
        form->partida->setText(salida);
        form->destino->setText(llegada);
    }
    std::vector<std::string> fila(int i) {
        std::vector<std::string> v;
        for (int c = 0; c < form->filas().columnCount(); ++c)
            v.push_back(form->filas().index(i, c).data().toString().toStdString());
        return v;
    }

    BaseProvista base;
    std::unique_ptr<Compartidos> compartidos;
    std::unique_ptr<VentanaDePrueba> form;
    Mensajes mensajes;
    TempDir dir;
};

TEST_F(Ventana, ControlesComoLosDisponeElFormulario) {
    TForm1& f = abro();
    EXPECT_EQ(f.windowTitle(), "Importacion Kalma");
    const std::pair<const char*, const char*> etiquetas[] = {
        {"Label1", "Status:"}, {"Label2", "Manifiesto:"},   {"Label3", "Fecha:"},   {"Label4", "Master:"},
        {"Label5", "Tipo:"},   {"Label6", "Rut. Transp.:"}, {"Label7", "Partida:"}, {"Label8", "Destino:"}};
    for (const auto& [nombre, texto] : etiquetas) {
        auto* l = f.findChild<QLabel*>(nombre);
        ASSERT_NE(l, nullptr) << nombre;
        EXPECT_EQ(l->text(), texto) << nombre;
    }
    EXPECT_EQ(f.boton->text(), "Importar Conocimientos");
    EXPECT_FALSE(f.boton->isEnabled());
    EXPECT_EQ(f.btnLog->text(), "Log");
    EXPECT_TRUE(f.btnLog->isHidden());
    EXPECT_EQ(f.btnDetener->text(), "Detener");
    EXPECT_TRUE(f.btnDetener->isHidden());
    EXPECT_TRUE(f.barra->isHidden());
    EXPECT_EQ(f.status->text(), "");
    EXPECT_EQ(f.archivoLista->text(), "");
    // The status line reaches the window's right edge, so a long result is read whole.
    EXPECT_LE(f.status->geometry().right(), 892);
    EXPECT_LE(f.status->fontMetrics().horizontalAdvance(
                  "12345 de 12345 guías guardadas en el manifiesto UX 1234567890 ABC"),
              f.status->contentsRect().width());
    EXPECT_FALSE(f.SpeedButton1->icon().isNull());

    // Length limits: 12 for the airports and the carrier; the master has none (Qt's own ceiling).
    EXPECT_EQ(f.partida->maxLength(), 12);
    EXPECT_EQ(f.destino->maxLength(), 12);
    EXPECT_EQ(f.RutTransportista->maxLength(), 12);
    EXPECT_EQ(f.master->maxLength(), 32767);
    f.partida->setFocus();
    QTest::keyClicks(f.partida, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(f.partida->text(), "ABCDEFGHIJKL");

    EXPECT_TRUE(f.manifiesto->isEditable());
    EXPECT_FALSE(f.tipomanif->isEditable());
    ASSERT_EQ(f.tipomanif->count(), 2);
    EXPECT_EQ(f.tipomanif->itemText(0), "INGRESO");
    EXPECT_EQ(f.tipomanif->itemText(1), "EGRESO");
    EXPECT_EQ(f.tipomanif->currentIndex(), 0);

    const std::tuple<const char*, int, bool> columnas[] = {
        {"Conocimiento", 140, false}, {"Remitente", 150, false}, {"Consignatario", 150, false},
        {"Mercaderia", 200, false},   {"Bultos", 80, true},      {"Peso", 80, true}};
    ASSERT_EQ(f.filas().columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        const auto& [titulo, ancho, derecha] = columnas[c];
        EXPECT_EQ(f.filas().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titulo);
        EXPECT_EQ(f.lista->columnWidth(c), ancho) << titulo;
        const auto alineado =
            f.filas().headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(bool(alineado & Qt::AlignRight), derecha) << titulo;
    }

    ASSERT_EQ(f.PopupMenu1->actions().size(), 4);  // and, after a separator, the manifest browser
    EXPECT_EQ(f.ClickearTodos1->text(), "Clickear Todos");
    EXPECT_EQ(f.DesclickearTodos1->text(), "Desclickear Todos");
    EXPECT_EQ(f.VerManifiestos1->text(), "Ver manifiestos guardados...");
    EXPECT_TRUE(f.abrir->nameFilters().join(";").contains("*.xlsx *.xls *.ods *.csv"));

    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(Ventana, LosTextosPropiosDeQtEstanEnEspanol) {
    TForm1& f = abro();
    // A text field's context menu, and the open dialog's buttons.
    const std::unique_ptr<QMenu> menu(f.master->createStandardContextMenu());
    QStringList textos;
    for (const QAction* a : menu->actions()) textos << a->text().section('\t', 0, 0);  // without the shortcut
    EXPECT_TRUE(textos.contains("&Deshacer")) << textos.join(" | ").toStdString();
    EXPECT_TRUE(textos.contains("&Pegar")) << textos.join(" | ").toStdString();
    const auto* botones = f.abrir->findChild<QDialogButtonBox*>();
    ASSERT_NE(botones, nullptr);
    EXPECT_EQ(botones->button(QDialogButtonBox::Open)->text(), "Abrir");
    EXPECT_EQ(botones->button(QDialogButtonBox::Cancel)->text(), "Cancelar");
}

TEST_F(Ventana, ElAreaClienteQuedaFijaEn892Por471) {
    TForm1& f = abro();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 30000));
    f.resize(1200, 800);
    QTest::qWait(20);
    EXPECT_EQ(f.size(), QSize(892, 471));
    EXPECT_EQ(f.minimumSize(), QSize(892, 471));
    EXPECT_EQ(f.maximumSize(), QSize(892, 471));
}

TEST_F(Ventana, LeeLaPlanillaEImportaLasGuiasMarcadas) {
    VentanaDePrueba& f = abro();
    f.archivo = QString::fromStdString(planilla_tres_guias());
    f.SpeedButton1Click();
    ASSERT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();

    // One checked row per guide, numbers in the user's format (here es_UY).
    ASSERT_EQ(f.filas().rowCount(), 3);
    EXPECT_EQ(fila(0),
              (std::vector<std::string>{"KQZ100", "Ana Pérez", "Luis Gómez", "LIBROS", "2,00", "2.500,50"}));
    EXPECT_EQ(fila(1), (std::vector<std::string>{"KQZ200", "Bob", "María", "ROPA", "1,00", "3,00"}));
    EXPECT_EQ(fila(2), (std::vector<std::string>{"KQZ300", "O'Hara", "José", "JUGUETES", "1,00", "1,00"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.filas().index(i, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(f.boton->isEnabled());
    EXPECT_FALSE(f.barra->isHidden());
    EXPECT_EQ(f.barra->value(), 100);
    EXPECT_EQ(f.status->text(), "3 guías leídas de manifiesto.xlsx");
    EXPECT_EQ(f.archivoLista->text(), "Guías de manifiesto.xlsx");
    EXPECT_EQ(f.archivoLista->toolTip(), f.archivo);

    f.filas().marco(1, false);  // KQZ200 stays out
    lleno_campos("UX77", "MAWB-1", "US MIA", "UY MVD");
    f.RutTransportista->setText("211111110018");
    f.tipomanif->setCurrentIndex(1);
    f.botonClick();
    ASSERT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();

    const std::string hoy = QDate::currentDate().toString("yyyyMMdd").toStdString();
    EXPECT_EQ(
        base.t().rows("select numero_manif, tipo_manif, fecha, transportista, partida, destino, recinto "
                      "from manifiestos"),
        std::vector<std::string>{"UX77|1|" + hoy + "|211111110018|US MIA|UY MVD|2081"});
    EXPECT_EQ(base.t().rows(
                  "select c.numero, c.master, c.nombrecons, cast(c.bultos as integer) from conocimientos c "
                  "join manifiestos m on m.id = c.manifiesto order by c.numero"),
              (std::vector<std::string>{"KQZ100|MAWB-1|Luis Gómez|2", "KQZ300|MAWB-1|José|1"}));
    EXPECT_EQ(base.cuento("conoc_pagos"), 1);  // KQZ100's one payment; KQZ200's was not stored
    EXPECT_EQ(base.cuento("conoc_mercaderias"), 3);
    EXPECT_TRUE(f.barra->isHidden());
    EXPECT_EQ(f.filas().rowCount(), 3);
    EXPECT_EQ(f.status->text(), "2 de 2 guías guardadas en el manifiesto UX77");

    // The button follows the check marks whenever no run is going.
    EXPECT_TRUE(f.boton->isEnabled());
    f.DesclickearTodos1Click();
    EXPECT_FALSE(f.boton->isEnabled());
    f.filas().marco(1, true);
    EXPECT_TRUE(f.boton->isEnabled());
    f.botonClick();
    EXPECT_EQ(f.status->text(), "1 de 1 guía guardada en el manifiesto UX77");
    EXPECT_EQ(base.cuento("conocimientos"), 3);
}

// What the clerk checks before importing: each guide's findings as its icon and tip (a guide with an error
// unchecked), a guide stored in another manifest marked and asked about, the totals under the list.
TEST_F(Ventana, LaListaMuestraLoQueSeRevisaAntesDeImportar) {
    VentanaDePrueba& f = abro();
    f.leo_planilla(planilla({{"100", "Ana", "Luis", "LIBROS", 1, 2, 10}}, "antes.xlsx"));
    lleno_campos("UX70", "M1", "US MIA", "UY MVD");
    f.botonClick();
    ASSERT_EQ(base.cuento("conocimientos"), 1);

    f.leo_planilla(planilla({{"100", "Ana", "Luis", "LIBROS", 1, 2, 10},
                             {"200", "Bob", "María", "ROPA", 1, 0, 20},
                             {"300", "Eva", "José", "JUGUETES", 1, 4.5, 5}}));
    ASSERT_EQ(f.filas().rowCount(), 3);
    const auto celda = [&](int fila, int rol) { return f.filas().index(fila, 0).data(rol); };
    // Small shipments are classified as needing a validated identity card: a warning, still checked.
    // KQZ100 is stored in UX70 besides: marked, and its tip says where.
    EXPECT_EQ(celda(0, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(celda(0, Qt::DecorationRole).isNull());
    EXPECT_TRUE(celda(0, Qt::BackgroundRole).isValid());
    EXPECT_EQ(celda(0, Qt::ToolTipRole).toString().section('\n', 1).section(" del ", 0, 0),
              "Ya guardada en el manifiesto UX70")
        << celda(0, Qt::ToolTipRole).toString().toStdString();
    EXPECT_EQ(celda(2, Qt::ToolTipRole).toString(), "Aviso: La cedula no fue validada");
    EXPECT_FALSE(celda(2, Qt::BackgroundRole).isValid());
    // KQZ200 weighs nothing: an error, left unchecked, which the clerk may still check.
    EXPECT_EQ(celda(1, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(f.filas().flags(f.filas().index(1, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(celda(1, Qt::DecorationRole).isNull());
    EXPECT_TRUE(celda(1, Qt::ToolTipRole).toString().startsWith("Error: Peso bruto Incorrecto"))
        << celda(1, Qt::ToolTipRole).toString().toStdString();

    // Two lines each, the counts and the value by currency, read whole in their place.
    EXPECT_EQ(f.panelListadas->text().toStdString(),
              "Listadas: 3 guías, 3,00 bultos, 6,50 kg\nvalor 35,00 DOLARES AMERICANOS");
    EXPECT_EQ(f.panelMarcadas->text().toStdString(),
              "Marcadas: 2 guías, 2,00 bultos, 6,50 kg\nvalor 15,00 DOLARES AMERICANOS");
    for (const QLabel* panel : {f.panelListadas, f.panelMarcadas}) {
        const QRect lugar = panel->contentsRect();
        EXPECT_TRUE(
            lugar.contains(panel->fontMetrics().boundingRect(lugar, panel->alignment(), panel->text())))
            << panel->text().toStdString();
        EXPECT_EQ(panel->toolTip(), panel->text());
    }
    // The stop button, seen while a run goes on, lies over the totals: a click on it reaches it.
    f.btnDetener->show();
    EXPECT_EQ(f.childAt(f.btnDetener->geometry().center()), f.btnDetener);
    EXPECT_EQ(f.childAt(f.btnDetener->geometry().bottomLeft() + QPoint(2, -2)), f.btnDetener);
    f.btnDetener->hide();
    f.filas().marco(1, true);
    EXPECT_EQ(f.panelMarcadas->text().toStdString(),
              "Marcadas: 3 guías, 3,00 bultos, 6,50 kg\nvalor 35,00 DOLARES AMERICANOS");
    f.filas().marco(1, false);

    // Importing into another manifest asks first; no stores nothing, yes stores all.
    lleno_campos("UX71", "M1", "US MIA", "UY MVD");
    f.respuesta = false;
    f.botonClick();
    ASSERT_EQ(f.preguntas.size(), 1u);
    EXPECT_EQ(f.preguntas[0].rfind("La guía KQZ100 (en UX70 del ", 0), 0u) << f.preguntas[0];
    EXPECT_NE(
        f.preguntas[0].find(" ya está guardada en otro manifiesto.\n¿Guardarla también en el manifiesto "
                            "UX71?"),
        std::string::npos)
        << f.preguntas[0];
    EXPECT_EQ(base.cuento("manifiestos"), 1);
    f.respuesta = true;
    f.botonClick();
    EXPECT_EQ(base.t().rows("select c.numero from conocimientos c join manifiestos m on m.id=c.manifiesto "
                            "where m.numero_manif='UX71' order by c.numero"),
              (std::vector<std::string>{"KQZ100", "KQZ300"}));
}

TEST_F(Ventana, UnCampoVacioDaSuMensajeYLlevaElFoco) {
    VentanaDePrueba& f = abro();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 30000));
    f.leo_planilla(planilla({{"100", "Ana", "Luis", "LIBROS"}}));
    const struct {
        const char* numero;
        const char* mawb;
        const char* salida;
        const char* llegada;
        const char* mensaje;
        QWidget* campo;
    } casos[] = {
        {"", "M1", "US MIA", "UY MVD", "Debe indicar Nro de Manifiesto", f.manifiesto},
        {"UX1", "", "US MIA", "UY MVD", "Debe indicar Nro de Master", f.master},
        {"UX1", "M1", "", "UY MVD", "Debe indicar Aerop. de partida del Vuelo", f.partida},
        {"UX1", "M1", "US MIA", "", "Debe indicar Aerop. de destino del Vuelo", f.destino},
    };
    for (const auto& c : casos) {
        mensajes.textos.clear();
        f.boton->setFocus();
        lleno_campos(c.numero, c.mawb, c.salida, c.llegada);
        f.botonClick();
        EXPECT_EQ(mensajes.textos, std::vector<std::string>{c.mensaje});
        EXPECT_TRUE(c.campo->hasFocus()) << c.mensaje;
        EXPECT_TRUE(f.boton->isEnabled()) << c.mensaje;
    }
    EXPECT_EQ(base.cuento("manifiestos"), 0);
    EXPECT_EQ(base.cuento("conocimientos"), 0);
}

TEST_F(Ventana, ElNumeroDeManifiestoTraeTransportistaYAeropuertos) {
    const std::string hoy = QDate::currentDate().toString("yyyyMMdd").toStdString();
    base.t().exec(
        "insert into manifiestos (id, numero_manif, fecha, transportista, partida, destino) values "
        "(1, 'UX10', '" +
        hoy +
        "', '211111110018', 'US MIA', 'UY MVD'), "
        "(2, 'UX10', '" +
        hoy +
        "', '212222220019', 'BR GRU', 'UY MVD'), "
        "(3, 'UX11', '" +
        hoy + "', '', 'AR EZE', 'UY MVD')");
    TForm1& f = abro();

    // Picked from the combo: the row with the higher id.
    f.manifiesto->setCurrentIndex(f.manifiesto->findText("UX10"));
    EXPECT_EQ(f.RutTransportista->text(), "212222220019");
    EXPECT_EQ(f.partida->text(), "BR GRU");
    EXPECT_EQ(f.destino->text(), "UY MVD");

    // A number without a stored carrier, or not stored at all, takes away what the stored one filled in;
    // what the user typed into a field stays.
    f.partida->setText("AR EZE");
    for (const char* numero : {"UX11", "UX99"}) {
        f.manifiesto->setEditText(numero);
        EXPECT_EQ(f.RutTransportista->text(), "") << numero;
        EXPECT_EQ(f.partida->text(), "AR EZE") << numero;
        EXPECT_EQ(f.destino->text(), "") << numero;
    }
    // Fields the user filled before choosing a number that has none are not touched either.
    f.RutTransportista->setText("219999990017");
    f.manifiesto->setEditText("UX98");
    EXPECT_EQ(f.RutTransportista->text(), "219999990017");
    EXPECT_TRUE(mensajes.textos.empty());
}

TEST_F(Ventana, LoQueLlenoUnNumeroCompletadoSeVaSiElNumeroTecleadoNoTieneManifiesto) {
    const std::string hoy = QDate::currentDate().toString("yyyyMMdd").toStdString();
    base.t().exec(
        "insert into manifiestos (id, numero_manif, fecha, transportista, partida, destino) values "
        "(1, 'UX 9000', '" +
        hoy + "', '211111110018', 'US MIA', 'UY MVD')");
    TForm1& f = abro();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 30000));
    const struct {
        const char* teclas;
        const char* numero;
        const char* transportista;
    } casos[] = {
        {"UX 9001", "UX 9001", ""},  // passes through the completed "UX 9000" on its way
        {"UX 9\x7f", "UX 9", ""},    // the completion taken away with Delete
        {"UX 9000", "UX 9000", "211111110018"},
    };
    for (const auto& c : casos) {
        f.manifiesto->setEditText("");
        f.manifiesto->setFocus();
        for (const char* t = c.teclas; *t; ++t) {
            if (*t == '\x7f')
                QTest::keyClick(f.manifiesto, Qt::Key_Delete);
            else
                QTest::keyClicks(f.manifiesto, QString(QChar(*t)));
        }
        EXPECT_EQ(f.manifiesto->currentText(), c.numero) << c.teclas;
        EXPECT_EQ(f.RutTransportista->text(), c.transportista) << c.teclas;
        EXPECT_EQ(f.partida->text(), *c.transportista ? "US MIA" : "") << c.teclas;
        EXPECT_EQ(f.destino->text(), *c.transportista ? "UY MVD" : "") << c.teclas;
    }
    EXPECT_TRUE(mensajes.textos.empty());
}

TEST_F(Ventana, MarcarYDesmarcarTodas) {
    TForm1& f = abro();
    // On an empty list both do nothing.
    f.ClickearTodos1->trigger();
    f.DesclickearTodos1->trigger();
    EXPECT_EQ(f.filas().rowCount(), 0);

    f.leo_planilla(planilla_tres_guias());
    auto marcadas = [&] {
        int n = 0;
        for (const auto& r : f.filas().filas().rows) n += r.checked;
        return n;
    };
    f.DesclickearTodos1->trigger();
    EXPECT_EQ(marcadas(), 0);
    f.filas().marco(2, true);
    f.ClickearTodos1->trigger();
    EXPECT_EQ(marcadas(), 3);

    // The menu pops up over the list.
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 30000));
    emit f.lista->customContextMenuRequested(QPoint(20, 20));
    EXPECT_TRUE(f.PopupMenu1->isVisible());
    f.PopupMenu1->close();
    EXPECT_TRUE(mensajes.textos.empty());
}

TEST_F(Ventana, UnaLecturaFallidaDejaLaListaComoEstaba) {
    VentanaDePrueba& f = abro();
    f.leo_planilla(planilla_tres_guias());
    ASSERT_EQ(f.filas().rowCount(), 3);
    f.filas().marco(0, false);

    const std::string roto = dir.file("roto.xlsx");
    std::ofstream(roto) << "PK\x03\x04 no es una planilla";
    f.archivo = QString::fromStdString(roto);
    f.SpeedButton1Click();
    ASSERT_EQ(mensajes.textos.size(), 1u);
    EXPECT_FALSE(mensajes.textos.front().empty());
    // The list says whose guides it still holds.
    EXPECT_EQ(f.status->text(), "No se pudo leer roto.xlsx; la lista sigue con las guías de manifiesto.xlsx");
    EXPECT_EQ(f.archivoLista->text(), "Guías de manifiesto.xlsx");
    EXPECT_EQ(f.filas().rowCount(), 3);
    EXPECT_EQ(f.Guias().Count(), 3);
    EXPECT_EQ(f.filas().index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(f.boton->isEnabled());
    EXPECT_TRUE(f.SpeedButton1->isEnabled());
    EXPECT_FALSE(f.ocupado());
}

TEST_F(Ventana, UnaPlanillaSinGuiasLoDiceEnElStatusYDejaLaListaComoEstaba) {
    VentanaDePrueba& f = abro();
    f.leo_planilla(planilla_tres_guias());
    f.filas().marco(1, false);
    f.archivo = QString::fromStdString(planilla({}, "vacia.xlsx"));
    f.SpeedButton1Click();
    EXPECT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
    EXPECT_EQ(f.status->text(), "La planilla no tiene guías");
    EXPECT_EQ(f.filas().rowCount(), 3);
    EXPECT_EQ(f.Guias().Count(), 3);
    EXPECT_EQ(f.filas().index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(f.boton->isEnabled());
    EXPECT_FALSE(f.ocupado());
}

TEST_F(Ventana, LasGuiasConPesoSinProrratearSeNombranEnElStatus) {
    TForm1& f = abro();
    f.leo_planilla(
        planilla({{"100", "Ana", "Luis", "LIBROS", 0, 7.5}, {"200", "Bob", "Rosa", "ROPA", 2, 4}}));
    ASSERT_EQ(f.filas().rowCount(), 2);
    EXPECT_EQ(fila(0)[5], "7,50");
    EXPECT_EQ(f.status->toolTip(), "Peso sin prorratear (sin bultos de embarque): KQZ100");
    f.leo_planilla(planilla({{"300", "Ana", "Luis", "LIBROS", 1, 1}}, "otra.xlsx"));
    EXPECT_EQ(f.status->toolTip(), "");
}

// A guide with a cell that is no number is listed unchecked with its finding, and cannot be checked; the
// rows left behind by a blank row are told on the status line and in a box; the other guides import.
TEST_F(Ventana, UnaGuiaIlegibleQuedaSinMarcarYLoQueLaLecturaDejoSeAvisa) {
    VentanaDePrueba& f = abro();
    FilaPlanilla ilegible{"200", "Bob", "Rosa", "ROPA"};
    ilegible.pesoTexto = "kg 3";
    f.leo_planilla(planilla({{"100", "Ana", "Luis", "LIBROS", 1, 2.5},
                             ilegible,
                             {"300", "Eva", "Juan", "TÉ", 1, 4},
                             {"", "", "", ""},
                             {"400", "Perdida", "Nadie", "NADA"}}));
    ASSERT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
    ASSERT_EQ(f.filas().rowCount(), 3);
    const std::string hallazgo = "fila 3, columna Y (peso): «kg 3» no es un número";
    const std::string detenida =
        "La lectura se detuvo en la fila 5 (vacía); hay 1 filas con datos después que no se leyeron";
    const QModelIndex mala = f.filas().index(1, 0);
    EXPECT_EQ(mala.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(f.filas().flags(mala) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(mala.data(Qt::ToolTipRole).toString().toStdString(), hallazgo);
    EXPECT_FALSE(f.filas().setData(mala, static_cast<int>(Qt::Checked), Qt::CheckStateRole));
    f.DesclickearTodos1Click();
    f.ClickearTodos1Click();
    EXPECT_EQ(f.filas().index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(mala.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(f.filas().flags(f.filas().index(2, 0)) & Qt::ItemIsUserCheckable);

    ASSERT_EQ(f.avisos.size(), 1u);
    EXPECT_NE(f.avisos[0].find("KQZ200: " + hallazgo), std::string::npos) << f.avisos[0];
    EXPECT_NE(f.avisos[0].find(detenida), std::string::npos) << f.avisos[0];
    EXPECT_NE(f.status->text().toStdString().find(detenida), std::string::npos)
        << f.status->text().toStdString();
    EXPECT_NE(f.status->text().toStdString().find("1 guía con errores"), std::string::npos);
    EXPECT_TRUE(f.boton->isEnabled());

    lleno_campos("UX9", "M", "US MIA", "UY MVD");
    f.botonClick();
    ASSERT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
    EXPECT_EQ(base.t().rows("select numero from conocimientos order by numero"),
              (std::vector<std::string>{"KQZ100", "KQZ300"}));

    // A sound workbook read next shows no box.
    f.leo_planilla(planilla({{"500", "Ana", "Luis", "LIBROS"}}, "sana.xlsx"));
    EXPECT_EQ(f.avisos.size(), 1u);
    EXPECT_EQ(f.filas().index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(Ventana, UnFalloDeLaBaseSeMuestraYLaImportacionPuedeRepetirse) {
    VentanaDePrueba& f = abro();
    f.leo_planilla(planilla_tres_guias());
    lleno_campos("UX78", "M1", "US MIA", "UY MVD");
    base.t().exec("alter table conoc_pagos rename to conoc_pagos_aparte");
    f.botonClick();
    ASSERT_EQ(mensajes.textos.size(), 1u);
    EXPECT_NE(mensajes.textos.front().find("KQZ100"), std::string::npos) << mensajes.textos.front();
    EXPECT_EQ(base.cuento("conocimientos"), 0);  // the failed guide is not stored at all
    EXPECT_FALSE(f.barra->isHidden());
    EXPECT_TRUE(f.boton->isEnabled());
    EXPECT_EQ(f.status->text(), "0 de 3 guías guardadas en el manifiesto UX78");

    // Once the database is back, pressing the button again stores every guide once.
    base.t().exec("alter table conoc_pagos_aparte rename to conoc_pagos");
    mensajes.textos.clear();
    f.botonClick();
    EXPECT_TRUE(mensajes.textos.empty());
    EXPECT_EQ(base.cuento("manifiestos"), 1);
    EXPECT_EQ(base.cuento("conocimientos"), 3);
    EXPECT_EQ(f.status->text(), "3 de 3 guías guardadas en el manifiesto UX78");
}

TEST_F(Ventana, MientrasLaBaseEstaBloqueadaLaVentanaSigueAtendiendo) {
    VentanaDePrueba& f = abro();
    f.leo_planilla(planilla({{"100", "Ana", "Luis", "LIBROS"}}));
    lleno_campos("UX80", "M1", "US MIA", "UY MVD");
    // Another connection holds the database's write lock; only the window's own thread lets it go, once
    // the import is waiting for it.
    DBConn otra;
    ASSERT_TRUE(otra.Connect(base.t().parameters()));
    otra.BeginTransaction();
    TImpQuery q(&otra, true);
    q.Ejecuto({"insert into manifiestos (id, numero_manif) values (99, 'OTRO')"});
    bool atendida = false;
    QTimer suelto;
    suelto.setSingleShot(true);
    suelto.setInterval(300);
    QObject::connect(&suelto, &QTimer::timeout, [&] {
        atendida = f.ocupado();
        otra.RollbackTransaction();
    });
    suelto.start();
    f.botonClick();
    EXPECT_TRUE(atendida);
    EXPECT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
    EXPECT_EQ(base.cuento("conocimientos"), 1);
    EXPECT_EQ(f.status->text(), "1 de 1 guía guardada en el manifiesto UX80");
}

TEST_F(Ventana, NoEmpiezaOtraLecturaNiImportacionMientrasUnaCorre) {
    VentanaDePrueba& f = abro();
    f.archivo = QString::fromStdString(planilla_tres_guias());
    lleno_campos("UX79", "M1", "US MIA", "UY MVD");
    bool vista = false;
    // Runs while the read goes on and the window handles its events.
    QTimer::singleShot(0, &f, [&] {
        vista = true;
        EXPECT_TRUE(f.ocupado());
        EXPECT_FALSE(f.SpeedButton1->isEnabled());
        EXPECT_FALSE(f.boton->isEnabled());
        f.SpeedButton1Click();
        f.botonClick();
    });
    f.SpeedButton1Click();
    EXPECT_TRUE(vista);
    EXPECT_EQ(f.pedidos, 1);
    EXPECT_EQ(base.cuento("manifiestos"), 0);
    EXPECT_EQ(f.filas().rowCount(), 3);
    EXPECT_FALSE(f.ocupado());
    EXPECT_TRUE(mensajes.textos.empty());
}

// Escape or closing the window during an import asks, and on yes the run ends after the guide it was
// storing: that guide whole, no other. Pressing the button again stores the rest; a close follows the run.
TEST_F(Ventana, EscapeOCerrarDuranteLaImportacionLaDetieneTrasLaGuiaEnCurso) {
    int manifiestos = 0;
    for (const bool cerrando : {false, true}) {
        SCOPED_TRACE(cerrando ? "closing" : "Escape");
        const std::string numero = cerrando ? "UX82" : "UX81";
        VentanaDePrueba& f = abro();
        f.show();
        f.leo_planilla(planilla_tres_guias());
        lleno_campos(numero.c_str(), "M1", "US MIA", "UY MVD");
        // Another connection holds the write lock when the run starts, so the user stops it before it
        // stored anything, however fast the machine. The other connection lets go once the question is
        // shown: a run that had begun its first guide then (it had when its manifest is there) stores that
        // one whole and waits for the answer (waited for generously); one stopped before it stores nothing.
        DBConn otra;
        ASSERT_TRUE(otra.Connect(base.t().parameters()));
        otra.BeginTransaction();
        TImpQuery q(&otra, true);
        q.Ejecuto({"insert into manifiestos (id, numero_manif) values (99, 'OTRO')"});
        const std::string deEste =
            " from conocimientos c join manifiestos m on m.id=c.manifiesto where "
            "m.numero_manif='" +
            numero + "'";
        int visto = 0;
        QTimer reloj;
        reloj.setInterval(5);
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            if (!f.btnDetener->isVisible() || ++visto < 2) return;
            reloj.stop();
            if (cerrando)
                f.close();
            else
                QTest::keyClick(&f, Qt::Key_Escape);
        });
        f.alPreguntar = [&] {
            if (f.preguntas.back() != "¿Detener la importación?") return;
            otra.RollbackTransaction();
            (void)QTest::qWaitFor([&] { return scalar(otra, "select count(*)" + deEste) != "0"; }, 10000);
        };
        reloj.start();
        f.botonClick();
        const bool empezada =
            base.t().scalar("select count(*) from manifiestos where numero_manif='" + numero + "'") != "0";
        EXPECT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
        // The second pass imports the guides the first one stored into another manifest: asked first.
        ASSERT_EQ(f.preguntas.size(), cerrando ? 2u : 1u);
        if (cerrando) {
            EXPECT_EQ(f.preguntas.front().rfind(
                          "3 guías marcadas ya están guardadas en otro manifiesto: KQZ100 (en UX81 del ", 0),
                      0u)
                << f.preguntas.front();
        }
        EXPECT_EQ(f.preguntas.back(), "¿Detener la importación?");
        EXPECT_EQ(base.t().rows("select c.numero, (select count(*) from conoc_pagos p where p.idcono=c.id)" +
                                deEste),
                  empezada ? std::vector<std::string>{"KQZ100|1"} : std::vector<std::string>{});
        EXPECT_EQ(f.status->text(),
                  QString::fromStdString(std::string(empezada ? "1" : "0") +
                                         " de 3 guías guardadas en el manifiesto " + numero));
        EXPECT_TRUE(f.barra->isHidden());
        EXPECT_FALSE(f.ocupado());
        EXPECT_EQ(f.isVisible(), !cerrando);
        manifiestos += empezada || !cerrando ? 1 : 0;
        if (cerrando) continue;

        // Not closed: the button is on, and a second run stores the other two, nothing twice.
        EXPECT_TRUE(f.boton->isEnabled());
        f.botonClick();
        EXPECT_EQ(base.t().rows("select c.numero" + deEste + " order by c.numero"),
                  (std::vector<std::string>{"KQZ100", "KQZ200", "KQZ300"}));
        EXPECT_EQ(base.t().scalar("select count(*) from conoc_pagos"), "2");
        EXPECT_EQ(f.status->text(),
                  QString::fromStdString("3 de 3 guías guardadas en el manifiesto " + numero));
        EXPECT_EQ(f.preguntas.size(), 1u);
    }
    EXPECT_EQ(base.cuento("manifiestos"), manifiestos);
}

// Escape during a read asks; on yes the list, the guides, the bar and the status line stay as they were,
// on no the read goes on.
TEST_F(Ventana, EscapeDuranteLaLecturaLaDetieneYDejaLaListaComoEstaba) {
    VentanaDePrueba& f = abro();
    f.leo_planilla(planilla_tres_guias());
    f.status->setText("antes");
    std::vector<FilaPlanilla> filas;
    filas.reserve(5000);
    for (int i = 0; i < 5000; ++i) filas.emplace_back(std::to_string(1000 + i), "Rem", "Cons", "COSAS");
    const std::string grande = planilla(filas, "grande.xlsx");

    // Pressed as soon as the window handles events again, while the workbook is being read.
    QTimer::singleShot(0, &f, [&] { QTest::keyClick(&f, Qt::Key_Escape); });
    f.leo_planilla(grande);
    EXPECT_EQ(f.preguntas, std::vector<std::string>{"¿Detener la lectura de la planilla?"});
    EXPECT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
    ASSERT_EQ(f.filas().rowCount(), 3);
    EXPECT_EQ(fila(2)[0], "KQZ300");
    EXPECT_EQ(f.Guias().Count(), 3);
    EXPECT_EQ(f.status->text(), "antes");
    EXPECT_FALSE(f.barra->isHidden());
    EXPECT_EQ(f.barra->value(), 100);
    EXPECT_TRUE(f.boton->isEnabled());

    f.respuesta = false;
    QTimer::singleShot(0, &f, [&] { QTest::keyClick(&f, Qt::Key_Escape); });
    f.leo_planilla(grande);
    EXPECT_EQ(f.preguntas.size(), 2u);
    EXPECT_EQ(f.filas().rowCount(), 5000);
    EXPECT_EQ(f.Guias().Count(), 5000);
}

// A database that another program holds past the wait says so in Spanish, with what to do.
TEST_F(Ventana, LaBaseBloqueadaDiceQueHacer) {
    // The window on a data source whose lock wait is a tenth of a second instead of ten.
    registro_dsn("KALMA_GUI_BLOQUEO", base.t().file(), 100);
    DBConn corta;
    ASSERT_TRUE(conecto_base(corta, "KALMA_GUI_BLOQUEO"));
    Compartidos deLaCorta(corta);
    VentanaDePrueba f(deLaCorta);
    f.leo_planilla(planilla({{"100", "Ana", "Luis", "LIBROS"}}));
    f.manifiesto->setEditText("UX83");
    f.master->setText("M1");
    f.partida->setText("US MIA");
    f.destino->setText("UY MVD");
    DBConn otra;
    ASSERT_TRUE(otra.Connect(base.t().parameters()));
    otra.BeginTransaction();
    TImpQuery q(&otra, true);
    q.Ejecuto({"insert into manifiestos (id, numero_manif) values (99, 'OTRO')"});
    f.botonClick();
    otra.RollbackTransaction();
    ASSERT_EQ(mensajes.textos.size(), 1u);
    EXPECT_EQ(mensajes.textos.front().rfind("La base está bloqueada: otro programa está usando la base; "
                                            "ciérrelo o espere y vuelva a intentar.",
                                            0),
              0u)
        << mensajes.textos.front();
    EXPECT_EQ(base.cuento("conocimientos"), 0);
    EXPECT_TRUE(f.boton->isEnabled());
}

// The stop button is there only while a run goes on; pressing it asks, and the run waits for the answer:
// nothing is stored while the question is shown.
TEST_F(Ventana, DetenerSeVeDuranteLaImportacionYLaPausaMientrasPregunta) {
    VentanaDePrueba& f = abro();
    f.show();
    std::vector<FilaPlanilla> filas;
    for (int i = 0; i < 400; ++i) filas.emplace_back(std::to_string(1000 + i), "Rem", "Cons", "COSAS");
    f.leo_planilla(planilla(filas));
    lleno_campos("UX84", "M1", "US MIA", "UY MVD");
    EXPECT_TRUE(f.btnDetener->isHidden());

    // Another program holds the base when the run starts, so the run is surely under way (and has stored
    // nothing) when the stop button is pressed, however fast the machine. Counted on that connection: the
    // window's is the run's meanwhile.
    DBConn otra;
    ASSERT_TRUE(otra.Connect(base.t().parameters()));
    otra.BeginTransaction();
    TImpQuery q(&otra, true);
    q.Ejecuto({"insert into manifiestos (id, numero_manif) values (99, 'OTRO')"});
    const auto cuento = [&] { return std::stoi(scalar(otra, "select count(*) from conocimientos")); };
    int alPreguntar = -1, alResponder = -1;
    int visto = 0;
    QTimer reloj;
    reloj.setInterval(5);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        // Pressed on the second look that finds it shown, so that the run has mostly begun its first guide
        // by then; it is right either way.
        if (!f.btnDetener->isVisible() || ++visto < 2) return;
        reloj.stop();
        EXPECT_FALSE(f.boton->isEnabled());
        f.btnDetener->click();
    });
    // The other program lets go once the question is shown. A run that had begun its first guide when the
    // question came stores that one whole and then waits: the question waits for it (bounded generously,
    // since a run stopped before its first guide stores nothing), then looks at the table twice, some time
    // apart.
    f.alPreguntar = [&] {
        otra.RollbackTransaction();
        (void)QTest::qWaitFor([&] { return cuento() > 0; }, 10000);
        alPreguntar = cuento();
        QTest::qWait(300);
        alResponder = cuento();
    };
    reloj.start();
    f.botonClick();
    EXPECT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
    EXPECT_EQ(f.preguntas, std::vector<std::string>{"¿Detener la importación?"});
    // The guide under way when the question came, if the run had begun one (it had when the manifest is
    // there), and no other.
    EXPECT_EQ(alPreguntar,
              std::stoi(base.t().scalar("select count(*) from manifiestos where numero_manif='UX84'")));
    EXPECT_EQ(alResponder, alPreguntar);
    // On yes the run ends where it waited: nothing more is stored.
    const int guardadas = base.cuento("conocimientos");
    EXPECT_EQ(guardadas, alResponder);
    EXPECT_EQ(f.status->text(), QString::fromStdString(std::to_string(guardadas) +
                                                       " de 400 guías guardadas en el manifiesto UX84"));
    EXPECT_TRUE(f.btnDetener->isHidden());
    EXPECT_TRUE(f.boton->isEnabled());
}

}  // namespace
}  // namespace kalma::test
