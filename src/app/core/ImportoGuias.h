#pragma once
// The import run: the checked guides of a workbook read become one manifest of the courier database with
// its bills, goods lines and payment lines. The window's import button and `kalma importar` both run it.
#include <string>
#include <vector>

#include "app/core/Avance.h"
#include "app/core/CamposManifiesto.h"
#include "data/DatabaseError.h"

namespace kalma {

class TGuias;
class TImpQuery;

// Finds the manifest row of this type, number, date and customs site, or makes it (key reservation and
// the row's values in one transaction, so no row is left holding only its id). An existing row is not
// changed. Answers the manifest id.
int salvo_manifiesto(TImpQuery& Cons, const CamposManifiesto& campos);

struct GuiaGuardada {
    std::string Conocimiento;
    int id = 0;
};

struct ResultadoImportacion {
    int idManif = 0;  // 0 when the run stopped before the manifest row
    int guardadas = 0;
    int marcadas = 0;                 // guides checked
    bool detenida = false;            // stopped with checked guides left unstored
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
    // Bills of the manifest in the database once this guide's work was undone (earlier runs' included),
    // as the database answers after the failure; -1 when it could not be asked (the connection was lost).
    int enManifiesto = -1;
};

// The run. `marcadas[i]` tells whether guide i is checked (one entry per guide). The four field checks
// come first: the first that fails throws CampoFaltante and nothing is stored; then the texts against
// their columns' widths (TextosLargos, naming every one, and nothing is stored). Then the manifest row,
// then each checked guide in order, several to a transaction, each whole or not at all (a kill undoes the
// group in course; a failure undoes it and stores it again guide by guide, so it is told of the guide that
// caused it with every guide before it stored); each stored guide keeps its bill id, so running again over
// the same guides rewrites the same bills and stores nothing twice. A database error ends the run where it
// happens (FalloGuia for a guide, DatabaseError for the manifest row). Each group stores under the
// manifest's lock (candado_conocimientos), as deleting the manifest does: a delete from another workstation
// waits for the group in course, and the next group, finding no manifest, ends the run with FalloGuia
// without storing its guides or making the manifest again.
//
// `avance` (may be null) hears inicio with the guides checked before anything is stored, and paso after
// each guide stored, with the guides stored so far (the window moves its bar and processes pending events
// there). An answer of false at inicio stores nothing; at paso it ends the run after that guide, with
// `detenida` set when checked guides were left: running again stores the rest.
ResultadoImportacion importo_guias(TImpQuery& Cons, TGuias& guias, const std::vector<bool>& marcadas,
                                   const CamposManifiesto& campos, Avance* avance = nullptr);

}  // namespace kalma
