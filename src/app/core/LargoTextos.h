#pragma once
// The check of an import run's texts against the widths of the columns they go to, as the table
// descriptions give them, before anything is stored: a text is never cut, and an engine that would refuse
// it (or one that would keep it whole where another refuses it) never sees it.
#include <string>
#include <vector>

#include "app/core/CamposManifiesto.h"
#include "records/Tabla.h"

namespace kalma {

class TGuias;

// Every manifest field wider than its column (the master among them).
std::vector<TextoLargo> campos_largos(const CamposManifiesto& campos);

// Every text of the manifest fields and of the checked guides (`marcadas[i]` for guide i) that is wider
// than its column, in guide order; empty when all fit.
std::vector<TextoLargo> textos_largos(const TGuias& guias, const std::vector<bool>& marcadas,
                                      const CamposManifiesto& campos);

}  // namespace kalma
