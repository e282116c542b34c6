#pragma once
// The window's open-file dialog. It lists a folder from its directory entries alone and never opens a
// file to guess its type or its icon: on Linux closing any descriptor of a file drops every POSIX lock the
// process holds on it, so a dialog that sniffed the folder where the SQLite database lives (x.db, x.db-wal,
// x.db-shm) would take the database's own locks away, and another program touching it then would lose or
// corrupt what the import writes. Qt's own dialog lists and sniffs a folder while it is being constructed,
// before another icon provider can be given to it, so this one has its own model.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QAbstractFileIconProvider;
class QComboBox;
class QDialogButtonBox;
class QFileSystemModel;
class QLineEdit;
class QModelIndex;
class QToolButton;
class QTreeView;

namespace kalma {

class DialogoAbrir : public QDialog {
    Q_OBJECT
  public:
    explicit DialogoAbrir(QWidget* parent = nullptr);
    ~DialogoAbrir() override;

    // Filters as "Planillas (*.xlsx *.xls)", the first one chosen.
    void setNameFilters(const QStringList& filtros);
    QStringList nameFilters() const;
    void selectNameFilter(const QString& filtro);
    // The folder shown.
    void setDirectory(const QString& carpeta);
    QString directory() const;
    // Puts a file name (relative to the folder shown, or absolute) into the name field.
    void selectFile(const QString& nombre);
    // Makes it a save dialog: its button reads "Guardar", a name not yet on disk is taken (in a folder that
    // exists; `sufijo`, such as "xml", is added to a name without one), and an existing file only after the
    // clerk agrees to replace it.
    void para_guardar(const QString& sufijo);
    // The chosen file after the dialog was accepted (one at most).
    QStringList selectedFiles() const;

    QFileSystemModel* modelo() const { return modelo_.get(); }

  public slots:
    void accept() override;

  private:
    void elijo_filtro(int i);
    void activo(const QModelIndex& indice);
    QString ruta_del_nombre() const;

    // The model does not own its icon provider and uses it from a thread of its own: the provider is
    // declared first, so it goes after the model.
    std::unique_ptr<QAbstractFileIconProvider> proveedor_;
    std::unique_ptr<QFileSystemModel> modelo_;
    QLineEdit* carpeta_ = nullptr;
    QToolButton* subir_ = nullptr;
    QToolButton* personal_ = nullptr;
    QTreeView* vista_ = nullptr;
    QLineEdit* nombre_ = nullptr;
    QComboBox* filtros_ = nullptr;
    QDialogButtonBox* botones_ = nullptr;
    QStringList elegidos_;
    bool guardar_ = false;
    QString sufijo_;
};

}  // namespace kalma
