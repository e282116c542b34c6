#include "app/gui/Programa.h"

#include <exception>

#include "app/core/Arranque.h"
#include "app/core/Compartidos.h"
#include "app/gui/TForm1.h"
#include "data/DBConn.h"
#include "services/Utilidades.h"

namespace kalma {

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
    form_ = std::make_unique<TForm1>(*compartidos_);
    return 0;
}

}  // namespace kalma
