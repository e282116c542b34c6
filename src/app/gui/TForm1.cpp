// The main window's controls, placed as the form lays them out on its fixed client area.
#include "app/gui/TForm1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "app/core/Compartidos.h"
#include "app/gui/DialogoAbrir.h"
#include "app/gui/ModeloLista.h"

namespace kalma {
namespace {

constexpr int kAncho = 892;
constexpr int kAlto = 471;

QLabel* etiqueta(QWidget* padre, const char* nombre, const char* texto, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(texto), padre);
    l->setObjectName(nombre);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QLineEdit* campo(QWidget* padre, const char* nombre, QRect lugar, int largo) {
    auto* e = new QLineEdit(padre);
    e->setObjectName(nombre);
    e->setGeometry(lugar);
    if (largo > 0) e->setMaxLength(largo);
    return e;
}

}  // namespace

TForm1::TForm1(Compartidos& compartidos, QWidget* parent)
    : QWidget(parent), compartidos_(compartidos), Cons(&compartidos.db(), true) {
    setObjectName("Form1");
    setWindowTitle("Importacion Kalma");
    // Single fixed border with the system menu (close) and minimise buttons only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kAncho, kAlto);
    // The form's font; where it is not installed the first sans family that is takes its place, at the
    // same pixel height, so the fixed layout keeps its proportions.
    QFont fuente;
    fuente.setFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
    fuente.setPixelSize(11);
    setFont(fuente);

    construyo_controles();
    // A refused query leaves the combo empty; the window opens all the same.
    protegido([this] { cargo_manifiestos(); });
}

TForm1::~TForm1() = default;

void TForm1::construyo_controles() {
    construyo_lista();

    barra = new QProgressBar(this);
    barra->setObjectName("barra");
    barra->setGeometry(6, 312, 878, 9);
    barra->setTextVisible(false);
    barra->setRange(0, 100);
    barra->setValue(0);
    barra->hide();

    Label2 = etiqueta(this, "Label2", "Manifiesto:", 8, 344);
    manifiesto = new QComboBox(this);
    manifiesto->setObjectName("manifiesto");
    manifiesto->setGeometry(82, 336, 145, 21);
    manifiesto->setEditable(true);
    manifiesto->setInsertPolicy(QComboBox::NoInsert);
    // Typed or picked, every change of the text looks the number up.
    connect(manifiesto, &QComboBox::editTextChanged, this, &TForm1::manifiestoChange);

    Label3 = etiqueta(this, "Label3", "Fecha:", 8, 368);
    fechaManif = new QDateEdit(this);
    fechaManif->setObjectName("fechaManif");
    fechaManif->setGeometry(82, 360, 97, 21);
    fechaManif->setCalendarPopup(true);
    fechaManif->setDisplayFormat("dd/MM/yyyy");
    fechaManif->setDate(QDate::currentDate());

    Label4 = etiqueta(this, "Label4", "Master:", 8, 392);
    master = campo(this, "master", QRect(82, 384, 175, 21), 0);
    Label7 = etiqueta(this, "Label7", "Partida:", 8, 416);
    partida = campo(this, "partida", QRect(82, 408, 119, 21), 12);

    Label5 = etiqueta(this, "Label5", "Tipo:", 272, 344);
    tipomanif = new QComboBox(this);
    tipomanif->setObjectName("tipomanif");
    tipomanif->setGeometry(346, 336, 105, 21);
    tipomanif->addItems({"INGRESO", "EGRESO"});
    tipomanif->setCurrentIndex(0);

    Label6 = etiqueta(this, "Label6", "Rut. Transp.:", 272, 392);
    RutTransportista = campo(this, "RutTransportista", QRect(346, 384, 119, 21), 12);
    Label8 = etiqueta(this, "Label8", "Destino:", 272, 416);
    destino = campo(this, "destino", QRect(346, 408, 119, 21), 12);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setGeometry(688, 344, 41, 41);
    SpeedButton1->setAutoRaise(true);  // flat until the pointer is over it
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedButton1->setIconSize(QSize(32, 32));
    SpeedButton1->setToolTip("Abrir planilla");
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);

    boton = new QPushButton("Importar Conocimientos", this);
    boton->setObjectName("boton");
    boton->setGeometry(735, 341, 149, 44);
    boton->setEnabled(false);
    connect(boton, &QPushButton::clicked, this, &TForm1::botonClick);

    btnLog = new QPushButton("Log", this);
    btnLog->setObjectName("btnLog");
    btnLog->setGeometry(784, 416, 41, 25);
    btnLog->hide();

    // Under the import button, seen only while a run goes on.
    btnDetener = new QPushButton("Detener", this);
    btnDetener->setObjectName("btnDetener");
    btnDetener->setGeometry(735, 389, 149, 25);
    btnDetener->hide();
    connect(btnDetener, &QPushButton::clicked, this, [this] {
        if (ocupado_) pido_detener(false);
    });

    // Between the bar and the manifest fields: which workbook the listed guides came from.
    archivoLista = new QLabel(this);
    archivoLista->setObjectName("archivoLista");
    archivoLista->setGeometry(8, 322, kAncho - 16, 13);

    Label1 = etiqueta(this, "Label1", "Status:", 20, 450);
    status = new QLabel(this);
    status->setObjectName("status");
    // As wide as the window leaves it, so what it says is read whole.
    status->setGeometry(59, 450, kAncho - 59 - 8, 13);
    status->setIndent(3);  // keeps the text off "Status:" where the substitute font runs wider

