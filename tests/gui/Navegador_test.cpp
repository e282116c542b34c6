// The manifest browser driven as a clerk would, on a provisioned SQLite courier database holding imported
// manifests.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <clocale>
#include <functional>
#include <memory>

#include "Apoyo.h"
#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "app/gui/DialogoAbrir.h"
#include "app/gui/Navegador.h"
#include "app/gui/NavegadorModelo.h"
#include "app/gui/TForm1.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "support/GuiasDePrueba.h"

namespace kalma::test {
namespace {

// Each test gets a box recorder, a fresh database, shared objects over its connection and a query
// object for imports. Members are destroyed in reverse order, so the browser goes before the
// shared objects and the database it reads.
class Navegador : public ::testing::Test {
  protected:
    void SetUp() override {
        // SetUp runs after the members are built, so `base` already has a connection to hand over.
        compartidos = std::make_unique<Compartidos>(base.conn());
        cons = std::make_unique<TImpQuery>(&base.conn(), true);
    }

    // Imports the four test guides as manifest `numero` of `fecha` ("yyyyMMdd") and direction `tipo`.
    int importo(const std::string& numero, int anio, int mes, int dia, int tipo = 0) {
        TGuias guias;
        // Every guide is marked for import through a vector of true the size of the guide list.
        // The returned value is the new manifest's id.
        guias_de_prueba(guias);
        CamposManifiesto campos = campos_de_prueba();
        campos.numero = numero;
        campos.fecha = EncodeDate(anio, mes, dia);
        campos.tipo = tipo;
        return importo_guias(*cons, guias, std::vector<bool>(static_cast<size_t>(guias.Count()), true),
                             campos)
            .idManif;
    }

    TNavegador& abro() {
        navegador = std::make_unique<TNavegador>(*compartidos);
        // With delete-on-close left on, Qt would delete the window when a test closes it, while
        // the unique_ptr still owns it.
        navegador->setAttribute(Qt::WA_DeleteOnClose, false);
        navegador->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(navegador.get(), 30000));
        return *navegador;
    }

    static void clic(QTableView& t, int fila, int col = 0) {
        // The click lands at the centre of the cell's visual rectangle on the viewport, so
        // selection goes through the view's own mouse handling.
        const QRect r = t.visualRect(t.model()->index(fila, col));
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, r.center());
    }
    static void doble_clic(QTableView& t, int fila) {
        const QRect r = t.visualRect(t.model()->index(fila, 0));
        // A real double click begins with a single click, so the row is selected before the double
        // click arrives.
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(t.viewport(), Qt::LeftButton, {}, r.center());
    }
    // Answers the next box or dialog shown over the browser: `antes` runs on it (it may set up the answer to
    // a box that this answer opens), then its button reading `boton` is clicked. What each box asked is
    // kept in `preguntas`.
    void respondo(const QString& boton, std::function<void(QWidget&)> antes = {}) {
        // The answer must be queued before the click, because the box runs its own event loop and
        // the click does not return until it closes. The timer checks every 10 ms and is parented
        // to the browser, so it dies with it.
        auto* reloj = new QTimer(navegador.get());
        reloj->setInterval(10);
        QObject::connect(reloj, &QTimer::timeout, [this, reloj, boton, antes] {
            QWidget* w = QApplication::activeModalWidget();
            // Ticks are ignored until a modal widget other than the browser is active.
            if (!w || w == navegador.get()) return;
            // The timer stops first so it cannot answer a later box as well. deleteLater is used
            // because the timer is still inside its own slot.
            reloj->stop();
            reloj->deleteLater();
            // A message box gives its text. A custom dialog gives the label named "pregunta". Each
            // is kept in order in `preguntas`.
            if (auto* caja = qobject_cast<QMessageBox*>(w))
                preguntas << caja->text();
            else if (auto* l = w->findChild<QLabel*>("pregunta"))
                preguntas << l->text();
            // `antes` runs before the click, so it may call respondo again to queue the answer to
            // a box that this click opens.
            if (antes) antes(*w);
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->text() == boton && b->isVisible()) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            // No visible button with that exact text: the failure is recorded and the dialog is
            // closed, so the test does not hang waiting on it.
            ADD_FAILURE() << "Sin botón " << boton.toStdString();
            w->close();
        });
        reloj->start();
    }
    // Chooses the manifest row whose caption (live) or number (archived) is `numero`.
    void elijo(const std::string& numero) {
        // A live row matches by caption and an archived row by its first sub-item. The first match
        // is clicked.
        const auto& filas = navegador->filas_manifiestos().filas().rows;
        for (size_t i = 0; i < filas.size(); ++i)
            if (filas[i].caption == numero ||
                (!filas[i].subItems.empty() && filas[i].subItems[0] == numero)) {
                clic(*navegador->manifiestos, static_cast<int>(i));
                return;
            }
        ADD_FAILURE() << "Sin manifiesto " << numero;
    }
    std::string uno(const std::string& sql) { return base.t().scalar(sql); }
    static QStringList captions(const ModeloFilas& m) {
        QStringList l;
        for (int i = 0; i < m.rowCount(); ++i) l << m.data(m.index(i, 0), Qt::DisplayRole).toString();
        return l;
    }

    Mensajes mensajes;
    BaseProvista base;
    std::unique_ptr<Compartidos> compartidos;
    std::unique_ptr<TImpQuery> cons;
    std::unique_ptr<TNavegador> navegador;
    QStringList preguntas;
};

