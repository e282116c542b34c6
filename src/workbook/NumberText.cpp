#include "workbook/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace kalma {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> readNumber(std::string_view text, NumberForm form) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    const std::size_t n = text.size();
    std::size_t i = 0;
    const bool negative = n > 0 && text[0] == '-';
    if (n > 0 && (text[0] == '+' || text[0] == '-')) ++i;

    std::size_t digits = 0, decimals = 0;
    bool grouped = false;
    std::uint64_t mantissa = 0;  // exact while there are at most 19 digits
    const auto digitRun = [&] {
        std::size_t run = 0;
        while (i < n && isDigit(text[i])) mantissa = mantissa * 10 + (text[i++] - '0'), ++run;
        return run;
    };
    const std::size_t lead = digitRun();
    digits = lead;
    if (form.grouping && i < n && text[i] == form.grouping) {
        // Thousands: a first group of one to three digits, not led by a zero, then groups of exactly three.
        if (lead == 0 || lead > 3 || text[i - lead] == '0') return std::nullopt;
        while (i < n && text[i] == form.grouping) {
            ++i;
            const std::size_t run = digitRun();
            if (run != 3) return std::nullopt;
            digits += run;
        }
        grouped = true;
    }
    if (i < n && text[i] == form.decimal) {
        ++i;
        decimals = digitRun();
        digits += decimals;
    }
    if (digits == 0) return std::nullopt;
    const std::size_t mantissaEnd = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (digitRun() == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;

    // A cell's usual number (at most 15 digits, no exponent) is an exact integer over an exact power of ten,
    // and one correctly rounded division gives what from_chars gives, at a fraction of its cost.
    if (mantissaEnd == n && digits <= 15) {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double value = static_cast<double>(mantissa) / kPowers[decimals];
        return negative ? -value : value;
    }
    // from_chars takes no "+" and no grouping, and wants "." as the decimal separator.
    std::string plain;
    plain.reserve(n);
    for (std::size_t k = text[0] == '+' ? 1 : 0; k < n; ++k) {
        const char c = text[k];
        if (k < mantissaEnd && grouped && c == form.grouping) continue;
        plain += k < mantissaEnd && c == form.decimal ? '.' : c;
    }
    double value = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace kalma
