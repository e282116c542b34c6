/*
 * Wraps a namespace-aware QXmlStreamReader over one package part, either over bytes already in
 * memory or fed on demand from a ByteSource. Every read goes through nextToken, which pulls more
 * input when the reader runs dry and turns a DTD, an entity reference or malformed XML into a
 * WorkbookError naming the part. nextStart, skipElement and the attribute lookups build on it and
 * act on the current token.
 */
#include "workbook/XmlParts.h"

#include "services/Errors.h"

namespace kalma {

// fromRawData does not copy, so the caller's bytes must outlive this reader.
XmlPartReader::XmlPartReader(std::string_view bytes, std::string partName)
    : bytes_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
      partName_(std::move(partName)),
      reader_(bytes_) {
    reader_.setNamespaceProcessing(true);
}

// The reader starts with no data; nextToken feeds it from the source as needed.
XmlPartReader::XmlPartReader(ByteSource& source, std::string partName)
    : source_(&source), partName_(std::move(partName)) {
    reader_.setNamespaceProcessing(true);
}

QXmlStreamReader::TokenType XmlPartReader::nextToken() {
    auto token = reader_.readNext();
    // A premature end only means the reader has consumed all it was given, so 64 KiB more is added
    // and the token retried; an empty read leaves the token Invalid, which is reported as
    // malformed below.
    while (token == QXmlStreamReader::Invalid && source_ &&
           reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        char chunk[1 << 16];
        const std::size_t n = source_->read(chunk, sizeof chunk);
        if (n == 0) break;
        reader_.addData(QByteArray(chunk, static_cast<qsizetype>(n)));
        token = reader_.readNext();
    }
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
        throw WorkbookError(
            "La planilla trae una declaración de tipo de documento (DTD) o de entidades en \"" + partName_ +
            "\", que no se admite por seguridad.");
    if (token == QXmlStreamReader::Invalid)
        throw WorkbookError("La planilla tiene XML mal formado en \"" + partName_ + "\" (línea " +
                            std::to_string(reader_.lineNumber()) + ").");
    return token;
}

bool XmlPartReader::nextStart() {
    for (;;) {
        const auto token = nextToken();
        if (token == QXmlStreamReader::StartElement) return true;
        if (token == QXmlStreamReader::EndDocument) return false;
    }
}

// Expects the start tag just read (depth 1) and consumes up to its matching end tag; at the
// document's end it returns without error.
void XmlPartReader::skipElement() {
    for (int depth = 1; depth > 0;) {
        const auto token = nextToken();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::EndDocument)
            return;
    }
}

bool XmlPartReader::isNamed(std::string_view localName) const {
    return reader_.name() == QLatin1StringView(localName.data(), static_cast<qsizetype>(localName.size()));
}

// Matches the local name alone, in any namespace, and takes the first match; an absent attribute
// and an empty one both give an empty string.
std::string XmlPartReader::attribute(std::string_view localName) const {
    const QLatin1StringView wanted(localName.data(), static_cast<qsizetype>(localName.size()));
    for (const QXmlStreamAttribute& a : reader_.attributes())
        if (a.name() == wanted) return a.value().toString().toStdString();
    return {};
}

}  // namespace kalma

namespace kalma {

std::string XmlPartReader::attribute(const char* namespaceUri, std::string_view localName) const {
    return reader_.attributes()
        .value(QString::fromUtf8(namespaceUri),
               QString::fromUtf8(localName.data(), static_cast<qsizetype>(localName.size())))
        .toString()
        .toStdString();
}

bool XmlPartReader::hasAttribute(const char* namespaceUri, std::string_view localName) const {
    return reader_.attributes().hasAttribute(
        QString::fromUtf8(namespaceUri),
        QString::fromUtf8(localName.data(), static_cast<qsizetype>(localName.size())));
}

}  // namespace kalma
