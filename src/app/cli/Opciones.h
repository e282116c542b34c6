#pragma once
// Options shared by the subcommands that connect to the courier database.
#include <QCommandLineParser>
#include <QStringList>
#include <string>

namespace kalma::cli {

// --alias NOMBRE (default DBCOURIER).
void agrego_opcion_alias(QCommandLineParser& parser);
// The arguments without the /ALIAS=NOMBRE form, which QCommandLineParser would take for a file name.
QStringList sin_alias_barra(const QStringList& args);
// The alias: --alias when given, else the last /ALIAS= argument as the window reads it, else DBCOURIER.
std::string alias_elegido(const QCommandLineParser& parser, const QStringList& args);

}  // namespace kalma::cli
