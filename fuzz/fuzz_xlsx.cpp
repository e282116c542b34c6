// Fuzzes the .xlsx reader: the input is a whole file when it starts like a zip; otherwise it is the sheet,
// shared strings, styles and workbook XML (separated by "\n----\n") of a package built around them. Each
// input is read in one piece and in stretches, which must agree.
#include "FuzzPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("PK")) {
        kalma::fuzz::openBothWays(input);
        return 0;
    }
    const auto parts = kalma::fuzz::split(input, 4);
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string workbook =
        parts[3].empty()
            ? "<workbook xmlns:r=\"" + rel +
                  "\"><workbookPr date1904=\"0\"/><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"
            : parts[3];
    const std::string rels = "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
                             "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                             "<Relationship Id=\"rId2\" Type=\"" +
                             rel +
                             "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                             "<Relationship Id=\"rId3\" Type=\"" +
                             rel + "styles\" Target=\"/xl/styles.xml\"/></Relationships>";
    kalma::fuzz::openBothWays(kalma::fuzz::zipOf({{"xl/workbook.xml", workbook},
                                                  {"xl/_rels/workbook.xml.rels", rels},
                                                  {"xl/worksheets/sheet1.xml", parts[0]},
                                                  {"xl/sharedStrings.xml", parts[1]},
                                                  {"xl/styles.xml", parts[2]}}));
    return 0;
}
