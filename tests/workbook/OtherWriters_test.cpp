// The same small manifest written by openpyxl (.xlsx with inline strings) and converted by LibreOffice
// (.ods, .xls): every format reads to the same cell texts.
#include <gtest/gtest.h>

#include <fstream>

#include "workbook/Workbook.h"

namespace kalma {
namespace {

std::string writers(const std::string& name) {
    return std::string(KALMA_TEST_DATA_DIR) + "/writers/" + name;
}

TEST(OtherWriters, EveryFormatGivesTheSameTexts) {
    const struct {
        int row, column;
        const char* text;
    } cases[] = {
        {1, 1, "Guia"},
        {2, 1, ""},
        {2, 2, "123"},
        {2, 3, "José Pérez"},
        {2, 5, "12.5"},
        {2, 6, "3"},
        {2, 7, "20240315"},
        {2, 9, "dos\nlíneas"},
        {3, 1, "KQZ9"},
        {3, 3, "Müller & Söhne <GmbH>"},
        {3, 4, "  espacios  "},
        {3, 5, "0.3"},
        {3, 6, "1234567.891"},
        {3, 7, "19991231"},
        {4, 2, " 77 "},
        {4, 3, "中文"},
        {4, 5, "0.333333333333333"},
        {4, 6, "-4"},
        {5, 1, ""},
        {6, 1, "fin"},
    };
    for (const char* file : {"openpyxl.xlsx", "libreoffice.ods", "libreoffice.xls"}) {
        const auto wb = Workbook::open(writers(file));
        for (const auto& c : cases)
            EXPECT_EQ(wb->cell(c.row, c.column), c.text) << file << " " << c.row << "," << c.column;
        EXPECT_EQ(wb->rowCount(), 6) << file;  // the second sheet is not read
    }
    // LibreOffice turns the booleans into =TRUE() and =FALSE() formulas: .xls keeps their boolean results,
    // .ods only the numbers 1 and 0 (with no boolean format to tell them apart).
    for (const char* file : {"openpyxl.xlsx", "libreoffice.xls"}) {
        const auto wb = Workbook::open(writers(file));
        EXPECT_EQ(wb->cell(2, 8), "TRUE") << file;
        EXPECT_EQ(wb->cell(3, 8), "FALSE") << file;
    }
    const auto ods = Workbook::open(writers("libreoffice.ods"));
    EXPECT_EQ(ods->cell(2, 8), "1");
    EXPECT_EQ(ods->cell(3, 8), "0");
}

TEST(OtherWriters, ReadsTheLastResultsOfFormulasInXls) {
    const auto wb = Workbook::open(writers("libreoffice-formulas.xls"));
    EXPECT_EQ(wb->cell(2, 1), "21.5");
    EXPECT_EQ(wb->cell(2, 2), "43");        // =A2*2
    EXPECT_EQ(wb->cell(2, 3), "KQZ21.5");   // text result, in a STRING record
    EXPECT_EQ(wb->cell(2, 4), "TRUE");      // =A2>20
    EXPECT_EQ(wb->cell(2, 5), "20240315");  // =DATE(2024,3,15) with a date format
    EXPECT_EQ(wb->cell(2, 6), "");          // =1/0
    std::string ns;
    for (int i = 0; i < 300; ++i) ns += "ñ";
    EXPECT_EQ(wb->cell(2, 7), ns);  // =REPT("ñ",300): a UTF-16 text result
}

TEST(OtherWriters, RecognisesTheFormatByContentWhateverTheName) {
    for (const char* file : {"libreoffice.xls.renamed.csv", "libreoffice.ods.renamed.xlsx"}) {
        const auto wb = Workbook::open(writers(file));
        EXPECT_EQ(wb->cell(6, 1), "fin") << file;
    }
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OtherWriters, OpensTheSameBytesFromMemory) {
    for (const char* file : {"openpyxl.xlsx", "libreoffice.ods", "libreoffice-formulas.xls"}) {
        const auto fromFile = Workbook::open(writers(file));
        const auto fromMemory = Workbook::openBytes(fileBytes(writers(file)));
        ASSERT_EQ(fromMemory->rowCount(), fromFile->rowCount()) << file;
        ASSERT_EQ(fromMemory->columnCount(), fromFile->columnCount()) << file;
        for (int r = 1; r <= fromFile->rowCount(); ++r)
            for (int c = 1; c <= fromFile->columnCount(); ++c)
                EXPECT_EQ(fromMemory->cellView(r, c), fromFile->cellView(r, c))
                    << file << " " << r << "," << c;
    }
}

}  // namespace
}  // namespace kalma
