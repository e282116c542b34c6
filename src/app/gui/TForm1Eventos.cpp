// The main window's handlers: open and read a workbook, import the checked guides, the manifest fields,
// check all and uncheck all.
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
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
#include <thread>

#include "app/core/ImportoGuias.h"
#include "app/core/LeoPlanilla.h"
#include "app/core/ManifiestosRecientes.h"
#include "app/gui/Adaptadores.h"
#include "app/gui/ModeloLista.h"
#include "app/gui/TForm1.h"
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

}  // namespace

// Marks the window busy for one read or import: the open and import buttons are off meanwhile, and the
// import button gets back its former state unless the run decides otherwise.
class TForm1::Ocupado {
  public:
    explicit Ocupado(TForm1& f) : f_(f), botonFinal_(f.boton->isEnabled()) {
        f_.ocupado_ = true;
        f_.SpeedButton1->setEnabled(false);
        f_.boton->setEnabled(false);
    }
    ~Ocupado() {
        f_.ocupado_ = false;
        f_.SpeedButton1->setEnabled(true);
        f_.boton->setEnabled(botonFinal_);
        if (f_.cambioPendiente_) {
            f_.cambioPendiente_ = false;
            f_.manifiestoChange();
        }
    }
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;
    void boton_al_final(bool habilitado) { botonFinal_ = habilitado; }

  private:
    TForm1& f_;
    bool botonFinal_;
};

void TForm1::protegido(const std::function<void()>& cuerpo) {
    try {
        cuerpo();
    } catch (const FalloGuia& e) {
        muestro_error(std::string(e.what()) + "\nConocimiento: " + e.Conocimiento);
    } catch (const std::exception& e) {
        muestro_error(e.what());
    }
}

void TForm1::dejo_pasar_eventos() {
    QCoreApplication::processEvents();
}

QString TForm1::pido_archivo() {
    if (abrir->exec() != QDialog::Accepted || abrir->selectedFiles().isEmpty()) return {};
    return abrir->selectedFiles().front();
}

void TForm1::SpeedButton1Click() {
    if (ocupado_) return;
    const QString archivo = pido_archivo();
    if (archivo.isEmpty()) return;
    protegido([&] { leo_planilla(QFile::encodeName(archivo).toStdString()); });
}

void TForm1::leo_planilla(const std::string& archivo) {
    if (ocupado_) return;
    Ocupado ocupado(*this);
    const bool barraVisible = !barra->isHidden();
    const QString statusAntes = status->text();

    // The read runs on a thread of its own while this one goes on handling the window's events, so even
    // opening a large workbook does not freeze it. Meanwhile the window keeps off the connection, the
    // catalogs and the guides (the busy mark defers the manifest lookup and refuses another read or an
    // import), and the reader's progress comes back through two counters that a timer shows here.
    struct Contadores : Avance {
        std::atomic<int> hechas{-1}, total{0};
        bool inicio(int filas) override {
            total.store(filas);
            hechas.store(0);
            return true;
        }
        bool paso(int filas, int) override {
            hechas.store(filas);
            return true;
        }
    } contadores;
    std::atomic<int>& hechas = contadores.hechas;
    std::atomic<int>& total = contadores.total;
    Lectura lectura;
    lectura.tipo = tipomanif->currentIndex();
    lectura.fecha = fecha_de(fechaManif->date());
    lectura.formato = formato_local;
    lectura.avance = &contadores;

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

    // The list gets the new rows only when the whole read succeeded; the guides likewise (the reader
    // swaps them in at its end).
    ListModel nuevas;
    std::string textoStatus = statusAntes.toStdString();
    ResultadoLectura resultado;
    std::exception_ptr error;
    QEventLoop espera;
    std::thread hilo([&] {
        try {
            resultado = kalma::leo_planilla(compartidos_, archivo, lectura, guias, nuevas, textoStatus);
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    reloj.start();
    espera.exec();
    hilo.join();
    reloj.stop();
    if (error) {
        barra->setVisible(barraVisible);
        status->setText(statusAntes);
        std::rethrow_exception(error);
    }
    muestro_avance();
    filas_->reemplazo(std::move(nuevas));
    barra->show();
    status->setText(QString::fromStdString(textoStatus));
    // Guides whose shipment states no pieces keep the weight as read; the status line says which.
    QStringList sinProrratear;
    for (const auto& c : resultado.sinProrratear) sinProrratear << QString::fromStdString(c);
    status->setToolTip(sinProrratear.isEmpty()
                           ? QString()
                           : "Peso sin prorratear (sin bultos de embarque): " + sinProrratear.join(", "));
    ocupado.boton_al_final(filas_->rowCount() > 0);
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

        Ocupado ocupado(*this);
        // Row i of the list stands for guide i; the rows' check marks as they are when the run starts.
        std::vector<bool> marcadas(static_cast<size_t>(guias.Count()), false);
        for (const ListRow& fila : filas_->filas().rows)
            if (fila.data >= 0 && fila.data < guias.Count())
                marcadas[static_cast<size_t>(fila.data)] = fila.checked;

        struct Barra : Avance {
            BarraQt progreso;
            explicit Barra(TForm1& f) : progreso(*f.barra, [&f] { f.dejo_pasar_eventos(); }) {}
            bool paso(int guardadas, int total) override {
                avanzo_barra(guardadas, total, &progreso);
                return true;
            }
        } avance(*this);
        barra->show();
        // On a failure the bar stays shown and the button enabled, so the user can run it again.
        importo_guias(Cons, guias, marcadas, campos, &avance);
        barra->hide();
        ocupado.boton_al_final(false);
    });
}

void TForm1::manifiestoChange() {
    // The query object belongs to the run in progress; the lookup follows when it ends.
    if (ocupado_) {
        cambioPendiente_ = true;
        return;
    }
    protegido([&] {
        const auto datos = doy_ultimo_manifiesto(Cons, manifiesto->currentText().toStdString());
        if (!datos) return;
        RutTransportista->setText(QString::fromStdString(datos->transportista));
        partida->setText(QString::fromStdString(datos->partida));
        destino->setText(QString::fromStdString(datos->destino));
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

}  // namespace kalma
