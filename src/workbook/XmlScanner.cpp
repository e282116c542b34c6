/*
 * Tokenizes XML read from a ByteSource through one growable buffer: next() answers runs of text,
 * and readTag sorts markup into skipped declarations and comments, CDATA text, a refused DTD, or
 * element tags that readElementTag splits into a name and raw attribute views. Names, text and
 * attributes are views into buf_, so each is usable only until the next fill() moves or regrows
 * it. fill() keeps the unread tail from pos_ and doubles the buffer only when one token fills it.
 * References are decoded only when a caller asks for an attribute or text.
 */
#include "workbook/XmlScanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "services/Errors.h"
#include "services/Utf8.h"

namespace kalma {
namespace {

// Starting buffer size, 256 KiB; it doubles from here only when a single token does not fit.
constexpr std::size_t kChunk = 1 << 18;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes that end a run inside a tag: its end, a quote that opens a value, or a stray '<'.
constexpr auto kTagSpecial = [] {
    std::array<bool, 256> t{};
    // A quote ends the plain run so that a '>' inside an attribute value is never taken as the end
    // of the tag.
    t['>'] = t['<'] = t['"'] = t['\''] = true;
    return t;
}();

// Keeps what follows the first colon, so 'x:row' and 'row' match alike; a name without a colon is
// kept whole.
std::string_view localPart(std::string_view qname) {
    const auto colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool decodeReference(std::string_view ref, std::string& out) {
    if (ref == "lt")
        out += '<';
    else if (ref == "gt")
        out += '>';
    else if (ref == "amp")
        out += '&';
    else if (ref == "quot")
        out += '"';
    else if (ref == "apos")
        out += '\'';
    else if (ref.size() >= 2 && ref[0] == '#') {
        // Digits accumulate in cp; at most 8 of them keep it within unsigned long (8 hex digits
        // top out at 0xFFFFFFFF), and appendUtf8 replaces anything past 0x10FFFF. For example
        // '#x41' gives 65.
        unsigned long cp = 0;
        const bool hex = ref[1] == 'x';
        std::string_view digits = ref.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return false;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        appendUtf8(out, cp);
    } else {
        return false;
    }
    return true;
}

}  // namespace

void appendUtf8(std::string& out, unsigned long cp) {
    // XML has no NUL character: a reference to it reads as the replacement character.
    utf8::append(out, cp == 0 || cp > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(cp));
}

// Copies plain bytes in runs up to the next '&' or CR; on an unknown or unterminated reference it
// answers false, with out keeping what was decoded before it.
bool decodeXmlText(std::string_view raw, std::string& out) {
    while (!raw.empty()) {
        std::size_t stop = 0;
        while (stop < raw.size() && raw[stop] != '&' && raw[stop] != '\r') ++stop;
        out.append(raw.data(), stop);
        raw.remove_prefix(stop);
        if (raw.empty()) break;
        if (raw[0] == '\r') {  // XML reads CR LF and a lone CR as LF
            out += '\n';
            raw.remove_prefix(raw.size() > 1 && raw[1] == '\n' ? 2 : 1);
            continue;
        }
        const auto semi = raw.find(';');
        // No known reference needs its ';' past offset 12 from the '&' ('&#x10FFFF;' has it at 9),
        // so a farther ';' means the '&' starts no valid reference.
        if (semi == std::string_view::npos || semi > 12) return false;
        if (!decodeReference(raw.substr(1, semi - 1), out)) return false;
        raw.remove_prefix(semi + 1);
    }
    return true;
}

XmlScanner::XmlScanner(ByteSource& source, std::size_t maxTokenBytes)
    : source_(source), maxToken_(maxTokenBytes), buf_(kChunk) {}

void XmlScanner::fail(const std::string& why) const {
    throw WorkbookError("La planilla tiene XML mal formado: " + why + ".");
}

// Shifts the bytes from 'from' on to the front and moves pos_ back by the same amount, then reads
// into the free space. When kept bytes already fill the buffer it doubles, but only while its size
// is not past maxToken_. Answers false once the source gives 0 bytes, and on every later call.
bool XmlScanner::fill(std::size_t from) {
    if (eof_) return false;
    if (from > 0) {
        std::memmove(buf_.data(), buf_.data() + from, end_ - from);
        end_ -= from;
        pos_ -= std::min(pos_, from);
    }
    if (end_ == buf_.size()) {
        if (buf_.size() > maxToken_)
            throw WorkbookError("La planilla tiene una celda o etiqueta demasiado larga para leerla.");
        buf_.resize(buf_.size() * 2);
    }
    const std::size_t n = source_.read(buf_.data() + end_, buf_.size() - end_);
    if (n == 0) {
        eof_ = true;
        return false;
    }
    end_ += n;
    return true;
}

XmlScanner::Token XmlScanner::next() {
    for (;;) {
        // Refilling from pos_ drops all consumed bytes; End comes only when the source is
        // exhausted.
        if (pos_ >= end_ && !fill(pos_)) return Token::End;
        if (buf_[pos_] != '<') {
            // Text up to the next tag, kept whole so that a reference is never split.
            std::size_t scan = pos_;
            // Cell values are short: look at the first bytes before calling memchr.
            while (scan < end_ && scan - pos_ < 16 && buf_[scan] != '<') ++scan;
            for (;;) {
                const void* lt = std::memchr(buf_.data() + scan, '<', end_ - scan);
                if (lt) {
                    const std::size_t stop = static_cast<const char*>(lt) - buf_.data();
                    text_ = std::string_view(buf_.data() + pos_, stop - pos_);
                    pos_ = stop;
                    break;
                }
                // Counted before fill: fill(pos_) moves the run to offset 0, so this count is
                // where the bytes not yet searched begin.
                scan = end_ - pos_;
                if (!fill(pos_)) {
                    // Text that runs to the end of the document is answered as it is.
                    text_ = std::string_view(buf_.data() + pos_, end_ - pos_);
                    pos_ = end_;
                    break;
                }
            }
            cdata_ = false;
            return Token::Text;
        }
        const Token t = readTag();
        if (t != Token::End) return t;  // End here means a comment or declaration was skipped
    }
}

XmlScanner::Token XmlScanner::readTag() {
    // Makes sure a few bytes after '<' are present to tell the kinds of markup apart.
    while (end_ - pos_ < 9 && fill(pos_)) {
    }
    const std::string_view head(buf_.data() + pos_, std::min<std::size_t>(9, end_ - pos_));
    // A second byte other than '?' or '!' means an element or end tag; a lone '<' at the very end
    // falls through to readElementTag, which fails it.
    if (head.size() > 1 && head[1] != '?' && head[1] != '!') return readElementTag();
    auto findFrom = [this](std::size_t offset, std::string_view pattern) -> std::size_t {
        // Answers the offset from pos_ of pattern, reading more as needed.
        for (;;) {
            const std::string_view view(buf_.data() + pos_, end_ - pos_);
            const auto at = view.find(pattern, offset);
            if (at != std::string_view::npos) return at;
            // Resumes just short of the old end so a pattern split between two reads is still
            // found; offsets count from pos_, so they stay right after fill moves the bytes.
            offset = view.size() >= pattern.size() ? view.size() - pattern.size() + 1 : 0;
            if (!fill(pos_)) fail("el documento termina antes de tiempo");
        }
    };
    if (head.starts_with("<?")) {
        pos_ += findFrom(2, "?>") + 2;
        return Token::End;
    }
    if (head.starts_with("<!--")) {
        pos_ += findFrom(4, "-->") + 3;
        return Token::End;
    }
    if (head.starts_with("<![CDATA[")) {
        const std::size_t close = findFrom(9, "]]>");
        // The view leaves out '<![CDATA[' (9 bytes) and ']]>': for '<![CDATA[ab]]>' close is 11,
        // the text is 'ab' and pos_ moves 14 bytes.
        text_ = std::string_view(buf_.data() + pos_ + 9, close - 9);
        pos_ += close + 3;
        cdata_ = true;
        return Token::Text;
    }
    if (head.starts_with("<!"))
        throw WorkbookError(
            "La planilla trae una declaración de tipo de documento (DTD) o de entidades, que no se admite "
            "por seguridad.");
    return readElementTag();
}

XmlScanner::Token XmlScanner::readElementTag() {
    // An ordinary tag: find its '>' outside quoted attribute values, skipping each value whole.
    std::size_t i = 1;
    for (;;) {
        const char* p = buf_.data() + pos_ + i;
        const char* const e = buf_.data() + end_;
        while (p < e && !kTagSpecial[static_cast<unsigned char>(*p)]) ++p;
        i = static_cast<std::size_t>(p - (buf_.data() + pos_));
        if (p == e) {
            if (!fill(pos_)) fail("el documento termina dentro de una etiqueta");
            continue;
        }
        if (*p == '>') break;
        if (*p == '<') fail("una etiqueta sin cerrar");
        // Only the same quote closes the value, so a ' inside a "-quoted value does not end it.
        const void* close = std::memchr(p + 1, *p, static_cast<std::size_t>(e - p - 1));
        if (!close) {
            if (!fill(pos_)) fail("el documento termina dentro de una etiqueta");
            continue;  // the value is searched again from its opening quote
        }
        i = static_cast<std::size_t>(static_cast<const char*>(close) + 1 - (buf_.data() + pos_));
    }
    // inside is everything between '<' and '>'; the name and attribute views cut from it point
    // into buf_.
    std::string_view inside(buf_.data() + pos_ + 1, i - 1);
    pos_ += i + 1;
    attrs_.clear();
    // An end tag keeps only its name, with trailing blanks dropped; attrs_ stays empty.
    if (!inside.empty() && inside[0] == '/') {
        inside.remove_prefix(1);
        while (!inside.empty() && isSpace(inside.back())) inside.remove_suffix(1);
        if (inside.empty()) fail("una etiqueta de cierre sin nombre");
        name_ = localPart(inside);
        return Token::EndTag;
    }
    // '<c r="A1"/>' sets selfClosing_ and leaves 'c r="A1"' for the name and attributes.
    selfClosing_ = !inside.empty() && inside.back() == '/';
    if (selfClosing_) inside.remove_suffix(1);
    std::size_t n = 0;
    while (n < inside.size() && !isSpace(inside[n])) ++n;
    if (n == 0) fail("una etiqueta sin nombre");
    name_ = localPart(inside.substr(0, n));
    parseAttributes(inside.substr(n));
    return Token::StartTag;
}

// Reads name=value pairs with blanks allowed around '='; a name without '=', or a value without
// quotes or without its closing quote, fails. Values are kept raw; a repeated name is kept twice
// and lookups find the first.
void XmlScanner::parseAttributes(std::string_view s) {
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i >= s.size()) return;
        const std::size_t nameStart = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != '=') ++i;
        const std::string_view name = s.substr(nameStart, i - nameStart);
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i >= s.size() || s[i] != '=' || name.empty()) fail("un atributo sin valor");
        ++i;
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) fail("un atributo sin comillas");
        const char quote = s[i++];
        const auto close = s.find(quote, i);
        if (close == std::string_view::npos) fail("un atributo sin cerrar");
        attrs_.push_back({localPart(name), s.substr(i, close - i)});
        i = close + 1;
    }
}

