// The window's read and import of a large manifest, timed, with how long the window went without handling
// its events (the longest gap between ticks of a 5 ms timer) during each: what a user feels as a freeze.
// Usage: ventana_lectura_bench planilla [alias]   (runs offscreen unless QT_QPA_PLATFORM says otherwise;
// the import writes manifest BENCH-VENTANA into the database of the alias)
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/core/Arranque.h"
#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/LeoPlanilla.h"
#include "app/gui/ModeloLista.h"
#include "app/gui/TForm1.h"
#include "services/Models.h"
#include "services/Utilidades.h"

using namespace kalma;

namespace {

// Records the longest wait between timer ticks while a job runs.
struct Pulso {
    QTimer timer;
    QElapsedTimer reloj;
    qint64 ultimo = 0, peor = 0;
    int ticks = 0;
    Pulso() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 ahora = reloj.elapsed();
            peor = std::max(peor, ahora - ultimo);
            ultimo = ahora;
            ++ticks;
        });
    }
    template <class F>
    double mido(F&& trabajo) {
        reloj.start();
        ultimo = peor = 0;
        ticks = 0;
        timer.start();
        trabajo();
        const double ms = static_cast<double>(reloj.nsecsElapsed()) / 1e6;
        timer.stop();
        peor = std::max(peor, reloj.elapsed() - ultimo);
        return ms;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s planilla [alias]\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string planilla = argv[1];
    const std::string alias = argc > 2 ? argv[2] : kAliasPorDefecto;
    try {
        DBConn db;
        if (!conecto_base(db, alias)) {
            std::fprintf(stderr, "%s\n", kNoSeConecto);
            return 1;
        }
        Compartidos compartidos(db);
        TForm1 form(compartidos);
        form.show();
        QApplication::processEvents();

        Pulso pulso;
        TGuias guias;
        ListModel lista;
        std::string status;
        const double core =
            pulso.mido([&] { leo_planilla(compartidos, planilla, Lectura{}, guias, lista, status); });
        const qint64 corePeor = pulso.peor;

        const double ventana = pulso.mido([&] {
            form.leo_planilla(planilla);
            QApplication::processEvents();  // the list painted with its new rows
        });
        std::printf("rows in list %d\n", form.filas().rowCount());
        std::printf("core read alone      %8.1f ms, no events handled (longest gap %lld ms)\n", core,
                    static_cast<long long>(corePeor));
        std::printf("window read + paint  %8.1f ms, longest gap %lld ms, %d timer ticks\n", ventana,
                    static_cast<long long>(pulso.peor), pulso.ticks);

        form.manifiesto->setEditText("BENCH-VENTANA");
        form.master->setText("BENCH");
        form.partida->setText("US MIA");
        form.destino->setText("UY MVD");
        std::vector<std::string> mensajes;
        struct Anoto : MensajeError {
            std::vector<std::string>& m;
            explicit Anoto(std::vector<std::string>& v) : m(v) {}
            void muestro_error(const std::string& t) override { m.push_back(t); }
        } anoto(mensajes);
        seteo_mensaje_error(&anoto);
        const double importo = pulso.mido([&] { form.botonClick(); });
        seteo_mensaje_error(nullptr);
        if (!mensajes.empty()) {
            std::fprintf(stderr, "%s\n", mensajes.front().c_str());
            return 1;
        }
        std::printf("window import        %8.1f ms (%.0f guides/s), longest gap %lld ms, %d timer ticks\n",
                    importo, form.filas().rowCount() / (importo / 1000.0), static_cast<long long>(pulso.peor),
                    pulso.ticks);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