TEST_F(Navegador, ListaLosManifiestosDeCadaTipoConLasGuiasSinManifiestoPrimero) {
    const int viejo = importo("UX 100", 2024, 3, 1);
    const int nuevo = importo("UX 200", 2024, 3, 15);
    const int salida = importo("UX 300", 2024, 3, 10, 1);
    TNavegador& n = abro();

    // "Pendientes" comes first, then the entry manifests newest first: 15 March before 1 March.
    // The exit manifest UX 300 is not in this list.
    EXPECT_EQ(captions(n.filas_manifiestos()), QStringList({"Pendientes", "UX 200", "UX 100"}));
    const auto& filas = n.filas_manifiestos().filas().rows;
    // stateIndex holds each manifest's id, with 0 for the bills without a manifest.
    EXPECT_EQ(filas[0].stateIndex, 0);
    EXPECT_EQ(filas[1].stateIndex, nuevo);
    EXPECT_EQ(filas[2].stateIndex, viejo);
    EXPECT_EQ(filas[1].subItems.at(0), "15/03/2024");
    EXPECT_EQ(filas[1].imageIndex, 2);  // an import leaves its manifest with bills to send
    const QModelIndex i = n.filas_manifiestos().index(1, 0);
    // The icon and tooltip both come from imageIndex 2, the tooltip through texto_estado.
    EXPECT_FALSE(n.filas_manifiestos().data(i, Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(n.filas_manifiestos().data(i, Qt::ToolTipRole).toString(), texto_estado(2));

    // The exit manifests, chosen from the keyboard; their bills without manifest carry -1.
    n.tipo->setFocus();
    // Down on the direction combo moves to exit manifests, whose pending row carries -1.
    QTest::keyClick(n.tipo, Qt::Key_Down);
    EXPECT_EQ(captions(n.filas_manifiestos()), QStringList({"Pendientes", "UX 300"}));
    EXPECT_EQ(n.filas_manifiestos().filas().rows[0].stateIndex, -1);
    EXPECT_EQ(n.filas_manifiestos().filas().rows[1].stateIndex, salida);
    EXPECT_TRUE(mensajes.textos.empty());
}

TEST_F(Navegador, MuestraLasGuiasConLasColumnasConfiguradasSusTotalesYSuValidacion) {
    const int id = importo("UX 100", 2024, 3, 1);
    // One guide loses its consignee's address: an entry bill without it is an error.
    base.t().scalar("update CONOCIMIENTOS set DireccionConsig='' where numero='KQZ1002'");
    // The current name is copied because the pointer setlocale returns may be overwritten by the
    // next call. The Vuelve guard restores it on every exit from the test, ASSERT returns
    // included.
    const char* antes = std::setlocale(LC_NUMERIC, nullptr);
    const std::string local = antes ? antes : "C";
    std::setlocale(LC_NUMERIC, "es_UY.UTF-8");
    struct Vuelve {
        std::string l;
        ~Vuelve() { std::setlocale(LC_NUMERIC, l.c_str()); }
    } vuelve{local};
    TNavegador& n = abro();
    // Row 1 is the only manifest, since row 0 is "Pendientes".
    clic(*n.manifiestos, 1);
    int elegido = 0;
    ASSERT_TRUE(n.manifiesto_elegido(elegido));
    EXPECT_EQ(elegido, id);

    // The columns are the shown ones of the list configuration, in order.
    T_cou_vistas& vistas = compartidos->vistas();
    const ModeloFilas& m = n.filas_conocimientos();
    // The list's columns are the visible entries of the view catalog. Header c is the name of
    // getvisible(c), in the same order.
    ASSERT_EQ(m.columnCount(), vistas.count_visibles());
    for (int c = 0; c < m.columnCount(); ++c)
        EXPECT_EQ(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
                  vistas.getvisible(c)->nombre);
    ASSERT_EQ(m.rowCount(), 4);

    // Totals of the four bills (2 + 1 + 3 + 1 packages; 4 + 1.5 + 12.345 + 0.8 kg), written with "." under
    // a decimal-comma locale too.
    EXPECT_EQ(n.panel1->text(), "Guias: 4 Bultos: 7.00 Kilos: 18.645 -");
    EXPECT_EQ(n.panel0->text(), "Manifiesto UX 100 del 01/03/2024");

    // Each bill's mark is what the bill record's own check of that bill finds, loaded alone.
    T_conocimiento solo(&base.conn(), false);
    // The bill is loaded alone, with the same configuration the browser uses, so its check is
    // independent of the list.
    solo.seteo_configuracion(&compartidos->configuracion());
    ASSERT_EQ(n.resultados().size(), 4u);
    bool algunError = false;
    for (int fila = 0; fila < m.rowCount(); ++fila) {
        const ListRow& r = *m.fila(fila);
        ASSERT_TRUE(solo.cargo(r.stateIndex));
        // tipo 0 makes the check apply entry-bill rules, under which the missing consignee address
        // is an error.
        solo.tipo = 0;
        const int esperado = solo.errores_conoc(true);
        EXPECT_EQ(n.resultados()[static_cast<size_t>(fila)], esperado) << solo.numero;
        const QString tip = m.data(m.index(fila, 0), Qt::ToolTipRole).toString();
        // The tooltip is texto_resultado of the code and the row's note, and it contains each
        // error's text.
        EXPECT_EQ(tip, texto_resultado(esperado, r.note));
        for (const auto& e : solo.errores) EXPECT_TRUE(tip.contains(QString::fromStdString(e.texto_error)));
        if (solo.numero == "KQZ1002") {
            EXPECT_EQ(esperado, 1);
            EXPECT_TRUE(tip.contains("Direccion del Consignatario Invalida")) << tip.toStdString();
        }
        algunError = algunError || esperado == 1;
    }
    EXPECT_TRUE(algunError);

    // The bills without manifest: none here.
    clic(*n.manifiestos, 0);
    // "Pendientes" holds no bills here, so both panels switch to their empty-list texts.
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(n.panel1->text(), "Manifiesto sin guias -");
    EXPECT_EQ(n.panel0->text(), "Guías sin manifiesto");
    EXPECT_TRUE(mensajes.textos.empty());
}

TEST_F(Navegador, OrdenaPorLaColumnaElegidaYFiltraPorMasterYAgrupadas) {
    const int id = importo("UX 100", 2024, 3, 1);
    const std::string delManifiesto = " and manifiesto=" + std::to_string(id);
    // Each update is limited to this manifest's rows. KQZ1003 moves to master M2, and KQZ1004
    // becomes grouped, so it is hidden by default.
    uno("update CONOCIMIENTOS set master='M2' where numero='KQZ1003'" + delManifiesto);
    uno("update CONOCIMIENTOS set estado=10 where numero='KQZ1004'" + delManifiesto);  // grouped
    TNavegador& n = abro();
    elijo("UX 100");
    const ModeloFilas& m = n.filas_conocimientos();
    EXPECT_EQ(captions(m), QStringList({"KQZ1001", "KQZ1002", "KQZ1003"}));

    // The number's title, clicked again, turns the order round; the weight's sorts by weight.
    QHeaderView& titulos = *n.conocimientos->horizontalHeader();
    // The click lands 5 px into the number column's header. The list is already ascending by
    // number, so this click reverses it.
    QTest::mouseClick(titulos.viewport(), Qt::LeftButton, {},
                      QPoint(titulos.sectionViewportPosition(0) + 5, titulos.height() / 2));
    EXPECT_EQ(captions(m), QStringList({"KQZ1003", "KQZ1002", "KQZ1001"}));
    int peso = -1;
    // Finds the visible column whose field is PesoBruto. peso stays -1 when it is not shown, and
    // the ASSERT then stops the test.
    for (int c = 0; c < m.columnCount(); ++c)
        if (compartidos->vistas().getvisible(c)->campo == "PesoBruto") peso = c;
    ASSERT_GE(peso, 0);
    QTest::mouseClick(titulos.viewport(), Qt::LeftButton, {},
                      QPoint(titulos.sectionViewportPosition(peso) + 5, titulos.height() / 2));
    EXPECT_EQ(captions(m), QStringList({"KQZ1002", "KQZ1001", "KQZ1003"}));  // 1.5, 4 and 12.345 kg

    // Grouped bills on request.
    QTest::mouseClick(n.verAgrupadas, Qt::LeftButton);
    // KQZ1004's 0.8 kg sorts it first under the weight order still in force.
    EXPECT_EQ(captions(m), QStringList({"KQZ1004", "KQZ1002", "KQZ1001", "KQZ1003"}));

    // One master's bills, then all again.
    QStringList masters;
    for (int i = 0; i < n.master->count(); ++i) masters << n.master->itemText(i);
    // Two fixed entries come first, then each master found on the bills.
    EXPECT_EQ(masters, QStringList({"-- Sin Asignar --", "-- Todos --", "369-1234 5675", "M2"}));
    EXPECT_EQ(n.master->currentText(), "-- Todos --");
    n.master->setFocus();
    // End picks the last entry, "M2", and Home picks "-- Sin Asignar --". Every bill here has a
    // master, so the second choice lists none.
    QTest::keyClick(n.master, Qt::Key_End);
    EXPECT_EQ(captions(m), QStringList({"KQZ1003"}));
    EXPECT_TRUE(n.panel1->text().startsWith("Guias: 1 ")) << n.panel1->text().toStdString();
    QTest::keyClick(n.master, Qt::Key_Home);
    EXPECT_EQ(m.rowCount(), 0);  // none without a master
    EXPECT_EQ(n.panel1->text(), "Manifiesto sin guias -");
    EXPECT_TRUE(mensajes.textos.empty());
}

TEST_F(Navegador, AbreUnaGuiaConDobleClicOEnterConSusCamposYLineas) {
    importo("UX 100", 2024, 3, 1);
    TNavegador& n = abro();
    clic(*n.manifiestos, 1);
    const ModeloFilas& m = n.filas_conocimientos();
    ASSERT_GT(m.rowCount(), 0);

    // The first bill with goods and payment lines.
    T_conocimiento c(&base.conn(), false);
    // The first row whose bill has both goods and payment lines is used, so the row-count checks
    // on the card cannot pass on empty tables.
    int fila = -1;
    for (int i = 0; i < m.rowCount() && fila < 0; ++i) {
        ASSERT_TRUE(c.cargo(m.fila(i)->stateIndex));
        if (c.mercaderias.Count() > 0 && c.pagos.Count() > 0) fila = i;
    }
    ASSERT_GE(fila, 0);
    doble_clic(*n.conocimientos, fila);
    TFichaConocimiento* ficha = n.ficha();
    ASSERT_NE(ficha, nullptr);
    EXPECT_TRUE(ficha->isVisible());
    EXPECT_TRUE(ficha->windowTitle().endsWith(QString::fromStdString(c.numero)));
    const QAbstractItemModel& campos = *ficha->campos->model();
    bool numero = false;
    for (int i = 0; i < campos.rowCount(); ++i)
        if (campos.index(i, 0).data().toString() == "numero")
            numero = campos.index(i, 1).data().toString().toStdString() == c.numero;
    EXPECT_TRUE(numero);
    EXPECT_EQ(ficha->mercaderias->model()->rowCount(), c.mercaderias.Count());
    EXPECT_EQ(ficha->pagos->model()->rowCount(), c.pagos.Count());
    // The first goods line shows its description.
    QStringList celdas;
    for (int col = 0; col < ficha->mercaderias->model()->columnCount(); ++col)
        celdas << ficha->mercaderias->model()->index(0, col).data().toString();
    EXPECT_TRUE(celdas.contains(QString::fromStdString(c.mercaderias.get_item(0).descripcion)))
        << celdas.join(" | ").toStdString();
    QTest::mouseClick(ficha->cerrar, Qt::LeftButton);
    // Closing the card deletes it later. Waiting and sending the posted deferred deletes runs that
    // deletion, and only then does the browser's pointer read null.
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(n.ficha(), nullptr);

    // Enter on the current bill opens it too.
    n.conocimientos->setFocus();
    n.conocimientos->setCurrentIndex(m.index(fila, 0));
    // Return on the current index opens the same bill as the double click did.
    QTest::keyClick(n.conocimientos, Qt::Key_Return);
    ASSERT_NE(n.ficha(), nullptr);
    EXPECT_TRUE(n.ficha()->isVisible());
    n.ficha()->close();
}

TEST_F(Navegador, SeAbreDesdeElMenuDeLaVentanaPrincipal) {
    importo("UX 100", 2024, 3, 1);
    TForm1 f(*compartidos);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 30000));
    f.VerManifiestos1->trigger();
    // The browser is found as a child of the main window, yet it shows as a window of its own.
    auto* n = f.findChild<TNavegador*>();
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->isVisible());
    EXPECT_TRUE(n->isWindow());
    EXPECT_EQ(captions(n->filas_manifiestos()), QStringList({"Pendientes", "UX 100"}));
    // A second time brings the same window forward.
    f.VerManifiestos1->trigger();
    // Triggering the action again creates no second browser: exactly one child remains.
    EXPECT_EQ(f.findChildren<TNavegador*>().size(), 1);
    n->close();
}

