/*
 * Builds minimal OpenDocument spreadsheet packages in a test folder, a mimetype entry and a
 * content.xml around the given table markup, and opens them through Workbook::open. The tests
 * check how value types, text paragraphs and spaces, repeated rows and cells, and repeats too
 * large for any sheet are read.
 */
#include <gtest/gtest.h>

#include "services/Errors.h"
#include "support/ZipFixture.h"
#include "workbook/Workbook.h"

namespace kalma {
namespace {

// Only the table markup varies; the namespace declarations for office, table, text and calcext are
// fixed here so the cases can use those prefixes.
std::unique_ptr<Workbook> openOds(const std::string& name, const std::string& tables) {
    const std::string content =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
        "<office:body><office:spreadsheet>" +
        tables + "</office:spreadsheet></office:body></office:document-content>";
    const std::string path = fixture::testFolder("ods-" + name) + "/hoja.ods";
    // The mimetype entry is listed first, ahead of content.xml.
    EXPECT_TRUE(fixture::writeZip(
        path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}}));
    return Workbook::open(path);
}

// Typed cells read from their value attributes, not the shown paragraph: the float reads as "0.3"
// although it shows "0,3", and the boolean reads as "FALSE" although it shows "FALSO".
TEST(OdsReader, ReadsValueTypesParagraphsAndSpaces) {
    const auto wb = openOds(
        "types",
        "<table:table table:name=\"A\"><table:table-column table:number-columns-repeated=\"3\"/>"
        "<table:table-row>"
        "<table:table-cell office:value-type=\"float\" "
        "office:value=\"0.30000000000000004\"><text:p>0,3</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"date\" "
        "office:date-value=\"2024-02-29T10:00:00\"><text:p>29/02</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"boolean\" "
        "office:boolean-value=\"false\"><text:p>FALSO</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>a<text:s text:c=\"3\"/>b<text:tab/>c</text:p>"
        "<text:p><text:span>d</text:span><text:line-break/>e</text:p>"
        "<office:annotation><text:p>nota</text:p></office:annotation></table:table-cell>"
        "<table:table-cell office:value-type=\"string\" "
        "calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"percentage\" "
        "office:value=\"0.5\"><text:p>50%</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\" "
        "office:string-value=\"valor\"><text:p>mostrado</text:p></table:table-cell>"
        "</table:table-row></table:table>"
        "<table:table "
        "table:name=\"B\"><table:table-row><table:table-cell><text:p>otra</text:p></table:table-cell>"
        "</table:table-row></table:table>");
    // Column 4: text:s with c=3 gives three spaces, text:tab a tab, a second paragraph and
    // text:line-break each a newline, and the annotation's text is dropped; column 5, a calcext
    // error, reads empty; column 6 gives the percentage's 0.5, not "50%"; column 7 takes
    // string-value over the paragraph.
    const char* expected[] = {"0.3", "20240229", "FALSE", "a   b\tc\nd\ne", "", "0.5", "valor"};
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(wb->cell(1, c), expected[c - 1]) << "column " << c;
    // Only the first table is read; table B adds no row.
    EXPECT_EQ(wb->rowCount(), 1);
}

// The million leading rows of 16,384 empty cells are counted as rows without storing cells, and
// the 1,048,576 empty rows at the end count neither as rows nor as columns.
TEST(OdsReader, ExpandsRepeatsThatHoldTextAndSkipsEmptyOnesWithoutCost) {
    const auto wb =
        openOds("repeats",
                "<table:table table:name=\"A\">"
                "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
                "table:number-columns-repeated=\"16384\"/></table:table-row>"
                "<table:table-row-group><table:table-row table:number-rows-repeated=\"2\">"
                "<table:table-cell table:number-columns-repeated=\"2\"/>"
                "<table:table-cell office:value-type=\"float\" office:value=\"7\" "
                "table:number-columns-repeated=\"3\"/>"
                "<table:covered-table-cell/><table:table-cell><text:p>x</text:p></table:table-cell>"
                "</table:table-row></table:table-row-group>"
                "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
                "table:number-columns-repeated=\"1024\"/></table:table-row>"
                "</table:table>");
    // 1,000,000 leading rows plus the two repeated data rows.
    EXPECT_EQ(wb->rowCount(), 1'000'002);
    // Per data row: two empty cells (columns 1 and 2), the value 7 repeated over columns 3 to 5, a
    // covered cell as column 6 and "x" in column 7.
    EXPECT_EQ(wb->columnCount(), 7);
    for (int r : {1'000'001, 1'000'002}) {
        EXPECT_EQ(wb->cell(r, 2), "");
        EXPECT_EQ(wb->cell(r, 3), "7");
        EXPECT_EQ(wb->cell(r, 5), "7");
        EXPECT_EQ(wb->cell(r, 6), "");
        EXPECT_EQ(wb->cell(r, 7), "x");
    }
}

// Two thousand million rows by two thousand million columns, each holding a value, must be refused
// with the out-of-range message rather than expanded.
TEST(OdsReader, RefusesRepeatsThatWouldFillMoreThanASheet) {
    try {
        openOds("bomb",
                "<table:table><table:table-row table:number-rows-repeated=\"2000000000\">"
                "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
                "table:number-columns-repeated=\"2000000000\"/>"
                "</table:table-row></table:table>");
        // FAIL is enough here: the test has a single case and nothing left to run.
        FAIL() << "read without complaint";
    } catch (const WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("fuera de las filas o columnas"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kalma
