#pragma once
// The rows of a manifest workbook gathered into guides: the column treatment, the read order and the
// proration, with the catalog lookups handed in (leo_planilla hands in the shared catalogs).
#include <functional>
#include <string>
#include <vector>

#include "app/core/LeoPlanilla.h"

namespace kalma {

class Workbook;

// The catalog lookups of the read, each answering its catalog's not-found value.
struct BusquedasLectura {
    std::function<int(const std::string& iso)> pais;          // country by ISO code, 0
    std::function<int(const std::string& externo)> moneda;    // currency by external code, 0
    std::function<int(const std::string& letra)> letra;       // shipment type by letter, -1
    std::function<int(double valor, double peso)> clasifico;  // shipment type by value and weight, -1
};

// A number cell that the read cannot take as written: its guide, its place and its text.
struct CeldaIlegible {
    std::string conocimiento;
    int fila = 0;
    int columna = 0;  // 1 = A
    std::string texto;
};

// The Spanish message that names each of them (guide, row, column letter and name, text), the first 20 of
// them when there are more.
std::string mensaje_celdas_ilegibles(const std::vector<CeldaIlegible>& celdas);

// Reads the data rows of `hoja` into `guias` (which should be empty), prorates the weights and classifies
// the guides left without a shipment type. Tells `avance` (may be null) the progress total first and then
// every row; when it answers false the read ends there, with `detenida` set and the guides half gathered.
// Numbers are read as the sheet writes them (Workbook::numberForm); when a number cell holds a number that
// cannot be read whole, the read ends with a WorkbookError that names every such cell, after the last row.
ResultadoLectura leo_guias(const Workbook& hoja, const BusquedasLectura& busquedas, Avance* avance,
                           TGuias& guias);

}  // namespace kalma
