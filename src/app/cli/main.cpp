// kalma: the command line over the same core as the window, for scripted and headless use.
#include <QCoreApplication>
#include <algorithm>
#include <iostream>

#include "app/cli/Comandos.h"
#include "services/Settings.h"

using namespace kalma::cli;

namespace kalma::cli {
std::vector<Comando>& comandos() {
    static std::vector<Comando> lista;
    return lista;
}
}  // namespace kalma::cli

namespace {

void ayuda() {
    std::cout << "Uso: kalma [--version] [--help] COMANDO [opciones]\n\nComandos:\n";
    auto lista = comandos();
    std::sort(lista.begin(), lista.end(),
              [](const Comando& a, const Comando& b) { return a.nombre < b.nombre; });
    for (const auto& c : lista)
        std::cout << "  " << c.nombre << std::string(c.nombre.size() < 20 ? 20 - c.nombre.size() : 1, ' ')
                  << c.descripcion << "\n";
    std::cout << "\n'kalma COMANDO --help' muestra las opciones de cada comando.\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kalma");
    QCoreApplication::setApplicationVersion(KALMA_VERSION);
    kalma::seteo_programa("importacionKalma");
    const QStringList args = app.arguments();
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
        ayuda();
        return args.size() < 2 ? kUso : kOk;
    }
    if (args[1] == "--version" || args[1] == "-v") {
        std::cout << "kalma " << KALMA_VERSION << "\n";
        return kOk;
    }
    // The longest registered name that the arguments start with ("base crear" before "base").
    const Comando* elegido = nullptr;
    qsizetype usados = 0;
    for (const auto& c : comandos()) {
        const QStringList partes = QString::fromStdString(c.nombre).split(' ');
        if (args.size() - 1 < partes.size()) continue;
        bool coincide = true;
        for (qsizetype i = 0; i < partes.size(); ++i) coincide = coincide && args[1 + i] == partes[i];
        if (coincide && partes.size() > usados) {
            elegido = &c;
            usados = partes.size();
        }
    }
    if (!elegido) {
        std::cerr << "Comando desconocido: " << args[1].toStdString() << "\n";
        ayuda();
        return kUso;
    }
    QStringList resto{args[0] + " " + QString::fromStdString(elegido->nombre)};
    resto += args.mid(1 + usados);
    try {
        return elegido->ejecutar(resto);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return kFalloBase;
    }
}
