#pragma once
// The goods lines of an export declaration (DEX00002): what is shipped, in commercial quantity and unit,
// with its currency and value. Loaded and written back as the lines of one declaration, in order from 0.
#include <string>

#include "records/Tabla.h"
#include "services/Coleccion.h"

namespace kalma {

class TImpQuery;

struct T_MercaderiaDex {
    int codigo = 0;  // the declaration and the line's place, set when the lines are loaded or saved
    int orden = 0;
    std::string TipoMercaderia;
    std::string Descripcion;
    double Cantidad = 0;
    int Unidad = 0;
    int Moneda = 0;
    double Valor = 0;
};
const Tabla<T_MercaderiaDex>& tabla_mercaderias_dex();

class T_MercaderiasDex : public Coleccion<T_MercaderiaDex> {
  public:
    // Empties the collection and loads the lines of declaration `Codigo`, in order.
    void cargo(TImpQuery& Cons, int Codigo);
    // Replaces the stored lines of `Codigo` with these, numbered from 0. The caller holds the transaction.
    void Salvo(TImpQuery& Cons, int Codigo);
};

}  // namespace kalma
