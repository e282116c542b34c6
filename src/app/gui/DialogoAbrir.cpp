/*
 * A file chooser made of its own QFileSystemModel shown in a tree view, a folder line with up and
 * home buttons, a name field and a filter combo. The folder shown is always the model's root path:
 * setDirectory moves it and writes it back into the folder line with native separators. Choosing a
 * filter turns its patterns into the model's name filters, so files that do not match are hidden
 * while folders stay listed. accept resolves the name field against the folder shown: a folder is
 * entered; otherwise open mode needs an existing file, and save mode adds the suffix, checks the
 * folder and asks before replacing. Only then is the path stored in elegidos_ and the dialog
 * closed.
 */
#include "app/gui/DialogoAbrir.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include "services/Utilidades.h"

namespace kalma {
namespace {

// Icons and type names from what the directory entry says (folder or not, the name's extension): Qt's
// own provider opens files to guess their MIME type.
class IconosSinLeer : public QFileIconProvider {
  public:
    using QFileIconProvider::icon;
    // The using-declaration keeps the base icon(IconType) overload visible, and this override
    // calls it with Folder or File chosen from isDir alone.
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override {
        // Only the name is read: "Libro.XLSX" gives "Archivo xlsx", a name without a suffix gives
        // "Archivo", and "a.tar.gz" gives "Archivo gz", because suffix() is what follows the last
        // dot.
        if (info.isDir()) return QStringLiteral("Carpeta");
        const QString extension = info.suffix().toLower();
        return extension.isEmpty() ? QStringLiteral("Archivo") : QStringLiteral("Archivo ") + extension;
    }
};

// "Planillas (*.xlsx *.xls)" gives {"*.xlsx", "*.xls"}; a filter without parentheses is its patterns.
QStringList patrones(const QString& filtro) {
    static const QRegularExpression entreParentesis(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const auto m = entreParentesis.match(filtro);
    // With no parentheses the whole text is the list, so "*.csv *.txt" gives two patterns.
    const QString lista = m.hasMatch() ? m.captured(1) : filtro;
    // SkipEmptyParts keeps doubled spaces from adding an empty pattern.
    return lista.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

DialogoAbrir::DialogoAbrir(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Abrir planilla"));
    setSizeGripEnabled(true);

    // The provider is in place before the model is given any folder, so no entry is ever looked at
    // through another one.
    proveedor_ = std::make_unique<IconosSinLeer>();
    modelo_ = std::make_unique<QFileSystemModel>();
    modelo_->setObjectName("modelo");
    modelo_->setIconProvider(proveedor_.get());
    // Folders always get the default folder icon, which skips the platform's lookup of custom
    // folder icons.
    modelo_->setOptions(QFileSystemModel::DontUseCustomDirectoryIcons);
    // No renames, deletions or drops can happen through the view.
    modelo_->setReadOnly(true);
    // AllDirs lists every folder whatever the name filters say, so the clerk can always move into
    // a folder. The . and .. entries are left out.
    modelo_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    // With false, files that do not match the filter are hidden rather than shown greyed out.
    modelo_->setNameFilterDisables(false);

    carpeta_ = new QLineEdit(this);
    carpeta_->setObjectName("carpeta");
    subir_ = new QToolButton(this);
    subir_->setObjectName("subir");
    subir_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    subir_->setToolTip(QStringLiteral("Subir un nivel"));
    personal_ = new QToolButton(this);
    personal_->setObjectName("personal");
    personal_->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    personal_->setToolTip(QStringLiteral("Carpeta personal"));

    vista_ = new QTreeView(this);
    vista_->setObjectName("vista");
    vista_->setModel(modelo_.get());
    vista_->setRootIsDecorated(false);
    vista_->setItemsExpandable(false);
    vista_->setUniformRowHeights(true);
    vista_->setSortingEnabled(true);
    // Rows start sorted by name, the model's column 0.
    vista_->sortByColumn(0, Qt::AscendingOrder);
    vista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vista_->header()->setStretchLastSection(false);
    // The name column takes the spare width; size, type and date keep their own widths.
    vista_->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    nombre_ = new QLineEdit(this);
    nombre_->setObjectName("nombre");
    filtros_ = new QComboBox(this);
    filtros_->setObjectName("filtros");
    botones_ = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    botones_->setObjectName("botones");

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("Buscar en:"), this));
    arriba->addWidget(carpeta_, 1);
    arriba->addWidget(subir_);
    arriba->addWidget(personal_);
    auto* abajo = new QGridLayout;
    abajo->addWidget(new QLabel(QStringLiteral("Nombre:"), this), 0, 0);
    abajo->addWidget(nombre_, 0, 1);
    abajo->addWidget(new QLabel(QStringLiteral("Tipo:"), this), 1, 0);
    abajo->addWidget(filtros_, 1, 1);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(arriba);
    todo->addWidget(vista_, 1);
    todo->addLayout(abajo);
    todo->addWidget(botones_);
    resize(640, 420);

    // Enter in the folder line goes there; text that is not a folder is replaced by the folder
    // still shown.
    connect(carpeta_, &QLineEdit::returnPressed, this, [this] { setDirectory(carpeta_->text()); });
    connect(subir_, &QToolButton::clicked, this, [this] {
        QDir d(directory());
        // cdUp fails at a root, and then nothing changes.
        if (d.cdUp()) setDirectory(d.absolutePath());
    });
    connect(personal_, &QToolButton::clicked, this, [this] { setDirectory(QDir::homePath()); });
    // A double click or Enter on a row enters a folder or accepts a file.
    connect(vista_, &QTreeView::activated, this, &DialogoAbrir::activo);
    connect(vista_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) {
                // Moving onto a file copies its name into the name field; a folder leaves the
                // field as typed.
                if (i.isValid() && !modelo_->isDir(i)) nombre_->setText(modelo_->fileName(i));
            });
    connect(filtros_, &QComboBox::currentIndexChanged, this, &DialogoAbrir::elijo_filtro);
    connect(botones_, &QDialogButtonBox::accepted, this, &DialogoAbrir::accept);
    connect(botones_, &QDialogButtonBox::rejected, this, &DialogoAbrir::reject);

