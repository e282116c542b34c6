#pragma once
// The rows of a manifest workbook gathered into guides: the column treatment, the read order and the
// proration, with the catalog lookups handed in (leo_planilla hands in the shared catalogs).
#include <functional>
#include <string>
#include <vector>

#include "app/core/LeoPlanilla.h"

namespace kalma {

class TGuia;
class TGuias;
class Workbook;

// The catalog lookups of the read, each answering its catalog's not-found value.
struct BusquedasLectura {
    std::function<int(const std::string& iso)> pais;          // country by ISO code, 0
    std::function<int(const std::string& externo)> moneda;    // currency by external code, 0
    std::function<int(const std::string& letra)> letra;       // shipment type by letter, -1
    std::function<int(double valor, double peso)> clasifico;  // shipment type by value and weight, -1
};

// The guides that the read found faults in (Guia::errores), each fault on a line of its own under the
// guide's number, for the first `mostradas` such guides; empty when there is none.
std::string mensaje_guias_con_errores(const TGuias& guias, std::size_t mostradas = 20);
// The same for the guides given, each of which has faults.
std::string mensaje_guias_con_errores(const std::vector<const TGuia*>& guias, std::size_t mostradas = 20);

// The warning for rows with a key after the row where the read stopped.
std::string aviso_filas_sin_leer(int filaVacia, int conDatos);

// Reads the data rows of `hoja` into `guias` (which should be empty), prorates the weights and classifies
// the guides left without a shipment type. Tells `avance` (may be null) the progress total first and then
// every row; when it answers false the read ends there, with `detenida` set and the guides half gathered.
// Numbers are read as people write them (numero_celda, first in the sheet's Workbook::numberForm); a number
// cell that holds more than a number, or a number that comes out infinite, is a finding of its own guide
// (TGuia::errores) and the read goes on. What the read leaves behind (rows with a key after the stop row)
// or cuts (texts longer than their column) goes into the result's avisos.
ResultadoLectura leo_guias(const Workbook& hoja, const BusquedasLectura& busquedas, Avance* avance,
                           TGuias& guias);
// The same for a workbook that is let go afterwards: the memory of the rows already gathered is given back
// as the read goes (Workbook::releaseRowsBefore), so that the cells of a large sheet and all its guides
// are not held at once. The rows read are empty afterwards.
ResultadoLectura leo_guias_soltando(Workbook& hoja, const BusquedasLectura& busquedas, Avance* avance,
                                    TGuias& guias);

}  // namespace kalma
