/*
 * Keeps the currency catalog as an in-memory copy of MONEDAS, taken by the constructor once
 * verifico_tabla has made and seeded the table on a database that lacks it. Lookups and most combo
 * fills read that copy through ImpDataSet helpers, with the field Moneda renamed to nombre. The
 * arbitrage grid, the code/description list and the updates go straight to the database through
 * the shared query `cons`. Because the copy is taken once, an update made here reaches the lookups
 * only after the copy is reloaded.
 */
#include "catalogs/Monedas.h"

#include <cstdio>

#include "data/DBConn.h"
#include "data/ListaDesdeConsulta.h"
#include "data/TablaNueva.h"

namespace kalma {
namespace {

// One starting row of MONEDAS: the currency code and its name. Every other column of a seeded row
// is written empty or 0.
struct Seed {
    int codigo;
    const char* nombre;
};

// The currencies a new database starts with, in this order.
constexpr Seed kSeed[] = {
    {32, "PESOS ARGENTINOS"},
    {36, "DOLARES AUSTRALIANOS"},
    {76, "REAL BRASILERO"},
    {124, "DOLARES CANADIENSES"},
    {152, "PESO CHILENO"},
    {156, "YUANES RENMIBI"},
    {208, "CORONAS DANESAS"},
    {392, "YENS JAPONESES"},
    {484, "PESO MEXICANO"},
    {554, "DOLARES NEOZELANDES"},
    {578, "CORONAS NORUEGAS"},
    {600, "GUARANI"},
    {710, "RAND SUDAFRICANO"},
    {752, "CORONAS SUECAS"},
    {756, "FRANCOS SUIZOS"},
    {826, "LIBRAS ESTERLINAS"},
    {840, "DOLARES AMERICANOS"},
    {858, "PESO URUGUAYO"},
    {862, "BOLIVAR"},
    {902, "EURO"},
    {170, "PESO COLOMBIANO"},
    {604, "NUEVO SOL PERUANO"},
    {792, "LIRA TURCA"},
    {356, "RUPIA INDIA"},
    {643, "RUBLO RUSO"},
};

// Builds one seed INSERT for the table name it is given. For {32, "PESOS ARGENTINOS"} the values
// are ` 32`, the quoted name, the empty quoted text for signo, 0 for cod_brou, mone_fact and
// cod_latu, and the empty quoted text for codigo_dgi.
std::string seed_insert(const std::string& tabla, const Seed& s) {
    char code[16];
    // %3d right-aligns the code in three places, so 32 is written as " 32", which SQL still reads
    // as the integer 32. A 16-byte buffer holds any int, so snprintf never cuts the code short.
    std::snprintf(code, sizeof code, "%3d", s.codigo);
    const std::string empty = StrQuotedClean("", true, true);
    return "INSERT INTO " + tabla + " (codigo,moneda,signo,cod_brou,mone_fact,cod_latu,codigo_dgi) VALUES(" +
           code + "," + StrQuotedClean(s.nombre, true, true) + "," + empty + ",0,0,0," + empty + ")";
}

}  // namespace

// The table is checked before CreateDataSet, because the copy is read from MONEDAS and a fresh
// database would otherwise have no table to read. `Cod` is passed through to CreateDataSet.
Tmonedas::Tmonedas(DBConn* Db, bool Cod) : cons(std::make_unique<TImpQuery>(Db, true)) {
    verifico_tabla();
    Data = ImpDataSet().CreateDataSet("MONEDAS", cons.get(), "", Cod, 0, "", "");
    // After this rename the copy's column is "nombre", which is why the lookups and fills below
    // ask for "nombre" rather than "moneda".
    ImpDataSet().Cambio_Nombre_Campo("Moneda", "Nombre", *Data);
}

Tmonedas::~Tmonedas() = default;

void Tmonedas::verifico_tabla() {
    // An existing table is left as it is: its rows are never reseeded or changed here.
    if (existe_tabla(*cons->Database, "MONEDAS")) return;
    // The table, its key and its first currencies come into being together.
    creo_tabla_entera(*cons->Database, "MONEDAS", [](const std::string& tabla) {
        // The statements use whatever table name creo_tabla_entera passes in, while the index
        // keeps the fixed name MONEDASPX.
        std::vector<std::string> l{"CREATE TABLE " + tabla +
                                       " (codigo integer, moneda varchar(240), signo varchar(3), "
                                       "cod_brou integer, mone_fact integer, cod_latu integer, "
                                       "codigo_dgi varchar(10))",
                                   "CREATE UNIQUE INDEX MONEDASPX on " + tabla + " (codigo)"};
        // The inserts come after the unique index on codigo, so a repeated code among the seeds
        // would be refused by the database rather than stored twice.
        for (const Seed& s : kSeed) l.push_back(seed_insert(tabla, s));
        return l;
    });
}

// ---- lookups ----
// A search text that is empty, or a laboratory code of 0, stands for "none": it finds nothing, rather
// than the first currency whose column was never filled.

int Tmonedas::doy_codigo(const std::string& nombre) {
    return ImpDataSet().doy_codigo(nombre, *Data);
}

std::string Tmonedas::doy_nombre(int codigo) {
    return ImpDataSet().doy_nombre(codigo, *Data);
}

bool Tmonedas::existe(int codigo) {
    // Looks codigo up by itself and tests the answer against 0. For example, existe(840) is true
    // once the seed rows are in. Code 0, and any code with no row, both answer false.
    return ImpDataSet().Doy_Valor_Int("codigo", "codigo", codigo, *Data) > 0;
}

std::string Tmonedas::doy_nombre_latu(int codigo) {
    // Code 0 would otherwise match the first currency whose cod_latu was left at its seeded 0.
    if (codigo == 0) return {};
    return ImpDataSet().Doy_Valor_Str("cod_latu", "nombre", codigo, *Data);
}

std::string Tmonedas::doy_signo(const std::string& nombre) {
    if (nombre.empty()) return {};
    return ImpDataSet().Doy_Valor_Str("nombre", "signo", nombre, *Data);
}

std::string Tmonedas::doy_signo_codigo(int cod) {
    return ImpDataSet().Doy_Valor_Str("codigo", "signo", cod, *Data);
}

int Tmonedas::doy_codigo_brou(const std::string& nom) {
    if (nom.empty()) return 0;
    return ImpDataSet().Doy_Valor_Int("nombre", "cod_brou", nom, *Data);
}

int Tmonedas::doy_codigo_latu(const std::string& nom) {
    if (nom.empty()) return 0;
    return ImpDataSet().Doy_Valor_Int("nombre", "cod_latu", nom, *Data);
}

int Tmonedas::doy_codigo_latu_por_cod(int cod) {
    return ImpDataSet().Doy_Valor_Int("codigo", "cod_latu", cod, *Data);
}

std::string Tmonedas::doy_codigo_dgi(int codigo) {
    return ImpDataSet().Doy_Valor_Str("codigo", "codigo_dgi", codigo, *Data);
}

std::string Tmonedas::doy_codigo_dna(int codigo) {
    return ImpDataSet().Doy_Valor_Str("codigo", "cod_dna", codigo, *Data);
}

int Tmonedas::doy_codigo_signo(const std::string& signo) {
    if (signo.empty()) return 0;
    return ImpDataSet().Doy_Valor_Int("signo", "codigo", signo, *Data);
}

std::string Tmonedas::doy_codigo_externo(int codigo) {
    return ImpDataSet().Doy_Valor_Str("codigo", "CodExterno", codigo, *Data);
}

int Tmonedas::doy_codigo_por_externo(const std::string& letras) {
    if (letras.empty()) return 0;
    return ImpDataSet().Doy_Valor_Int("CodExterno", "codigo", letras, *Data);
}

// ---- fills ----

void Tmonedas::cargo_combo(ComboModel& combo) {
    ImpDataSet().cargo_combo_nombre(combo, *Data);
}

void Tmonedas::cargo_monedas_fact(ComboModel& combo) {
    // The combo is cleared first, so it holds only the currencies whose mone_fact is 1 in the
    // copy. A flag raised by setFacturacion after the copy was taken is not seen here.
    combo.clear();
    for (int i = 0; i < Data->RecordCount(); ++i)
        if (Data->AsInteger(i, "mone_fact") == 1)
            combo.add(Data->AsString(i, "nombre"), Data->AsInteger(i, "codigo"));
}

// Only currencies with a positive cod_latu are listed. Seeded rows carry 0, so none of them appear
// until a laboratory code is stored.
void Tmonedas::cargo_combo_latu(ComboModel& combo) {
    combo.clear();
    for (int i = 0; i < Data->RecordCount(); ++i)
        if (Data->AsInteger(i, "cod_latu") > 0)
            combo.add(Data->AsString(i, "nombre"), Data->AsInteger(i, "codigo"));
}

void Tmonedas::Cargo_Grid(GridModel& arbitrajes) {
    for (int i = 0; i < Data->RecordCount(); ++i) {
        // Code 840 is the row seeded as DOLARES AMERICANOS, so it never gets a grid row.
        if (Data->AsInteger(i, "codigo") == 840) continue;
        // Rows are appended after those already in the grid: rowCount grows first, so rowCount - 1
        // is the index of the new row.
        ++arbitrajes.rowCount;
        arbitrajes.setCell(0, arbitrajes.rowCount - 1, Data->AsString(i, "nombre"));
    }
}

void Tmonedas::cargo_stringGrig_arbitrajes(GridModel& lista) {
    // Reads the table rather than the copy, so names changed since construction are seen. Rows
    // come in moneda order, without 840.
    cons->Abro({"select moneda from MONEDAS where codigo <> 840 order by moneda"});
    int fila = 0;
    for (; !cons->Eof(); cons->Next()) lista.setCell(0, fila++, cons->FieldByName("moneda").AsString());
    cons->Close();
    // Every row written is shown.
    lista.rowCount = fila;
}

void Tmonedas::listoCodigoDescripcion(ListModel& lista) {
    // Abro joins the two lines into one statement, so the list comes in currency-name order.
    cons->Abro({"select codigo, moneda from MONEDAS", "order by moneda"});
    ListaDesdeConsulta llenado(lista, *cons);
    for (; !cons->Eof(); cons->Next()) {
        ListRow& row = lista.add();
        row.caption = std::to_string(cons->FieldByName("codigo").AsInteger());
        row.subItems.push_back(cons->FieldByName("moneda").AsString());
    }
}

// ---- updates ----

void Tmonedas::setFacturacion(int codigo) {
    // Raises the flag on one currency only and leaves the others' flags as they are.
    // limpioFacturacion below clears the flag on every row.
    cons->Ejecuto({"Update MONEDAS", "set mone_fact = 1", "Where codigo=" + std::to_string(codigo)});
}

void Tmonedas::limpioFacturacion() {
    cons->Ejecuto({"Update MONEDAS", "set mone_fact = 0"});
}

void Tmonedas::set_codigo_externo(int codigo, const std::string& cod_externo) {
    // The external code goes in through StrQuoted, so its quotes are escaped. A code with no row
    // changes nothing.
    cons->Ejecuto({"Update MONEDAS", "set CodExterno=" + cons->StrQuoted(cod_externo),
                   "Where codigo=" + std::to_string(codigo)});
    cons->Close();
}

}  // namespace kalma