TEST_F(Navegador, ArchivaYRestauraUnManifiestoPreguntandoAntes) {
    const int id = importo("UX 100", 2024, 3, 1);
    importo("UX 200", 2024, 3, 2);
    TNavegador& n = abro();
    elijo("UX 100");
    const auto archivado = [&] {
        // coalesce makes a null flag read "0", like an explicit 0.
        return uno("select coalesce(archivado, 0) from MANIFIESTOS where id=" + std::to_string(id));
    };

    // "No" changes nothing.
    ASSERT_TRUE(n.archivar->isEnabled()) << n.archivar->text().toStdString();
    respondo("No");
    QTest::mouseClick(n.archivar, Qt::LeftButton);
    EXPECT_EQ(preguntas, QStringList({"¿Archivar el manifiesto UX 100 del 01/03/2024?"}));
    EXPECT_EQ(archivado(), "0");
    EXPECT_EQ(captions(n.filas_manifiestos()), QStringList({"Pendientes", "UX 200", "UX 100"}));

    respondo("Sí");
    QTest::mouseClick(n.archivar, Qt::LeftButton);
    // Saying yes sets the flag, drops the row from the live list and reports it in the status bar.
    EXPECT_EQ(archivado(), "1");
    EXPECT_EQ(captions(n.filas_manifiestos()), QStringList({"Pendientes", "UX 200"}));
    EXPECT_TRUE(n.barraEstado->currentMessage().contains("archivado"));

    // Among the archived ones, the same button restores it.
    n.vista->setFocus();
    // Down on the view combo switches to the archived manifests, where the number is sub-item 0
    // and the date sub-item 1.
    QTest::keyClick(n.vista, Qt::Key_Down);
    ASSERT_EQ(n.filas_manifiestos().rowCount(), 1);
    EXPECT_EQ(n.filas_manifiestos().filas().rows[0].stateIndex, id);
    EXPECT_EQ(n.filas_manifiestos().filas().rows[0].subItems.at(1), "01/03/2024");
    clic(*n.manifiestos, 0);
    EXPECT_EQ(n.archivar->text(), "Restaurar");
    EXPECT_EQ(n.filas_conocimientos().rowCount(), 4);  // its bills are shown there too
    respondo("Sí");
    QTest::mouseClick(n.archivar, Qt::LeftButton);
    EXPECT_EQ(preguntas.back(), "¿Restaurar el manifiesto UX 100 del 01/03/2024?");
    EXPECT_EQ(archivado(), "0");
    EXPECT_EQ(n.filas_manifiestos().rowCount(), 0);
    // After the restore the archived list is empty, nothing is chosen, and the button is disabled.
    EXPECT_FALSE(n.archivar->isEnabled());
    EXPECT_TRUE(mensajes.textos.empty());
}

