#pragma once
// The widths of the text columns that the import writes, as the schema the program provisions gives them
// (the same on every engine), and the check of a run's texts against them before anything is stored: a
// text is never cut, and an engine that would refuse it (or one that would keep it whole where another
// refuses it) never sees it.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/CamposManifiesto.h"

namespace kalma {

class TGuias;

struct TextoLargo {
    std::string Conocimiento;  // the guide's bill number; empty for a manifest field
    int indice = -1;           // the guide's index in the collection; -1 for a manifest field
    std::string columna;       // TABLA.columna
    std::string que;           // the field as the clerk knows it
    std::size_t largo = 0;     // characters of the text
    std::size_t limite = 0;    // characters the column takes
};

// A run refused because some texts are wider than their columns. The text lists every one, in Spanish.
class TextosLargos : public std::runtime_error {
  public:
    explicit TextosLargos(std::vector<TextoLargo> t);
    std::vector<TextoLargo> textos;
};

// Characters the column TABLA.columna takes in the provisioned schema; 0 when it is no text column there.
std::size_t ancho_columna(const std::string& tabla, const std::string& columna);

// Every text of the manifest fields and of the checked guides (`marcadas[i]` for guide i) that is wider
// than its column, in guide order; empty when all fit.
std::vector<TextoLargo> textos_largos(const TGuias& guias, const std::vector<bool>& marcadas,
                                      const CamposManifiesto& campos);

}  // namespace kalma
