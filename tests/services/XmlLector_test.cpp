/*
 * Checks the XML reader against a SOAP reply and a set of hostile or malformed documents. Each
 * test parses the reply afresh through the fixture and looks its values up from the SOAP body. The
 * lookups are checked for prefix and case matching, text trimming, number and date conversion, and
 * null input. Further tests cover the parser's refusals, each with a reason, and its nesting
 * limit, and check that a very deep tree is freed without running out of stack.
 */
#include "services/XmlLector.h"

#include <gtest/gtest.h>

namespace kalma {
namespace {

// Two elements share the local name Data: the first is written exactly as x:Data, and the last
// carries entities and padding, so exact and loose lookups give different answers. The number
// elements mix leading spaces, trailing letters, a sign, an out-of-range integer and non-numeric
// text.
const char* kReply = R"(<?xml version="1.0" encoding="UTF-8"?>
<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" xmlns:x="urn:x">
  <soap:Body>
    <x:Data>primero</x:Data>
    <Total>  12abc </Total>
    <Letras>abc</Letras>
    <Negativo>-7</Negativo>
    <Enorme>99999999999</Enorme>
    <Peso>  1234.50kg</Peso>
    <Infinito>inf</Infinito>
    <Fecha>2024-01-31T10:00:00</Fecha>
    <Compacta>20240131</Compacta>
    <Grupo><Hijo>1</Hijo></Grupo>
    <x:Data>  &amp; último &lt;x&gt; </x:Data>
    <Cdata><![CDATA[ 5<6 ]]></Cdata>
  </soap:Body>
</soap:Envelope>)";

// Every test gets its own parse of kReply; body() is null when the parse or the exact soap:Body
// lookup fails, so the ASSERT_NE checks stop a test instead of it dereferencing null.
class XmlTest : public testing::Test {
  protected:
    std::unique_ptr<XmlNode> doc = xml_parseo(kReply);
    const XmlNode* body() const { return doc ? doc->hijo("soap:Body") : nullptr; }
};

TEST_F(XmlTest, FindsChildrenWithoutPrefixOrCase) {
    ASSERT_NE(body(), nullptr);
    const XmlNode* d = xml_busco_hijo(body(), "DATA");
    ASSERT_NE(d, nullptr);
    // The node keeps its padding and decoded entities; only xml_texto trims them, as the next
    // checks show.
    EXPECT_EQ(d->text, "  & último <x> ");  // the last match
    EXPECT_EQ(xml_busco_hijo(body(), "nada"), nullptr);
    EXPECT_EQ(xml_busco_hijo(nullptr, "Data"), nullptr);
    EXPECT_EQ(xml_texto(body(), "x:Data"), "primero");  // exact name first
    EXPECT_EQ(xml_texto(body(), "data"), "& último <x>");
    // An element whose content is only child elements gives empty text.
    EXPECT_EQ(xml_texto(body(), "Grupo"), "");  // holds elements, not text
    // CDATA content is taken literally, so the '<' survives, and is then trimmed like any other
    // text.
    EXPECT_EQ(xml_texto(body(), "Cdata"), "5<6");
    EXPECT_EQ(xml_texto(nullptr, "Total"), "");
}

// Each name is read both as an integer and as a real, so one row shows where the two conversions
// part. Enorme does not fit in an int and gives 0 there but its full value as a double. Peso skips
// its leading spaces and stops at "kg", giving 1234 and 1234.5. "inf" gives 0 both ways, and a
// missing element (Falta) gives 0.
TEST_F(XmlTest, Numbers) {
    struct Case {
        const char* name;
        int entero;
        double real;
    } cases[] = {
        {"Total", 12, 12},      {"Letras", 0, 0},   {"Negativo", -7, -7}, {"Enorme", 0, 99999999999.0},
        {"Peso", 1234, 1234.5}, {"Infinito", 0, 0}, {"Falta", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_entero(body(), c.name), c.entero) << c.name;
        EXPECT_DOUBLE_EQ(xml_real(body(), c.name), c.real) << c.name;
    }
}

TEST_F(XmlTest, Dates) {
    EXPECT_EQ(xml_fecha(body(), "Fecha", "yyyy-MM-dd"), EncodeDate(2024, 1, 31));
    EXPECT_EQ(xml_fecha(body(), "Compacta", "yyyyMMdd"), EncodeDate(2024, 1, 31));
    // The format must match the text's layout; a mismatch gives 0 rather than a partial date.
    EXPECT_EQ(xml_fecha(body(), "Fecha", "yyyyMMdd"), 0);    // "2024-01-31" is not 8 digits
    // Unlike xml_texto, xml_fecha looks up the name exactly, so the lowercase spelling finds
    // nothing.
    EXPECT_EQ(xml_fecha(body(), "fecha", "yyyy-MM-dd"), 0);  // exact name only
    EXPECT_EQ(xml_fecha(nullptr, "Fecha", "yyyy-MM-dd"), 0);
}

TEST(QuitoPrefijo, Names) {
    EXPECT_EQ(quito_prefijo("soap:Body"), "Body");
    EXPECT_EQ(quito_prefijo("Body"), "Body");
    // Only the segment between the first and second colon is kept, not everything after the last
    // one.
    EXPECT_EQ(quito_prefijo("a:b:c"), "b");
}

TEST(XmlParseo, RefusesDtdsAndBadDocuments) {
    // The first three use a DTD, the fourth an entity never declared, then a mismatched close tag,
    // an empty input and two root elements; every one must yield null and a non-empty reason.
    const char* refused[] = {
        // Entity expansion bomb.
        R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]><r>&b;</r>)",
        // External entity pointing at a local file.
        R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]><r>&x;</r>)",
        R"(<!DOCTYPE r SYSTEM "http://127.0.0.1:9/x.dtd"><r/>)",
        "<r>&nada;</r>",
        "<r><a></r>",
        "",
        "<a/><b/>",
    };
    for (const char* xml : refused) {
        std::string why;
        EXPECT_EQ(xml_parseo(xml, &why), nullptr) << xml;
        EXPECT_FALSE(why.empty()) << xml;
    }
    std::string why;
    // The character reference &#241; is decoded into UTF-8 text, the attribute is read back by
    // name, and the prefix k has no namespace declaration.
    auto ok = xml_parseo("<r a=\"1\">t&#241;<k:c/></r>", &why);
    ASSERT_NE(ok, nullptr) << why;
    EXPECT_EQ(ok->atributo("a"), "1");
    EXPECT_EQ(ok->text, "tñ");
    ASSERT_EQ(ok->children.size(), 1u);
    EXPECT_EQ(ok->children[0]->name, "k:c");  // undeclared prefixes are accepted
}

