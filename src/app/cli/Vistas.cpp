// kalma vistas mostrar: the configured columns of the bill lists, shown ones by position and hidden ones
// last.
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/cli/OpcionesManifiesto.h"
#include "records/CouVistas.h"

namespace kalma::cli {
namespace {

// Parses the options, connects, loads the VISTASCONOC columns and prints them either as JSON or as
// a tab-separated table with a header row. The first non-zero exit code met is returned.
int mostrar(const QStringList& args) {
    Opciones parser("vistas mostrar",
                    "Muestra las columnas configuradas de las listas de conocimientos (VISTASCONOC): las "
                    "visibles por posición y las ocultas al final.");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("json", "En JSON: una lista con un objeto por columna."));
    if (const auto salida = parser.analizo(args)) return *salida;
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    T_cou_vistas vistas(&db);
    // The order comes from ordeno, and both output forms print in that order.
    vistas.ordeno();
    if (parser.isSet("json")) {
        std::cout << "[";
        bool primero = true;
        for (const auto& v : vistas) {
            // Text fields are quoted through json_texto, while numbers and the visible flag are
            // written bare. Every object after the first is preceded by a comma and a new line.
            std::cout << (primero ? "" : ",\n ") << "{\"id\": " << v.id
                      << ", \"nombre\": " << json_texto(v.nombre) << ", \"campo\": " << json_texto(v.campo)
                      << ", \"posicion\": " << v.posicion
                      << ", \"visible\": " << (v.visible ? "true" : "false")
                      << ", \"tipo\": " << json_texto(v.tipo) << ", \"decimales\": " << v.decimales
                      << ", \"ancho\": " << v.ancho << "}";
            primero = false;
        }
        std::cout << "]\n";
    } else {
        std::cout << "Posición\tTítulo\tCampo\tTipo\tDecimales\tAncho\tVisible\n";
        for (const auto& v : vistas)
            std::cout << v.posicion << "\t" << v.nombre << "\t" << v.campo << "\t" << v.tipo << "\t"
                      << v.decimales << "\t" << v.ancho << "\t" << (v.visible ? "sí" : "no") << "\n";
    }
    return termino();
}

Registro registro({"vistas mostrar", "Muestra las columnas configuradas de las listas de conocimientos",
                   mostrar});

}  // namespace
}  // namespace kalma::cli