bool XmlScanner::hasAttribute(std::string_view localName) const {
    return std::any_of(attrs_.begin(), attrs_.end(), [&](const Attribute& a) { return a.name == localName; });
}

std::string_view XmlScanner::attribute(std::string_view localName) {
    for (const Attribute& a : attrs_) {
        if (a.name != localName) continue;
        // A value without '&' is answered as a view into the tag; any other is decoded into
        // decoded_, which the next such call overwrites.
        if (a.rawValue.find('&') == std::string_view::npos) return a.rawValue;
        decoded_.clear();
        if (!decodeXmlText(a.rawValue, decoded_)) fail("una referencia a una entidad desconocida");
        return decoded_;
    }
    return {};
}

void XmlScanner::appendText(std::string& out) const {
    // CDATA text is literal: neither references nor CR bytes are changed.
    if (cdata_) {
        out.append(text_);
        return;
    }
    if (!decodeXmlText(text_, out)) fail("una referencia a una entidad desconocida");
}

void XmlScanner::consume(std::size_t n) {
    // Only bytes already buffered, as buffered() shows them, may be consumed.
    if (n > end_ - pos_) throw std::logic_error("XmlScanner::consume past the buffered bytes");
    pos_ += n;
}

// Counts nesting from 1: each start tag that is not self-closing adds one and each end tag takes
// one, so the loop stops at the end tag matching the start just read. Names are not compared.
void XmlScanner::skipElement() {
    if (selfClosing_) return;
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
            case Token::StartTag:
                if (!selfClosing_) ++depth;
                break;
            case Token::EndTag:
                --depth;
                break;
            case Token::Text:
                break;
            case Token::End:
                fail("el documento termina antes de tiempo");
        }
    }
}

}  // namespace kalma
