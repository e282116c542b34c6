#pragma once
// The options of one subcommand: parsed by QCommandLineParser, with the help and every message in
// Spanish, so all commands answer a wrong option the same way (its reason on stderr, exit 2).
#include <QCommandLineParser>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Compartidos.h"
#include "data/DBConn.h"

namespace kalma::cli {

class Opciones {
  public:
    // `comando` as typed ("leer", "base crear"); `descripcion` heads the help.
    Opciones(std::string comando, std::string descripcion);

    void agrego(const QCommandLineOption& opcion);
    // --alias NOMBRE (default DBCOURIER); /ALIAS=NOMBRE is taken too, as the window takes it.
    void agrego_alias();
    // A positional argument the command takes, in order (none when this is not called). Each one given is
    // taken; those missing are the command's to check. With `varios` (the last one only) it takes every
    // argument from there on.
    void agrego_posicional(const QString& nombre, const QString& descripcion, bool varios = false);

    // Parses the arguments (the program name first). Answers the exit code when the command stops here:
    // --help prints the help (kOk); an unknown option, a missing or unexpected value, or an argument
    // beyond the positional ones prints the reason (kUso). Nothing when the command goes on.
    std::optional<int> analizo(const QStringList& args);

    bool isSet(const QString& nombre) const { return parser_.isSet(nombre); }
    QString value(const QString& nombre) const { return parser_.value(nombre); }
    QStringList values(const QString& nombre) const { return parser_.values(nombre); }
    QStringList positionalArguments() const { return parser_.positionalArguments(); }
    // The alias: --alias when given, else the last /ALIAS= argument as the window reads it, else
    // DBCOURIER.
    std::string alias() const;

    std::string ayuda() const;

  private:
    struct Linea {
        std::string nombres;
        std::string descripcion;
    };
    std::string comando_;
    std::string descripcion_;
    QCommandLineParser parser_;
    std::vector<Linea> opciones_;
    std::vector<Linea> posicionales_;
    bool varios_ = false;
    QStringList args_;
};

// The start-up of a command that opens the courier database: connects as the window does and creates the
// shared objects of the courier library on the connection, which must outlive them. When it cannot
// connect, prints "No se conecto a base de datos Courier" and the reason when one is known; when an object
// cannot be made, prints which one and why ("No se pudo crear ..."); either way answers none, and the
// command exits kSinBase. What the objects could not set up without failing (the broker's configuration)
// is told on stderr and the command goes on.
std::unique_ptr<Compartidos> conecto_o_aviso(DBConn& db, const std::string& alias);

// The shared objects on a connection already open, told as conecto_o_aviso tells them.
std::unique_ptr<Compartidos> creo_compartidos_o_aviso(DBConn& db);

}  // namespace kalma::cli
