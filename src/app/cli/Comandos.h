#pragma once
// The subcommands of `kalma`. Each one lives in its own file and registers itself with a static
// Registro object; main() finds it by name.
#include <QStringList>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace kalma::cli {

// Exit codes shared by the subcommands. kNoEncontrado: what was asked for is not in the database. kDetenida:
// stopped by SIGINT or SIGTERM (128 + SIGINT, as a shell reports a program that Ctrl-C ended).
enum Salida {
    kOk = 0,
    kSinBase = 1,
    kUso = 2,
    kPlanilla = 3,
    kFalloBase = 4,
    kNoEncontrado = 5,
    kDetenida = 130
};

// A command's end once its output is written: kOk, or kFalloBase when standard output could not take it all
// (a full disk, a closed pipe), so a cut-off answer is never taken for a whole one.
inline int termino() {
    std::cout.flush();
    return std::cout ? kOk : kFalloBase;
}

struct Comando {
    std::string nombre;       // e.g. "leer", or "base crear"
    std::string descripcion;  // one line for --help
    // Receives the arguments after the command's name (the program name first, for QCommandLineParser).
    std::function<int(const QStringList& args)> ejecutar;
    // A long command that stops cleanly on Ctrl-C or SIGTERM (Detencion.h): the signals are taken from the
    // program's first moment, so one that comes while it starts stops it as cleanly as a later one.
    bool detenible = false;
};

std::vector<Comando>& comandos();

struct Registro {
    explicit Registro(Comando c) { comandos().push_back(std::move(c)); }
};

}  // namespace kalma::cli
