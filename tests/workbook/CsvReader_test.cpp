/*
 * Writes delimited text files with various separators, quoting, line ends and encodings, opens
 * them through Workbook::open and compares every cell with an expected grid. Further tests check
 * that large UTF-16 and Windows-1252 inputs are decoded piece by piece under the size limit, both
 * from a file and from memory, that cell texts are never reformatted, and which decimal and
 * grouping separators the reader infers from the numbers it sees.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "services/Errors.h"
#include "support/ZipFixture.h"
#include "workbook/Workbook.h"

namespace kalma {
namespace {

// Each case gets its own folder from testFolder so files never collide; the name ends in .txt, not
// .csv, and the format is found from the bytes.
std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = fixture::testFolder("csv-" + name) + "/planilla.txt";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

using Grid = std::vector<std::vector<std::string>>;

// Walks 1..rowCount by 1..columnCount, so rows shorter than the widest come back padded with empty
// texts, as the "Total" and empty-line cases expect.
Grid readAll(const Workbook& wb) {
    Grid grid;
    for (int r = 1; r <= wb.rowCount(); ++r) {
        grid.emplace_back();
        for (int c = 1; c <= wb.columnCount(); ++c) grid.back().push_back(wb.cell(r, c));
    }
    return grid;
}

// The separator is chosen from the file: in "a;b,c;d" the semicolon wins and "b,c" stays one cell,
// while a semicolon inside a quoted heading does not count, so that file splits on commas.
TEST(CsvReader, ReadsSeparatorsQuotesLineEndsAndEncodings) {
    const struct {
        const char* name;
        std::string bytes;
        Grid cells;
    } cases[] = {
        {"comma", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"semicolon", "a;b,c;d\r\n1,5;2;3\r\n", {{"a", "b,c", "d"}, {"1,5", "2", "3"}}},
        {"quotes",
         "\"x,y\",\"di \"\"hola\"\"\",\"dos\nlineas\"\nz,,\"\"\n",
         {{"x,y", "di \"hola\"", "dos\nlineas"}, {"z", "", ""}}},
        {"separator-in-quoted-heading", "\"a;b\",c\n1,2", {{"a;b", "c"}, {"1", "2"}}},
        {"blanks-kept", " 123 , x \n", {{" 123 ", " x "}}},
        {"no-final-newline", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"empty-line", "a,1\n\nb,2\n", {{"a", "1"}, {"", ""}, {"b", "2"}}},
        {"one-line-without-separator-among-many",
         "a,b\n1,2\nTotal\n3,4\n",
         {{"a", "b"}, {"1", "2"}, {"Total", ""}, {"3", "4"}}},
        {"cr-only", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        {"utf8-bom", "\xEF\xBB\xBFJosé,Ñandú\n", {{"José", "Ñandú"}}},
        {"utf8", "Peña,€\n", {{"Peña", "€"}}},
        {"windows-1252",
         "Pe\xF1"
         "a,\x80 5,\x93q\x94\n",
         {{"Peña", "€ 5", "“q”"}}},
        {"utf16-bom",
         std::string("\xFF\xFE"
                     "a\0,\0\xF1\0\n\0",
                     10),
         {{"a", "ñ"}}},
        {"utf16-big-endian", std::string("\xFE\xFF\0a\0,\0\xF1\0\n", 10), {{"a", "ñ"}}},
        {"utf16-surrogates",
         std::string("\xFF\xFE"
                     "a\0,\0\x3D\xD8\xE6\xDC,\0\x3D\xD8x\0,\0\xE6\xDC\n\0z",
                     23),
         {{"a", "📦", "\xEF\xBF\xBDx", "\xEF\xBF\xBD"}}},
    };
    // Every case goes through the full Workbook::open path, so encoding detection and separator
    // choice are tested together with the cell grid.
    for (const auto& c : cases) {
        const auto wb = Workbook::open(writeFile(c.name, c.bytes));
        EXPECT_EQ(readAll(*wb), c.cells) << c.name;
    }
}

// UTF-16 and Windows-1252 become UTF-8 in pieces: a surrogate pair split between two pieces stays one
// character, and the limit on the text is checked while decoding, not after a wider copy of the file.
TEST(CsvReader, DecodesLargeTextsInPiecesWithinTheLimit) {
    std::string utf16 = "\xFF\xFE";
    std::string cell;
    // Grows the text two bytes per 'a' after the two-byte BOM and stops at 1,048,576 bytes, i.e.
    // 524,287 code units, so the surrogate pair added next starts right at the 1 MiB mark.
    for (std::size_t i = 0; utf16.size() < (1u << 20) - 1; ++i) utf16 += "a", utf16 += '\0', cell += 'a';
    utf16 += std::string("\x3D\xD8\xE6\xDC,\0b\0", 8);  // the pair straddles the first megabyte
    const auto wb = Workbook::open(writeFile("utf16-pieces", utf16));
    // The pair reads as one character joined to the run of 'a', so a piece boundary inside the
    // pair loses nothing.
    EXPECT_EQ(wb->cell(1, 1), cell + "📦");
    EXPECT_EQ(wb->cell(1, 2), "b");

    WorkbookLimits limits;
    limits.maxFileBytes = 1 << 20;
    std::string wide = "\xFF\xFE", cp1252;
    // 400,000 euro signs take 800,000 bytes in UTF-16 and 400,000 in Windows-1252, both under the
    // 1 MiB file limit, but 1,200,000 bytes once in UTF-8, so only a limit checked on the decoded
    // text refuses them.
    for (int i = 0; i < 400'000; ++i) wide += "\xAC\x20", cp1252 += "\x80";  // "€": 2 and 1 bytes, 3 in UTF-8
    wide += std::string(",\0x\0", 4), cp1252 += ",x";
    for (const auto& [name, bytes] : {std::pair{"utf16", wide}, std::pair{"windows-1252", cp1252}}) {
        SCOPED_TRACE(name);
        ASSERT_LT(bytes.size(), limits.maxFileBytes);
        // Both entry points must refuse: the path that reads a file and the one that takes bytes
        // already in memory.
        for (const bool fromFile : {true, false}) {
            try {
                if (fromFile)
                    Workbook::open(writeFile(std::string("limit-") + name, bytes), limits);
                else
                    Workbook::openBytes(bytes, limits);
                // ADD_FAILURE rather than FAIL, so the remaining encodings and entry points are
                // still tried.
                ADD_FAILURE() << "read without complaint";
            } catch (const WorkbookError& e) {
                // The refusal is told apart from other WorkbookErrors by the size wording in its
                // message.
                EXPECT_NE(std::string(e.what()).find("demasiado grande"), std::string::npos) << e.what();
            }
        }
    }
}

TEST(CsvReader, KeepsNumbersAndDatesAsWritten) {
    // A manifest key such as 00123 must not lose its zeros, nor a date change its form.
    const auto wb = Workbook::open(writeFile("as-written", "00123;12.50;2024-03-05;1E3\n"));
    // "00123" keeps its zeros and "1E3" is not turned into 1000, because the reader stores text,
    // not parsed numbers.
    EXPECT_EQ(readAll(*wb), (Grid{{"00123", "12.50", "2024-03-05", "1E3"}}));
}

// The decimal separator is the one the file's numbers show; cell texts stay as written.
TEST(CsvReader, TellsTheDecimalSeparatorFromTheNumbersWritten) {
    const struct {
        const char* name;
        const char* text;
        char decimal;
        char grouping;
    } cases[] = {
        {"semicolon-decimal-comma", "PESO;VALOR\n6,24;1.234,56\n1;130\n", ',', '.'},
        {"semicolon-decimal-point", "PESO;VALOR\n6.24;130.00\n", '.', ','},
        {"semicolon-only-integers", "PESO;VALOR\n6;130\n", ',', '.'},
        {"semicolon-ambiguous-thousands", "PESO;DOC\n1.234;1.234.567\n", ',', '.'},
        {"semicolon-dotted-phones-and-points", "TEL;PESO\n099.123.456;12.5\n", '.', ','},
        {"comma-decimal-point", "PESO,VALOR\n6.24,\"1,234.56\"\n", '.', ','},
        {"comma-only-integers", "PESO,VALOR\n6,130\n", '.', ','},
        {"comma-quoted-decimal-commas", "PESO,VALOR\n\"6,24\",\"12,5\"\n", ',', '.'},
        {"majority-wins", "A;B;C\n6,24;7,5;12.5\n", ',', '.'},
    };
    // Worked examples: semicolon files with only integers fall back to a decimal comma and comma
    // files to a point; in "1.234;1.234.567" the dots sit before groups of three digits, so they
    // read as grouping; "12.5" next to a dotted phone number shows a point; in majority-wins two
    // comma decimals outvote one point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wb = Workbook::open(writeFile(c.name, c.text));
        EXPECT_EQ(wb->numberForm().decimal, c.decimal);
        EXPECT_EQ(wb->numberForm().grouping, c.grouping);
    }
    // Whatever separator is inferred, cell() still returns the text as written, not a number
    // rewritten with a point.
    const auto wb = Workbook::open(writeFile("as-written-comma", "PESO;VALOR\n6,24;1.234,56\n"));
    EXPECT_EQ(wb->cell(2, 1), "6,24");
    EXPECT_EQ(wb->cell(2, 2), "1.234,56");
}

}  // namespace
}  // namespace kalma
