/*
 * Wraps QCommandLineParser for one subcommand so that its help and its error messages come out in
 * Spanish. agrego, agrego_alias and agrego_posicional add each option or argument to the parser
 * and also record a name and description line that ayuda lays out. All of them must be added
 * before analizo runs. analizo keeps the raw arguments, hides the /ALIAS= forms from the parser
 * and turns the parser's failures into messages and an exit code. alias then reads either the
 * parsed --alias or the saved raw list, and the two free functions turn connection and start-up
 * failures into messages and a null result.
 */
#include "app/cli/Opciones.h"

#include <QRegularExpression>
#include <algorithm>
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/core/Arranque.h"
#include "app/core/Compartidos.h"

namespace kalma::cli {
namespace {

// The /ALIAS=NOMBRE form, which QCommandLineParser would take for a positional argument.
bool es_alias_barra(const QString& a) {
    // Any argument whose upper-cased text begins with /ALIAS matches, with or without the = sign.
    return a.toUpper().startsWith("/ALIAS");
}

// The option that QCommandLineParser's own (English) error text names between quotes.
std::string opcion_del_error(const QString& texto) {
    // Takes the first quoted text, and an empty string when there are no quotes, so the message
    // then names no option.
    const auto m = QRegularExpression("'([^']*)'").match(texto);
    return m.hasMatch() ? m.captured(1).toStdString() : std::string();
}

}  // namespace

// Registering help through agrego puts "-h, --help" first in the help listing and lets analizo
// test it by the name "help".
Opciones::Opciones(std::string comando, std::string descripcion)
    : comando_(std::move(comando)), descripcion_(std::move(descripcion)) {
    // Options and positional arguments may come in any order; Qt's own --help-all is not offered.
    agrego(QCommandLineOption({"h", "help"}, "Muestra esta ayuda."));
}

void Opciones::agrego(const QCommandLineOption& opcion) {
    parser_.addOption(opcion);
    // One-letter names get one dash and longer names get two, joined by commas: names h and help
    // give "-h, --help".
    std::string nombres;
    for (const QString& n : opcion.names())
        nombres += (nombres.empty() ? "" : ", ") + std::string(n.size() == 1 ? "-" : "--") + n.toStdString();
    // The value name follows the names, as in "--alias NOMBRE".
    if (!opcion.valueName().isEmpty()) nombres += " " + opcion.valueName().toStdString();
    opciones_.push_back({nombres, opcion.description().toStdString()});
}

void Opciones::agrego_alias() {
    agrego(QCommandLineOption(
        "alias", "Origen de datos ODBC de la base Courier (DBCOURIER); también /ALIAS=NOMBRE.", "NOMBRE"));
}

void Opciones::agrego_posicional(const QString& nombre, const QString& descripcion, bool varios) {
    // Each call overwrites varios_, so only the last call's flag counts.
    varios_ = varios;
    parser_.addPositionalArgument(nombre, descripcion);
    posicionales_.push_back(Linea{nombre.toStdString(), descripcion.toStdString()});
}

std::string Opciones::ayuda() const {
    std::string s = "Uso: kalma " + comando_ + " [opciones]";
    for (const auto& p : posicionales_) s += " " + p.nombres;
    s += "\n" + descripcion_ + "\n\nOpciones:\n";
    // Finds the widest name among options and positionals, so that every description starts two
    // spaces past it. With widths 6 and 15, every description starts at column 17 after the
    // indent.
    size_t ancho = 0;
    for (const auto& o : opciones_) ancho = std::max(ancho, o.nombres.size());
    for (const auto& p : posicionales_) ancho = std::max(ancho, p.nombres.size());
    auto linea = [&](const Linea& l) {
        return "  " + l.nombres + std::string(ancho + 2 - l.nombres.size(), ' ') + l.descripcion + "\n";
    };
    for (const auto& o : opciones_) s += linea(o);
    if (!posicionales_.empty()) s += "\nArgumentos:\n";
    for (const auto& p : posicionales_) s += linea(p);
    return s;
}

std::optional<int> Opciones::analizo(const QStringList& args) {
    // The full list is kept because alias() looks for /ALIAS= items in it, while the parser only
    // ever sees the list without them.
    args_ = args;
    QStringList sinBarra;
    for (const QString& a : args)
        if (!es_alias_barra(a)) sinBarra << a;
    const std::string otra = "'kalma " + comando_ + " --help' muestra las opciones.\n";
    // Unknown options are named from unknownOptionNames. Other errors are recognised by the start
    // of Qt's English error text, and the quoted option is pulled out of it.
    if (!parser_.parse(sinBarra)) {
        const QStringList desconocidas = parser_.unknownOptionNames();
        if (desconocidas.size() == 1) {
            const QString& n = desconocidas[0];
            std::cerr << "Opción desconocida: " << (n.size() == 1 ? "-" : "--") << n.toStdString() << "\n";
        } else if (!desconocidas.isEmpty()) {
            std::string nombres;
            for (const QString& n : desconocidas)
                nombres +=
                    (nombres.empty() ? "" : ", ") + std::string(n.size() == 1 ? "-" : "--") + n.toStdString();
            std::cerr << "Opciones desconocidas: " << nombres << "\n";
        } else if (parser_.errorText().startsWith("Missing value")) {
            std::cerr << "Falta el valor de la opción " << opcion_del_error(parser_.errorText()) << "\n";
        } else if (parser_.errorText().startsWith("Unexpected value")) {
            std::cerr << "La opción " << opcion_del_error(parser_.errorText()) << " no lleva valor\n";
        } else {
            std::cerr << "Opciones inválidas: " << parser_.errorText().toStdString() << "\n";
        }
        std::cerr << otra;
        return kUso;
    }
    // --help is only looked at after a clean parse, so an unknown option given with it is reported
    // instead.
    if (parser_.isSet("help")) {
        std::cout << ayuda();
        return kOk;
    }
    const QStringList posicionales = parser_.positionalArguments();
    const auto admitidos = static_cast<qsizetype>(posicionales_.size());
    // Without varios_, every argument beyond the registered count is reported: with two registered
    // and four given, the last two are named.
    if (!varios_ && posicionales.size() > admitidos) {
        const QStringList sobran = posicionales.mid(admitidos);
        std::cerr << (sobran.size() == 1 ? "Sobra el argumento: " : "Sobran los argumentos: ")
                  << sobran.join(" ").toStdString() << "\n"
                  << otra;
        return kUso;
    }
    // No value means the command goes on and reads its options through the accessors.
    return std::nullopt;
}

std::string Opciones::alias() const {
    if (parser_.isSet("alias")) return parser_.value("alias").toStdString();
    std::vector<std::string> barra;
    // Starts at 1 to skip the program name. alias_de_argumentos keeps the last /ALIAS value, or
    // DBCOURIER when there is none.
    for (qsizetype i = 1; i < args_.size(); ++i)
        if (es_alias_barra(args_[i])) barra.push_back(args_[i].toStdString());
    return alias_de_argumentos(barra);
}

std::unique_ptr<Compartidos> creo_compartidos_o_aviso(DBConn& db) {
    std::unique_ptr<Compartidos> compartidos;
    try {
        // A failure to build the objects arrives as ErrorArranque, whose text is printed as it
        // stands.
        compartidos = std::make_unique<Compartidos>(db);
    } catch (const ErrorArranque& e) {
        std::cerr << e.what() << "\n";
        return nullptr;
    }
    // A configuration warning is only printed; the objects are still returned.
    if (!compartidos->aviso_configuracion().empty())
        std::cerr << "Aviso: " << compartidos->aviso_configuracion() << "\n";
    return compartidos;
}

std::unique_ptr<Compartidos> conecto_o_aviso(DBConn& db, const std::string& alias) {
    std::string motivo;
    // conecto_base fills motivo, which may stay empty; then only the general message is printed.
    if (conecto_base(db, alias, &motivo)) return creo_compartidos_o_aviso(db);
    std::cerr << kNoSeConecto << "\n";
    if (!motivo.empty()) std::cerr << motivo << "\n";
    return nullptr;
}

}  // namespace kalma::cli
