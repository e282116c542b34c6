/*
 * A window that browses stored manifests. The left table lists the manifests of the chosen type,
 * current or archived. The right table lists the bills of the selected manifest, narrowed by
 * master, optionally grouped, and sorted by the last clicked column. All data comes from modelo_
 * through its cargo_ methods. A change of manifest row reloads the masters and then the bills.
 * resultados_ keeps one result per bill row, parallel to the rows, for the icon and tip callbacks.
 * Archive or restore, delete and save XML act only on a selected row that is a stored manifest,
 * then reload. Every load and action runs inside protegido, so a thrown error becomes an error box
 * and the window stays usable.
 */
#include "app/gui/Navegador.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

#include "app/core/Compartidos.h"
#include "app/gui/Adaptadores.h"
#include "app/gui/DialogoAbrir.h"
#include "app/gui/NavegadorModelo.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// The shared setup for every table here: whole rows, one at a time, read-only, no row numbers,
// 18-pixel rows, and the last column filling the width.
QTableView* vista_de_filas(QWidget* padre, const char* nombre) {
    auto* t = new QTableView(padre);
    t->setObjectName(nombre);
    t->setShowGrid(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setWordWrap(false);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(18);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The view's columns as wide as the list model says (those without a width fit their contents).
void anchos(QTableView& t, const ListModel& filas) {
    // A column with a positive width gets exactly that many pixels; one with 0 fits its contents.
    // For the bill dialog's fields, "Campo" is 180 wide and "Valor" fits, then stretches as the
    // last column.
    for (size_t i = 0; i < filas.columns.size(); ++i) {
        const int ancho = filas.columns[i].width;
        if (ancho > 0)
            t.setColumnWidth(static_cast<int>(i), ancho);
        else
            t.resizeColumnToContents(static_cast<int>(i));
    }
}

QColor color_estado(int estado) {
    // States 0, 2 and 3 each have a color; any other state takes the default, just as texto_estado
    // names only those three.
    switch (estado) {
        case 0:
            return QColor(160, 160, 160);
        case 2:
            return QColor(230, 160, 20);
        case 3:
            return QColor(40, 160, 60);
        default:
            return QColor(60, 110, 200);
    }
}

QColor color_resultado(int resultado) {
    // Result 0 and result 1 have their own colors; any other result is drawn as a warning,
    // matching texto_resultado.
    switch (resultado) {
        case 0:
            return QColor(40, 160, 60);
        case 1:
            return QColor(210, 40, 40);
        default:
            return QColor(230, 160, 20);
    }
}

}  // namespace

QString texto_estado(int estado) {
    switch (estado) {
        case 0:
            return QStringLiteral("Sin enviar");
        case 2:
            return QStringLiteral("Con guías a enviar");
        case 3:
            return QStringLiteral("Numerado");
        // A state with no name shows its number, e.g. "Estado 5".
        default:
            return QStringLiteral("Estado %1").arg(estado);
    }
}

QString texto_resultado(int resultado, const std::string& hallazgos) {
    const QString detalle = QString::fromStdString(hallazgos);
    switch (resultado) {
        // Result 0 ignores the findings; every other result puts them below a line break.
        case 0:
            return QStringLiteral("Sin observaciones");
        case 1:
            return QStringLiteral("Con errores, no se envía:\n") + detalle;
        default:
            return QStringLiteral("Con avisos:\n") + detalle;
    }
}

// ---- the bill dialog ----

TFichaConocimiento::TFichaConocimiento(const FichaConocimiento& ficha, QWidget* parent) : QDialog(parent) {
    setObjectName("FichaConocimiento");
    setWindowTitle(QStringLiteral("Conocimiento %1").arg(QString::fromStdString(ficha.numero)));
    resize(720, 640);
    auto* capa = new QVBoxLayout(this);

    // The bill's fields become a two-column list: one row per field, with its name as caption and
    // its text as the only sub-item.
    ListModel valores;
    valores.columns = {{"Campo", 180, false}, {"Valor", 0, false}};
    for (const ValorMostrado& v : ficha.campos) {
        auto& fila = valores.add();
        fila.caption = v.nombre;
        fila.subItems = {v.texto};
    }
    // Adds a titled table to the dialog. The row model is parented to its table, so it is
    // destroyed with it. `estirar` shares the spare height.
    auto muestro = [this, capa](const char* nombre, const char* titulo, ListModel filas, int estirar) {
        capa->addWidget(new QLabel(QString::fromUtf8(titulo), this));
        QTableView* t = vista_de_filas(this, nombre);
        auto* modelo = new ModeloFilas(t);
        modelo->reemplazo(std::move(filas));
        t->setModel(modelo);
        anchos(*t, modelo->filas());
        capa->addWidget(t, estirar);
        return t;
    };
    // The stretch factors 3:1:1 give the fields table most of the height.
    campos = muestro("campos", "Datos de la guía", std::move(valores), 3);
    mercaderias = muestro("mercaderias", "Mercaderías", ficha.mercaderias, 1);
    pagos = muestro("pagos", "Pagos", ficha.pagos, 1);

    cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName("cerrar");
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(cerrar);
    capa->addLayout(abajo);
}

// ---- the delete question ----

TDialogoBorrar::TDialogoBorrar(const QString& pregunta, QWidget* parent) : QDialog(parent) {
    setObjectName("DialogoBorrar");
    setWindowTitle(QStringLiteral("Borrar manifiesto"));
    auto* capa = new QVBoxLayout(this);
    auto* texto = new QLabel(pregunta, this);
    texto->setObjectName("pregunta");
    capa->addWidget(texto);
    desvincular =
        new QRadioButton(QStringLiteral("Dejar sus guías sin manifiesto (pasan a Pendientes)"), this);
    desvincular->setObjectName("desvincular");
    // Unlinking is preselected, so accepting without a choice keeps the bills.
    desvincular->setChecked(true);
    conGuias =
        new QRadioButton(QStringLiteral("Borrar también sus guías, con sus mercaderías y pagos"), this);
    conGuias->setObjectName("conGuias");
    capa->addWidget(desvincular);
    capa->addWidget(conGuias);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    borrar = new QPushButton(QStringLiteral("Borrar"), this);
    borrar->setObjectName("borrar");
    // Only Cancel acts as the default button.
    borrar->setAutoDefault(false);
    cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName("cancelar");
    cancelar->setDefault(true);  // Enter pressed in haste deletes nothing
    botones->addWidget(borrar);
    botones->addWidget(cancelar);
    capa->addLayout(botones);
    connect(borrar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDialogoBorrar::con_guias() const {
    // Read after exec returns Accepted; it reports the radio button checked at that moment.
    return conGuias->isChecked();
}

// ---- the browser ----

TNavegador::TNavegador(Compartidos& compartidos, QWidget* parent)
    : QWidget(parent, Qt::Window), compartidos_(compartidos), modelo_(compartidos) {
    setObjectName("Navegador");
    setWindowTitle(QStringLiteral("Manifiestos guardados"));
    // The browser reads and changes what the main window imports into: nothing else runs meanwhile.
    setWindowModality(Qt::ApplicationModal);
    // Closing the window destroys it, along with the dialogs parented to it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1100, 620);
    // The widgets and connections exist before the first load; a load that fails still leaves the
    // window open with an error box.
    construyo();
    protegido([this] { cargo_manifiestos(); });
}

TNavegador::~TNavegador() = default;

void TNavegador::construyo() {
    auto* capa = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("Tipo:"), this));
    tipo = new QComboBox(this);
    tipo->setObjectName("tipo");
    // The index, 0 or 1, is passed as the manifest type to modelo_.
    tipo->addItems({"INGRESO", "EGRESO"});
    arriba->addWidget(tipo);
    arriba->addSpacing(12);
    arriba->addWidget(new QLabel(QStringLiteral("Ver:"), this));
    vista = new QComboBox(this);
    vista->setObjectName("vista");
    // Index 1 means archived throughout this class.
    vista->addItems({"Vigentes", "Archivados"});
    arriba->addWidget(vista);
    actualizar = new QPushButton(QStringLiteral("Actualizar"), this);
    actualizar->setObjectName("actualizar");
    arriba->addWidget(actualizar);
    arriba->addSpacing(12);
    arriba->addWidget(new QLabel(QStringLiteral("Master:"), this));
    master = new QComboBox(this);
    master->setObjectName("master");
    master->setMinimumContentsLength(18);
    master->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    arriba->addWidget(master);
    verAgrupadas = new QCheckBox(QStringLiteral("Ver agrupadas"), this);
    verAgrupadas->setObjectName("verAgrupadas");
    arriba->addWidget(verAgrupadas);
    arriba->addStretch();
    capa->addLayout(arriba);

    auto* partes = new QSplitter(Qt::Horizontal, this);
    manifiestos = vista_de_filas(partes, "manifiestos");
    filasManif_ = new ModeloFilas(this);
    // A manifest's icon color comes from its state, kept in imageIndex.
    filasManif_->seteo_icono([](const ListRow& f, int) { return marca(color_estado(f.imageIndex)); });
    filasManif_->seteo_consejo([this](const ListRow& f, int) {
        // No tip in the archived view. Among current manifests, the row that is not a stored
        // manifest says so, and the others show their state.
        if (vista->currentIndex() == 1) return QString();
        if (!es_manifiesto(f.stateIndex)) return QStringLiteral("Guías sin manifiesto");
        return texto_estado(f.imageIndex);
    });
    manifiestos->setModel(filasManif_);
    conocimientos = vista_de_filas(partes, "conocimientos");
    filasConoc_ = new ModeloFilas(this);
    filasConoc_->seteo_icono([this](const ListRow&, int i) {
        // The bill icon is found by row number in resultados_, so a row past its end gets none.
        return i < static_cast<int>(resultados_.size())
                   ? marca(color_resultado(resultados_[static_cast<size_t>(i)]))
                   : QIcon();
    });
    filasConoc_->seteo_consejo([this](const ListRow& f, int i) {
        if (i >= static_cast<int>(resultados_.size())) return QString();
        return texto_resultado(resultados_[static_cast<size_t>(i)], f.note);
    });
    conocimientos->setModel(filasConoc_);
    partes->addWidget(manifiestos);
    partes->addWidget(conocimientos);
    partes->setStretchFactor(0, 0);
    partes->setStretchFactor(1, 1);
    // Extra width goes to the bills; the manifest list keeps its size.
    partes->setSizes({300, 800});
    capa->addWidget(partes, 1);

    auto* abajo = new QHBoxLayout;
    verGuia = new QPushButton(QStringLiteral("Ver guía"), this);
    verGuia->setObjectName("verGuia");
    // Enabled only while a bill row is current.
    verGuia->setEnabled(false);
    abajo->addWidget(verGuia);
    abajo->addStretch();
    archivar = new QPushButton(QStringLiteral("Archivar"), this);
    archivar->setObjectName("archivar");
    borrar = new QPushButton(QStringLiteral("Borrar..."), this);
    borrar->setObjectName("borrar");
    guardarXml = new QPushButton(QStringLiteral("Guardar XML..."), this);
    guardarXml->setObjectName("guardarXml");
    abajo->addWidget(archivar);
    abajo->addWidget(borrar);
    abajo->addWidget(guardarXml);
    capa->addLayout(abajo);

    // A thin bar, shown only while bills load.
    progreso = new QProgressBar(this);
    progreso->setObjectName("progreso");
    progreso->setTextVisible(false);
    progreso->setMaximumHeight(9);
    progreso->hide();
    capa->addWidget(progreso);
    barraEstado = new QStatusBar(this);
    barraEstado->setObjectName("barraEstado");
    barraEstado->setSizeGripEnabled(false);
    panel0 = new QLabel(this);
    panel0->setObjectName("panel0");
    panel1 = new QLabel(this);
    panel1->setObjectName("panel1");
    barraEstado->addWidget(panel0, 1);
    barraEstado->addWidget(panel1, 2);
    capa->addWidget(barraEstado);

    // A change of type or view, or a refresh, reloads the manifest list, which brings the bills
    // along.
    connect(tipo, &QComboBox::currentIndexChanged, this,
            [this] { protegido([this] { cargo_manifiestos(); }); });
    connect(vista, &QComboBox::currentIndexChanged, this,
            [this] { protegido([this] { cargo_manifiestos(); }); });
    connect(actualizar, &QPushButton::clicked, this, [this] { protegido([this] { cargo_manifiestos(); }); });
    // Masters are loaded first, so the bill load reads the new manifest's master choice.
    connect(manifiestos->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        protegido([this] {
            cargo_masters();
            muestro_conocimientos();
        });
    });
    connect(master, &QComboBox::currentIndexChanged, this,
            [this] { protegido([this] { muestro_conocimientos(); }); });
    connect(verAgrupadas, &QCheckBox::toggled, this,
            [this] { protegido([this] { muestro_conocimientos(); }); });
    // A click on a column's title sorts the bills by it; a second click turns the order round.
    QHeaderView* titulos = conocimientos->horizontalHeader();
    titulos->setSectionsClickable(true);
    titulos->setSortIndicatorShown(true);
    titulos->setSortIndicator(0, Qt::AscendingOrder);
    connect(titulos, &QHeaderView::sectionClicked, this, [this](int columna) {
        // Clicking the same column flips the order, and a new column starts ascending: two clicks
        // on column 2 give ascending, then descending.
        ascendente_ = columna == columnaOrden_ ? !ascendente_ : true;
        columnaOrden_ = columna;
        // Sorting is done by reloading from modelo_, not by the view.
        protegido([this] { muestro_conocimientos(); });
    });
    connect(conocimientos, &QAbstractItemView::activated, this, &TNavegador::abro_conocimiento);
    connect(conocimientos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { verGuia->setEnabled(i.isValid()); });
    connect(verGuia, &QPushButton::clicked, this,
            [this] { abro_conocimiento(conocimientos->currentIndex()); });
    connect(archivar, &QPushButton::clicked, this, &TNavegador::archivarClick);
    connect(borrar, &QPushButton::clicked, this, &TNavegador::borrarClick);
    connect(guardarXml, &QPushButton::clicked, this, &TNavegador::guardarXmlClick);

    // One save dialog is built and kept, so a later save opens in the folder the clerk last
    // browsed to. It starts in the home folder, offers XML first, and adds ".xml" to a bare name.
    guardar = new DialogoAbrir(this);
    guardar->setObjectName("guardar");
    guardar->setWindowTitle(QStringLiteral("Guardar el XML del manifiesto"));
    guardar->setNameFilters({"XML (*.xml)", "Todos los archivos (*)"});
    guardar->para_guardar("xml");
    guardar->setDirectory(QDir::homePath());
}

