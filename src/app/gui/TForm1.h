#pragma once
// The main window: the list of guides read from a manifest workbook, the manifest fields, the open and
// import buttons. Controls carry the names the rest of the program and the tests look them up by.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/core/Guias.h"
#include "data/DBConn.h"
#include "data/TImpQuery.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;

namespace kalma {

class Compartidos;
class DialogoAbrir;
class TNavegador;
class ModeloLista;
struct ResultadoLectura;

// What the window asks before it stops a run (on Escape, or when it is closed during one).
inline constexpr const char* kDetenerImportacion = "¿Detener la importación?";
inline constexpr const char* kDetenerLectura = "¿Detener la lectura de la planilla?";

// The status line after an import: "3 de 3 guías guardadas en el manifiesto UX77", "2 de 5 guías
// guardadas en ..." when the run ended before the last checked guide, "1 de 1 guía guardada en ...".
std::string texto_guardadas(int guardadas, int marcadas, const std::string& manifiesto);
// The status line after a read: "48 guías leídas de manifiesto.xlsx", "1 guía leída de ...".
std::string texto_leidas(int leidas, const std::string& archivo);
// What the window says of a database error: a locked database gets what to do about it.
std::string texto_de_error(const std::exception& e);

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    // The window's part of the start-up: its query object on the shared connection, the empty guide
    // collection, and the manifest fields filled from the database. `compartidos` outlives the window.
    explicit TForm1(Compartidos& compartidos, QWidget* parent = nullptr);
    ~TForm1() override;

    // Reads a workbook into the guides and the list. Throws on failure, leaving both as they were; the
    // status line then says which file could not be read and which one the list still holds.
    void leo_planilla(const std::string& archivo);
    // Reads a workbook as the open button does, showing a failure in the error box.
    void abro_planilla(const std::string& archivo);

    // True while a read or an import runs (a second one cannot start then).
    bool ocupado() const { return ocupado_; }
    const TGuias& Guias() const { return guias; }
    ModeloLista& filas() { return *filas_; }

    QTableView* lista = nullptr;
    QProgressBar* barra = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* manifiesto = nullptr;
    QDateEdit* fechaManif = nullptr;
    QLineEdit* master = nullptr;
    QLineEdit* partida = nullptr;
    QComboBox* tipomanif = nullptr;
    QLineEdit* RutTransportista = nullptr;
    QLineEdit* destino = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* boton = nullptr;
    QPushButton* btnLog = nullptr;
    // Shown while a read or an import runs: asks whether to stop it, as Escape does.
    QPushButton* btnDetener = nullptr;
    // The workbook whose guides the list holds.
    QLabel* archivoLista = nullptr;
    QLabel* status = nullptr;
    // The status bar of the guide list: the totals of the listed guides (panel 0) and of the checked ones
    // (panel 1), kept up to date as guides are checked.
    QLabel* panelListadas = nullptr;
    QLabel* panelMarcadas = nullptr;
    DialogoAbrir* abrir = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* ClickearTodos1 = nullptr;
    QAction* DesclickearTodos1 = nullptr;
    // Opens the browser of the stored manifests.
    QAction* VerManifiestos1 = nullptr;

  public slots:
    void SpeedButton1Click();
    void botonClick();
    void manifiestoChange();
    void ClickearTodos1Click();
    void DesclickearTodos1Click();
    // Opens the manifest browser (one at a time); not while a read or an import runs.
    void VerManifiestos1Click();

  protected:
    // Runs the open dialog; the chosen file, or empty when the user cancels.
    virtual QString pido_archivo();
    // Asks a yes-or-no question in a box; true for yes.
    virtual bool pregunto(const QString& pregunta);
    // Tells something the user must know before going on, in a box with a warning icon.
    virtual void aviso(const QString& texto);
    void showEvent(QShowEvent* e) override;
    // During a read or an import, closing the window or Escape asks whether to stop it; on yes the read
    // stops leaving the list as it was, the import after the guide being stored, and a close follows.
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    class Ocupado;
    void construyo_controles();
    void construyo_lista();
    void cargo_manifiestos();
    // Runs a handler's body; an error that escapes it is shown with its text and the window goes on.
    void protegido(const std::function<void()>& cuerpo);
    void muestro_resultado(int guardadas, int marcadas, const std::string& manifiesto);
    // After a read: its warnings and the guides it could not take, on the status line and in a box.
    void muestro_observaciones(const ResultadoLectura& resultado);
    // Asks whether to stop the run in progress (once per run); `cerrar` closes the window after it. The
    // run waits while the question is shown.
    void pido_detener(bool cerrar);
    // The import button is on whenever some listed guide is checked and no run is going.
    void actualizo_boton();
    // The totals of the listed and of the checked guides in the status bar.
    void actualizo_totales();
    // Called by the run's thread before each step: waits while a question about stopping is shown.
    void espero_pausa();
    void pongo_pausa(bool puesta);

    Compartidos& compartidos_;
    TImpQuery Cons;
    TGuias guias;
    ModeloLista* filas_ = nullptr;
    bool ocupado_ = false;
    const char* preguntaDetener_ = kDetenerImportacion;  // for the run in progress
    std::mutex pausaMutex_;
    std::condition_variable pausaCambio_;
    bool pausada_ = false;
    // Read by the run's thread after each row or guide: the user asked to stop.
    std::atomic<bool> detener_{false};
    bool cerrarAlTerminar_ = false;  // the window was closed during the run and closes when it ends
    bool centrada_ = false;
    QPointer<TNavegador> navegador_;
    bool cambioPendiente_ = false;  // a manifest number typed while a run held the query object
    // What the last stored manifest put into the carrier, departure and destination fields.
    std::array<std::optional<QString>, 3> llenados_;
    std::map<int, std::string> nombresMoneda_;  // names of the currencies the totals show, asked once
};

}  // namespace kalma
