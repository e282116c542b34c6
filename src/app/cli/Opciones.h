#pragma once
// Options shared by the subcommands that connect to the courier database.
#include <QCommandLineParser>
#include <QStringList>
#include <optional>
#include <string>

#include "data/DBConn.h"

namespace kalma::cli {

// --alias NOMBRE (default DBCOURIER).
void agrego_opcion_alias(QCommandLineParser& parser);
// The arguments without the /ALIAS=NOMBRE form, which QCommandLineParser would take for a file name.
QStringList sin_alias_barra(const QStringList& args);
// The alias: --alias when given, else the last /ALIAS= argument as the window reads it, else DBCOURIER.
std::string alias_elegido(const QCommandLineParser& parser, const QStringList& args);

// Parses the arguments. Answers the exit code when the command stops here (a wrong option: the reason on
// stderr and kUso; --help: the help on stdout and kOk), or nothing when it goes on.
std::optional<int> analizo_opciones(QCommandLineParser& parser, const QCommandLineOption& ayuda,
                                    const QStringList& args);

// Connects as the start-up does; when it cannot, prints "No se conecto a base de datos Courier".
bool conecto_o_aviso(DBConn& db, const QCommandLineParser& parser, const QStringList& args);

}  // namespace kalma::cli
