// kalma probar-conexion: connects as the window's start-up does and prints the engine name.
#include <QCommandLineParser>
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/core/Arranque.h"

namespace kalma::cli {
namespace {

int probarConexion(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Conecta con la base Courier y muestra su motor.");
    parser.addHelpOption();
    agrego_opcion_alias(parser);
    parser.process(sin_alias_barra(args));
    DBConn db;
    if (!conecto_base(db, alias_elegido(parser, args))) {
        std::cerr << kNoSeConecto << "\n";
        return kSinBase;
    }
    std::cout << (db.TipoMotor.empty() ? "(motor desconocido)" : db.TipoMotor) << "\n";
    return kOk;
}

Registro registro({"probar-conexion", "Conecta con la base Courier y muestra su motor", probarConexion});

}  // namespace
}  // namespace kalma::cli
