#pragma once
// The findings of a bill's validation: one entry per problem found, an error (1, the bill is not sent) or a
// warning (2), in the order the checks found them.
#include <string>

#include "services/Coleccion.h"

namespace kalma {

struct T_error_conoc {
    std::string texto_error;
    int estado = 0;  // 1 error, 2 warning
};

class T_errores_conoc : public Coleccion<T_error_conoc> {
  public:
    T_error_conoc& getitem(int i) { return get_item(i); }
    const T_error_conoc& getitem(int i) const { return get_item(i); }
    // Appends a finding with its text and severity.
    void agrego(std::string texto, int estado);
    // The texts of every finding in order, joined by one space; empty when there is none.
    std::string doyErrores() const;
    // 0 when there is no finding, else the smallest severity: 1 when there is an error, 2 for warnings only.
    int resultado() const;
};

}  // namespace kalma