TEST_F(Navegador, BorraUnManifiestoDejandoSusGuiasSinManifiestoOBorrandolas) {
    const int uno100 = importo("UX 100", 2024, 3, 1);
    const int uno200 = importo("UX 200", 2024, 3, 2);
    const auto cuenta = [&](const std::string& donde) {
        return uno("select count(*) from CONOCIMIENTOS where " + donde);
    };
    // Counted before any delete: both manifests carry copies of the same four guides and their
    // lines.
    const std::string lineas = uno("select count(*) from CONOC_MERCADERIAS");
    TNavegador& n = abro();

    // Nothing is offered for the bills without a manifest.
    clic(*n.manifiestos, 0);
    // On the "Pendientes" row neither delete nor XML saving is offered.
    EXPECT_FALSE(n.borrar->isEnabled());
    EXPECT_FALSE(n.guardarXml->isEnabled());

    // Cancel deletes nothing, whatever was chosen.
    elijo("UX 100");
    respondo("Cancelar",
             [](QWidget& d) { QTest::mouseClick(d.findChild<QRadioButton*>("conGuias"), Qt::LeftButton); });
    QTest::mouseClick(n.borrar, Qt::LeftButton);
    EXPECT_EQ(preguntas, QStringList({"¿Borrar el manifiesto UX 100 del 01/03/2024?\nTiene 4 guías."}));
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "2");
    EXPECT_EQ(cuenta("manifiesto=" + std::to_string(uno100)), "4");

    // By default the bills stay, without a manifest.
    respondo("Borrar",
             [](QWidget& d) { EXPECT_TRUE(d.findChild<QRadioButton*>("desvincular")->isChecked()); });
    QTest::mouseClick(n.borrar, Qt::LeftButton);
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS where id=" + std::to_string(uno100)), "0");
    // Detaching leaves the bills with manifiesto 0. None of them keeps numerado=1 or a nonzero
    // numerodna.
    EXPECT_EQ(cuenta("manifiesto=0"), "4");
    EXPECT_EQ(cuenta("manifiesto=0 and (numerado=1 or numerodna<>0)"), "0");
    EXPECT_EQ(captions(n.filas_manifiestos()), QStringList({"Pendientes", "UX 200"}));
    clic(*n.manifiestos, 0);
    EXPECT_EQ(n.filas_conocimientos().rowCount(), 4);

    // With its bills: they go with their lines; the detached ones stay.
    elijo("UX 200");
    respondo("Borrar",
             [](QWidget& d) { QTest::mouseClick(d.findChild<QRadioButton*>("conGuias"), Qt::LeftButton); });
    QTest::mouseClick(n.borrar, Qt::LeftButton);
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "0");
    EXPECT_EQ(cuenta("manifiesto=" + std::to_string(uno200)), "0");
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "4");
    // No goods line outlives its bill.
    EXPECT_EQ(
        uno("select count(*) from CONOC_MERCADERIAS where idCono not in (select id from CONOCIMIENTOS)"),
        "0");
    // Only one manifest's copies remain, so the line count halves. For example, 8 lines at first
    // leave 4, and 4×2 equals 8.
    EXPECT_EQ(std::stoi(uno("select count(*) from CONOC_MERCADERIAS")) * 2, std::stoi(lineas));
    EXPECT_EQ(captions(n.filas_manifiestos()), QStringList({"Pendientes"}));
    EXPECT_TRUE(mensajes.textos.empty());
}

