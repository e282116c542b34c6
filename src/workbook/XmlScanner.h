#pragma once
// A small pull tokenizer for the large, regular XML parts (worksheets, shared strings). It reads tags,
// attributes and text in pieces from a ByteSource and resolves only the five predefined entities and
// character references; a document type declaration is refused, so no entity is ever declared or expanded.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/ByteSource.h"

namespace kalma {

class XmlScanner {
  public:
    enum class Token { StartTag, EndTag, Text, End };

    // maxTokenBytes bounds one tag or one run of text (a cell's text with its markup).
    XmlScanner(ByteSource& source, std::size_t maxTokenBytes);

    Token next();
    // For StartTag and EndTag: the element's name without its namespace prefix.
    std::string_view name() const { return name_; }
    // For StartTag: true for <x/>.
    bool selfClosing() const { return selfClosing_; }
    // For StartTag: an attribute's value (entities resolved) by its name without prefix; empty when absent.
    std::string_view attribute(std::string_view localName);
    bool hasAttribute(std::string_view localName) const;
    // For Text: appends the text with entities resolved.
    void appendText(std::string& out) const;
    // Skips everything up to the end tag that closes the start tag just read.
    void skipElement();

    // The bytes already read ahead of the cursor (never reads more). A caller that recognises a frequent,
    // simple shape of markup there may take it whole and move past it with consume(); anything it does not
    // recognise it leaves to next(). The view stays valid until the next call that moves the cursor.
    std::string_view buffered() const { return {buf_.data() + pos_, end_ - pos_}; }
    void consume(std::size_t n);

    // Raises the reader's "malformed XML" error with the reason given.
    [[noreturn]] void fail(const std::string& why) const;

  private:
    struct Attribute {
        std::string_view name;
        std::string_view rawValue;
    };
    bool fill(std::size_t from);  // keeps buf_[from..] and reads more; false at the end
    Token readTag();
    Token readElementTag();
    void parseAttributes(std::string_view inside);

    ByteSource& source_;
    std::size_t maxToken_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
    std::string_view name_;
    std::string_view text_;
    bool cdata_ = false;
    bool selfClosing_ = false;
    std::vector<Attribute> attrs_;
    std::string decoded_;
};

// Resolves &lt; &gt; &amp; &quot; &apos; &#n; &#xh; into out; false on any other reference.
bool decodeXmlText(std::string_view raw, std::string& out);
// Appends a code point as UTF-8 (replacement character for invalid ones).
void appendUtf8(std::string& out, unsigned long codePoint);

}  // namespace kalma
