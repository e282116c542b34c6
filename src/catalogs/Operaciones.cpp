/*
 * Reads every OPER row once, in name order, into a TDatos list and answers name/code lookups and
 * the combo fill by scanning that list. The query is opened and closed inside the constructor, so
 * the object keeps no connection state.
 */
#include "catalogs/Operaciones.h"

#include "data/TImpQuery.h"

namespace kalma {

T_operaciones::T_operaciones(DBConn* db) {
    TImpQuery cons(db, true);
    cons.Abro({"select * from OPER order by nombre"});
    for (; !cons.Eof(); cons.Next()) {
        Tdato& d = datos_.add();
        d.codigo = cons.FieldByName("codigo").AsString();
        d.nombre = cons.FieldByName("nombre").AsString();
    }
    cons.Close();
}

std::string T_operaciones::doy_nombre(const std::string& cod) const {
    std::string r;
    // The scan never stops early, so each later match overwrites r. An empty `cod` matches rows
    // whose codigo is empty.
    for (int i = 0; i < datos_.Count(); ++i)
        if (datos_.get_item(i).codigo == cod) r = datos_.get_item(i).nombre;
    return r;
}

std::string T_operaciones::doy_codigo(const std::string& nom) const {
    std::string r;
    for (int i = 0; i < datos_.Count(); ++i)
        if (datos_.get_item(i).nombre == nom) r = datos_.get_item(i).codigo;
    return r;
}

void T_operaciones::cargo_form(ComboModel& combo) const {
    combo.clear();
    for (int i = 0; i < datos_.Count(); ++i) combo.add(datos_.get_item(i).nombre);
}

}  // namespace kalma
