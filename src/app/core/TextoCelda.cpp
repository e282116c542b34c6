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
    if (std::none_of(text.begin(), text.end(), esDigito)) return 0.0;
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