TEST_F(Navegador, UnBorradoQueFallaSeMuestraYLaListaQuedaComoLaBase) {
    importo("UX 100", 2024, 3, 1);
    // The manifest row cannot be deleted: its bills go first, each whole, and then the delete stops.
    base.t().exec(
        "create trigger falla before delete on MANIFIESTOS begin select raise(abort, 'falla de prueba'); "
        "end");
    TNavegador& n = abro();
    elijo("UX 100");
    ASSERT_EQ(n.filas_conocimientos().rowCount(), 4);
    respondo("Borrar",
             [](QWidget& d) { QTest::mouseClick(d.findChild<QRadioButton*>("conGuias"), Qt::LeftButton); });
    QTest::mouseClick(n.borrar, Qt::LeftButton);
    ASSERT_EQ(mensajes.textos.size(), 1u);
    EXPECT_NE(mensajes.textos[0].find("falla de prueba"), std::string::npos) << mensajes.textos[0];
    // The manifest survives while its four bills are gone. The one recorded box carries the
    // trigger's message, and both lists are reloaded to match the database.
    EXPECT_EQ(uno("select count(*) from MANIFIESTOS"), "1");
    EXPECT_EQ(uno("select count(*) from CONOCIMIENTOS"), "0");
    EXPECT_EQ(captions(n.filas_manifiestos()), QStringList({"Pendientes", "UX 100"}));
    EXPECT_EQ(n.filas_conocimientos().rowCount(), 0);
}

