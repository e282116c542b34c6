// The main window's handlers: open and read a workbook, import the checked guides, the manifest fields,
// check all and uncheck all.
#include <sys/stat.h>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "app/core/LectorGuias.h"
#include "app/core/LeoPlanilla.h"
#include "app/core/ManifiestosRecientes.h"
#include "app/core/RevisoGuias.h"
#include "app/gui/Adaptadores.h"
#include "app/gui/DialogoAbrir.h"
#include "app/gui/ModeloLista.h"
#include "app/gui/Navegador.h"
#include "app/gui/TForm1.h"
#include "catalogs/Monedas.h"
#include "data/DatabaseError.h"
#include "services/Errors.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// "#,##0.00" in the user's number format: thousands grouped, two decimals.
std::string formato_local(double valor) {
    QLocale local;
    local.setNumberOptions(local.numberOptions() & ~QLocale::OmitGroupSeparator);
    return local.toString(valor, 'f', 2).toStdString();
}

TDateTime fecha_de(const QDate& d) {
    return EncodeDate(d.year(), d.month(), d.day());
}

// True when `archivo` is a file this process holds open already: the SQLite database and its -wal and
// -shm files, when the user picks one of them by mistake. Reading it would open it through another
// descriptor, and closing that one drops every POSIX lock the process holds on the file, SQLite's among
// them. Looked up by device and inode, without opening anything.
// Runs `trabajo` on a thread of its own while the window keeps answering (and `reloj` shows its progress);
// answers the exception it ended with, if any.
std::exception_ptr corro_aparte(QTimer& reloj, const std::function<void()>& trabajo) {
    std::exception_ptr error;
    QEventLoop espera;
    std::thread hilo([&] {
        try {
            trabajo();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    reloj.start();
    espera.exec();
    hilo.join();
    reloj.stop();
    return error;
}

bool abierto_por_el_programa(const std::string& archivo) {
    struct stat elegido {};
    if (::stat(archivo.c_str(), &elegido) != 0 || !S_ISREG(elegido.st_mode)) return false;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        struct stat abierto {};
        if (::stat(fd.path().c_str(), &abierto) == 0 && abierto.st_dev == elegido.st_dev &&
            abierto.st_ino == elegido.st_ino)
            return true;
    }
    return false;
}

}  // namespace

std::string texto_guardadas(int guardadas, int marcadas, const std::string& manifiesto) {
    return std::to_string(guardadas) + " de " + std::to_string(marcadas) +
           (marcadas == 1 ? " guía guardada" : " guías guardadas") + " en el manifiesto " + manifiesto;
}

std::string texto_leidas(int leidas, const std::string& archivo) {
    return std::to_string(leidas) + (leidas == 1 ? " guía leída de " : " guías leídas de ") + archivo;
}

std::string texto_de_error(const std::exception& e) {
    const auto* base = dynamic_cast<const DatabaseError*>(&e);
    if (base && base->failure() == DbFailure::Locked)
        return "La base está bloqueada: otro programa está usando la base; ciérrelo o espere y vuelva a "
               "intentar.\n(" +
               std::string(e.what()) + ")";
    return e.what();
}

// Marks the window busy for one read or import: the open and import buttons are off and the stop button
// is shown meanwhile; afterwards the import button is on when some listed guide is checked. `pregunta` is
// what the stop button, Escape or closing the window asks meanwhile. A close asked for during the run
// follows it.
class TForm1::Ocupado {
  public:
    Ocupado(TForm1& f, const char* pregunta) : f_(f) {
        f_.ocupado_ = true;
        f_.preguntaDetener_ = pregunta;
        f_.detener_.store(false);
        f_.cerrarAlTerminar_ = false;
        f_.SpeedButton1->setEnabled(false);
        f_.boton->setEnabled(false);
        f_.VerManifiestos1->setEnabled(false);
        f_.btnDetener->show();
    }
    ~Ocupado() {
        f_.ocupado_ = false;
        f_.btnDetener->hide();
        f_.SpeedButton1->setEnabled(true);
        f_.VerManifiestos1->setEnabled(true);
        f_.actualizo_boton();
        if (f_.cambioPendiente_) {
            f_.cambioPendiente_ = false;
            f_.manifiestoChange();
        }
        if (f_.cerrarAlTerminar_) {
            f_.cerrarAlTerminar_ = false;
            f_.close();
        }
    }
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;

  private:
    TForm1& f_;
};

void TForm1::protegido(const std::function<void()>& cuerpo) {
    try {
        cuerpo();
    } catch (const FalloGuia& e) {
        std::string m = texto_de_error(e) + "\nConocimiento: " + e.Conocimiento;
        if (e.enManifiesto >= 0)
            m += "\nQuedaron guardadas " + std::to_string(e.enManifiesto) + " guías en el manifiesto.";
        muestro_error(m);
    } catch (const std::exception& e) {
        muestro_error(texto_de_error(e));
    }
}

QString TForm1::pido_archivo() {
    if (abrir->exec() != QDialog::Accepted || abrir->selectedFiles().isEmpty()) return {};
    return abrir->selectedFiles().front();
}

void TForm1::SpeedButton1Click() {
    if (ocupado_) return;
    const QString archivo = pido_archivo();
    if (archivo.isEmpty()) return;
    abro_planilla(QFile::encodeName(archivo).toStdString());
}

void TForm1::abro_planilla(const std::string& archivo) {
    protegido([&] { leo_planilla(archivo); });
}

void TForm1::leo_planilla(const std::string& archivo) {
    if (ocupado_) return;
    if (abierto_por_el_programa(archivo))
        throw WorkbookError("El archivo " + std::filesystem::path(archivo).filename().string() +
                            " es la base de datos que el programa tiene abierta, no una planilla");
    Ocupado ocupado(*this, kDetenerLectura);
    const bool barraVisible = !barra->isHidden();
    const int barraAntes = barra->value();
    const QString statusAntes = status->text();

    // The read runs on a thread of its own while this one goes on handling the window's events, so even
    // opening a large workbook does not freeze it. Meanwhile the window keeps off the connection, the
    // catalogs and the guides (the busy mark defers the manifest lookup and refuses another read or an
    // import), and the reader's progress comes back through two counters that a timer shows here.
    // The answer to go on is the user's: Escape or closing the window, asked here.
    struct Contadores : Avance {
        explicit Contadores(TForm1& f) : form(f) {}
        TForm1& form;
        std::atomic<int> hechas{-1}, total{0};
        bool inicio(int filas) override {
            total.store(filas);
            hechas.store(0);
            form.espero_pausa();
            return !form.detener_.load();
        }
        bool paso(int filas, int) override {
            hechas.store(filas);
            form.espero_pausa();
            return !form.detener_.load();
        }
    } contadores(*this);
    std::atomic<int>& hechas = contadores.hechas;
    std::atomic<int>& total = contadores.total;
    Lectura lectura;
    lectura.tipo = tipomanif->currentIndex();
    lectura.fecha = fecha_de(fechaManif->date());
    lectura.formato = formato_local;
    lectura.avance = &contadores;
    const std::string masterLeido = master->text().toStdString();

    BarraQt progreso(*barra);
    bool abierta = false;
    auto muestro_avance = [&] {
        const int filas = hechas.load();
        if (filas < 0) return;
        if (!abierta) {
            // The workbook is open: the bar and the status show that the guides are being read.
            abierta = true;
            barra->setValue(0);
            barra->show();
            status->setText(kProcesandoGuias);
        }
        avanzo_barra(filas, total.load(), &progreso);
    };
    QTimer reloj;
    reloj.setInterval(30);
    connect(&reloj, &QTimer::timeout, this, muestro_avance);

    // The list and the guides get what was read only when the whole read succeeded and found guides:
    // a broken or empty workbook leaves them as they were.
    TGuias leidas;
    ListModel nuevas;
    std::string textoStatus = statusAntes.toStdString();
    ResultadoLectura resultado;
    const std::exception_ptr error = corro_aparte(reloj, [&] {
        resultado = kalma::leo_planilla(compartidos_, archivo, lectura, leidas, nuevas, textoStatus);
        // What the clerk checks before importing: each guide's findings, and those stored before.
        if (!resultado.detenida) reviso_guias(compartidos_, leidas, lectura.tipo, masterLeido, nuevas);
    });
    const QString nombre = QString::fromStdString(std::filesystem::path(archivo).filename().string());
    // A stop the user confirmed after the last row was read (while the guides were being checked, or
    // before this thread saw the read end) still leaves the list as it was.
    if (!error && detener_.load()) resultado.detenida = true;
    if (error || resultado.detenida) {
        // A failed or stopped read leaves the bar, the list and its file as they were; after a failure the
        // status line says which file was not read and which one the list still holds.
        barra->setValue(barraAntes);
        barra->setVisible(barraVisible);
        status->setText(statusAntes);
        if (error) {
            status->setText(filas_->rowCount() == 0
                                ? "No se pudo leer " + nombre
                                : "No se pudo leer " + nombre + "; la lista sigue con las guías de " +
                                      QFileInfo(archivoLista->toolTip()).fileName());
            std::rethrow_exception(error);
        }
        return;
    }
    if (leidas.Count() == 0) {
        barra->setVisible(barraVisible);
        status->setText(kPlanillaSinGuias);
        status->setToolTip(QString());
        return;
    }
    guias = std::move(leidas);
    muestro_avance();
    filas_->reemplazo(std::move(nuevas));
    barra->show();
    status->setText(QString::fromStdString(texto_leidas(guias.Count(), nombre.toStdString())));
    archivoLista->setText("Guías de " + nombre);
    archivoLista->setToolTip(QFile::decodeName(archivo.c_str()));
    // Guides whose shipment states no pieces keep the weight as read; the status line says which.
    QStringList sinProrratear;
    for (const auto& c : resultado.sinProrratear) sinProrratear << QString::fromStdString(c);
    status->setToolTip(sinProrratear.isEmpty()
                           ? QString()
                           : "Peso sin prorratear (sin bultos de embarque): " + sinProrratear.join(", "));
    muestro_observaciones(resultado);
}

void TForm1::muestro_observaciones(const ResultadoLectura& resultado) {
    // What the read left behind or cut, and the guides it could not take (listed unchecked): said on the
    // status line, whole in its tip, and in a box before anything is imported.
    int conErrores = 0;
    for (const TGuia& g : guias) conErrores += g.errores.empty() ? 0 : 1;
    if (resultado.avisos.empty() && conErrores == 0) return;
    QString linea = status->text();
    if (!resultado.avisos.empty()) {
        linea += " — " + QString::fromStdString(resultado.avisos.front());
        if (resultado.avisos.size() > 1)
            linea += QStringLiteral(" (y %1 avisos más)").arg(resultado.avisos.size() - 1);
    }
    if (conErrores > 0)
        linea += conErrores == 1 ? QStringLiteral(" — 1 guía con errores, sin marcar")
                                 : QStringLiteral(" — %1 guías con errores, sin marcar").arg(conErrores);
    status->setText(linea);

    constexpr std::size_t kEnLaCaja = 20;
    QStringList partes;
    if (conErrores > 0) partes << QString::fromStdString(mensaje_guias_con_errores(guias, kEnLaCaja));
    for (std::size_t i = 0; i < resultado.avisos.size() && i < kEnLaCaja; ++i)
        partes << QString::fromStdString(resultado.avisos[i]);
    if (resultado.avisos.size() > kEnLaCaja)
        partes << QStringLiteral("Y %1 avisos más.").arg(resultado.avisos.size() - kEnLaCaja);
    const QString todo = partes.join("\n\n");
    status->setToolTip(status->toolTip().isEmpty() ? todo : status->toolTip() + "\n\n" + todo);
    aviso(todo);
}

void TForm1::botonClick() {
    if (ocupado_) return;
    protegido([&] {
        CamposManifiesto campos;
        campos.numero = manifiesto->currentText().toStdString();
        campos.fecha = fecha_de(fechaManif->date());
        campos.master = master->text().toStdString();
        campos.tipo = tipomanif->currentIndex();
        campos.transportista = RutTransportista->text().toStdString();
        campos.partida = partida->text().toStdString();
        campos.destino = destino->text().toStdString();
        if (const auto fallo = verifico_campos(campos)) {
            muestro_error(fallo->mensaje);
            switch (fallo->campo) {
                case CampoManifiesto::Manifiesto:
                    manifiesto->setFocus();
                    break;
                case CampoManifiesto::Master:
                    master->setFocus();
                    break;
                case CampoManifiesto::Partida:
                    partida->setFocus();
                    break;
                case CampoManifiesto::Destino:
                    destino->setFocus();
                    break;
            }
            return;
        }

        // Row i of the list stands for guide i; the rows' check marks as they are when the run starts.
        std::vector<bool> marcadas(static_cast<size_t>(guias.Count()), false);
        for (const ListRow& fila : filas_->filas().rows)
            if (fila.data >= 0 && fila.data < guias.Count())
                marcadas[static_cast<size_t>(fila.data)] =
                    fila.checked && guias.Get_item(static_cast<int>(fila.data)).errores.empty();
        int total = 0;
        for (bool m : marcadas) total += m ? 1 : 0;
        // Checked guides already stored in another manifest: a mistyped manifest number would store the
        // flight twice, so the clerk says first whether they go into this one too.
        if (const auto repetidas = guias_repetidas(compartidos_.db(), guias, marcadas, campos);
            !repetidas.empty() &&
            !pregunto(QString::fromStdString(pregunta_repetidas(repetidas, campos.numero))))
            return;

        Ocupado ocupado(*this, kDetenerImportacion);

        // The run goes on a thread of its own, as the read does, so the window keeps repainting and
        // handling what the user does (even while the database is locked by another program and a
        // statement waits for it). Meanwhile the window keeps off the query object and the guides.
        struct Contador : Avance {
            explicit Contador(TForm1& f) : form(f) {}
            TForm1& form;
            std::atomic<int> guardadas{0};
            bool inicio(int) override {
                form.espero_pausa();
                return !form.detener_.load();
            }
            bool paso(int hechas, int) override {
                guardadas.store(hechas);
                form.espero_pausa();
                return !form.detener_.load();
            }
            bool paso_sin_espera(int hechas, int) override {
                guardadas.store(hechas);
                return !form.detener_.load();
            }
            bool en_pausa() override {
                std::lock_guard<std::mutex> l(form.pausaMutex_);
                return form.pausada_;
            }
        } contador(*this);
        std::atomic<int>& guardadas = contador.guardadas;
        BarraQt progreso(*barra);
        avanzo_barra(0, total, &progreso);
        barra->show();
        QTimer reloj;
        reloj.setInterval(30);
        connect(&reloj, &QTimer::timeout, this, [&] { avanzo_barra(guardadas.load(), total, &progreso); });
        ResultadoImportacion resultado;
        const std::exception_ptr error =
            corro_aparte(reloj, [&] { resultado = importo_guias(Cons, guias, marcadas, campos, &contador); });
        avanzo_barra(guardadas.load(), total, &progreso);
        if (error) {
            // The bar stays shown and the button enabled, so the user can run it again; the status line
            // says how far it got.
            try {
                std::rethrow_exception(error);
            } catch (const FalloGuia& e) {
                muestro_resultado(e.guardadas, total, campos.numero);
                throw;
            }
        }
        muestro_resultado(resultado.guardadas, total, campos.numero);
        barra->hide();
    });
}

void TForm1::muestro_resultado(int guardadas, int marcadas, const std::string& manifiesto) {
    const std::string texto = texto_guardadas(guardadas, marcadas, manifiesto);
    status->setText(QString::fromStdString(texto));
    status->setToolTip(QString::fromStdString(texto));  // the line is narrow; the tip shows it whole
}

void TForm1::manifiestoChange() {
    // The query object belongs to the run in progress; the lookup follows when it ends.
    if (ocupado_) {
        cambioPendiente_ = true;
        return;
    }
    protegido([&] {
        QLineEdit* const campos[] = {RutTransportista, partida, destino};
        const auto datos = doy_ultimo_manifiesto(Cons, manifiesto->currentText().toStdString());
        if (!datos) {
            // The completion passes through stored numbers while a new one is typed: what a stored
            // manifest filled in goes with it, and what the user typed into a field stays.
            for (size_t i = 0; i < std::size(campos); ++i)
                if (llenados_[i] && campos[i]->text() == *llenados_[i]) campos[i]->clear();
            llenados_ = {};
            return;
        }
        const std::string* valores[] = {&datos->transportista, &datos->partida, &datos->destino};
        for (size_t i = 0; i < std::size(campos); ++i) {
            campos[i]->setText(QString::fromStdString(*valores[i]));
            llenados_[i] = campos[i]->text();  // as the field holds it (cut to its length limit)
        }
    });
}

void TForm1::cargo_manifiestos() {
    ComboModel numeros;
    kalma::cargo_manifiestos(Cons, numeros, Date());
    {
        // Filling the items leaves the typed text empty and looks nothing up.
        const QSignalBlocker bloqueo(manifiesto);
        agrego_items(*manifiesto, numeros);
        manifiesto->setCurrentIndex(-1);
        manifiesto->setEditText(QString());
    }
    fechaManif->setDate(QDate::currentDate());
}

void TForm1::ClickearTodos1Click() {
    filas_->marco_todas(true);
}

void TForm1::DesclickearTodos1Click() {
    filas_->marco_todas(false);
}

void TForm1::VerManifiestos1Click() {
    if (ocupado_) return;
    if (navegador_) {
        navegador_->raise();
        navegador_->activateWindow();
        return;
    }
    protegido([this] {
        navegador_ = new TNavegador(compartidos_, this);
        navegador_->show();
    });
}

void TForm1::actualizo_totales() {
    if (filas_->rowCount() == 0) {
        for (QLabel* panel : {panelListadas, panelMarcadas}) {
            panel->clear();
            panel->setToolTip({});
        }
        return;
    }
    StatusBarModel barraTotales;
    muestro_totales(
        guias, filas_->filas(), barraTotales,
        [this](int codigo) {
            auto it = nombresMoneda_.find(codigo);
            if (it == nombresMoneda_.end())
                it = nombresMoneda_.emplace(codigo, compartidos_.monedas().doy_nombre(codigo)).first;
            return it->second;
        },
        formato_local);
    // A value wider than its line (many currencies) is read whole in the tip.
    panelListadas->setText(QString::fromStdString(barraTotales.panel(0)));
    panelListadas->setToolTip(panelListadas->text());
    panelMarcadas->setText(QString::fromStdString(barraTotales.panel(1)));
    panelMarcadas->setToolTip(panelMarcadas->text());
}

}  // namespace kalma
