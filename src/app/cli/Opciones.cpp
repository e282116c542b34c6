#include "app/cli/Opciones.h"

#include <vector>

#include "app/core/Arranque.h"

namespace kalma::cli {

void agrego_opcion_alias(QCommandLineParser& parser) {
    parser.addOption(
        QCommandLineOption("alias", "Fuente de datos ODBC de la base Courier (DBCOURIER).", "NOMBRE"));
}

QStringList sin_alias_barra(const QStringList& args) {
    QStringList out;
    for (const auto& a : args)
        if (!a.toUpper().startsWith("/ALIAS")) out << a;
    return out;
}

std::string alias_elegido(const QCommandLineParser& parser, const QStringList& args) {
    if (parser.isSet("alias")) return parser.value("alias").toStdString();
    std::vector<std::string> barra;
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i].toUpper().startsWith("/ALIAS")) barra.push_back(args[i].toStdString());
    return alias_de_argumentos(barra);
}

}  // namespace kalma::cli
