#pragma once
// Small statement helpers shared from the catalogs up: a query that answers one value of its first row or
// one value of every row, and a cut of a text to a number of characters (never bytes, so a name is not cut
// inside a character).
#include <string>
#include <vector>

#include "data/TImpQuery.h"
#include "services/Utf8.h"

namespace kalma::consultas {

// Opens `lineas` and answers whether a row came back; the row stays open in `q`.
inline bool hay_fila(TImpQuery& q, const std::vector<std::string>& lineas) {
    q.Abro(lineas);
    return !q.Eof();
}

// `campo` of the first row as text, or empty when no row came back. The query is closed.
inline std::string texto(TImpQuery& q, const std::vector<std::string>& lineas, const std::string& campo) {
    std::string r = hay_fila(q, lineas) ? q.FieldByName(campo).AsString() : std::string();
    q.Close();
    return r;
}

// `campo` of the first row as an integer, or 0 when no row came back. The query is closed.
inline int entero(TImpQuery& q, const std::vector<std::string>& lineas, const std::string& campo) {
    const int r = hay_fila(q, lineas) ? q.FieldByName(campo).AsInteger() : 0;
    q.Close();
    return r;
}

// `campo` of every row as an integer, in the order the rows came back. The query is closed.
inline std::vector<int> enteros(TImpQuery& q, const std::vector<std::string>& lineas,
                                const std::string& campo) {
    q.Abro(lineas);
    std::vector<int> r;
    for (; !q.Eof(); q.Next()) r.push_back(q.FieldByName(campo).AsInteger());
    q.Close();
    return r;
}

// Whether the statement answers a row. The query is closed.
inline bool existe(TImpQuery& q, const std::vector<std::string>& lineas) {
    const bool r = hay_fila(q, lineas);
    q.Close();
    return r;
}

// The first `n` characters of a UTF-8 text (all of it when it is shorter or `n` is not positive).
inline std::string primeros_caracteres(const std::string& s, int n) {
    return n <= 0 ? s : kalma::primeros_caracteres(s, static_cast<std::size_t>(n));
}

}  // namespace kalma::consultas
