#pragma once
// A small XML tree for replies and small documents, and the readers that pick values out of it.
// Documents with a document type declaration are refused, so no entity (internal or external) is ever
// declared, expanded or fetched.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/DateTime.h"

namespace kalma {

struct XmlNode {
    XmlNode() = default;
    // Frees the subtree without recursion, however deep it is.
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    std::string name;  // as written, with its prefix (ns:Name)
    std::string text;  // the element's own character data, CDATA included
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<XmlNode>> children;  // child elements in document order

    // A text element holds no child elements.
    bool esTexto() const { return children.empty(); }
    // The first direct child named exactly `n` (prefix included, case-sensitive); null when none.
    const XmlNode* hijo(const std::string& n) const;
    // The value of an attribute by exact name; empty when missing.
    std::string atributo(const std::string& n) const;
};

// The deepest nesting of elements a parsed document may have (the document element is depth 1).
constexpr std::size_t kXmlProfundidadMaxima = 256;

// Parses a whole document and answers its document element; null on malformed XML, a DTD or nesting
// deeper than kXmlProfundidadMaxima, with the reason in Spanish in `error` when given.
std::unique_ptr<XmlNode> xml_parseo(std::string_view xml, std::string* error = nullptr);

// `name` without its namespace prefix: the piece after the first ":", or the name itself.
std::string quito_prefijo(const std::string& name);

// The last direct child whose name without prefix equals `name` without regard to case; null when none or
// when `node` is null.
const XmlNode* xml_busco_hijo(const XmlNode* node, const std::string& name);

// The child by exact name, else by xml_busco_hijo; its trimmed text when it is a text element, else empty.
std::string xml_texto(const XmlNode* node, const std::string& name);

// xml_texto cleaned by limpio_texto, read from its start as an integer (optional sign, digits). 0 when
// there are no digits or the number does not fit.
int xml_entero(const XmlNode* node, const std::string& name);

// The same read as a decimal number with "." as separator; 0 when there is no number.
double xml_real(const XmlNode* node, const std::string& name);

// The child by exact name only; its text cut to 10 characters, rewritten as yyyyMMdd when `format` is
// "yyyy-MM-dd" or "yyyy/MM/dd", and read by yyyymmdd_a_fecha. 0 when missing or invalid.
TDateTime xml_fecha(const XmlNode* node, const std::string& name, const std::string& format);

}  // namespace kalma
