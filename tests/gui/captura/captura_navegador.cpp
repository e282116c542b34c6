// Picture of the manifest browser for the README: the real program's start-up, the browser opened from the
// main window's pop-up menu, the newest manifest chosen, its pixels grabbed as it draws itself.
// Uso: captura_navegador /ALIAS=ORIGEN SALIDA.png
#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QTableView>
#include <QTest>
#include <iostream>
#include <string>

#include "app/gui/Navegador.h"
#include "app/gui/NavegadorModelo.h"
#include "app/gui/Programa.h"
#include "app/gui/TForm1.h"
#include "app/gui/Traducciones.h"
#include "services/Settings.h"
#include "services/Utilidades.h"

namespace {

class MensajeConsola : public kalma::MensajeError {
  public:
    void muestro_error(const std::string& text) override {
        std::cerr << text << "\n";
        fallo = true;
    }
    bool fallo = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Uso: captura_navegador /ALIAS=ORIGEN SALIDA.png\n";
        return 2;
    }
    QApplication app(argc, argv);
    kalma::seteo_programa("importacionKalma");
    kalma::instalo_traducciones(app);
    MensajeConsola mensajes;
    kalma::seteo_mensaje_error(&mensajes);

    kalma::Programa programa;
    if (programa.FormCreate({argv[1]}) != 0) return 1;
    kalma::TForm1& f = *programa.form();
    f.show();
    if (!QTest::qWaitForWindowExposed(&f)) return 1;
    f.VerManifiestos1->trigger();
    auto* n = f.findChild<kalma::TNavegador*>();
    if (!n || !QTest::qWaitForWindowExposed(n)) return 1;
    // The newest manifest (the row after the bills without one), and its first bill.
    if (n->filas_manifiestos().rowCount() > 1) {
        n->manifiestos->setCurrentIndex(n->filas_manifiestos().index(1, 0));
        n->conocimientos->setCurrentIndex(n->filas_conocimientos().index(0, 0));
    }
    QTest::qWait(300);
    if (mensajes.fallo || !n->grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) return 1;
    kalma::seteo_mensaje_error(nullptr);
    return 0;
}
