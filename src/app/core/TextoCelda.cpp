#include "app/core/TextoCelda.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "workbook/NumberText.h"

namespace kalma {

namespace {

bool esDigito(char c) {
    return c >= '0' && c <= '9';
}

// "inf", "-Infinity", "NaN": a number that is no value, never taken as an empty cell.
bool infinito(std::string_view text) {
    std::string t;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '+' && c != '-') t += static_cast<char>(c | 0x20);
    return t == "inf" || t == "infinity" || t == "nan";
}

}  // namespace

void junto_direccion(std::string_view a, std::string_view b, std::size_t n, std::string& out) {
    // The trim takes every byte up to the blank, controls included, as the library's Trim does; inside,
    // only blanks are collapsed. Written through a pointer into storage sized once: appending byte by
    // byte was most of the cost of a row.
    const auto recortable = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    out.resize(a.size() + 1 + b.size());
    char* const first = out.data();
    char* w = first;
    char* end = first;  // just past the last byte that is not trimmable
    const auto add = [&](std::string_view part) {
        for (const char c : part) {
            if (w == first) {
                if (recortable(c)) continue;  // leading trim
            } else if (c == ' ' && w[-1] == ' ') {
                continue;  // a run of blanks stays one blank
            }
            *w++ = c;
            if (!recortable(c)) end = w;
        }
    };
    add(a);
    add(std::string_view(" ", 1));
    add(b);
    out.resize(corte(std::string_view(first, static_cast<std::size_t>(end - first)), n).size());
}

std::optional<double> numero_celda(std::string_view text, NumberForm forma) {
    if (const std::optional<double> v = readNumber(text, forma)) return v;
    // Then as people here write numbers: decimal comma, thousands with "." ("12,5", "1.471,37"); last the
    // other way round ("1,234.50"). A text that reads in the sheet's own form never gets this far, so a
    // lone "1.234" stays what a number cell writes, and "1,234" is one and a bit.
    static constexpr NumberForm kComa{',', '.'}, kPunto{'.', ','};
    for (const NumberForm otra : {kComa, kPunto})
        if (otra.decimal != forma.decimal || otra.grouping != forma.grouping)
            if (const std::optional<double> v = readNumber(text, otra)) return v;
    if (std::none_of(text.begin(), text.end(), esDigito) && !infinito(text)) return 0.0;
    return std::nullopt;
}

std::optional<std::int32_t> entero_celda(std::string_view text, NumberForm forma) {
    const std::optional<double> v = numero_celda(text, forma);
    if (!v || *v != std::trunc(*v) || *v < std::numeric_limits<std::int32_t>::min() ||
        *v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

}  // namespace kalma
