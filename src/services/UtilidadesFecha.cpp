// 8-digit dates (yyyyMMdd), read the same under every locale.
#include <cctype>

#include "services/Utilidades.h"

namespace kalma {
namespace {

// Characters [from, from+len) of the text as a number; false when that part is empty or not all digits.
bool digitsAt(const std::string& t, size_t from, size_t len, int& out) {
    if (from >= t.size()) return false;
    const std::string part = t.substr(from, len);
    out = 0;
    for (char c : part) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

}  // namespace

TDateTime yyyymmdd_a_fecha(const std::string& text) {
    // Year, month and day are the characters 1-4, 5-6 and 7-8; anything after them is ignored.
    int y, m, d;
    if (!digitsAt(text, 0, 4, y) || !digitsAt(text, 4, 2, m) || !digitsAt(text, 6, 2, d)) return 0;
    return EncodeDate(y, m, d);
}

std::string formateo_yyyymmdd(const std::string& text, const std::string& format) {
    const TDateTime dt = yyyymmdd_a_fecha(text);
    if (dt <= 0) return {};
    return FormatDateTime(format, dt);
}

}  // namespace kalma