    // Right of the destination airport, under the buttons: the totals of the list, two lines each (the
    // counts, then the value by currency), so that they are read whole.
    panelListadas = new QLabel(this);
    panelListadas->setObjectName("panelListadas");
    panelListadas->setGeometry(480, 388, kAncho - 480 - 8, 28);
    panelMarcadas = new QLabel(this);
    panelMarcadas->setObjectName("panelMarcadas");
    panelMarcadas->setGeometry(480, 418, kAncho - 480 - 8, 28);
    for (QLabel* panel : {panelListadas, panelMarcadas}) panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The stop button shows over the totals while a run goes on, and takes the clicks there.
    btnDetener->raise();

    abrir = new DialogoAbrir(this);
    abrir->setObjectName("abrir");
    abrir->setNameFilters({"Planillas (*.xlsx *.xls *.ods *.csv)", "Todos los archivos (*)"});
}

void TForm1::construyo_lista() {
    filas_ = new ModeloLista({std::begin(kColumnasLista), std::end(kColumnasLista)}, this);
    lista = new QTableView(this);
    lista->setObjectName("lista");
    lista->setGeometry(6, 8, 878, 297);
    lista->setModel(filas_);
    lista->setShowGrid(true);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setWordWrap(false);
    lista->setSortingEnabled(false);
    lista->verticalHeader()->hide();
    lista->verticalHeader()->setDefaultSectionSize(17);
    lista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* cabezal = lista->horizontalHeader();
    cabezal->setSectionsClickable(false);
    cabezal->setHighlightSections(false);
    cabezal->setStretchLastSection(false);
    for (size_t i = 0; i < filas_->columnas().size(); ++i)
        lista->setColumnWidth(static_cast<int>(i), filas_->columnas()[i].ancho);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    ClickearTodos1 = PopupMenu1->addAction("Clickear Todos");
    ClickearTodos1->setObjectName("ClickearTodos1");
    DesclickearTodos1 = PopupMenu1->addAction("Desclickear Todos");
    DesclickearTodos1->setObjectName("DesclickearTodos1");
    PopupMenu1->addSeparator();
    VerManifiestos1 = PopupMenu1->addAction("Ver manifiestos guardados...");
    VerManifiestos1->setObjectName("VerManifiestos1");
    // Checking or unchecking a guide turns the import button on or off.
    connect(filas_, &QAbstractItemModel::dataChanged, this, &TForm1::actualizo_boton);
    connect(filas_, &QAbstractItemModel::modelReset, this, &TForm1::actualizo_boton);
    connect(filas_, &QAbstractItemModel::dataChanged, this, &TForm1::actualizo_totales);
    connect(filas_, &QAbstractItemModel::modelReset, this, &TForm1::actualizo_totales);
    connect(ClickearTodos1, &QAction::triggered, this, &TForm1::ClickearTodos1Click);
    connect(DesclickearTodos1, &QAction::triggered, this, &TForm1::DesclickearTodos1Click);
    connect(VerManifiestos1, &QAction::triggered, this, &TForm1::VerManifiestos1Click);
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(lista->viewport()->mapToGlobal(p)); });
}

void TForm1::showEvent(QShowEvent* e) {
    // Opens centred on the screen the first time it is shown.
    if (!centrada_) {
        centrada_ = true;
        if (QScreen* pantalla = screen()) {
            QRect marco = frameGeometry();
            marco.moveCenter(pantalla->availableGeometry().center());
            move(marco.topLeft());
        }
    }
    QWidget::showEvent(e);
}

void TForm1::closeEvent(QCloseEvent* e) {
    // A read or import in progress holds the guides and the query object; the window closes after it.
    if (ocupado_) {
        e->ignore();
        pido_detener(true);
        return;
    }
    QWidget::closeEvent(e);
}

void TForm1::keyPressEvent(QKeyEvent* e) {
    if (ocupado_ && e->key() == Qt::Key_Escape) {
        pido_detener(false);
        return;
    }
    QWidget::keyPressEvent(e);
}

void TForm1::pido_detener(bool cerrar) {
    if (!detener_.load()) {
        // The run waits at its next row or guide until the answer: nothing more is stored meanwhile.
        pongo_pausa(true);
        const bool si = pregunto(QString::fromUtf8(preguntaDetener_));
        // The answer is there before the run goes on: on yes it stops where it waited, not some rows or
        // guides later.
        if (si) detener_.store(true);
        pongo_pausa(false);
        if (!si) return;
    }
    if (cerrar) cerrarAlTerminar_ = true;
}

void TForm1::pongo_pausa(bool puesta) {
    {
        std::lock_guard<std::mutex> l(pausaMutex_);
        pausada_ = puesta;
    }
    pausaCambio_.notify_all();
}

void TForm1::espero_pausa() {
    std::unique_lock<std::mutex> l(pausaMutex_);
    pausaCambio_.wait(l, [this] { return !pausada_; });
}

void TForm1::actualizo_boton() {
    bool alguna = false;
    for (const ListRow& fila : filas_->filas().rows) alguna = alguna || fila.checked;
    boton->setEnabled(!ocupado_ && alguna);
}

bool TForm1::pregunto(const QString& pregunta) {
    QMessageBox caja(QMessageBox::Question, windowTitle(), pregunta, QMessageBox::Yes | QMessageBox::No,
                     this);
    caja.button(QMessageBox::Yes)->setText(QStringLiteral("Sí"));
    caja.button(QMessageBox::No)->setText(QStringLiteral("No"));
    caja.setDefaultButton(QMessageBox::No);  // Enter pressed in haste lets the run go on
    return caja.exec() == QMessageBox::Yes;
}

void TForm1::aviso(const QString& texto) {
    QMessageBox caja(QMessageBox::Warning, windowTitle(), texto, QMessageBox::Ok, this);
    caja.exec();
}

}  // namespace kalma
