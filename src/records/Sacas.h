#pragma once
// The bags an export declaration travels in (DEX00003), in order, each with its identifier.
#include <string>

#include "records/Tabla.h"
#include "services/Coleccion.h"

namespace kalma {

class TImpQuery;

struct T_Saca {
    int codigo = 0;  // the declaration and the bag's place, set when the bags are loaded or saved
    int orden = 0;
    std::string idSaca;
};
const Tabla<T_Saca>& tabla_sacas();

class T_Sacas : public Coleccion<T_Saca> {
  public:
    // Empties the collection and loads the bags of declaration `Codigo`, in order.
    void cargo(TImpQuery& Cons, int Codigo);
    // Replaces the stored bags of `Codigo` with these, numbered from 0. The caller holds the transaction.
    void Salvo(TImpQuery& Cons, int Codigo);

    bool esta_saca(const std::string& nom) const { return get_item_nombre(nom) != nullptr; }
    // The first bag with that identifier; null when none has it.
    const T_Saca* get_item_nombre(const std::string& nom) const;
    T_Saca* get_item_nombre(const std::string& nom);
    // Sets the first bag's identifier, adding a bag when there is none.
    void seteo_primera_saca(const std::string& saca);
    // The first bag's identifier, or empty.
    std::string Primera_saca() const { return Count() > 0 ? get_item(0).idSaca : std::string(); }
};

}  // namespace kalma