void TNavegador::protegido(const std::function<void()>& cuerpo) {
    // Only std::exception is caught; anything else propagates.
    try {
        cuerpo();
    } catch (const std::exception& e) {
        // A load that fails midway would otherwise leave the progress bar showing.
        progreso->hide();
        muestro_error(e.what());
    }
}

bool TNavegador::manifiesto_elegido(int& id) const {
    // The manifest id is the current row's stateIndex. The result is false when fila gives no row
    // for the current index.
    const ListRow* f = filasManif_->fila(manifiestos->currentIndex().row());
    if (!f) return false;
    id = f->stateIndex;
    return true;
}

bool TNavegador::elijo_manifiesto(int id) {
    for (int i = 0; i < filasManif_->rowCount(); ++i)
        if (filasManif_->fila(i)->stateIndex == id) {
            // Making the row current fires currentRowChanged, which reloads masters and bills.
            manifiestos->setCurrentIndex(filasManif_->index(i, 0));
            return true;
        }
    return false;
}

void TNavegador::cargo_manifiestos() {
    int anterior = 0;
    // The selection is remembered by id, not by row number, so it survives new rows and a change
    // of order.
    const bool habia = manifiesto_elegido(anterior);
    const bool archivados = vista->currentIndex() == 1;
    ListModel lista;
    modelo_.cargo_manifiestos(lista, tipo->currentIndex(), archivados);
    if (archivados) {
        // The archived list has a type column first, so the number is subItems[0] and the date
        // subItems[1]. The current list has the number as caption and the date as subItems[0].
        lista.columns = {{"Tipo", 80, false}, {"Manifiesto", 120, false}, {"Fecha", 90, false}};
        // The stored date as the clerk reads dates.
        for (ListRow& f : lista.rows)
            if (f.subItems.size() > 1) f.subItems[1] = formateo_yyyymmdd(f.subItems[1], "dd/MM/yyyy");
    } else {
        lista.columns = {{"Manifiesto", 150, false}, {"Fecha", 90, false}};
    }
    filasManif_->reemplazo(std::move(lista));
    anchos(*manifiestos, filasManif_->filas());
    // The same manifest is selected again if it is still listed; otherwise the first row is.
    if (!(habia && elijo_manifiesto(anterior)) && filasManif_->rowCount() > 0)
        manifiestos->setCurrentIndex(filasManif_->index(0, 0));
    // An empty list changes no current row, so no signal clears the bills; this call does.
    if (filasManif_->rowCount() == 0) muestro_conocimientos();
}

