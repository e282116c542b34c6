#pragma once
// The manifest fields of the main window as the import run reads them, and the four checks made before
// anything is stored.
#include <optional>
#include <string>

#include "services/DateTime.h"
#include "services/Errors.h"

namespace kalma {

struct FilaManifiesto;

// What the user filled in: number, date, master, type, carrier and airports.
struct CamposManifiesto {
    std::string numero;   // manifiesto
    TDateTime fecha = 0;  // fechaManif
    std::string master;
    int tipo = 0;               // tipomanif item index: 0 INGRESO, 1 EGRESO
    std::string transportista;  // RutTransportista
    std::string partida;
    std::string destino;
};

// The field that a check found empty, so the window can put the focus on it.
enum class CampoManifiesto { Manifiesto, Master, Partida, Destino };

struct FalloCampo {
    CampoManifiesto campo;
    std::string mensaje;
};

// The first of the four checks that fails, in the window's order, or nothing when all pass. A field that
// holds only blanks (spaces, tabs, line breaks) is as empty as one that holds nothing: a manifest
// numbered "   " is no manifest. Carrier, date and type are not checked.
std::optional<FalloCampo> verifico_campos(const CamposManifiesto& campos);

// The manifest row an import makes of the fields: transport 4, site "2081", state 2, operation "A", not
// numbered nor archived.
void como_manifiesto(const CamposManifiesto& campos, FilaManifiesto& m);

// A run refused by a check: the text is the check's message.
class CampoFaltante : public UsageError {
  public:
    explicit CampoFaltante(const FalloCampo& f) : UsageError(f.mensaje), campo(f.campo) {}
    CampoManifiesto campo;
};

}  // namespace kalma
