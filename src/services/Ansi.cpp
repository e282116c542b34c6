/*
 * Converts between UTF-8 and Windows-1252 byte by byte. a_ansi decodes each UTF-8 sequence with
 * next and maps the code point to the same byte (ASCII and 0xA0..0xFF) or to a position in kHigh.
 * de_ansi maps each byte back through kHigh and encodes it with utf8::append.
 */
#include "services/Ansi.h"

#include <cstdio>

#include "services/Utf8.h"

namespace kalma {
namespace {

// Code points of bytes 0x80..0x9F; 0 where the code page defines none.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The next code point of `s` at `i`, advancing `i`; U+FFFD (and false) for bytes that are not UTF-8.
bool next(const std::string& s, size_t& i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: for example, 0xC3 (110xxxxx) starts a 2-byte
    // sequence, while a stray continuation byte or 0xF8..0xFF gives 0.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
        ++i;
        cp = 0xFFFD;
        return false;
    }
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        // On a bad continuation byte only the lead byte is skipped, so decoding resumes at the
        // next byte.
        if ((c & 0xC0) != 0x80) {
            ++i;
            cp = 0xFFFD;
            return false;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<size_t>(len);
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms fail the minimum for their length: C0 80 decodes to 0, below 0x80. Here i has
    // already moved past the whole sequence.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
        return false;
    }
    return true;
}

}  // namespace

bool a_ansi(const std::string& utf8, std::string& out, char32_t* bad) {
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const bool ok = next(utf8, i, cp);
        int byte = -1;
        if (ok && (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))) byte = static_cast<int>(cp);
        // Zero entries of kHigh can never match, because code point 0 was already taken as a byte
        // by the test above.
        for (int k = 0; ok && byte < 0 && k < 32; ++k)
            if (kHigh[k] == cp) byte = 0x80 + k;
        if (byte < 0) {
            if (bad) *bad = cp;
            return false;
        }
        out += static_cast<char>(byte);
    }
    return true;
}

std::string de_ansi(const std::string& ansi) {
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 8);
    for (char ch : ansi) {
        const auto b = static_cast<unsigned char>(ch);
        char32_t cp = b;
        // A byte whose kHigh entry is 0 keeps its own value, so 0x81 becomes U+0081.
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) cp = kHigh[b - 0x80];
        utf8::append(out, cp);
    }
    return out;
}

std::string describo_caracter(char32_t c) {
    char code[16];
    // %04X pads to at least four hex digits but allows more, so 0x1F600 gives "U+1F600".
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string out = "\"";
    utf8::append(out, c);
    return out + "\" (" + code + ")";
}

}  // namespace kalma
