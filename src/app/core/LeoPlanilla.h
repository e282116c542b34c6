#pragma once
// Reading the courier's manifest workbook into guides and the window's check-box list. The window and the
// command line both call leo_planilla; neither the reader nor its callers write to the database here.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/Avance.h"
#include "services/DateTime.h"

namespace kalma {

class Compartidos;
class ListModel;
struct ListRow;
class TGuia;
class TGuias;
class Workbook;

// The manifest type, as the item index of the window's type field.
constexpr int kIngreso = 0;
constexpr int kEgreso = 1;

// Columns of the guide list: caption and widths; "Bultos" and "Peso" are right-aligned.
struct ColumnaLista {
    const char* titulo;
    int ancho;
    bool derecha;
};
inline constexpr ColumnaLista kColumnasLista[] = {{"Conocimiento", 140, false},  {"Remitente", 150, false},
                                                  {"Consignatario", 150, false}, {"Mercaderia", 200, false},
                                                  {"Bultos", 80, true},          {"Peso", 80, true}};

constexpr const char* kProcesandoGuias = "Procesando Guias...";
// The status after reading a workbook that holds no guide at all (its list is then empty).
constexpr const char* kPlanillaSinGuias = "La planilla no tiene guías";

// Writes a number as "#,##0.00". The window passes one that follows the user's locale.
using FormatoNumero = std::function<std::string(double)>;
// "#,##0.00" with "," for thousands and "." for decimals, whatever the locale (the command line's form).
std::string formato_miles(double valor);

// What the read is given besides the file.
struct Lectura {
    int tipo = kIngreso;  // manifest type (0 ingreso, 1 egreso) for classifying by value
    TDateTime fecha = 0;  // manifest date for the same; 0 means today
    // May be null. Hears inicio with the progress total (rows from 2 while column 1 is not empty) once
    // the workbook is open, paso after each row read, fin at the end. An answer of false stops the read.
    Avance* avance = nullptr;
    FormatoNumero formato;  // empty: formato_miles
};

// What the read tells beyond the guides.
struct ResultadoLectura {
    int filas = 0;          // data rows read
    bool detenida = false;  // stopped by the caller's answer: nothing was taken from the workbook
    // Bill numbers of the guides whose shipment piece count was 0 or missing: their weight was kept as read,
    // not prorated.
    std::vector<std::string> sinProrratear;
    // What the read left behind or cut, one warning each, in Spanish: rows with data after the row where
    // the read stopped, texts cut to their column's length (the guides keep the cut text).
    std::vector<std::string> avisos;
};

// Reads the first worksheet of `archivo` into `guias` and `lista`: one guide per bill number, one row per
// guide as listo_guias makes it (caption the bill number; sub-items sender, consignee, goods, pieces and
// weight formatted by `lectura.formato`; the row's data is the guide's index, so the raw numbers are
// guias.Get_item(data)). `status` is set to "Procesando Guias..." once the workbook is open, and to
// kPlanillaSinGuias when the workbook holds no guide.
//
// Everything is read into a fresh collection first: on any error (the workbook cannot be opened or read,
// a lookup fails) the workbook is released, `guias`, `lista` and `status` keep what they held, the list
// is left outside any update, and the error reaches the caller (WorkbookError for the file, DatabaseError
// for a lookup). A read that the caller stops (lectura.avance) leaves them the same way and answers with
// `detenida` set.
ResultadoLectura leo_planilla(Compartidos& compartidos, const std::string& archivo, const Lectura& lectura,
                              TGuias& guias, ListModel& lista, std::string& status);
// The same from a workbook already open (the command line opens it while it connects to the database).
ResultadoLectura leo_planilla(Compartidos& compartidos, std::unique_ptr<Workbook> hoja,
                              const Lectura& lectura, TGuias& guias, ListModel& lista, std::string& status);

// The same read without the list, for a caller that shows the guides its own way (`status` as above).
ResultadoLectura leo_planilla(Compartidos& compartidos, std::unique_ptr<Workbook> hoja,
                              const Lectura& lectura, TGuias& guias, std::string& status);

// The list row of guide `g`, at position `i` of its collection (the row's data), as listo_guias makes it.
ListRow fila_de_guia(const TGuia& g, int i, const FormatoNumero& formato = {});
// Fills `lista` with one row per guide inside one update bracket, checked, or unchecked and uncheckable with
// its faults as the row's note when the guide has any (TGuia::errores), replacing its rows (the last
// step of the read; the window may run it again to re-render numbers).
void listo_guias(const TGuias& guias, ListModel& lista, const FormatoNumero& formato = {});

}  // namespace kalma
