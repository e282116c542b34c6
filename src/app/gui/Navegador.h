#pragma once
// The manifest browser: the stored manifests of a direction, live or archived, with an icon for each state;
// the chosen manifest's bills with the configured list columns, each marked with the result of its checks
// (the findings in its tip), and their totals in the status bar. A bill opens (double click or Enter) in a
// dialog with its fields and its goods and payment lines. Opened from the main window's pop-up menu.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/NavegadorManifiestos.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableView;

namespace kalma {

class Compartidos;
class DialogoAbrir;
class ModeloFilas;

// What a manifest's state means to the clerk.
QString texto_estado(int estado);
// What a bill's check result means, with its findings.
QString texto_resultado(int resultado, const std::string& hallazgos);

// One bill: its fields and its goods and payment lines, read only.
class TFichaConocimiento : public QDialog {
    Q_OBJECT
  public:
    TFichaConocimiento(const FichaConocimiento& ficha, QWidget* parent = nullptr);

    QTableView* campos = nullptr;
    QTableView* mercaderias = nullptr;
    QTableView* pagos = nullptr;
    QPushButton* cerrar = nullptr;
};

// What deleting a manifest asks: whether its bills stay, without a manifest (the default), or go with it.
class TDialogoBorrar : public QDialog {
    Q_OBJECT
  public:
    TDialogoBorrar(const QString& pregunta, QWidget* parent = nullptr);
    bool con_guias() const;

    QRadioButton* desvincular = nullptr;
    QRadioButton* conGuias = nullptr;
    QPushButton* borrar = nullptr;
    QPushButton* cancelar = nullptr;
};

class TNavegador : public QWidget {
    Q_OBJECT
  public:
    // `compartidos` outlives the window.
    explicit TNavegador(Compartidos& compartidos, QWidget* parent = nullptr);
    ~TNavegador() override;

    // The manifest of the chosen row: its id (0 or -1 for the bills without one), or nothing chosen.
    bool manifiesto_elegido(int& id) const;
    // Chooses the row of manifest `id` (selects it and lists its bills); false when it is not listed.
    bool elijo_manifiesto(int id);
    // The bill dialog open now, if any.
    TFichaConocimiento* ficha() const { return ficha_; }
    // Each listed bill's check result, row by row.
    const std::vector<int>& resultados() const { return resultados_; }

    ModeloFilas& filas_manifiestos() { return *filasManif_; }
    ModeloFilas& filas_conocimientos() { return *filasConoc_; }

    QComboBox* tipo = nullptr;          // INGRESO, EGRESO
    QComboBox* vista = nullptr;         // Vigentes, Archivados
    QComboBox* master = nullptr;        // the chosen manifest's masters: its bills of one master, or all
    QCheckBox* verAgrupadas = nullptr;  // grouped bills listed too
    QPushButton* actualizar = nullptr;
    QTableView* manifiestos = nullptr;
    QTableView* conocimientos = nullptr;
    QPushButton* verGuia = nullptr;
    QPushButton* archivar = nullptr;  // "Archivar"; "Restaurar" among the archived ones
    QPushButton* borrar = nullptr;
    QPushButton* guardarXml = nullptr;
    DialogoAbrir* guardar = nullptr;  // where the manifest's XML goes
    QStatusBar* barraEstado = nullptr;
    QLabel* panel0 = nullptr;  // the manifest shown
    QLabel* panel1 = nullptr;  // the totals of its bills
    QProgressBar* progreso = nullptr;

  public slots:
    // Lists the manifests of the direction and view chosen, keeping the chosen manifest when still there.
    void cargo_manifiestos();
    // Opens the bill of the row given in its dialog.
    void abro_conocimiento(const QModelIndex& indice);
    // Archives or restores the chosen manifest, after asking.
    void archivarClick();
    // Deletes the chosen manifest, after asking what becomes of its bills.
    void borrarClick();
    // Writes the chosen manifest's XML to a file the clerk picks.
    void guardarXmlClick();

  private:
    void construyo();
    void muestro_conocimientos();
    void cargo_masters();
    // Runs a handler's body; an error that escapes it is shown with its text and the window goes on.
    void protegido(const std::function<void()>& cuerpo);
    QString descripcion_manifiesto(int fila) const;
    // The chosen row's manifest id when it names a stored manifest.
    bool manifiesto_guardado(int& id) const;
    void actualizo_botones();
    // Asks a yes-or-no question in a box ("No" by default); true for yes.
    bool pregunto(const QString& pregunta);

    Compartidos& compartidos_;
    NavegadorManifiestos modelo_;
    ModeloFilas* filasManif_ = nullptr;
    ModeloFilas* filasConoc_ = nullptr;
    std::vector<int> resultados_;
    QPointer<TFichaConocimiento> ficha_;
    int columnaOrden_ = 0;  // the shown column the bills are sorted by
    bool ascendente_ = true;
};

}  // namespace kalma
