// kalma manifiesto xml: writes the XML of a stored manifest with its bills and prints the path written.
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/core/Compartidos.h"
#include "records/ConocImport.h"
#include "services/Errors.h"

namespace kalma::cli {
namespace {

int xml(const QStringList& args) {
    Opciones parser("manifiesto xml",
                    "Escribe el XML de un manifiesto guardado con sus conocimientos y muestra dónde lo "
                    "escribió. Sin --salida va a la carpeta de datos del programa, con un nombre libre: "
                    "nunca reemplaza un archivo.");
    parser.agrego_alias();
    parser.agrego(
        QCommandLineOption("salida", "El archivo a escribir; si ya existe no se reemplaza.", "ARCHIVO"));
    parser.agrego(QCommandLineOption("reemplazar", "Reemplaza el archivo de --salida si ya existe."));
    parser.agrego_posicional("N", "El id del manifiesto, como lo muestra kalma manifiesto listar.");
    if (const auto salida = parser.analizo(args)) return *salida;
    int id = 0;
    std::optional<std::filesystem::path> archivo;
    try {
        const QStringList pos = parser.positionalArguments();
        if (pos.isEmpty()) throw UsageError("Indique el id del manifiesto: kalma manifiesto xml N");
        bool ok = false;
        id = pos[0].toInt(&ok);
        // toInt rejects text that is not a whole number, and zero or a negative number is rejected
        // here as well.
        if (!ok || id <= 0)
            throw UsageError("El id del manifiesto debe ser un número entero positivo: " +
                             pos[0].toStdString());
        if (parser.isSet("salida")) {
            const std::string s = parser.value("salida").toStdString();
            // An empty --salida is a usage error rather than an empty path handed to the writer.
            if (s.empty()) throw UsageError("Falta el nombre del archivo de --salida");
            archivo = std::filesystem::path(s);
        } else if (parser.isSet("reemplazar")) {
            throw UsageError("--reemplazar va con --salida");
        }
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    if (!compartidos) return kSinBase;
    try {
        // Without --salida, archivo is empty. The writer answers the path it actually wrote, which
        // is the only line on standard output.
        const std::filesystem::path escrito =
            escribo_xml_manifiesto(compartidos->manifs(), id, archivo, parser.isSet("reemplazar"));
        std::cout << escrito.string() << "\n";
    } catch (const ManifiestoInexistente& e) {
        std::cerr << e.what() << "\n";
        return kNoEncontrado;
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    return termino();
}

Registro registro({"manifiesto xml", "Escribe el XML de un manifiesto guardado y sus conocimientos", xml});

}  // namespace
}  // namespace kalma::cli
