// kalma: the command line over the same core as the window, for scripted and headless use.
#include <QCoreApplication>
#include <algorithm>
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/cli/Detencion.h"
#include "services/Settings.h"

using namespace kalma::cli;

namespace kalma::cli {
// A function-local static is built on first use, so Registro objects in other files can reach it
// during their own static initialisation, whatever the file order.
std::vector<Comando>& comandos() {
    static std::vector<Comando> lista;
    return lista;
}
}  // namespace kalma::cli

namespace {

std::vector<Comando> ordenados() {
    // Sorts a copy, so the registry keeps its registration order.
    auto lista = comandos();
    std::sort(lista.begin(), lista.end(),
              [](const Comando& a, const Comando& b) { return a.nombre < b.nombre; });
    return lista;
}

void listo(std::ostream& out, const std::vector<std::pair<std::string, std::string>>& filas) {
    size_t ancho = 0;
    // Every name is padded to the longest one plus two spaces, so the descriptions line up.
    for (const auto& [nombre, descripcion] : filas) ancho = std::max(ancho, nombre.size());
    for (const auto& [nombre, descripcion] : filas)
        out << "  " << nombre << std::string(ancho + 2 - nombre.size(), ' ') << descripcion << "\n";
}

void ayuda(std::ostream& out) {
    out << "Uso: kalma [--version] [--help] COMANDO [opciones]\n\nComandos:\n";
    std::vector<std::pair<std::string, std::string>> filas;
    for (const auto& c : ordenados()) filas.emplace_back(c.nombre, c.descripcion);
    listo(out, filas);
    out << "\n'kalma COMANDO --help' muestra las opciones de cada comando.\n";
}

// The commands whose name begins with the word `grupo` ("base" for "base crear"), as "crear".
std::vector<std::pair<std::string, std::string>> del_grupo(const QString& grupo) {
    std::vector<std::pair<std::string, std::string>> filas;
    const std::string prefijo = grupo.toStdString() + " ";
    // rfind at position 0 is a prefix test, and the trailing space keeps "base" from matching a
    // name such as "basex".
    for (const auto& c : ordenados())
        if (c.nombre.rfind(prefijo, 0) == 0)
            filas.emplace_back(c.nombre.substr(prefijo.size()), c.descripcion);
    return filas;
}

void ayuda_grupo(std::ostream& out, const QString& grupo) {
    out << "Uso: kalma " << grupo.toStdString() << " COMANDO [opciones]\n\nComandos:\n";
    listo(out, del_grupo(grupo));
    out << "\n'kalma " << grupo.toStdString() << " COMANDO --help' muestra las opciones de cada comando.\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: a stop asked for while the program starts waits for a place to stop.
    if (argc > 1)
        for (const auto& c : comandos())
            if (c.detenible && c.nombre.substr(0, c.nombre.find(' ')) == argv[1]) atiendo_detencion();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kalma");
    QCoreApplication::setApplicationVersion(KALMA_VERSION);
    kalma::seteo_programa("importacionKalma");
    const QStringList args = app.arguments();
    // No command at all is a usage error, with the help on stderr. An explicit --help prints the
    // help on stdout and succeeds.
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
        ayuda(args.size() < 2 ? std::cerr : std::cout);
        return args.size() < 2 ? kUso : kOk;
    }
    if (args[1] == "--version" || args[1] == "-v") {
        std::cout << "kalma " << KALMA_VERSION << "\n";
        return kOk;
    }
    // The longest registered name that the arguments start with ("base crear" before "base").
    const Comando* elegido = nullptr;
    // Counts the words the chosen name used. The strict > keeps the first registered name when two
    // are equally long.
    qsizetype usados = 0;
    for (const auto& c : comandos()) {
        const QStringList partes = QString::fromStdString(c.nombre).split(' ');
        // Skips names with more words than arguments given, which keeps args[1 + i] in range.
        if (args.size() - 1 < partes.size()) continue;
        bool coincide = true;
        for (qsizetype i = 0; i < partes.size(); ++i) coincide = coincide && args[1 + i] == partes[i];
        if (coincide && partes.size() > usados) {
            elegido = &c;
            usados = partes.size();
        }
    }
    // Reached when no registered name matches but args[1] is the first word of some command.
    if (!elegido && !del_grupo(args[1]).empty()) {
        // A group's name alone ("kalma base") or with --help lists its commands.
        if (args.size() > 2 && (args[2] == "--help" || args[2] == "-h")) {
            ayuda_grupo(std::cout, args[1]);
            return kOk;
        }
        if (args.size() > 2)
            std::cerr << "Comando desconocido: " << args[1].toStdString() << " " << args[2].toStdString()
                      << "\n";
        else
            std::cerr << "Falta el comando: kalma " << args[1].toStdString() << " COMANDO\n";
        ayuda_grupo(std::cerr, args[1]);
        return kUso;
    }
    // An unmatched word that starts with "-" is reported as an option; anything else as a command.
    if (!elegido) {
        std::cerr << (args[1].startsWith('-') ? "Opción desconocida: " : "Comando desconocido: ")
                  << args[1].toStdString() << "\n";
        ayuda(std::cerr);
        return kUso;
    }
    // The subcommand's parser gets the program path plus the command name as its first item, then
    // only what follows the command words. "kalma base crear --alias X" gives [path base crear,
    // --alias, X].
    QStringList resto{args[0] + " " + QString::fromStdString(elegido->nombre)};
    resto += args.mid(1 + usados);
    // Any std::exception that leaves the command is printed and ends the program with kFalloBase.
    try {
        return elegido->ejecutar(resto);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return kFalloBase;
    }
}
