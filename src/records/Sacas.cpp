/*
 * Keeps the DEX00003 column description in one place and uses it both to load a declaration's bags
 * in `orden` order and to rewrite them. The save deletes and re-inserts them renumbered from 0.
 * Lookups by identifier answer the first match.
 */
#include "records/Sacas.h"

#include "data/TImpQuery.h"

namespace kalma {

const Tabla<T_Saca>& tabla_sacas() {
    using F = T_Saca;
    static constexpr Columna<F> kColumnas[] = {
        entero("codigo", &F::codigo, kClave | kOculta), entero("orden", &F::orden, kClave | kOculta),
        texto("idsaca", &F::idSaca, 100, 0, "el identificador de la saca")};
    static constexpr Tabla<F> kTabla("DEX00003", kColumnas);
    return kTabla;
}

void T_Sacas::cargo(TImpQuery& Cons, int Codigo) {
    Clear();
    tabla_sacas().cargo_todas(Cons, {"where codigo=" + std::to_string(Codigo), "order by orden"}, *this);
}

void T_Sacas::Salvo(TImpQuery& Cons, int Codigo) {
    Cons.Ejecuto({"delete from DEX00003", "where codigo=" + std::to_string(Codigo)});
    int i = 0;
    for (T_Saca& s : *this) {
        s.codigo = Codigo;
        // Renumbering keeps a reload in the collection's order, whatever `orden` the bags held.
        s.orden = i++;
        Cons.Ejecuto(tabla_sacas().insert(Cons, s));
    }
    Cons.Close();
}

const T_Saca* T_Sacas::get_item_nombre(const std::string& nom) const {
    for (const T_Saca& s : *this)
        if (s.idSaca == nom) return &s;
    return nullptr;
}

T_Saca* T_Sacas::get_item_nombre(const std::string& nom) {
    for (T_Saca& s : *this)
        if (s.idSaca == nom) return &s;
    return nullptr;
}

// Count() guards get_item(0); on an empty collection add() makes the bag that receives the
// identifier.
void T_Sacas::seteo_primera_saca(const std::string& saca) {
    (Count() > 0 ? get_item(0) : add()).idSaca = saca;
}

}  // namespace kalma
