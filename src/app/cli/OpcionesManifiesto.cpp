/*
 * Turns the text of the manifest options into values and throws UsageError with a Spanish message
 * when it cannot. Also words the count of saved bills.
 */
#include "app/cli/OpcionesManifiesto.h"

#include <regex>

#include "services/Errors.h"

namespace kalma::cli {

int tipo_de_manifiesto(const QString& texto) {
    const QString t = texto.toLower();
    if (t == "ingreso") return 0;
    if (t == "egreso") return 1;
    throw UsageError("Tipo de manifiesto desconocido: " + texto.toStdString() + " (ingreso o egreso)");
}

TDateTime fecha_de_manifiesto(const std::string& texto) {
    static const std::regex forma(R"((\d{4})-(\d{2})-(\d{2}))");
    std::smatch m;
    TDateTime f = 0;
    // The match must succeed first so that m holds the three groups. TryEncodeDate then rejects
    // well-formed but impossible dates such as 2023-02-30.
    if (!std::regex_match(texto, m, forma) ||
        !TryEncodeDate(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), f))
        throw UsageError("Fecha inválida: " + texto + " (se espera AAAA-MM-DD)");
    return f;
}

std::string guias_guardadas(long n) {
    return std::to_string(n) + (n == 1 ? " guía guardada" : " guías guardadas");
}

}  // namespace kalma::cli
