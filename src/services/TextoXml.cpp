/*
 * Writes text and numbers as XML character data. texto_xml decodes the UTF-8 input by hand, one
 * character at a time. Each valid character that XML 1.0 can carry is escaped or copied as its
 * original bytes; each other character, and each byte of a broken sequence, goes to the caller's
 * replacement. numero_xml formats a double with std::to_chars, so the output does not depend on
 * the locale.
 */
#include "services/TextoXml.h"

#include <charconv>

namespace kalma {

std::string texto_xml(std::string_view valor, const NoAdmitidoXml& noAdmitido) {
    std::string out;
    out.reserve(valor.size());
    const auto* p = reinterpret_cast<const unsigned char*>(valor.data());
    const auto* fin = p + valor.size();
    while (p < fin) {
        const unsigned char b = *p;
        int largo = 0;
        char32_t cp = 0;
        // The lead byte gives the sequence length. A continuation byte (10xxxxxx) or a byte from
        // 0xF8 up leaves largo at 0, which makes the sequence invalid.
        if (b < 0x80) {
            largo = 1;
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            largo = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            largo = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            largo = 4;
            cp = b & 0x07;
        }
        // The length test rejects a sequence cut short by the end of the input before its
        // continuation bytes are read.
        bool valido = largo > 0 && fin - p >= largo;
        for (int i = 1; valido && i < largo; ++i) {
            valido = (p[i] & 0xC0) == 0x80;
            // Six payload bits per continuation byte: for C3 A9, cp starts as 0x03 and becomes
            // (0x03 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms and surrogates are not UTF-8.
        static constexpr char32_t kMinimo[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMinimo is indexed by largo: C0 80 decodes to 0, below 0x80, so it is refused as
        // overlong.
        if (valido && (cp < kMinimo[largo] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            valido = false;
        if (!valido) {
            // One byte at a time: the next one may start a valid character.
            out += noAdmitido(-1);
            ++p;
            continue;
        }
        // Outside this set are the controls other than tab, line feed and carriage return, and
        // U+FFFE and U+FFFF.
        const bool admitido = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                              (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
        if (!admitido) {
            out += noAdmitido(static_cast<long>(cp));
        } else {
            switch (cp) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '\r':
                    out += "&#13;";
                    break;
                default:
                    // Double and single quotes pass unescaped, since character data does not need
                    // them escaped.
                    out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(largo));
            }
        }
        p += largo;
    }
    return out;
}

std::string texto_xml(std::string_view valor) {
    // The default replacement is the three UTF-8 bytes of U+FFFD, for bad bytes and for refused
    // code points alike.
    return texto_xml(valor, [](long) { return std::string("\xEF\xBF\xBD"); });
}

std::string numero_xml(double valor) {
    char buf[64];
    // With 15 significant digits, 0.1 + 0.2 prints as "0.3" rather than "0.30000000000000004". The
    // 64-byte buffer fits any result of this format.
    const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    // Negative zero would otherwise print as "-0".
    if (s == "-0") s = "0";
    return s;
}

}  // namespace kalma
