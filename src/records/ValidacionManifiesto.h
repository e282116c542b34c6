#pragma once
// The checks of every bill of one manifest at once, as a list of the manifest's bills shows them: the bills
// and their payment lines read in two statements, each bill then checked by the bill record's own
// validation.
#include <map>
#include <string>

namespace kalma {

class DBConn;
class T_conocimiento;

// What the checks found on one bill: 0 nothing, 1 an error, 2 warnings only; the findings' texts, one a
// line.
struct ResultadoValidacion {
    int resultado = 0;
    std::string hallazgos;
};

// Checks every bill whose `manifiesto` column is `idManif` (0 and -1 are the bills without a manifest of
// either direction) with `registro.errores_conoc(envio)`, the bill held in `registro` with its payment
// lines and the manifest's direction `tipo` (0 entry, 1 exit). Answers the findings by bill id;
// `registro` holds the last bill checked afterwards, as after loading it.
std::map<int, ResultadoValidacion> valido_conocimientos(DBConn& db, T_conocimiento& registro, int idManif,
                                                        int tipo, bool envio);

}  // namespace kalma