QString TNavegador::descripcion_manifiesto(int fila) const {
    const ListRow* f = filasManif_->fila(fila);
    if (!f) return {};
    if (!es_manifiesto(f->stateIndex)) return QStringLiteral("Guías sin manifiesto");
    const bool archivados = vista->currentIndex() == 1;
    // The number and date are read from the positions the view's column layout puts them in.
    const std::string numero = archivados && !f->subItems.empty() ? f->subItems[0] : f->caption;
    const size_t iFecha = archivados ? 1 : 0;
    const std::string fecha = iFecha < f->subItems.size() ? f->subItems[iFecha] : "";
    QString d = QStringLiteral("Manifiesto %1").arg(QString::fromStdString(numero));
    // With no date the text is just "Manifiesto" and the number.
    if (!fecha.empty()) d += QStringLiteral(" del %1").arg(QString::fromStdString(fecha));
    return d;
}

void TNavegador::muestro_conocimientos() {
    int id = 0;
    resultados_.clear();
    // With no manifest selected, the bills, panels and buttons are cleared.
    if (!manifiesto_elegido(id)) {
        filasConoc_->reemplazo({});
        panel0->clear();
        panel1->clear();
        verGuia->setEnabled(false);
        actualizo_botones();
        return;
    }
    const int tipoManif = tipo->currentIndex();
    ListModel lista;
    StatusBarModel barra;
    std::vector<int> resultados;
    progreso->setValue(0);
    progreso->show();
    // The core's progress goes to the bar; no repaint callback is given.
    BarraQt barraQt(*progreso);
    NavegadorManifiestos::Orden orden;
    // The sort column, its direction, the chosen master text and grouping are handed to modelo_,
    // which filters and sorts.
    orden.columna = columnaOrden_;
    orden.ascendente = ascendente_;
    orden.master = master->currentText().toStdString();
    orden.agrupadas = verAgrupadas->isChecked();
    // modelo_ fills the rows, the status panels and one result per row.
    modelo_.cargo_conocimientos(lista, barra, barraQt, resultados, id, tipoManif, orden);
    progreso->hide();
    // The results are in place before the rows, so icons and tips drawn after the reset read the
    // new results.
    resultados_ = std::move(resultados);
    filasConoc_->reemplazo(std::move(lista));
    anchos(*conocimientos, filasConoc_->filas());
    // The header's arrow is set to columnaOrden_ and ascendente_, the order the rows were loaded
    // in.
    conocimientos->horizontalHeader()->setSortIndicator(
        columnaOrden_, ascendente_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    panel0->setText(descripcion_manifiesto(manifiestos->currentIndex().row()));
    panel1->setText(QString::fromStdString(barra.panel(1)));
    // The reset leaves no bill current, so "Ver guía" starts disabled.
    verGuia->setEnabled(false);
    actualizo_botones();
}

void TNavegador::cargo_masters() {
    // Clearing and refilling the combo start no bill loads; the caller loads bills once
    // afterwards.
    const QSignalBlocker sinAvisos(master);
    master->clear();
    int id = 0;
    // With no manifest selected, the combo stays empty.
    if (!manifiesto_elegido(id)) return;
    ComboModel masters;
    masters.text = "-- Todos --";  // a new manifest shows all its bills
    modelo_.cargo_masters(masters, id);
    agrego_items(*master, masters);
    // The chosen entry is the index modelo_ gives.
    master->setCurrentIndex(masters.itemIndex);
}

bool TNavegador::manifiesto_guardado(int& id) const {
    // The row must be a stored manifest, not the row of bills without one.
    return manifiesto_elegido(id) && es_manifiesto(id);
}

void TNavegador::actualizo_botones() {
    int id = 0;
    const bool hay = manifiesto_guardado(id);
    // In the archived view the same button restores.
    archivar->setText(vista->currentIndex() == 1 ? QStringLiteral("Restaurar") : QStringLiteral("Archivar"));
    archivar->setEnabled(hay);
    borrar->setEnabled(hay);
    guardarXml->setEnabled(hay);
}

bool TNavegador::pregunto(const QString& pregunta) {
    QMessageBox caja(QMessageBox::Question, windowTitle(), pregunta, QMessageBox::Yes | QMessageBox::No,
                     this);
    caja.button(QMessageBox::Yes)->setText(QStringLiteral("Sí"));
    caja.button(QMessageBox::No)->setText(QStringLiteral("No"));
    // No is the default, so a hasty Enter changes nothing.
    caja.setDefaultButton(QMessageBox::No);
    return caja.exec() == QMessageBox::Yes;
}

void TNavegador::archivarClick() {
    int id = 0;
    if (!manifiesto_guardado(id)) return;
    // The current view archives; the archived view restores.
    const bool archivando = vista->currentIndex() == 0;
    const QString cual = descripcion_manifiesto(manifiestos->currentIndex().row());
    const QString verbo = archivando ? QStringLiteral("Archivar") : QStringLiteral("Restaurar");
    // The description's first letter is lowercased to fit the question: "Manifiesto 12" becomes
    // "¿Archivar el manifiesto 12?".
    if (!pregunto(QStringLiteral("¿%1 el %2?").arg(verbo, cual.left(1).toLower() + cual.mid(1)))) return;
    protegido([&] {
        modelo_.archivo(id, archivando);
        // The manifest has left this view, so the reload falls back to the first row.
        cargo_manifiestos();
        barraEstado->showMessage(
            cual + (archivando ? QStringLiteral(" archivado") : QStringLiteral(" restaurado")), 8000);
    });
}

void TNavegador::borrarClick() {
    int id = 0;
    if (!manifiesto_guardado(id)) return;
    const QString cual = descripcion_manifiesto(manifiestos->currentIndex().row());
    protegido([&] {
        // The count is read inside protegido, since the query can fail. It gives "1 guía" in the
        // singular and "n guías" otherwise.
        const int guias = modelo_.cuento_conocimientos(id);
        const QString pregunta =
            QStringLiteral("¿Borrar el %1?").arg(cual.left(1).toLower() + cual.mid(1)) +
            (guias == 1 ? QStringLiteral("\nTiene 1 guía.") : QStringLiteral("\nTiene %1 guías.").arg(guias));
        TDialogoBorrar dialogo(pregunta, this);
        if (dialogo.exec() != QDialog::Accepted) return;
        // Read after exec, while the dialog still exists.
        const bool conGuias = dialogo.con_guias();
        try {
            modelo_.borro(id, conGuias);
        } catch (...) {
            // Bills deleted before the failure leave the list too: it shows what is stored.
            muestro_conocimientos();
            throw;
        }
        // A reload selects another manifest once this one is gone.
        cargo_manifiestos();
        barraEstado->showMessage(
            cual + (conGuias ? QStringLiteral(" borrado con sus guías")
                             : QStringLiteral(" borrado; sus guías quedan sin manifiesto")),
            8000);
    });
}

void TNavegador::guardarXmlClick() {
    int id = 0;
    if (!manifiesto_guardado(id)) return;
    const QString cual = descripcion_manifiesto(manifiestos->currentIndex().row());
    // A name made of the manifest's number and date, with anything that is not a letter, a digit or a dash
    // left out: a number never names another folder.
    const ListRow* f = filasManif_->fila(manifiestos->currentIndex().row());
    // Each part keeps only letters, digits and dashes and is added after a dash. A part left empty
    // adds nothing, so a row with no usable number or date gives "manifiesto.xml".
    QString nombre = QStringLiteral("manifiesto");
    for (const std::string& parte :
         {vista->currentIndex() == 1 && !f->subItems.empty() ? f->subItems[0] : f->caption,
          f->subItems.empty() ? std::string() : f->subItems.back()}) {
        QString limpia;
        for (const QChar c : QString::fromStdString(parte))
            if (c.isLetterOrNumber() || c == '-') limpia += c;
        if (!limpia.isEmpty()) nombre += "-" + limpia;
    }
    guardar->selectFile(nombre + ".xml");
    // Cancel, or an accept with no file, saves nothing.
    if (guardar->exec() != QDialog::Accepted || guardar->selectedFiles().isEmpty()) return;
    const QString archivo = guardar->selectedFiles().front();
    protegido([&] {
        // The path goes in the file system's encoding, and the status line shows the path that
        // modelo_ reports as written.
        const auto escrito = modelo_.escribo_xml(id, QFile::encodeName(archivo).toStdString());
        barraEstado->showMessage(
            QStringLiteral("XML del %1 guardado en %2")
                .arg(cual.left(1).toLower() + cual.mid(1), QFile::decodeName(escrito.string().c_str())),
            15000);
    });
}

void TNavegador::abro_conocimiento(const QModelIndex& indice) {
    const ListRow* f = filasConoc_->fila(indice.row());
    if (!f) return;
    // A bill's id is its row's stateIndex.
    const int id = f->stateIndex;
    protegido([&] {
        FichaConocimiento ficha;
        // A bill deleted since the list was loaded is reported instead of shown.
        if (!modelo_.cargo_ficha(id, ficha)) {
            muestro_error("La guía " + f->caption + " ya no está guardada.");
            return;
        }
        // Only one bill window is open at a time; the previous one is closed first.
        if (ficha_) ficha_->close();
        ficha_ = new TFichaConocimiento(ficha, this);
        ficha_->setAttribute(Qt::WA_DeleteOnClose);
        // open shows the window modal to the browser and returns at once; it deletes itself when
        // closed.
        ficha_->open();
    });
}

}  // namespace kalma
