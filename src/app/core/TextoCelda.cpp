#include "app/core/TextoCelda.h"

#include <charconv>
#include <limits>

namespace kalma {

namespace {

bool esBlanco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool esDigito(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string_view corte(std::string_view text, std::size_t n) {
    if (text.size() <= n) return text;  // n bytes are at most n characters
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == n) return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

std::string primeros_caracteres(std::string_view text, std::size_t n) {
    return std::string(corte(text, n));
}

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

double numero_celda(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && esBlanco(text[i])) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0, decimals = 0;
    std::uint64_t mantissa = 0;  // exact while there are at most 19 digits
    while (i < text.size() && esDigito(text[i])) mantissa = mantissa * 10 + (text[i++] - '0'), ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && esDigito(text[i]))
            mantissa = mantissa * 10 + (text[i++] - '0'), ++digits, ++decimals;
    }
    if (digits == 0) return 0;
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && esDigito(text[j])) {
            while (j < text.size() && esDigito(text[j])) ++j;
            end = j;
        }
    }
    // A cell's usual number (at most 15 digits, no exponent) is an exact integer over an exact power of ten,
    // and one correctly rounded division gives what from_chars gives, at a fraction of its cost.
    if (end == i && digits <= 15) {
        static constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double value = static_cast<double>(mantissa) / kPotencias[decimals];
        return text[start] == '-' ? -value : value;
    }
    // from_chars takes no "+" and never looks at the locale.
    const std::size_t from = text[start] == '+' ? start + 1 : start;
    double value = 0;
    const auto r = std::from_chars(text.data() + from, text.data() + end, value);
    if (r.ec != std::errc()) return 0;
    return value;
}

std::int32_t entero_celda(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && esBlanco(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && esDigito(text[i]); ++i)
        if (value < limit) value = value * 10 + (text[i] - '0');
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace kalma
