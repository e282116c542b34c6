// kalma probar-conexion: connects as the window's start-up does and prints the engine name. When the
// settings name a remote data service, connects through it instead and says so.
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/core/Arranque.h"
#include "data/DBSettings.h"

namespace kalma::cli {
namespace {

int probarConexion(const QStringList& args) {
    Opciones parser("probar-conexion", "Conecta con la base Courier y muestra su motor.");
    parser.agrego_alias();
    if (const auto salida = parser.analizo(args)) return *salida;
    DBConn db;
    if (!namedDataService().empty()) {
        TDBParameters p;
        p.Alias = parser.alias();
        p.Username = "sysdba";
        p.Password = defaultDatabasePassword();
        p.Tipo = BdWebData;
        if (!db.Connect(p)) {
            std::cerr << kNoSeConecto << "\n" << db.ConnectError() << "\n";
            return kSinBase;
        }
        std::cout << "Servicio de datos " << db.Host << "\n";
        return kOk;
    }
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    std::cout << (db.TipoMotor().empty() ? "(motor desconocido)" : db.TipoMotor()) << "\n";
    return kOk;
}

Registro registro({"probar-conexion", "Conecta con la base Courier y muestra su motor", probarConexion});

}  // namespace
}  // namespace kalma::cli
