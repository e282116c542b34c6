// importacionKalma: the window that reads a courier's manifest workbook and imports its checked guides.
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

#include "app/gui/MensajeCaja.h"
#include "app/gui/Programa.h"
#include "app/gui/TForm1.h"
#include "app/gui/Traducciones.h"
#include "services/Settings.h"

int main(int argc, char** argv) {
    // The arguments as given, before Qt takes out the options it knows.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            // Before the window toolkit starts: the help needs no display.
            std::fputs(kalma::kUsoVentana, stdout);
            return 0;
        }
    QApplication app(argc, argv);
    QApplication::setApplicationName("importacionKalma");
    QApplication::setApplicationVersion(KALMA_VERSION);
    kalma::seteo_programa("importacionKalma");
    kalma::instalo_traducciones(app);

    kalma::MensajeCaja caja;
    kalma::seteo_mensaje_error(&caja);

    kalma::Programa programa;
    if (const int rc = programa.FormCreate(args); rc != 0) return rc;
    programa.form()->show();
    // The workbook named on the command line, without the options Qt took for itself (-platform X).
    std::vector<std::string> sinOpcionesQt;
    for (const QString& a : QApplication::arguments().mid(1))
        sinOpcionesQt.push_back(QFile::encodeName(a).toStdString());
    programa.abro_planilla_de_argumentos(sinOpcionesQt);
    const int rc = app.exec();
    kalma::seteo_mensaje_error(nullptr);
    return rc;
}
