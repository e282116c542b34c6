#pragma once
// A list filled from a query: while the guard lives the list is in update; on every way out of the scope, a
// failed statement included, the update is ended and then the query closed. An error still reaches the
// caller.
#include "data/TImpQuery.h"
#include "services/Models.h"

namespace kalma {

class ListaDesdeConsulta {
  public:
    ListaDesdeConsulta(ListModel& lista, TImpQuery& cons) : cierre_{cons}, actualizacion_(lista) {}
    ListaDesdeConsulta(const ListaDesdeConsulta&) = delete;
    ListaDesdeConsulta& operator=(const ListaDesdeConsulta&) = delete;

  private:
    struct Cierre {
        TImpQuery& cons;
        ~Cierre() { cons.Close(); }
    };
    // Members end in reverse order: the update ends first, then the query is closed.
    Cierre cierre_;
    EnActualizacion actualizacion_;
};

}  // namespace kalma
