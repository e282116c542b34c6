#pragma once
// Reads the first worksheet of a workbook (.xlsx, .xls, .ods or .csv) into memory as cell texts.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kalma {

// Bounds that keep a hostile or broken file from exhausting memory or time.
struct WorkbookLimits {
    std::uint64_t maxFileBytes = 1ull << 30;           // the file itself (CSV is read whole)
    std::uint64_t maxInflatedEntryBytes = 1ull << 30;  // one zip entry once inflated
    std::uint64_t maxInflatedTotalBytes = 1ull << 30;  // all entries read from one zip together
    std::uint64_t maxTextBytes = 512ull << 20;         // all cell texts of the sheet together
    std::uint32_t maxCellBytes = 8u << 20;             // the text of one cell
    std::uint64_t maxCells = 1'048'576ull * 16'384;    // non-empty cells of the sheet (any the format allows)
    std::uint64_t maxCellTableBytes = 512ull << 20;    // the table of those cells (8 bytes a cell)
    int maxRows = 1'048'576;
    int maxColumns = 16'384;
    // Wall-clock seconds that the program reading an .xls may take (it has 60 s of processor time).
    int xlsSeconds = 120;
    // A large worksheet is read on several threads while it is inflated, in stretches of at least this many
    // bytes (an eighth of the sheet, at most a megabyte, when that is more; each of the few chunks in flight
    // holds one, so this is much of the read's own memory); 0 reads every sheet in one stream.
    std::uint64_t leastStretchBytes = 1ull << 20;
};

// How the cell texts of a sheet write their numbers.
struct NumberForm {
    char decimal = '.';  // the decimal separator
    char grouping = 0;   // the thousands separator numbers may hold (in groups of three), or none
};

class Workbook {
  public:
    // Opens the first worksheet of the file. The format is recognised by content (zip with xl/workbook.xml =
    // xlsx, zip with content.xml + mimetype ods = ods, OLE2 compound file = xls, else CSV text), not by the
    // name's ending; but a text whose name ends in .xlsx, .xls or .ods is refused, as is content that is no
    // table at all (a PDF, prose). Throws kalma::WorkbookError with a Spanish message on any failure.
    static std::unique_ptr<Workbook> open(const std::string& path);
    static std::unique_ptr<Workbook> open(const std::string& path, const WorkbookLimits& limits);
    // The same from the file's bytes already in memory (an .xls goes through a private temporary file).
    static std::unique_ptr<Workbook> openBytes(std::string_view bytes, const WorkbookLimits& limits = {});

    virtual ~Workbook() = default;
    // Text of the cell at 1-based (row, column): text as written, numbers in general form with ".", dates as
    // yyyyMMdd, booleans TRUE/FALSE, errors and empty cells "". Empty outside the data.
    virtual std::string cell(int row, int column) const = 0;
    // The same without a copy; valid while the workbook lives.
    virtual std::string_view cellView(int row, int column) const = 0;
    // The texts of columns 1..columns of a row into out[0..columns-1], as cellView gives them, in one pass.
    virtual void rowViews(int row, int columns, std::string_view* out) const {
        for (int c = 1; c <= columns; ++c) out[c - 1] = cellView(row, c);
    }
    // A workbook's number cells read in general form ("1234.5"); a text file's numbers are written as its
    // writer wrote them (a semicolon CSV of a Spanish-locale spreadsheet writes "1.234,5").
    virtual NumberForm numberForm() const { return {}; }
    virtual int rowCount() const = 0;     // last row that holds any cell
    virtual int columnCount() const = 0;  // last column that holds any cell
    // The rows before `row` will not be read again: the memory of their cells and of their texts may be
    // given back (a large sheet read once from top to bottom). They read as empty from then on, and views of
    // their texts taken before are not to be read any more.
    virtual void releaseRowsBefore(int row) { (void)row; }
};

}  // namespace kalma
