/*
 * Tests the .xlsx reader against workbooks of other writers and against hand-written packages:
 * cell types, shared and inline strings, styles that turn numbers into dates, cells and rows
 * without references, sparse and huge sheets, and the limits on a cell and on inflation. It also
 * checks that a sheet read on several threads in stretches dumps exactly like a one-piece read.
 * Last, it drives SheetCells directly: cells go in with put and addText, finish is called, then
 * rowViews and cellView read them while releaseRowsBefore lets earlier rows go.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "services/Errors.h"
#include "support/XlsxFixture.h"
#include "support/ZipFixture.h"
#include "workbook/SheetCells.h"
#include "workbook/Workbook.h"

namespace kalma {
namespace {

using fixture::Cell;

// KALMA_SHARED_WORKBOOKS_DIR is a path given by the build, where the other writers' workbooks are
// kept.
std::string shared(const std::string& name) {
    return std::string(KALMA_SHARED_WORKBOOKS_DIR) + "/" + name;
}

TEST(XlsxReader, ReadsWorkbooksOfOtherWritersAsTheirCellsShow) {
    const struct {
        const char* file;
        int row, column;
        const char* text;
    } cases[] = {
        {"datetime.xlsx", 1, 1, "20110915"},  // 1904 date system, built-in date format 22
        {"escape.xlsx", 1, 5, "Hello\nWorld\t!"},
        {"escape.xlsx", 1, 6, "FALSE"},
        {"float.xlsx", 2, 1, "0.103"},
        {"float.xlsx", 3, 1, "0.276"},
        {"formatted_inline_string.xlsx", 1, 1, "Regular Bold"},  // rich runs joined
        {"namespace.xlsx", 1, 5, "SW101014-03"},                 // s: prefixes on every element
        {"namespace.xlsx", 6, 2, "Data section  (File Name)"},   // blanks kept
        {"no_cell_ids.xlsx", 2, 13, "Revenue"},                  // cells placed by their order
        {"no_cell_ids.xlsx", 3, 1, "At the moment no data for report"},
        {"empty_row.xlsx", 2, 1, "Date"},
        {"last-column-empty.xlsx", 3, 3, "even more things"},
        {"last-column-empty.xlsx", 2, 3, ""},
        {"twolettercolumns.xlsx", 1, 26, "10"},  // column Z
        {"twolettercolumns.xlsx", 2, 27, "I"},   // column AA
        {"sheets_order.xlsx", 1, 1, "x"},        // the first sheet in the workbook's order is sheet2.xml
        {"sheets_order.xlsx", 2, 2, "-1000"},
        {"utf8.xlsx", 3, 1, "Здравствуйте"},
        {"utf8.xlsx", 3, 2, "Russian language"},
    };
    // Each case opens its file again, so no state carries over from one case to the next.
    for (const auto& c : cases) {
        const auto wb = Workbook::open(shared(c.file));
        EXPECT_EQ(wb->cell(c.row, c.column), c.text) << c.file << " " << c.row << "," << c.column;
    }
}

TEST(XlsxReader, ReportsTheLastRowAndColumnThatHoldACell) {
    const auto wb = Workbook::open(shared("sheets_order.xlsx"));
    // Counts are the last row and column holding a cell; indices past them, zero or negative give
    // "" rather than an error.
    EXPECT_EQ(wb->rowCount(), 26);
    EXPECT_EQ(wb->columnCount(), 2);
    EXPECT_EQ(wb->cell(27, 1), "");
    EXPECT_EQ(wb->cell(1, 3), "");
    EXPECT_EQ(wb->cell(0, 1), "");
    EXPECT_EQ(wb->cell(1, -4), "");
    const auto twoLetters = Workbook::open(shared("twolettercolumns.xlsx"));
    // Twenty-eight columns, the last being AB.
    EXPECT_EQ(twoLetters->columnCount(), 28);
}

// A row read at once gives what each of its cells gives, for any number of columns, inside the data or not.
TEST(XlsxReader, ReadsARowAtOnceAsCellByCell) {
    for (const char* file : {"no_cell_ids.xlsx", "twolettercolumns.xlsx", "empty_row.xlsx", "utf8.xlsx"}) {
        const auto wb = Workbook::open(shared(file));
        // Zero columns must write nothing, and columnCount + 2 reaches past the data; rows 0 and
        // rowCount + 1 are outside it.
        for (int columns : {0, 1, 3, wb->columnCount(), wb->columnCount() + 2}) {
            for (int row = 0; row <= wb->rowCount() + 1; ++row) {
                // One slot more than asked for, filled with a marker, so a write past the
                // requested columns shows up as a changed last slot.
                std::vector<std::string_view> views(static_cast<std::size_t>(columns) + 1, "centinela");
                wb->rowViews(row, columns, views.data());
                for (int c = 1; c <= columns; ++c)
                    EXPECT_EQ(views[c - 1], wb->cellView(row, c)) << file << " " << row << "," << c;
                EXPECT_EQ(views[columns], "centinela") << file << ": wrote past the columns asked for";
            }
        }
    }
}

TEST(XlsxReader, ReadsTextsNumbersDatesAndBooleansOfAManifestLikeSheet) {
    const std::string path = fixture::testFolder("xlsx-kinds") + "/manifiesto.xlsx";
    // writeXlsx writes the given rows as a workbook; Cell() is an empty cell, Cell::date and
    // Cell::boolean give date-styled and boolean cells.
    ASSERT_TRUE(fixture::writeXlsx(
        path, {
                  {"Guia", "Numero", "Remitente", "Valor", "Fecha", "Pagado"},
                  {"", "  123 ", "José Pérez & Cía <SA>", 12.5, Cell::date(2024, 2, 29), Cell::boolean(true)},
                  {"KQZ9", Cell(), "", 1e-5, Cell::date(1999, 12, 31), Cell::boolean(false)},
                  {"", 7, "línea 1\nlínea 2", 123456789.25, Cell(), 0.1 + 0.2},
              }));
    const auto wb = Workbook::open(path);
    const struct {
        int row, column;
        const char* text;
    } cases[] = {
        {1, 1, "Guia"},
        {2, 1, ""},
        {2, 2, "  123 "},
        {2, 3, "José Pérez & Cía <SA>"},
        {2, 4, "12.5"},
        {2, 5, "20240229"},
        {2, 6, "TRUE"},
        {3, 1, "KQZ9"},
        {3, 2, ""},
        {3, 4, "0.00001"},
        {3, 5, "19991231"},
        {3, 6, "FALSE"},
        {4, 2, "7"},
        {4, 3, "línea 1\nlínea 2"},
        {4, 4, "123456789.25"},
        {4, 6, "0.3"},
    };
    // Blanks inside texts are kept, 1e-5 reads "0.00001", 0.1 + 0.2 reads "0.3" and the dates read
    // as yyyymmdd.
    for (const auto& c : cases) EXPECT_EQ(wb->cell(c.row, c.column), c.text) << c.row << "," << c.column;
    EXPECT_EQ(wb->rowCount(), 4);
    // Six columns: the empty Cell() in row 4 does not shrink the counts, as the later cells of
    // that row reach column 6.
    EXPECT_EQ(wb->columnCount(), 6);
}

// Hand-written packages for what the writers above do not produce.
std::unique_ptr<Workbook> openPackage(const std::string& name, const fixture::ZipEntries& entries) {
    // The .bin name leaves no extension to go by, so the package must be recognised from its
    // content.
    const std::string path = fixture::testFolder("xlsx-" + name) + "/libro.bin";
    EXPECT_TRUE(fixture::writeZip(path, entries));
    return Workbook::open(path);
}

const char* const kSheetOpen =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// Style index 1 uses custom format 164 (a date), index 2 format 165 whose "days" sits in quotes
// (not a date), index 3 built-in 14 (a date); that is why H1 and J1 read as dates and I1 keeps
// 45366.
TEST(XlsxReader, ReadsInlineStringsFormulasEntitiesAndCustomDateStyles) {
    const std::string styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts "
        "count=\"2\">"
        "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/><numFmt numFmtId=\"165\" "
        "formatCode=\"#,##0.00&quot; days&quot;\"/></numFmts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf "
        "numFmtId=\"14\"/>"
        "</cellXfs></styleSheet>";
    const std::string sst =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>uno</t></si>"
        "<si><r><t xml:space=\"preserve\">dos </t></r><r><rPr><b/></rPr><t>tres</t></r>"
        "<rPh><t>FONETICA</t></rPh></si><si><t>a_x000D_b</t></si></sst>";
    const std::string sheet =
        std::string(kSheetOpen) +
        "<sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>&lt;&#233;&#x4E2D;&amp;&quot;&apos;&gt;</t></is></c>"
        "<c r=\"E1\" t=\"str\"><f>A1&amp;B1</f><v>unodos tres</v></c>"
        "<c r=\"F1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
        "<c r=\"G1\" t=\"b\"><v>1</v></c>"
        "<c r=\"H1\" s=\"1\"><v>45366</v></c><c r=\"I1\" s=\"2\"><v>45366</v></c><c r=\"J1\" "
        "s=\"3\"><v>45366.5</v></c>"
        "<c r=\"K1\" t=\"d\"><v>2024-03-15T00:00:00</v></c>"
        "<c r=\"L1\"><![CDATA[ignored]]><v><![CDATA[12]]></v></c>"
        "</row><!-- comment --><row r=\"3\"><c r=\"B3\"><v>1.0000000000000001E-5</v></c><c/></row>"
        "</sheetData></worksheet>";
    const auto wb = openPackage("inline", fixture::xlsxPackage(sheet, sst, styles));
    // Rich runs join and the phonetic run is dropped ("dos tres"); _x000D_ becomes a carriage
    // return; entities and character references decode; the str formula gives its cached text and
    // the error cell gives ""; J1's half day is cut; the CDATA outside v is ignored and the one
    // inside it read.
    const char* expected[] = {"uno",  "dos tres", "a\rb",  "<é中&\"'>", "unodos tres", "",
                              "TRUE", "20240315", "45366", "20240315",  "20240315",    "12"};
    for (int c = 1; c <= 12; ++c) EXPECT_EQ(wb->cell(1, c), expected[c - 1]) << "column " << c;
    EXPECT_EQ(wb->cell(3, 2), "0.00001");
    // Row 2 is absent and row 3 holds B3 and a bare <c/>, so the sheet has three rows and twelve
    // columns, the last being L.
    EXPECT_EQ(wb->rowCount(), 3);
    EXPECT_EQ(wb->columnCount(), 12);
}

// Cells and strings of the usual shape are read on a quicker path; each of these differs from that shape in
// one detail that changes how it reads, or needs the general path, and must read as XML says.
TEST(XlsxReader, ReadsCellsAndStringsCloseToTheUsualShapeAsXmlSays) {
    // Shared strings 0 to 6; 3 uses a _x0041_ escape, 4 and 6 hold a CR LF and a lone CR, which
    // XML line-end handling turns into one newline each.
    const std::string sst =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>uno</t></si>"
        "<si><t xml:space=\"preserve\"> dos </t></si><si><t>a&amp;b</t></si><si><t>x_x0041_</t></si>"
        "<si><t>c\r\nd</t></si><si><t/></si><si><t>e\rf</t></si></sst>";
    const std::string sheet = std::string(kSheetOpen) +
                              "<sheetData><row r=\"1\">"
                              "<c r=\"A1\" t=\"s\"><v>1</v></c>"
                              "<c r=\"B1\" t='s'><v>2</v></c>"
                              "<c r=\"&#67;1\"><v>7</v></c>"
                              "<c r=\"D1\" t=\"s\"><v>&#51;</v></c>"
                              "<c r=\"E1\"><v>4\r\n</v></c>"
                              "<x:c r=\"F1\"><x:v>5</x:v></x:c>"
                              "<c r=\"G1\"><v>6</v><f>1</f></c>"
                              "<c r=\"H1\" ><v>8</v></c>"
                              "<c r=\"I1\" t=\"s\"/><c><v>9</v></c>"
                              "<c r=\"K1\" r=\"M1\" t=\"s\"><v>4</v></c>"
                              "<c r=\"L1\" t=\"s\"><v>5</v></c>"
                              "<c r=\"M1\" t=\"s\"><v>6</v></c>"
                              "<c r=\"N1\" t=\"str\"><v>y_x0042_</v></c>"
                              "<c r=\"O1\"\ns=\"0\"><v>010</v></c>"
                              "<c r=\"P1\" t=\"s\"><v>0</v></c>"
                              "<c r=\"Q1\" t=\"inlineStr\"><is><t>plain</t></is></c>"
                              "<c r=\"R1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> sp </t></is></c>"
                              "<c r=\"S1\" t=\"inlineStr\"><is><t>a&amp;b</t></is></c>"
                              "<c r=\"T1\" t=\"inlineStr\"><is><t>z_x0043_</t></is></c>"
                              "<c r=\"U1\" t=\"inlineStr\"><is><t></t></is></c>"
                              "<c r=\"V1\" t=\"s\"><is><t>no index</t></is></c>"
                              "<c r=\"W1\"><is><t>7</t></is></c>"
                              "<c r=\"X1\" t=\"inlineStr\"><is><r><t>ri</t></r><r><t>ch</t></r></is></c>"
                              "<c r=\"Y1\" t=\"inlineStr\"><is><t>c\r\nd</t></is></c>"
                              "</row></sheetData></worksheet>";
    const auto wb = openPackage("near-shape", fixture::xlsxPackage(sheet, sst));
    const struct {
        int column;
        const char* text;
    } cases[] = {
        {1, " dos "}, {2, "a&b"},  {3, "7"},      {4, "xA"},    {5, "4\n"},  {6, "5"},     {7, "6"},
        {8, "8"},     {9, ""},     {10, "9"},     {11, "c\nd"}, {12, ""},    {13, "e\nf"}, {14, "yB"},
        {15, "10"},   {16, "uno"}, {17, "plain"}, {18, " sp "}, {19, "a&b"}, {20, "zC"},   {21, ""},
        {22, ""},     {23, ""},    {24, "rich"},  {25, "c\nd"},
    };
    // Worked cases: C1's reference is written as a character reference and still places column 3;
    // D1's index 3 is written the same way and gives "xA"; the cell with two r attributes lands at
    // K1 and gives string 4; O1's "010" reads "10"; V1 and W1 have <is> but not the inline type
    // and read empty.
    for (const auto& c : cases) EXPECT_EQ(wb->cell(1, c.column), c.text) << "column " << c.column;

    // The limit on one cell's text holds for a plain value too.
    const std::string longValue = std::string(kSheetOpen) +
                                  "<sheetData><row r=\"1\"><c r=\"A1\"><v>123456</v></c></row></sheetData>"
                                  "</worksheet>";
    const std::string path = fixture::testFolder("xlsx-long-value") + "/libro.xlsx";
    ASSERT_TRUE(fixture::writeZip(path, fixture::xlsxPackage(longValue)));
    WorkbookLimits limits;
    limits.maxCellBytes = 5;
    // The six-byte value "123456" is refused with a limit of 5 and read with a limit of 6, so a
    // text exactly at the limit is allowed.
    EXPECT_THROW(Workbook::open(path, limits), WorkbookError);
    limits.maxCellBytes = 6;
    EXPECT_EQ(Workbook::open(path, limits)->cell(1, 1), "123456");
}

// A row without r follows the previous row and a cell without r follows its left neighbour: the
// unreferenced cell after C1 lands at D1, and the second unnumbered row is row 2.
TEST(XlsxReader, PlacesCellsWithoutReferencesAfterTheirNeighbours) {
    const std::string sheet =
        std::string(kSheetOpen) +
        "<sheetData><row><c><v>1</v></c><c r=\"C1\"><v>3</v></c><c><v>4</v></c></row>"
        "<row><c t=\"inlineStr\"><is><t>x</t></is></c></row><row r=\"5\"><c><v>5</v></c></row></sheetData>"
        "</worksheet>";
    const auto wb = openPackage("norefs", fixture::xlsxPackage(sheet));
    EXPECT_EQ(wb->cell(1, 1), "1");
    EXPECT_EQ(wb->cell(1, 3), "3");
    EXPECT_EQ(wb->cell(1, 4), "4");
    EXPECT_EQ(wb->cell(2, 1), "x");
    EXPECT_EQ(wb->cell(5, 1), "5");
}

TEST(XlsxReader, ReadsASheetWithAMillionEmptyRowsBeforeItsData) {
    std::string sheet = std::string(kSheetOpen) + "<sheetData>";
    // One million empty numbered rows ahead of the single data row, to check that empty rows are
    // skipped cheaply.
    for (int r = 1; r <= 1'000'000; ++r) sheet += "<row r=\"" + std::to_string(r) + "\"/>";
    sheet +=
        "<row r=\"1000001\"><c r=\"B1000001\" t=\"inlineStr\"><is><t>dato</t></is></c></row></sheetData>"
        "</worksheet>";
    const auto wb = openPackage("million", fixture::xlsxPackage(sheet));
    // Empty rows are not cells, yet the last row holding one is 1,000,001, so that is the count.
    EXPECT_EQ(wb->rowCount(), 1'000'001);
    EXPECT_EQ(wb->cell(1'000'001, 2), "dato");
    EXPECT_EQ(wb->cell(2, 2), "");
}

TEST(XlsxReader, AcceptsCellsOfMegabytesUpToTheLimitAndRefusesLongerOnes) {
    // Three MiB of text in one cell reads whole under the default limits.
    const std::string big(3 << 20, 'x');
    const std::string sheet = std::string(kSheetOpen) +
                              "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + big +
                              "</t></is></c></row></sheetData></worksheet>";
    const auto wb = openPackage("bigcell", fixture::xlsxPackage(sheet));
    EXPECT_EQ(wb->cell(1, 1), big);

    const std::string path = fixture::testFolder("xlsx-bigcell-limit") + "/libro.xlsx";
    ASSERT_TRUE(fixture::writeZip(path, fixture::xlsxPackage(sheet)));
    WorkbookLimits limits;
    // With the cell limit at 1 MiB the same sheet must be refused with the long-text message.
    limits.maxCellBytes = 1 << 20;
    try {
        Workbook::open(path, limits);
        FAIL() << "a cell past the limit was read";
    } catch (const WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("texto demasiado largo"), std::string::npos) << e.what();
    }
}

// Every cell of the first sheet as "row,column=text" lines after "rows x columns", or the error; with how
// many stretches the sheet was read in.
std::string dumpOf(const std::string& path, const WorkbookLimits& limits, int& stretchCount) {
    std::string dump;
    try {
        const auto wb = Workbook::open(path, limits);
        // The opened Workbook is a SheetCells here; a reference dynamic_cast throws std::bad_cast
        // rather than giving null if it ever were not.
        stretchCount = dynamic_cast<const SheetCells&>(*wb).stretches();
        // The extent goes first, so two reads that differ only in their counts still give
        // different dumps.
        dump = std::to_string(wb->rowCount()) + "x" + std::to_string(wb->columnCount()) + "\n";
        for (int r = 1; r <= wb->rowCount(); ++r)
            for (int col = 1; col <= wb->columnCount(); ++col)
                if (!wb->cellView(r, col).empty())
                    dump += std::to_string(r) + "," + std::to_string(col) + "=" + wb->cell(r, col) + "\n";
    } catch (const WorkbookError& e) {
        dump = std::string("error: ") + e.what();
    }
    return dump;
}

// A large sheet is read on several threads, in stretches cut before a "<row "; whatever the markup around
// the cuts, the cells (or the error) must be those of reading it in one piece. Each sheet repeats its odd
// construct on every row, so that the cuts fall on it.
TEST(XlsxReader, ReadsASheetInStretchesExactlyAsInOnePiece) {
    // With hardware_concurrency of 1 no sheet is cut, so the stretch counts expected below become
    // 0.
    const bool kCut = std::thread::hardware_concurrency() != 1;  // a single core reads every sheet whole
    const std::string sst =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>uno</t></si>"
        "<si><r><t>do</t></r><r><t>s</t></r></si></sst>";
    const std::string styles =
        "<styleSheet><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    // Every row holds four cells of different kinds: shared string r % 2 ("uno" or the rich
    // "dos"), the number r.5, 45000 in date style 1 (reads 20230315) and an inline "fila r";
    // extra(r) then adds the odd construct after each row.
    auto rows = [](int n, const std::function<std::string(int)>& extra) {
        std::string body;
        for (int r = 1; r <= n; ++r) {
            const std::string k = std::to_string(r);
            body += "<row r=\"" + k + "\" spans=\"1:4\"><c r=\"A" + k + "\" t=\"s\"><v>" +
                    std::to_string(r % 2) + "</v></c><c r=\"B" + k + "\"><v>" + k + ".5</v></c><c r=\"C" + k +
                    "\" s=\"1\"><v>45000</v></c><c r=\"D" + k + "\" t=\"inlineStr\"><is><t>fila " + k +
                    "</t></is></c></row>" + extra(r);
        }
        return body;
    };
    auto none = [](int) { return std::string(); };
    const struct {
        const char* name;
        std::string data;
        bool stretched;  // must be read in stretches (else either way)
        // The default is high enough never to refuse; too-many-cells lowers it to 200, under its
        // 240 cells.
        std::uint64_t maxCells = 16'000'000;
    } cases[] = {
        {"plain", rows(60, none), true},
        {"unnumbered-rows",
         rows(60,
              [](int r) { return "<row spans=\"1:1\"><c><v>" + std::to_string(r) + "</v></c></row><row/>"; }),
         false},
        {"row-in-comment",
         rows(60, [](int) { return std::string("<!-- <row r=\"900\"><c><v>1</v></c></row> -->"); }), false},
        {"row-in-quoted-value",
         rows(60,
              [](int r) {
                  // A quoted attribute value holds a row start tag that a cut before "<row " must
                  // not treat as a real row.
                  return "<row r=\"" + std::to_string(1000 + r) + "\"><c r=\"E" + std::to_string(1000 + r) +
                         "\" x='<row r=\"900\"><c><v>1</v></c>'><v>2</v></c></row>";
              }),
         false},
        {"row-in-cdata",
         rows(60,
              [](int r) {
                  // The row start tag sits inside CDATA in an inline string, where it is text.
                  return "<row r=\"" + std::to_string(2000 + r) +
                         "\"><c t=\"inlineStr\"><is><t><![CDATA[<row r=\"900\">x]]></t></is></c></row>";
              }),
         false},
        {"row-inside-a-cell",
         rows(60,
              [](int r) {
                  // A row tag nested inside a cell; the one-piece read decides what it means and
                  // the stretches must agree.
                  return "<row r=\"" + std::to_string(3000 + r) +
                         "\"><c r=\"F1\"><row r=\"900\"><c r=\"A900\"><v>9</v></c></row><v>3</v></c></row>";
              }),
         false},
        {"rows-out-of-order-and-repeated",
         rows(60,
              [](int r) {
                  // Rows 60 down to 1 come again after the ascending ones, each putting 7 at A1,
                  // so stretches would meet rows out of order and repeated.
                  return "<row r=\"" + std::to_string(61 - r) + "\"><c r=\"A1\"><v>7</v></c></row>";
              }),
         false},
        {"second-sheet-data", rows(30, none) + "</sheetData><cols/><sheetData>" + rows(30, none), false},
        {"rows-outside-the-sheet-data",
         rows(30, none) + "</sheetData><extLst>" +
             rows(30,
                  [](int r) {
                      // Rows inside extLst, after the sheet data has closed, must be handled as
                      // the one-piece read does.
                      const std::string k = std::to_string(100 + r);
                      return "<row r=\"" + k + "\"><c r=\"A" + k + "\"><v>5</v></c></row>";
                  }) +
             "</extLst><sheetData>",
         false},
        {"broken-late",
         rows(60, none) + "<row r=\"70\"><c r=\"A70\" t=\"s\"><v>1</v></c></row><row r=\"71\"><c", false},
        {"too-many-cells", rows(60, none), false, 200},
    };
    // Each case is read twice from the same package, whole and in stretches of at least 64 bytes,
    // and the dumps must match.
    for (const auto& c : cases) {
        const std::string sheet =
            std::string(kSheetOpen) + "<sheetData>" + c.data + "</sheetData></worksheet>";
        const std::string path = fixture::testFolder(std::string("xlsx-stretch-") + c.name) + "/libro.xlsx";
        ASSERT_TRUE(fixture::writeZip(path, fixture::xlsxPackage(sheet, sst, styles)));
        WorkbookLimits onePiece, stretches;
        onePiece.maxCells = stretches.maxCells = c.maxCells;
        // A least stretch size of 0 makes the read go in one piece, which is why a successful
        // whole read must report 0 stretches.
        onePiece.leastStretchBytes = 0;
        stretches.leastStretchBytes = 64;
        int wholeCount = -1, stretchCount = -1;
        const std::string whole = dumpOf(path, onePiece, wholeCount);
        const std::string stretched = dumpOf(path, stretches, stretchCount);
        EXPECT_EQ(stretched, whole) << c.name;
        const bool refused = whole.starts_with("error: ");
        // Only the truncated "<c" at the end and the 200-cell limit must make the read fail, and
        // the stretched read must fail the same way.
        EXPECT_EQ(refused, c.data.ends_with("<c") || c.maxCells < 1000)
            << c.name << ": " << whole.substr(0, 200);
        if (!refused) {
            EXPECT_EQ(wholeCount, 0) << c.name;
        }
        if (c.stretched) {
            // Only the plain sheet is required to be cut; the odd ones may fall back to one piece
            // as long as the dump is the same.
            EXPECT_EQ(stretchCount, kCut ? 8 : 0) << c.name;
            // Row 60 in full: 60 % 2 is 0, so column 1 is "uno"; then 60.5, the date 45000 as
            // 20230315 and "fila 60".
            EXPECT_NE(whole.find("60,1=uno\n60,2=60.5\n60,3=20230315\n60,4=fila 60\n"), std::string::npos)
                << whole;
        }
    }

    // The workbooks of other writers, cut as small as they go.
    WorkbookLimits onePiece, stretches;
    onePiece.leastStretchBytes = 0;
    // Sixteen bytes is the smallest stretch asked for here, so each shared workbook is cut as
    // finely as its rows allow.
    stretches.leastStretchBytes = 16;
    std::vector<std::string> files;
    for (const char* name : {"datetime.xlsx", "empty_row.xlsx", "escape.xlsx", "float.xlsx",
                             "formatted_inline_string.xlsx", "last-column-empty.xlsx", "namespace.xlsx",
                             "no_cell_ids.xlsx", "sheets_order.xlsx", "twolettercolumns.xlsx", "utf8.xlsx"})
        files.push_back(shared(name));
    files.push_back(std::string(KALMA_TEST_DATA_DIR) + "/writers/openpyxl.xlsx");
    int cut = 0;
    for (const std::string& file : files) {
        int wholeCount = -1, stretchCount = -1;
        EXPECT_EQ(dumpOf(file, stretches, stretchCount), dumpOf(file, onePiece, wholeCount)) << file;
        // Counts the files that were really cut, so the check below fails if any of them was read
        // whole on a multi-core machine.
        cut += stretchCount > 0;
    }
    EXPECT_EQ(cut, kCut ? static_cast<int>(files.size()) : 0) << "each of them has rows to cut before";
}

// A sheet whose stretches cannot be read alone (a row start tag quoted in every comment, where the cuts
// fall) is read again in one stream; that second read of the same part is not counted again against the
// limit on all that a package inflates, so a sheet over half that limit still reads.
TEST(SheetCells, RowsLetGoReadEmptyAndTheRestReadAsBefore) {
    // Enough cells for the table to give whole huge pages back (some 11 MB at six bytes a cell).
    constexpr int kRows = 60'000, kColumns = 32;
    // Filled and read by hand, without a reader, so releaseRowsBefore is tested on its own.
    SheetCells cells{WorkbookLimits{}};
    std::vector<TextRef> columnTexts;
    // Each column text is added once and its TextRef reused for all 60,000 rows, so the table
    // holds about six bytes per cell rather than a copy of the text.
    for (int c = 1; c <= kColumns; ++c) columnTexts.push_back(cells.addText("col" + std::to_string(c)));
    for (int r = 1; r <= kRows; ++r) {
        cells.put(r, 1, std::to_string(r));
        // Odd rows start at column 3 and even rows at 2, so column 2 is empty on every odd row and
        // each row can be checked for which cells it has.
        for (int c = 2 + r % 2; c <= kColumns; ++c)
            cells.put(r, c, columnTexts[static_cast<std::size_t>(c - 1)]);
    }
    // Reads come after finish.
    cells.finish();
    // Reads one column past the data and checks both rowViews and cellView: a released row must
    // read empty in every column, a kept one as filled.
    const auto expectRow = [&](int r, bool kept) {
        std::string_view views[kColumns + 1];
        cells.rowViews(r, kColumns + 1, views);
        for (int c = 1; c <= kColumns + 1; ++c) {
            std::string want;
            if (kept && c == 1) want = std::to_string(r);
            if (kept && c >= 2 + r % 2 && c <= kColumns) want = "col" + std::to_string(c);
            ASSERT_EQ(views[c - 1], want) << "row " << r << " column " << c;
            ASSERT_EQ(cells.cellView(r, c), want) << "row " << r << " column " << c;
        }
    };
    // Let go in steps, as a read from the top does, some far enough apart to give pages back.
    for (const int before : {2, 4'096, 4'097, 40'001, 40'000, 50'123}) {
        // The steps include going back (40,001 then 40,000) and 4,096 next to 4,097, so a release
        // of fewer rows than before must leave the earlier release in place.
        cells.releaseRowsBefore(before);
        for (int r : {1, before - 1, 40'000, 50'122})
            if (r >= 1 && r < before) expectRow(r, false);
        // Rows from 40,001 on are checked as kept at every step after that release, and the check
        // reaches the last row.
        for (int r = std::max(before, 40'001); r <= kRows; ++r) expectRow(r, true);
    }
    // Releasing rows does not change the row count.
    EXPECT_EQ(cells.rowCount(), kRows);
    // A release past the end empties even the last row.
    cells.releaseRowsBefore(kRows + 5);
    expectRow(kRows, false);
}

// Stretches appended as a parallel read appends them: the texts of their own of the rows let go are given
// back, the shared strings (stored before them) and the texts of the kept rows read as before; out of
// row order, nothing of the texts is given back.
TEST(SheetCells, OwnTextsOfRowsLetGoGoWithThemSharedStringsStay) {
    // Six stretches of some 2.9 MB of own texts each: a release that took the texts of one stretch too
    // many would reach the first kept rows.
    constexpr int kPerStretch = 40'000, kStretches = 6;
    // About seventy bytes of text of its own per row, so each stretch of 40,000 rows holds close
    // to 2.9 MB.
    const auto own = [](int r) { return "fila " + std::to_string(r) + std::string(60, 'x'); };
    for (const bool inOrder : {true, false}) {
        SCOPED_TRACE(inOrder ? "in order" : "out of order");
        SheetCells whole{WorkbookLimits{}};
        const TextRef shared = whole.addText("compartido");
        for (int k = 0; k < kStretches; ++k) {
            // Out of order swaps stretches 1 and 2, so rows arrive as 1, 3, 2, 4, 5, 6 blocks.
            const int s = inOrder ? k : (k == 1 ? 2 : k == 2 ? 1 : k);
            // A stretch is a separate SheetCells given cells of its own; its cells also take the
            // TextRef created in whole.
            SheetCells stretch = SheetCells::stretch(WorkbookLimits{});
            for (int r = s * kPerStretch + 1; r <= (s + 1) * kPerStretch; ++r) {
                stretch.put(r, 1, own(r));
                stretch.put(r, 2, shared);
            }
            // append must accept each stretch, whether or not it follows the previous one in row
            // order.
            ASSERT_TRUE(whole.append(stretch));
        }
        whole.finish();
        const int last = kStretches * kPerStretch;
        // kept tracks the highest release so far, as a later lower release leaves it where it is.
        int kept = 1;  // a release never takes back rows let go before
        for (const int before : {1'500, 40'001, 60'000, 59'999, 160'003, 200'001, last}) {
            whole.releaseRowsBefore(before);
            kept = std::max(kept, before);
            // Checks the first twenty kept rows one by one, then samples every 997th row up to the
            // last.
            for (int r = kept; r <= last; r += r < kept + 20 ? 1 : 997) {
                ASSERT_EQ(whole.cellView(r, 1), own(r)) << "row " << r;
                ASSERT_EQ(whole.cellView(r, 2), "compartido") << "row " << r;
            }
            // The row just before the kept ones must read empty, so a release also never stops
            // short of its bound.
            ASSERT_EQ(whole.cellView(kept - 1, 1), "") << "row " << kept - 1;
        }
    }
}

TEST(XlsxReader, ReadsASheetAgainInOneStreamWithinTheInflationLimits) {
    std::string body;
    // Each row is followed by a comment quoting a row start tag, so cuts before "<row " fall
    // inside comments; rows are added until the sheet reaches 3 MiB.
    for (int r = 1; body.size() < (3 << 20); ++r) {
        const std::string k = std::to_string(r);
        body += "<row r=\"" + k + "\"><c r=\"A" + k + "\"><v>" + k + "</v></c></row><!-- <row r=\"9\"> -->";
    }
    const std::string sheet = std::string(kSheetOpen) + "<sheetData>" + body + "</sheetData></worksheet>";
    const std::string path = fixture::testFolder("xlsx-read-again") + "/libro.xlsx";
    ASSERT_TRUE(fixture::writeZip(path, fixture::xlsxPackage(sheet)));
    WorkbookLimits limits;
    limits.maxInflatedEntryBytes = 4 << 20;
    // The sheet fits the 4 MiB entry limit, but inflating it twice would exceed the 5 MiB total,
    // so this passes only if the second, one-stream read is not counted again.
    limits.maxInflatedTotalBytes = 5 << 20;
    limits.leastStretchBytes = 64 << 10;
    const auto wb = Workbook::open(path, limits);
    // Zero stretches shows the stretched read was given up and the sheet read again in one stream.
    EXPECT_EQ(dynamic_cast<const SheetCells&>(*wb).stretches(), 0);
    const int rows = wb->rowCount();
    // Each row with its comment takes around sixty bytes, so 3 MiB holds well over 40,000 rows.
    EXPECT_GT(rows, 40000);
    EXPECT_EQ(wb->cell(rows, 1), std::to_string(rows));
    EXPECT_EQ(wb->cell(1, 1), "1");
}

}  // namespace
}  // namespace kalma