    // A catch-all filter stands until the caller sets its own; the first folder shown is the
    // process's current directory.
    setNameFilters({QStringLiteral("Todos los archivos (*)")});
    setDirectory(QDir::currentPath());
    nombre_->setFocus();  // a name or a path can be typed at once
}

void DialogoAbrir::para_guardar(const QString& sufijo) {
    guardar_ = true;
    sufijo_ = sufijo;
    // setStandardButtons rebuilds the buttons, so their texts are set afterwards. Save keeps the
    // accept role, so the accepted connection still reaches accept.
    botones_->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    botones_->button(QDialogButtonBox::Save)->setText(QStringLiteral("Guardar"));
    botones_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
}

DialogoAbrir::~DialogoAbrir() {
    vista_->setModel(nullptr);  // the view outlives the model, which goes with the members
}

void DialogoAbrir::setNameFilters(const QStringList& filtros) {
    // The combo's index signals reach elijo_filtro while it is refilled.
    filtros_->clear();
    filtros_->addItems(filtros);
    filtros_->setCurrentIndex(0);
    // Called directly as well, so the model holds the first filter's patterns whether or not the
    // index signal fired. With an empty list, itemText(0) is empty, there are no patterns, and
    // every file shows.
    elijo_filtro(0);
}

QStringList DialogoAbrir::nameFilters() const {
    QStringList r;
    for (int i = 0; i < filtros_->count(); ++i) r << filtros_->itemText(i);
    return r;
}

void DialogoAbrir::selectNameFilter(const QString& filtro) {
    // A text that is not among the filters leaves the current one chosen.
    if (const int i = filtros_->findText(filtro); i >= 0) filtros_->setCurrentIndex(i);
}

void DialogoAbrir::elijo_filtro(int i) {
    // Index -1 (a cleared combo) removes the patterns, so every file shows.
    modelo_->setNameFilters(i < 0 ? QStringList() : patrones(filtros_->itemText(i)));
}

void DialogoAbrir::setDirectory(const QString& carpeta) {
    const QFileInfo info(carpeta);
    // A relative text resolves against the process's working directory, not the folder shown.
    if (!info.isDir()) {
        carpeta_->setText(directory());
        return;
    }
    const QString ruta = info.absoluteFilePath();
    // setRootPath returns the folder's index; making it the view's root lists only that folder's
    // entries.
    vista_->setRootIndex(modelo_->setRootPath(ruta));
    carpeta_->setText(QDir::toNativeSeparators(ruta));
}

QString DialogoAbrir::directory() const {
    // The path last given to setDirectory, with '/' separators.
    return modelo_->rootPath();
}

void DialogoAbrir::selectFile(const QString& nombre) {
    // Nothing is checked here; accept checks the name.
    nombre_->setText(nombre);
}

QStringList DialogoAbrir::selectedFiles() const {
    // Empty until an accept succeeds. After that it keeps the last accepted path.
    return elegidos_;
}

QString DialogoAbrir::ruta_del_nombre() const {
    // An empty or blank name resolves to nothing.
    const QString nombre = nombre_->text().trimmed();
    if (nombre.isEmpty()) return {};
    // A relative name joins the folder shown: folder /home/a and "b.xlsx" give /home/a/b.xlsx. An
    // absolute name stays as typed.
    return QFileInfo(QDir(directory()), nombre).absoluteFilePath();
}

void DialogoAbrir::activo(const QModelIndex& indice) {
    if (!indice.isValid()) return;
    if (modelo_->isDir(indice)) {
        setDirectory(modelo_->filePath(indice));
        return;
    }
    // The file goes through accept, so a double click gets the same checks as the button.
    nombre_->setText(modelo_->fileName(indice));
    accept();
}

void DialogoAbrir::accept() {
    const QString ruta = ruta_del_nombre();
    // With an empty name the button does nothing and the dialog stays open.
    if (ruta.isEmpty()) return;
    const QFileInfo info(ruta);
    if (info.isDir()) {
        // A folder typed or chosen is entered, as in any open dialog.
        setDirectory(ruta);
        nombre_->clear();
        return;
    }
    if (guardar_) {
        QString destino = ruta;
        // "datos" with sufijo "xml" becomes "datos.xml". "datos.txt" and "a.b" keep their own
        // suffix.
        if (!sufijo_.isEmpty() && info.suffix().isEmpty()) destino += "." + sufijo_;
        const QFileInfo elegido(destino);
        // A missing folder is reported and the dialog stays open for another name.
        if (!elegido.dir().exists()) {
            muestro_error("No existe la carpeta " + QDir::toNativeSeparators(elegido.path()).toStdString());
            return;
        }
        if (elegido.exists()) {
            QMessageBox caja(QMessageBox::Question, windowTitle(),
                             QStringLiteral("El archivo %1 ya existe. ¿Reemplazarlo?")
                                 .arg(QDir::toNativeSeparators(destino)),
                             QMessageBox::Yes | QMessageBox::No, this);
            caja.button(QMessageBox::Yes)->setText(QStringLiteral("Sí"));
            caja.button(QMessageBox::No)->setText(QStringLiteral("No"));
            // No is the default, so Enter alone replaces nothing; any answer but Yes keeps the
            // dialog open.
            caja.setDefaultButton(QMessageBox::No);
            if (caja.exec() != QMessageBox::Yes) return;
        }
        elegidos_ = QStringList{destino};
        // The base accept closes the dialog; calling this override again would run the checks once
        // more.
        QDialog::accept();
        return;
    }
    // In open mode only an existing file is taken.
    if (!info.exists()) {
        muestro_error("No se encontró el archivo " + QDir::toNativeSeparators(ruta).toStdString());
        return;
    }
    elegidos_ = QStringList{ruta};
    QDialog::accept();
}

}  // namespace kalma
