// The XML tree, built with Qt's stream reader.
#include "services/XmlLector.h"

#include <QXmlStreamReader>

namespace kalma {

// Keeps a worklist of owned nodes and moves each popped node's children onto it. Every node is
// then destroyed with an empty children vector, so the stack depth stays the same for any tree
// depth.
XmlNode::~XmlNode() {
    std::vector<std::unique_ptr<XmlNode>> pendientes = std::move(children);
    while (!pendientes.empty()) {
        std::unique_ptr<XmlNode> n = std::move(pendientes.back());
        pendientes.pop_back();
        for (auto& c : n->children) pendientes.push_back(std::move(c));
        // The moved-from entries are null. Without the clear, the node's own destructor would take
        // those nulls into its worklist and dereference them.
        n->children.clear();
    }
}

// When several children share the name, the first in document order wins.
const XmlNode* XmlNode::hijo(const std::string& n) const {
    for (const auto& c : children)
        if (c->name == n) return c.get();
    return nullptr;
}

std::string XmlNode::atributo(const std::string& n) const {
    for (const auto& [k, v] : attributes)
        if (k == n) return v;
    return {};
}

std::unique_ptr<XmlNode> xml_parseo(std::string_view xml, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<XmlNode>();
    };
    // fromRawData does not copy, so `xml` must stay alive while `r` reads it; `r` is local to this
    // call.
    QXmlStreamReader r(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
    // Prefixes are kept as written; replies do not always declare them.
    r.setNamespaceProcessing(false);
    std::unique_ptr<XmlNode> root;
    std::vector<XmlNode*> open;
    while (!r.atEnd()) {
        switch (r.readNext()) {
            case QXmlStreamReader::DTD:
                return fail("El XML trae una declaración de tipo de documento (DTD), que no se acepta");
            case QXmlStreamReader::EntityReference:
                // An entity other than the predefined ones and character references can only come
                // here undeclared, since DTDs are refused above.
                return fail("El XML usa una entidad no declarada: " + r.name().toString().toStdString());
            case QXmlStreamReader::StartElement: {
                auto node = std::make_unique<XmlNode>();
                node->name = r.qualifiedName().toString().toStdString();
                for (const auto& a : r.attributes())
                    node->attributes.emplace_back(a.qualifiedName().toString().toStdString(),
                                                  a.value().toString().toStdString());
                // open holds the ancestors, so with 256 already open, a 257th nested element is
                // refused.
                if (open.size() >= kXmlProfundidadMaxima)
                    return fail("El XML anida más de " + std::to_string(kXmlProfundidadMaxima) +
                                " elementos uno dentro de otro; no se acepta");
                XmlNode* raw = node.get();
                if (open.empty()) {
                    // A second element at the top level, after the root has closed, is an error.
                    if (root) return fail("El XML tiene más de un elemento raíz");
                    root = std::move(node);
                } else {
                    open.back()->children.push_back(std::move(node));
                }
                open.push_back(raw);
                break;
            }
            case QXmlStreamReader::EndElement:
                if (!open.empty()) open.pop_back();
                break;
            case QXmlStreamReader::Characters:
                // Appends, because an element's own text can arrive in several pieces: split by
                // child elements, comments or CDATA. Whitespace between child elements is gathered
                // as well.
                if (!open.empty()) open.back()->text += r.text().toString().toStdString();
                break;
            default:
                break;
        }
    }
    // On a syntax error the loop ends, and the partial tree held by root is freed on return.
    if (r.hasError())
        return fail("XML mal formado (línea " + std::to_string(r.lineNumber()) +
                    "): " + r.errorString().toStdString());
    if (!root) return fail("El XML no tiene elemento raíz");
    return root;
}

}  // namespace kalma
