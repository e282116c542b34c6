// Picture of the window with a workbook read into it, for the README: the real window on Qt's offscreen
// platform, its own pixels grabbed, so what it shows is what the workbook holds.
// Uso: captura_ventana /ALIAS=ORIGEN PLANILLA SALIDA.png
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/gui/MensajeCaja.h"
#include "app/gui/Programa.h"
#include "app/gui/TForm1.h"
#include "app/gui/Traducciones.h"
#include "services/Settings.h"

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
    if (argc != 4) {
        std::cerr << "Uso: captura_ventana /ALIAS=ORIGEN PLANILLA SALIDA.png\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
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
    try {
        f.leo_planilla(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // The manifest fields as a clerk fills them in.
    f.manifiesto->setEditText("UX 1234");
    f.master->setText("369-1234 5675");
    f.partida->setText("US MIA");
    f.RutTransportista->setText("210000000019");
    f.destino->setText("UY MVD");
    QTest::qWait(200);
    if (mensajes.fallo || !f.grab().save(QString::fromLocal8Bit(argv[3]), "PNG")) return 1;
    kalma::seteo_mensaje_error(nullptr);
    return 0;
}
