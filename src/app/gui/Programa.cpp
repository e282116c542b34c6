#include "app/gui/Programa.h"

#include <exception>

#include "app/core/Arranque.h"
#include "app/core/Compartidos.h"
#include "app/gui/TForm1.h"
#include "data/DBConn.h"
#include "services/Utilidades.h"

namespace kalma {

const char* const kUsoVentana =
    "Uso: importacionKalma [/ALIAS=NOMBRE] [ARCHIVO]\n"
    "\n"
    "Lee la planilla de manifiesto de un vuelo del courier y guarda sus guías marcadas en la base Courier.\n"
    "\n"
    "  /ALIAS=NOMBRE  origen de datos ODBC de la base Courier (por defecto DBCOURIER)\n"
    "  ARCHIVO        planilla .xlsx, .xls, .ods o .csv que se lee al abrir la ventana\n"
    "  --help, -h     muestra esta ayuda\n"
    "\n"
    "La base se crea con 'kalma base crear'; 'kalma --help' lista los comandos de la línea de comandos.\n";

std::string archivo_de_argumentos(const std::vector<std::string>& args) {
    std::string archivo;
    for (const auto& a : args) {
        if (a.empty() || a.front() == '-') continue;
        // "/ALIAS=X", "/X=1", "/ALIAS": a slash, a name and perhaps a value. A path has a second slash
        // before any equals sign.
        const auto barra = a.find('/', 1);
        if (a.front() == '/' && (barra == std::string::npos || barra > a.find('='))) continue;
        archivo = a;
    }
    return archivo;
}

Programa::Programa() = default;

Programa::~Programa() = default;

int Programa::FormCreate(const std::vector<std::string>& args) {
    alias_ = alias_de_argumentos(args);
    db_ = std::make_unique<DBConn>();
    std::string motivo;
    if (!conecto_base(*db_, alias_, &motivo)) {
        muestro_error(motivo.empty() ? std::string(kNoSeConecto) : std::string(kNoSeConecto) + "\n" + motivo);
        return 1;
    }
    // The reader and the import rely on every shared object, so a window without them would fail at the
    // first use; a failed set-up is shown and ends the program instead.
    try {
        compartidos_ = std::make_unique<Compartidos>(*db_);
    } catch (const std::exception& e) {
        muestro_error(e.what());
        return 1;
    }
    // Reading and importing need no configuration: the window opens after saying it is missing.
    if (!compartidos_->aviso_configuracion().empty()) muestro_error(compartidos_->aviso_configuracion());
    form_ = std::make_unique<TForm1>(*compartidos_);
    return 0;
}

void Programa::abro_planilla_de_argumentos(const std::vector<std::string>& args) {
    if (!form_) return;
    if (const std::string archivo = archivo_de_argumentos(args); !archivo.empty())
        form_->abro_planilla(archivo);
}

}  // namespace kalma
