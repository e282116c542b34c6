/*
 * Keeps the DEX00002 column description in one place and uses it both to load a declaration's
 * goods lines in `orden` order and to rewrite them. `Salvo` deletes every stored line of the code,
 * then inserts each element renumbered from 0.
 */
#include "records/MercaderiasDex.h"

#include "data/TImpQuery.h"

namespace kalma {

const Tabla<T_MercaderiaDex>& tabla_mercaderias_dex() {
    using F = T_MercaderiaDex;
    static constexpr Columna<F> kColumnas[] = {
        entero("codigo", &F::codigo, kClave | kOculta),
        entero("orden", &F::orden, kClave | kOculta),
        texto("tipomercaderia", &F::TipoMercaderia, 10, 0, "el tipo de mercadería"),
        texto("descripcion", &F::Descripcion, 240, 0, "la descripción de la mercadería"),
        real("cantidad", &F::Cantidad),
        entero("unidad", &F::Unidad),
        entero("moneda", &F::Moneda),
        real("valor", &F::Valor)};
    static constexpr Tabla<F> kTabla("DEX00002", kColumnas);
    return kTabla;
}

void T_MercaderiasDex::cargo(TImpQuery& Cons, int Codigo) {
    Clear();
    tabla_mercaderias_dex().cargo_todas(Cons, {"where codigo=" + std::to_string(Codigo), "order by orden"},
                                        *this);
}

void T_MercaderiasDex::Salvo(TImpQuery& Cons, int Codigo) {
    Cons.Ejecuto({"delete from DEX00002", "where codigo=" + std::to_string(Codigo)});
    int i = 0;
    for (T_MercaderiaDex& m : *this) {
        m.codigo = Codigo;
        // Renumbering keeps a reload by `order by orden` in the collection's order; three lines
        // get 0, 1 and 2, whatever they held before.
        m.orden = i++;
        Cons.Ejecuto(tabla_mercaderias_dex().insert(Cons, m));
    }
    Cons.Close();
}

}  // namespace kalma
