/*
 * Turns numbers and dates into the spreadsheet's displayed text. The double overload prints
 * fifteen significant digits in scientific form, then lays those digits out again in general form.
 * The text overload keeps plain integers and short decimals exactly as written, and sends any
 * other text through the double overload. Serial day numbers and ISO dates both become yyyyMMdd. A
 * format code or built-in format id is judged to show a date when it contains a d, m, y, h or s
 * outside quotes, brackets and escapes.
 */
#include "workbook/CellText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "services/DateTime.h"

namespace kalma {

void appendGeneralNumber(std::string& out, double value) {
    // Infinity and NaN append nothing; negative zero also compares equal to zero and prints "0".
    if (!std::isfinite(value)) return;
    if (value == 0) {
        out += '0';
        return;
    }
    // Fifteen significant digits, as d.dddddddddddddde±x; then laid out without trailing zeros.
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    std::string_view s(sci, static_cast<std::size_t>(res.ptr - sci));
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    const auto e = s.find('e');
    int exponent = 0;
    // The exponent is read from after the 'e', skipping a '+' but keeping a '-'; e.g.
    // "1.23456000000000e+04" gives 4.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
    std::string digits;
    digits += s[0];
    // The digit before the point and the fourteen after it; with trailing zeros stripped, 12345.6
    // leaves "123456".
    digits.append(s.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (negative) out += '-';
    const int n = static_cast<int>(digits.size());
    if (exponent >= 15 || exponent < -9) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent) - 1, '0');
        out += digits;
    } else if (n <= exponent + 1) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(exponent) + 1);
        out += '.';
        out.append(digits, static_cast<std::size_t>(exponent) + 1);
    }
}

std::string generalNumber(double value) {
    std::string out;
    appendGeneralNumber(out, value);
    return out;
}

namespace {

// "12.5", "-0.103": already in general form (at most 15 significant digits, no trailing zero, no exponent,
// not so small that it would read in scientific notation), so it reads as written.
bool isPlainShortDecimal(std::string_view s) {
    std::size_t i = s[0] == '-' ? 1 : 0;
    const std::size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || i == s.size() || s[i] != '.' || (intDigits > 1 && s[intStart] == '0')) return false;
    const std::size_t fracStart = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i != s.size() || i == fracStart || s.back() == '0') return false;
    const bool zeroInt = intDigits == 1 && s[intStart] == '0';
    std::size_t leadingZeros = 0;
    if (zeroInt)
        while (s[fracStart + leadingZeros] == '0') ++leadingZeros;
    // Nine zeros after "0." means exponent -10 or lower, which general form writes in scientific
    // notation.
    if (zeroInt && leadingZeros >= 9) return false;
    const std::size_t significant = (zeroInt ? 0 : intDigits) + (s.size() - fracStart) - leadingZeros;
    return significant <= 15;
}

}  // namespace

bool appendGeneralNumber(std::string& out, std::string_view written) {
    while (!written.empty() && (written.front() == ' ' || written.front() == '\t')) written.remove_prefix(1);
    while (!written.empty() && (written.back() == ' ' || written.back() == '\t')) written.remove_suffix(1);
    if (written.empty()) return false;
    // Short integers, the most common case, read as they are written.
    std::size_t start = written[0] == '-' ? 1 : 0;
    // Up to fifteen digits, with no leading zero unless the number is a lone "0", so that "007" is
    // reformatted instead.
    if (written.size() - start >= 1 && written.size() - start <= 15 &&
        (written[start] != '0' || written.size() - start == 1)) {
        bool digitsOnly = true;
        for (std::size_t i = start; i < written.size(); ++i)
            digitsOnly &= written[i] >= '0' && written[i] <= '9';
        if (digitsOnly) {
            out.append(written == "-0" ? std::string_view("0") : written);
            return true;
        }
    }
    if (isPlainShortDecimal(written)) {
        out.append(written);
        return true;
    }
    // std::from_chars takes no leading '+'. Example: "1.0000000000000001E-5" parses, rounds to
    // fifteen digits and prints "0.00001".
    if (written[0] == '+') written.remove_prefix(1);
    double value = 0;
    const auto res = std::from_chars(written.data(), written.data() + written.size(), value);
    // The whole trimmed text must parse; "12abc" answers false.
    if (res.ec != std::errc() || res.ptr != written.data() + written.size()) return false;
    appendGeneralNumber(out, value);
    return true;
}

std::string serialToYyyymmdd(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return {};
    // Round to the millisecond first, as the spreadsheet does before it shows a date.
    double day = std::floor(serial + 0.5 / 86400000.0);
    if (date1904) {
        // Day 0 of the 1904 system is day 1462 of the 1900 system.
        day += 1462;
    } else if (day < 61) {
        // The 1900 system counts a 29 February 1900 that never was; days before it are one off.
        if (day == 60) return "19000229";
        // Serial 1 (1 January 1900) becomes 2, so that days before 61 line up with TDateTime's
        // count of days, which has no 29 February 1900.
        day += 1;
    }
    return FormatDateTime("yyyyMMdd", static_cast<TDateTime>(day));
}

std::string isoToYyyymmdd(std::string_view iso) {
    // Only the first ten characters are read; a time part after them is ignored.
    if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return {};
    int y = 0, m = 0, d = 0;
    if (std::from_chars(iso.data(), iso.data() + 4, y).ptr != iso.data() + 4 ||
        std::from_chars(iso.data() + 5, iso.data() + 7, m).ptr != iso.data() + 7 ||
        std::from_chars(iso.data() + 8, iso.data() + 10, d).ptr != iso.data() + 10)
        return {};
    TDateTime dt;
    // Calendar-impossible dates such as 2023-02-30 answer empty.
    if (!TryEncodeDate(y, m, d, dt)) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

bool isBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

bool isDateFormatCode(std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const auto close = code.find('"', i + 1);
            // An unclosed quote or bracket answers false rather than reading on.
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '[') {
            const auto close = code.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown as it stands (or is padding)
        } else {
            // The first date or time letter found decides: "dd/mm/yyyy" answers true, while "0.00"
            // and "\"day\" 0" answer false.
            switch (c) {
                case 'd':
                case 'D':
                case 'm':
                case 'M':
                case 'y':
                case 'Y':
                case 'h':
                case 'H':
                case 's':
                case 'S':
                    return true;
                default:
                    break;
            }
        }
    }
    return false;
}

}  // namespace kalma