// Builds n nested <a> elements, e.g. n=2 gives "<a><a></a></a>".
std::string anidado(std::size_t n) {
    std::string xml;
    for (std::size_t i = 0; i < n; ++i) xml += "<a>";
    for (std::size_t i = 0; i < n; ++i) xml += "</a>";
    return xml;
}

// A hostile reply may nest elements without end: the parser stops at its limit with a reason, and a
// tree however deep is freed without exhausting the stack.
TEST(XmlParseo, DepthIsLimitedAndDeepTreesAreFreed) {
    std::string why;
    // Exactly kXmlProfundidadMaxima levels are accepted; one more is refused with the message
    // below, which states the limit as 256.
    auto hondo = xml_parseo(anidado(kXmlProfundidadMaxima), &why);
    ASSERT_NE(hondo, nullptr) << why;
    EXPECT_EQ(xml_parseo(anidado(kXmlProfundidadMaxima + 1), &why), nullptr);
    EXPECT_EQ(why, "El XML anida más de 256 elementos uno dentro de otro; no se acepta");
    // Far past the limit the parser must still stop with a refusal rather than recursing until the
    // stack runs out.
    EXPECT_EQ(xml_parseo(anidado(400000), &why), nullptr);

    // The tree is built by hand, past any parser limit: each level adds a leaf and a node that
    // becomes the next parent, giving a chain a million levels deep.
    auto raiz = std::make_unique<XmlNode>();
    XmlNode* n = raiz.get();
    for (int i = 0; i < 1000000; ++i) {
        n->children.push_back(std::make_unique<XmlNode>());
        n->children.push_back(std::make_unique<XmlNode>());
        n = n->children.back().get();
    }
    raiz.reset();  // crashed in a recursive destructor
}

}  // namespace
}  // namespace kalma
