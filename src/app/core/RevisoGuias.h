#pragma once
// What the clerk checks in the guide list before importing: each guide's findings as the import-side bill
// record validates it, the guides whose bill number is already stored in another manifest, and the totals
// of the listed and of the checked guides.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/core/CamposManifiesto.h"
#include "app/core/LeoPlanilla.h"

namespace kalma {

class Compartidos;
class DBConn;
class ListModel;
class StatusBarModel;
class TGuias;

// A stored manifest that holds a bill of some number.
struct ManifiestoDeGuia {
    int id = 0;
    std::string numero;
    std::string fecha;  // "yyyyMMdd"
    int tipo = 0;       // 0 ingreso, 1 egreso
};

// "UX 1234 del 15/03/2024 (id 7)".
std::string texto_manifiesto(const ManifiestoDeGuia& m);

// For each of `numeros` stored as a bill, the manifests that hold it, by id; the manifest `excluido` (when
// not 0) is left out. Numbers are compared exactly.
std::map<std::string, std::vector<ManifiestoDeGuia>> manifiestos_de_guias(
    DBConn& db, const std::vector<std::string>& numeros, int excluido = 0);

// The row icons of the guide list: the validation result of the guide.
constexpr int kGuiaBien = 0;
constexpr int kGuiaConErrores = 1;
constexpr int kGuiaConAvisos = 2;
// The row state of a guide whose bill number is already stored in a manifest.
constexpr int kGuiaYaGuardada = 1;

// Checks each listed guide (the row's data is its index in `guias`) as an import-side bill of a manifest of
// kind `tipo` and master `master` (T_conocImport::errores_conoc without the manifest check), with the
// shared configuration's switches and declarations, and marks its row: the result as the icon, the findings
// one per line in the note, unchecked when it has an error (as the read leaves a guide it could not take).
// A guide whose bill number is stored in some manifest gets the state kGuiaYaGuardada and a note line
// naming them.
void reviso_guias(Compartidos& compartidos, const TGuias& guias, int tipo, const std::string& master,
                  ListModel& lista);

// A checked guide whose bill number is stored in a manifest other than the one the import goes to.
struct GuiaRepetida {
    int indice = 0;  // in the guide collection
    std::string Conocimiento;
    std::vector<ManifiestoDeGuia> manifiestos;
};

// The checked guides (`marcadas`, one per guide) whose number is stored in a manifest other than the one
// of `campos` (type, number, date, site 2081), in guide order.
std::vector<GuiaRepetida> guias_repetidas(DBConn& db, const TGuias& guias, const std::vector<bool>& marcadas,
                                          const CamposManifiesto& campos);

// "KQZ1 (en UX 1 del 01/03/2024 (id 3)), KQZ2 (...)"; after ten, how many more.
std::string texto_repetidas(const std::vector<GuiaRepetida>& repetidas);
// The window's question before storing them again in manifest `numero`.
std::string pregunta_repetidas(const std::vector<GuiaRepetida>& repetidas, const std::string& numero);

// Guides, pieces, kilograms and value (by currency code) of the rows of `lista`.
struct TotalesGuias {
    int guias = 0;
    double bultos = 0;
    double kilos = 0;
    std::map<int, double> valores;
};
TotalesGuias totales_guias(const TGuias& guias, const ListModel& lista, bool soloMarcadas);

// The status bar of the guide list: panel 0 the listed guides, panel 1 the checked ones, each the counts and
// on a second line the value by currency, e.g. "Listadas: 48 guías, 110.00 bultos, 1,234.50 kg\nvalor
// 5,678.00 DOLAR + 12.00 EURO". `moneda` names a currency code.
void muestro_totales(const TGuias& guias, const ListModel& lista, StatusBarModel& barra,
                     const std::function<std::string(int)>& moneda, const FormatoNumero& formato = {});

}  // namespace kalma
