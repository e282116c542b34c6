// Text helpers of the utilities.
#include "services/Utilidades.h"

#include <cstdint>

namespace kalma {
namespace {

// Builds a new string, so a `to` that contains `from` is never scanned again.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    // An empty `from` would match at every position, so the text is left unchanged.
    if (from.empty()) return;
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    // The search resumes after each match, so matches never overlap: "aaa" with "aa" is replaced
    // once.
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out += to;
    }
    out.append(s, pos, std::string::npos);
    s.swap(out);
}

// Length in bytes of the UTF-8 sequence starting at s[i]; 1 for a byte that does not start a valid one,
// so broken text passes through unchanged.
size_t utf8Length(const std::string& s, size_t i, std::uint32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    // A continuation byte or a byte from 0xF8 up gives 0 and is then handled as a one-byte
    // character.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        cp = b;
        return 1;
    }
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            cp = b;
            return 1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

// Cuts to at most `max` characters (not bytes).
void cutChars(std::string& s, int max) {
    size_t i = 0;
    std::uint32_t cp;
    // Steps over whole sequences, so no character is split. Each broken byte counts as one
    // character. With max 2, "ñandú" keeps "ña", which is 3 bytes.
    for (int n = 0; i < s.size() && n < max; ++n) i += utf8Length(s, i, cp);
    s.resize(i);
}

}  // namespace

std::string mayusculas_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string recorto(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

void doy_pieza(const std::string& text, int n, char separator, std::string& result, bool trim) {
    result.clear();
    if (text.empty() || n < 1) return;
    // Separators outside quotes become "|", so a "|" already in the text cuts as well.
    std::string marked = text;
    bool quoted = false;
    // The quote characters stay in `marked` and are skipped only when the chosen piece is copied.
    for (char& c : marked) {
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            c = '|';
    }
    int piece = 1;
    size_t start = 0;
    for (;;) {
        const size_t bar = marked.find('|', start);
        // Example: `a,"b,c",d` with "," is marked `a|"b,c"|d`, so piece 2 is `"b,c"`, which is
        // returned as `b,c`.
        if (piece == n) {
            const size_t end = bar == std::string::npos ? marked.size() : bar;
            for (size_t i = start; i < end; ++i)
                if (marked[i] != '"') result += marked[i];
            if (trim) result = recorto(result);
            return;
        }
        // When there are fewer than n pieces, the result stays empty.
        if (bar == std::string::npos) return;
        start = bar + 1;
        ++piece;
    }
}

std::string doy_pieza(const std::string& text, int n, char separator, bool trim) {
    std::string r;
    doy_pieza(text, n, separator, r, trim);
    return r;
}

std::string quito_blancos_dobles(const std::string& text) {
    const std::string t = recorto(text);
    std::string out;
    out.reserve(t.size());
    for (char c : t)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

std::string blancos_a_ceros(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == ' ') c = '0';
    return out;
}

std::string convierto_entidades(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::uint32_t cp;
    for (size_t i = 0; i < text.size();) {
        const size_t len = utf8Length(text, i, cp);
        // cp can be '$' only for a one-byte sequence.
        if (cp == '$') {
            out += "&#036;";
        } else if (len == 2 && cp >= 0xA0 && cp <= 0xFF && cp != 0xAD) {
            out += "&#" + std::to_string(cp) + ";";
        } else {
            // Everything else is copied byte for byte, broken bytes included.
            out.append(text, i, len);
        }
        i += len;
    }
    return out;
}

std::string limpio_texto(const std::string& text, int max) {
    std::string s = text;
    replaceAll(s, "&", "&amp;");
    replaceAll(s, "<", "");
    replaceAll(s, ">", "");
    static const char* const kPlain[][2] = {
        {"Á", "A"},
        {"É", "E"},
        {"Í", "I"},
        {"Ó", "O"},
        {"Ú", "U"},
        {"á", "a"},
        {"é", "e"},
        {"í", "i"},
        {"ó", "o"},
        {"ú", "u"},
        {"Ñ", "N"},
        {"ñ", "n"},
        // UTF-8 of ñ, ó, í and Ñ read as Windows-1252 text.
        {"\u00C3\u00B1", "n"},
        {"\u00C3\u00B3", "o"},
        {"\u00C3\u00AD", "i"},
        {"\u00C3\u2018", "N"},
        {"\n", ""},
        {"\r", ""},
        {"\u00C3", "A"},
        {"\u0081", ""},
    };
    for (const auto& r : kPlain) replaceAll(s, r[0], r[1]);
    // The text is cut after the replacements, so `max` counts the plain characters. A `max` of 0
    // or less keeps the whole text.
    if (max > 0) cutChars(s, max);
    // Trimming comes last, since the cut can leave a blank at the end.
    return recorto(s);
}

}  // namespace kalma
