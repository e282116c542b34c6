/*
 * Keeps the commercial units of DUA00023 in two datasets loaded at construction and answers every
 * lookup from them without querying again. Data may show the customs code with the names, while
 * DataImp is built without it, which is why the print-name lookups read DataImp.
 */
#include "catalogs/Uc.h"

#include "data/DatabaseError.h"
#include "data/TImpDataSet.h"
#include "data/TImpQuery.h"

namespace kalma {

// The table is checked and, when absent, created before either dataset is built, since both are
// built from DUA00023.
TUc::TUc(DBConn* db, bool Cod) : cons(std::make_unique<TImpQuery>(db, true)) {
    if (!tabla_existe()) crear_tabla_uc();
    Data = ImpDataSet().CreateDataSet("DUA00023", cons.get(), "", Cod, 3, "", "codigodna");
    DataImp = ImpDataSet().CreateDataSet("DUA00023", cons.get(), "", false, 0, "", "");
}

TUc::~TUc() = default;

std::string TUc::doy_nombre(int cod) const {
    return ImpDataSet().doy_nombre(cod, *Data);
}

std::string TUc::doy_nombreImpr(int cod) const {
    return ImpDataSet().doy_nombre(cod, *DataImp);
}

std::string TUc::doy_solo_nombre(int cod) const {
    return ImpDataSet().doy_nombre(cod, *DataImp);
}

int TUc::doy_codigo(const std::string& nom) const {
    return ImpDataSet().doy_codigo(nom, *Data);
}

std::string TUc::doy_codigoDNA(int cod) const {
    std::string r;
    // No early exit: when several units share a code, the last one read wins; empty when none
    // matches.
    for (int i = 0; i < Data->RecordCount(); ++i)
        if (Data->AsInteger(i, "codigo") == cod) r = Data->AsString(i, "codigodna");
    return r;
}

std::string TUc::doy_nombreImprPorCodigoDNA(const std::string& codDna) const {
    std::string r;
    for (int i = 0; i < DataImp->RecordCount(); ++i)
        if (DataImp->AsString(i, "codigodna") == codDna) r = DataImp->AsString(i, "nombre");
    return r;
}

void TUc::cargo_combo(ComboModel& combo) {
    ImpDataSet().cargo_combo_nombre(combo, *Data);
}

void TUc::cargo_combo_mas_blanco(ComboModel& combo) {
    cargo_combo(combo);
    // The blank goes first, so a selected index moves up by one to keep pointing at the same unit;
    // -1 (nothing selected) stays as it is.
    combo.items.insert(combo.items.begin(), ComboItem{});
    if (combo.itemIndex >= 0) ++combo.itemIndex;
}

bool TUc::tabla_existe() {
    bool r = true;
    try {
        // The where clause keeps the probe small; the table counts as present whether or not a row
        // comes back. Only a missing-object error marks it absent, and any other one is rethrown
        // after closing.
        cons->Abro({"select codigo from DUA00023", "where codigo = 0"});
    } catch (const DatabaseError& e) {
        cons->Close();
        if (!e.isMissingObject()) throw;
        r = false;
    }
    cons->Close();
    return r;
}

void TUc::crear_tabla_uc() {
    // With the customs code column, which the lookups by customs code read.
    try {
        cons->Ejecuto(
            {"create table DUA00023( ", "codigo int, ", "nombre varchar(200), ", "codigodna varchar(10))"});
    } catch (const DatabaseError&) {
    }
    cons->Close();
}

}  // namespace kalma
