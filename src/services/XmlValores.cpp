// Readers of values in parsed XML replies.
#include <cctype>
#include <charconv>
#include <climits>

#include "services/Utilidades.h"
#include "services/XmlLector.h"

namespace kalma {
namespace {

// Compares byte by byte with std::tolower in the current C locale; texts of different byte lengths
// never match.
bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An exact match (prefix and case included) wins over the loose, prefix-free and case-blind
// search.
const XmlNode* byExactOrLoose(const XmlNode* node, const std::string& name) {
    if (!node) return nullptr;
    if (const XmlNode* c = node->hijo(name)) return c;
    return xml_busco_hijo(node, name);
}

std::string textOf(const XmlNode* child) {
    // An element with child elements reads as empty, even if it also has its own text.
    return child && child->esTexto() ? recorto(child->text) : std::string();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string quito_prefijo(const std::string& name) {
    if (name.find(':') == std::string::npos) return name;
    // The piece between the first and second ":", so "a:b:c" gives "b".
    return doy_pieza(name, 2, ':', false);
}

const XmlNode* xml_busco_hijo(const XmlNode* node, const std::string& name) {
    if (!node) return nullptr;
    const XmlNode* found = nullptr;
    for (const auto& c : node->children)
        if (equalsNoCase(quito_prefijo(c->name), name)) found = c.get();
    return found;
}

std::string xml_texto(const XmlNode* node, const std::string& name) {
    return textOf(byExactOrLoose(node, name));
}

int xml_entero(const XmlNode* node, const std::string& name) {
    // Limit 0 means no cut.
    const std::string t = limpio_texto(xml_texto(node, name), 0);
    size_t i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    long long v = 0;
    bool any = false;
    for (; i < t.size() && isDigit(t[i]); ++i) {
        any = true;
        v = v * 10 + (t[i] - '0');
        // The bound INT_MAX + 1 lets -2147483648 through and stops before the long long can
        // overflow.
        if (v > static_cast<long long>(INT_MAX) + 1) return 0;  // does not fit
    }
    if (!any) return 0;
    if (negative) v = -v;
    // A positive 2147483648 passes the loop but does not fit an int, so the result is 0.
    return v > INT_MAX ? 0 : static_cast<int>(v);
}

double xml_real(const XmlNode* node, const std::string& name) {
    const std::string t = limpio_texto(xml_texto(node, name), 0);
    size_t i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    // Only plain decimals: from_chars alone would also take "inf" and "nan".
    const bool startsNumber =
        i < t.size() && (isDigit(t[i]) || (t[i] == '.' && i + 1 < t.size() && isDigit(t[i + 1])));
    if (!startsNumber) return 0;
    double v = 0;
    // from_chars stops at the first character that cannot continue the number: "12.5 kg" gives
    // 12.5 and "1,5" gives 1. A value out of the double range gives 0.
    const auto res = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
    if (res.ec != std::errc()) return 0;
    return negative ? -v : v;
}

TDateTime xml_fecha(const XmlNode* node, const std::string& name, const std::string& format) {
    if (!node) return 0;
    std::string t = textOf(node->hijo(name));
    // Anything after the tenth byte (a time part, for example) is dropped.
    if (t.size() > 10) t.resize(10);
    if (format == "yyyy-MM-dd" || format == "yyyy/MM/dd") {
        std::string s;
        // Takes characters 1-4, 6-7 and 9-10, skipping the two separators. A shorter text gives
        // fewer digits and then fails in yyyymmdd_a_fecha.
        s.append(t, 0, 4);
        if (t.size() > 5) s.append(t, 5, 2);
        if (t.size() > 8) s.append(t, 8, 2);
        t = s;
    }
    // For any other format, the text is read as it stands.
    return yyyymmdd_a_fecha(t);
}

}  // namespace kalma
