#pragma once
// UTF-8 texts: writing code points, counting and cutting characters (a character is a lead byte with its
// continuation bytes, so a cut never splits one).
#include <cstddef>
#include <string>
#include <string_view>

namespace kalma::utf8 {

// Appends the code point; surrogates and values past U+10FFFF become U+FFFD.
inline void append(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace kalma::utf8

namespace kalma {

// Characters, not bytes: every byte that does not continue a UTF-8 sequence starts one.
inline std::size_t caracteres(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The first `n` characters of a UTF-8 text (all of it when it is shorter).
inline std::string_view corte(std::string_view text, std::size_t n) {
    if (text.size() <= n) return text;  // n bytes are at most n characters
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == n) return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

inline std::string primeros_caracteres(std::string_view text, std::size_t n) {
    return std::string(corte(text, n));
}

}  // namespace kalma