TEST_F(Navegador, GuardaElXmlDelManifiestoEnElArchivoElegido) {
    importo("UX/9", 2024, 3, 1);
    TempDir dir;
    const QString archivo = QString::fromStdString(dir.file("vuelo.xml"));
    TNavegador& n = abro();
    elijo("UX/9");

    // The name offered comes from the manifest's number and date, without its slash.
    QString ofrecido;
    // The offered name is read, then replaced by typing the temporary path, so the file lands
    // where the test can read it.
    respondo("Guardar", [&](QWidget& d) {
        auto* nombre = d.findChild<QLineEdit*>("nombre");
        ofrecido = nombre->text();
        nombre->clear();
        QTest::keyClicks(nombre, archivo);
    });
    QTest::mouseClick(n.guardarXml, Qt::LeftButton);
    // "UX/9" of 1 March 2024 becomes manifiesto-UX9-01032024.xml, with the slash dropped.
    EXPECT_EQ(ofrecido, "manifiesto-UX9-01032024.xml");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    f.close();
    QXmlStreamReader lector(xml);
    while (!lector.atEnd()) lector.readNext();
    EXPECT_FALSE(lector.hasError()) << lector.errorString().toStdString();
    for (const char* numero : {"KQZ1001", "KQZ1002", "KQZ1003", "KQZ1004"})
        EXPECT_TRUE(xml.contains(numero)) << numero;
    EXPECT_TRUE(n.barraEstado->currentMessage().contains(archivo));

    // The same file again: replaced only when the clerk agrees.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Writes known content so the next save shows whether the file was replaced.
    f.write("otro");
    f.close();
    respondo("Guardar", [&](QWidget& d) {
        d.findChild<QLineEdit*>("nombre")->setText(archivo);
        // After the name is set, "No" is queued for the overwrite question. Answering No in turn
        // queues "Cancelar" for the next modal that appears.
        respondo("No", [this](QWidget&) { respondo("Cancelar"); });
    });
    QTest::mouseClick(n.guardarXml, Qt::LeftButton);
    EXPECT_TRUE(preguntas.back().contains("ya existe")) << preguntas.back().toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Refusing the overwrite leaves the marker content in place.
    EXPECT_EQ(f.readAll(), "otro");
    f.close();
    respondo("Guardar", [&](QWidget& d) {
        d.findChild<QLineEdit*>("nombre")->setText(archivo);
        respondo("Sí");
    });
    QTest::mouseClick(n.guardarXml, Qt::LeftButton);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Agreeing replaces it with exactly the bytes of the first save.
    EXPECT_EQ(f.readAll(), xml);
    EXPECT_TRUE(mensajes.textos.empty());
}

}  // namespace
}  // namespace kalma::test
