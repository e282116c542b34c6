#pragma once
// The bill lists and reports: a manifest's bills with their sorting, filters and totals, the masters of a
// manifest, its bill numbers, the bills of one shipment type over a range of manifest dates, the goods
// lines counted by goods type, and the goods lines of one bill or manifest. Each runs its own statement on
// the query objects it is given and fills a list model; none of them changes the database. The stored
// bill record and the import-side bill record both fill their lists through these.
#include <string>

#include "services/DateTime.h"
#include "services/Models.h"

namespace kalma {

class TImpQuery;
class T_cou_vistas;
class TUc;
class Tmonedas;

namespace listas {

// The bill column a manifest's bill list is sorted by: the database column of the shown list column at
// (0-based) position `campo_a_ordenar`, as the bill table spells it, or "numero" when there is none or
// the configured column is not a column of the bills.
std::string columna_de_orden(T_cou_vistas& vistas, int campo_a_ordenar);

// The bills of manifest `manif`, one row per bill with the list's configured columns (`vistas`), the
// bill's id as state index, its state as icon (0 for a bill in state 3 not yet registered), and its
// packages and gross weight as the row's pair (std::pair<double, double>). `master` filters by master
// ("-- Todos --" or empty: all; "-- Sin Asignar --": those without one), `tipo` > 0 by shipment type;
// grouped bills (state 10) only with `ver_agrupadas`. `item_sel` and `top` are row positions to keep
// (-1: none); the row whose number holds `guia_sel` (the last such) is selected and focused. Panel 1 of
// `barra` gets the count and totals.
void cargo_listview(TImpQuery& cons, T_cou_vistas& vistas, ListModel& lista, int manif, int item_sel, int top,
                    const std::string& master, int tipo, StatusBarModel* barra, int campo_a_ordenar,
                    bool ascendente, bool ver_agrupadas, ProgressBar& barraProgreso,
                    const std::string& guia_sel);

// The masters of manifest `idmanif` as the combo's entries, after "-- Sin Asignar --" and "-- Todos --"
// when `todos`; the entry with the combo's previous text stays selected, else the second entry.
void cargo_combo_master(TImpQuery& cons, int idmanif, ComboModel& master, bool todos);

// Appends a "TODOS" row (image 0), then one row per bill of the manifest: caption its number, image index
// its id.
void cargo_lista_de_numeros(TImpQuery& cons, ListModel& lista, int idManif);

// The bills of shipment type `tipoEnvio` in manifests dated `desde` to `hasta` (yyyyMMdd), newest first:
// manifest number, date, bill number, consignee's name, document and birth date, the payment lines in one
// text, gross weight, FOB and freight values. `status` gets the count and the three sums.
void cargoListaDeConocimientos(TImpQuery& cons, TImpQuery& cons1, ListModel& lista, int tipoEnvio,
                               const std::string& desde, const std::string& hasta, StatusBarModel* status);

// The goods lines of shipment-type-8 bills counted by goods type, for manifest `codigoManif` (> 0) dated
// between `desde` and `hasta`, or all manifests of those dates; only type `codigoMercaderia` when given.
// One row per type (code, description, count), then a "TOTAL:" row.
void cantidadPorTiposDeMercaderia(TImpQuery& cons, ListModel& lista, int codigoManif, TDateTime desde,
                                  TDateTime hasta, const std::string& codigoMercaderia);

// The goods lines of bill `codigoConoc` (> 0), or of manifest `idManifiesto`, each a ticked row: goods type,
// description, commercial unit, quantity, currency sign and value.
void tiposDeMercaderiaEnConocimiento(TImpQuery& cons, TUc* uc, Tmonedas* monedas, ListModel& lista,
                                     int codigoConoc, int idManifiesto);

// A number with exactly `decimales` decimals, "." as separator, no thousands separator.
std::string con_decimales(double v, int decimales);

}  // namespace listas
}  // namespace kalma
