/*
 * Turns weight texts into kilograms using the per-unit factors of PESO, and lists those factors.
 * transformo_peso splits the text into a leading numeric run, which leo_numero_peso reads, and a
 * remainder that recorto turns into the unit looked up through coeficiente. coeficiente keeps
 * every answer in coeficientes_, a missing unit included, until olvido clears it. The single query
 * cons is opened and closed within each lookup and listing.
 */
#include "catalogs/CouPesos.h"

#include <charconv>
#include <cmath>

#include "catalogs/Consultas.h"
#include "data/ListaDesdeConsulta.h"
#include "data/TImpQuery.h"
#include "services/Errors.h"
#include "services/Utilidades.h"

namespace kalma {

namespace {

bool es_de_numero(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ',';
}

// The shortest text that reads back as the same number, with "." whatever the locale.
std::string numero_exacto(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

double leo_numero_peso(const std::string& numero) {
    std::string t = numero;
    // Both separators become "." and are counted, so "12,5" reads as 12.5, while "1.234,5" has two
    // separators and is refused.
    int separadores = 0;
    for (char& c : t)
        if (c == ',' || c == '.') {
            c = '.';
            ++separadores;
        }
    double v = 0;
    const char* fin = t.data() + t.size();
    const auto r = std::from_chars(t.data(), fin, v, std::chars_format::fixed);
    if (t.empty() || separadores > 1 || r.ec != std::errc() || r.ptr != fin)
        throw UsageError("\"" + numero + "\" no es un número de peso válido");
    if (!std::isfinite(v)) throw UsageError("El peso \"" + numero + "\" está fuera de rango");
    return v;
}

T_cou_pesos::T_cou_pesos(DBConn* db) : cons(std::make_unique<TImpQuery>(db, true)) {}

T_cou_pesos::~T_cou_pesos() = default;

const std::optional<double>& T_cou_pesos::coeficiente(const std::string& unidad) {
    // Every unit already asked for answers from memory, whether it was found or not. The returned
    // reference into the std::map stays valid until olvido clears it.
    if (auto it = coeficientes_.find(unidad); it != coeficientes_.end()) return it->second;
    std::optional<double> r;
    if (consultas::hay_fila(*cons, {"Select * from PESO", "Where Cod = " + cons->StrQuoted(unidad)}))
        r = cons->FieldByName("coef").AsFloat();
    cons->Close();
    return coeficientes_.emplace(unidad, r).first->second;
}

double T_cou_pesos::doy_coef(const std::string& s) {
    return coeficiente(s).value_or(1.0);
}

double T_cou_pesos::transformo_peso(const std::string& speso) {
    // The number is the leading run of digits and separators. For "2,5LB", n is 3, the number is
    // "2,5" and the unit is "LB". A sign is not part of the run, so "-5" gives an empty number and
    // throws.
    size_t n = 0;
    while (n < speso.size() && es_de_numero(speso[n])) ++n;
    double numero = 0;
    try {
        numero = leo_numero_peso(speso.substr(0, n));
    } catch (const UsageError&) {
        // The text as given, not the part of it that was taken for the number (empty for "-5").
        throw UsageError("\"" + speso + "\" no es un número de peso válido");
    }
    const auto& coef = coeficiente(recorto(speso.substr(n)));
    if (!coef) return numero;
    // With a factor of 0.5, "4 X" gives 2 kilograms. A product too large for a double becomes
    // infinite and is refused on the next line.
    const double kilos = numero * *coef;
    if (!std::isfinite(kilos)) throw UsageError("El peso \"" + speso + "\" está fuera de rango");
    return kilos;
}

void T_cou_pesos::listoCodigoDescripcion(ListModel& lista) {
    ListaDesdeConsulta llenado(lista, *cons);
    cons->Abro({"Select Cod, coef from PESO", "order by Cod"});
    for (; !cons->Eof(); cons->Next()) {
        ListRow& r = lista.add();
        r.caption = cons->FieldByName("Cod").AsString();
        r.subItems.push_back(numero_exacto(cons->FieldByName("coef").AsFloat()));
    }
}

}  // namespace kalma
