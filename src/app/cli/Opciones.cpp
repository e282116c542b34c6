#include "app/cli/Opciones.h"

#include <iostream>
#include <vector>

#include "app/cli/Comandos.h"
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

std::optional<int> analizo_opciones(QCommandLineParser& parser, const QCommandLineOption& ayuda,
                                    const QStringList& args) {
    if (!parser.parse(sin_alias_barra(args))) {
        const QStringList desconocidas = parser.unknownOptionNames();
        if (!desconocidas.isEmpty())
            std::cerr << "Opcion desconocida: " << desconocidas.join(", ").toStdString() << "\n";
        else
            std::cerr << "Falta el valor de una opcion (" << parser.errorText().toStdString() << ")\n";
        return kUso;
    }
    if (parser.isSet(ayuda)) {
        std::cout << parser.helpText().toStdString();
        return kOk;
    }
    return std::nullopt;
}

bool conecto_o_aviso(DBConn& db, const QCommandLineParser& parser, const QStringList& args) {
    if (conecto_base(db, alias_elegido(parser, args))) return true;
    std::cerr << kNoSeConecto << "\n";
    if (!db.ConnectError().empty()) std::cerr << db.ConnectError() << "\n";
    return false;
}

}  // namespace kalma::cli
