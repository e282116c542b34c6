#pragma once
// The widths of the text columns that the import writes, as the schema the program provisions gives them
// (the same on every engine), and the check of a run's texts against them before anything is stored: a
// text is never cut, and an engine that would refuse it (or one that would keep it whole where another
// refuses it) never sees it.
#include <string>
#include <vector>

#include "app/core/CamposManifiesto.h"
#include "records/Tabla.h"

namespace kalma {

class TGuias;

// Characters the column TABLA.columna takes in the provisioned schema; 0 when it is no text column there.
std::size_t ancho_columna(const std::string& tabla, const std::string& columna);

// Every text of the manifest fields and of the checked guides (`marcadas[i]` for guide i) that is wider
// than its column, in guide order; empty when all fit.
std::vector<TextoLargo> textos_largos(const TGuias& guias, const std::vector<bool>& marcadas,
                                      const CamposManifiesto& campos);

}  // namespace kalma
