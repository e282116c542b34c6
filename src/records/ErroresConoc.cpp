/*
 * Collects the findings of one bill's validation in check order, then sums them up two ways:
 * `doyErrores` joins their texts into one line and `resultado` gives the most severe level found.
 */
#include "records/ErroresConoc.h"

#include <algorithm>

namespace kalma {

void T_errores_conoc::agrego(std::string texto, int estado) {
    auto& e = add();
    e.texto_error = std::move(texto);
    e.estado = estado;
}

std::string T_errores_conoc::doyErrores() const {
    std::string s;
    // Each text gets a leading space, then the outer spaces are trimmed. This also drops spaces at
    // the start of the first text and the end of the last. Example: "a" and "b " give " a b ",
    // returned as "a b".
    for (const auto& e : *this) s += " " + e.texto_error;
    const auto inicio = s.find_first_not_of(' ');
    // No findings, or only blank texts, leave no non-space character, so the answer is empty.
    if (inicio == std::string::npos) return {};
    return s.substr(inicio, s.find_last_not_of(' ') - inicio + 1);
}

int T_errores_conoc::resultado() const {
    if (Count() == 0) return 0;
    // The start value is above any severity, so a single error (1) among warnings (2) makes the
    // result 1.
    int menor = 999999;
    for (const auto& e : *this) menor = std::min(menor, e.estado);
    return menor;
}

}  // namespace kalma
