#pragma once
// The small XML parts of a package, read with Qt's stream reader; a document type declaration is refused
// before anything in it is read, so no entity is declared, expanded or fetched.
#include <QXmlStreamReader>
#include <string>
#include <string_view>

#include "workbook/ByteSource.h"

namespace kalma {

// A reader over bytes that outlive it.
class XmlPartReader {
  public:
    XmlPartReader(std::string_view bytes, std::string partName);
    // Reads the part in pieces as the parse needs them (for parts too large to hold twice).
    XmlPartReader(ByteSource& source, std::string partName);
    // Next start element (true) or the end of the document (false); throws WorkbookError on bad XML.
    bool nextStart();
    // Also stops at end elements: answers the token read.
    QXmlStreamReader::TokenType nextToken();
    QXmlStreamReader& qt() { return reader_; }
    // An attribute by local name, whatever its namespace prefix.
    std::string attribute(std::string_view localName) const;
    // An attribute by namespace and local name.
    std::string attribute(const char* namespaceUri, std::string_view localName) const;
    bool hasAttribute(const char* namespaceUri, std::string_view localName) const;
    bool isNamed(std::string_view localName) const;
    // Skips the rest of the element whose start was just read.
    void skipElement();

  private:
    ByteSource* source_ = nullptr;
    QByteArray bytes_;
    std::string partName_;
    QXmlStreamReader reader_;
};

}  // namespace kalma
