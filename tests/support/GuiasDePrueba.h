#pragma once
// Guides as the workbook reader would leave them, for the import tests and benchmarks.
#include "app/core/CamposManifiesto.h"
#include "app/core/Guias.h"

namespace kalma::test {

// Manifest UX 1234 of 15 March 2024, entry, with master, carrier and airports.
CamposManifiesto campos_de_prueba();

// Four guides KQZ1001..KQZ1004: goods and payment lines (none on the second), accents and apostrophes,
// identifiers 7 and 12345. With `conFalla` the third guide's second payment form is FALLA.
void guias_de_prueba(TGuias& guias, bool conFalla = false);

// `n` guides KQZ200000.. with two goods lines and one payment line each.
void guias_generadas(TGuias& guias, int n);

}  // namespace kalma::test
