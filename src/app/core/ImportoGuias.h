#pragma once
// The import run: the checked guides of a workbook read become one manifest of the courier database with
// its bills, goods lines and payment lines. The window's import button and `kalma importar` both run it.
#include <functional>
#include <string>
#include <vector>

#include "app/core/CamposManifiesto.h"
#include "data/DatabaseError.h"

namespace kalma {

class TGuias;
class TImpQuery;

// Finds the manifest row of this type, number, date and customs site, or makes it (key reservation and
// the row's values in one transaction, so no row is left holding only its id). An existing row is not
// changed. Answers the manifest id.
int salvo_manifiesto(TImpQuery& Cons, const CamposManifiesto& campos);

// Called after each guide stored, with the guides stored so far and the guides checked. The window
// moves its bar (avanzo_barra) and processes pending events here.
using AvanceImportacion = std::function<void(int guardadas, int marcadas)>;

struct GuiaGuardada {
    std::string Conocimiento;
    int id = 0;
};

struct ResultadoImportacion {
    int idManif = 0;
    int guardadas = 0;
    std::vector<GuiaGuardada> guias;  // in list order
};

// A database failure while storing one guide. The text is the database's own message; the guides stored
// before it stay stored, and this guide is stored not at all.
class FalloGuia : public DatabaseError {
  public:
    FalloGuia(const DatabaseError& causa, std::string conocimiento, int indice, int idManif, int guardadas);
    std::string Conocimiento;  // bill number of the guide that failed
    int indice;                // its index in the guide collection
    int idManif;
    int guardadas;  // guides stored before it in this run
};

// The run. `marcadas[i]` tells whether guide i is checked (one entry per guide). The four field checks
// come first: the first that fails throws CampoFaltante and nothing is stored. Then the manifest row,
// then each checked guide in order, each in its own transaction; each stored guide keeps its bill id, so
// running again over the same guides rewrites the same bills and stores nothing twice. A database error
// ends the run where it happens (FalloGuia for a guide, DatabaseError for the manifest row).
ResultadoImportacion importo_guias(TImpQuery& Cons, TGuias& guias, const std::vector<bool>& marcadas,
                                   const CamposManifiesto& campos, const AvanceImportacion& avance = {});

}  // namespace kalma
