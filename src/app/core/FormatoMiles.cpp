// The list's number form "#,##0.00" without the user's locale (the command line's form).
#include <charconv>
#include <cmath>
#include <string_view>

#include "app/core/LeoPlanilla.h"

namespace kalma {

std::string formato_miles(double valor) {
    char digits[400];
    const auto r = std::to_chars(digits, digits + sizeof digits, valor, std::chars_format::fixed, 2);
    if (r.ec != std::errc()) return {};
    if (!std::isfinite(valor)) return std::string(digits, r.ptr);  // "inf", "nan": no digits to group
    std::string_view s(digits, static_cast<std::size_t>(r.ptr - digits));
    const bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    const std::size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    std::string out;
    // "-0.00" reads as a zero.
    if (negative && s.find_first_not_of("0.") != std::string_view::npos) out += '-';
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    out += s.substr(point);
    return out;
}

}  // namespace kalma
