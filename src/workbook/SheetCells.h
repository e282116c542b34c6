#pragma once
// The cell texts of one worksheet, kept compact: one text arena (each text after its length) and a table of
// (column, text) in row order, six bytes a cell, with one (row, first cell) pair for each row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/HugePageAllocator.h"
#include "workbook/Workbook.h"

namespace kalma {

// A text already stored in the arena (offset of its length); shared strings and repeated cells point to the
// same one.
struct TextRef {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

class SheetCells final : public Workbook {
  public:
    explicit SheetCells(const WorkbookLimits& limits);

    // The cells of one stretch of a sheet read on its own, to be appended to the whole with append(). Its
    // texts are its own; the texts it is handed by reference (shared strings) stay those of the whole.
    static SheetCells stretch(const WorkbookLimits& limits);
    // Appends a stretch's cells and texts as if each had been put here in turn, and empties the stretch,
    // keeping its memory for the next one. Answers false, changing nothing, when that passes the sheet's
    // limits on cells or text.
    bool append(SheetCells& stretch);
    // Empties a stretch, keeping its memory.
    void clear();
    // How many stretches the cells were read in (0: in one piece).
    int stretches() const { return stretches_; }

    // What the cells hold at a moment, to go back to it (a sheet read again from its start).
    struct Mark {
        std::size_t entries = 0, arena = 0, rows = 0;
        int lastRow = 0, lastColumn = 0, stretches = 0;
        bool sorted = true;
        std::size_t textStarts = 0;
    };
    Mark mark() const;
    void rollback(const Mark& m);

    // Stores a text once; throws WorkbookError when a cell or the whole sheet passes its limit.
    // (Each text is kept after its length, one to four bytes of seven bits, so that a cell holds only where
    // its text is.)
    TextRef addText(std::string_view text);
    // Places a stored text at (row, column), 1-based; empty texts are not kept. A later put wins.
    void put(int row, int column, TextRef text);
    void put(int row, int column, std::string_view text) {
        if (!text.empty()) put(row, column, addText(text));
    }
    // Room for the expected number of cells and text bytes (a hint; capped by the limits).
    void reserve(std::uint64_t cells, std::uint64_t textBytes);
    // Sorts the cells and builds the row index; call once after the last put.
    void finish();

    const WorkbookLimits& limits() const { return limits_; }

    std::string cell(int row, int column) const override { return std::string(cellView(row, column)); }
    std::string_view cellView(int row, int column) const override;
    void rowViews(int row, int columns, std::string_view* out) const override;
    NumberForm numberForm() const override { return numberForm_; }
    void setNumberForm(NumberForm form) { numberForm_ = form; }
    int rowCount() const override { return lastRow_; }
    int columnCount() const override { return lastColumn_; }
    // After finish(): gives the pages of the cell table that only those rows use back to the system, in
    // whole huge pages, and so the pages of the texts of their own (not the shared strings) when the cells
    // came in stretches in row order.
    void releaseRowsBefore(int row) override;

  private:
    // Six bytes: the offset of the text's length in the arena, in two halves, and the column.
    struct Entry {
        std::uint16_t textHigh;
        std::uint16_t textLow;
        std::uint16_t column;
        std::uint32_t text() const { return std::uint32_t{textHigh} << 16 | textLow; }
        void setText(std::uint32_t t) {
            textHigh = static_cast<std::uint16_t>(t >> 16);
            textLow = static_cast<std::uint16_t>(t & 0xFFFF);
        }
    };
    // The cells of one row, from `first` to the next run's first; while cells come in order, one a row.
    struct Run {
        std::int32_t row;
        std::uint32_t first;
    };
    struct Cell {  // a cell with its row, to sort cells that came out of order
        std::int32_t row;
        Entry entry;
    };
    std::string_view textAt(std::uint32_t offset) const;
    void checkCellCount(std::uint64_t cells) const;
    void sortCells();

    WorkbookLimits limits_;
    std::vector<char, HugePageAllocator<char>> arena_;
    std::vector<Entry, HugePageAllocator<Entry>> entries_;
    std::vector<Run> runs_;
    std::vector<std::uint32_t> rowStart_;  // after finish(): rowStart_[r] = first entry of row r or later
    // Offsets of a stretch's own texts carry this bit until append() places them in the whole's arena.
    static constexpr std::uint32_t kOwnText = 0x80000000u;
    bool stretch_ = false;
    int stretches_ = 0;
    bool sorted_ = true;
    int lastRow_ = 0;
    int lastColumn_ = 0;
    int firstKeptRow_ = 1;             // rows before it were released and read as empty
    std::uintptr_t releasedUpTo_ = 0;  // the cell table's pages below this address were given back
    // Where each appended stretch's own texts begin in the arena, with its first row: while the stretches
    // came in row order, the rows from a stretch on use no own text of the stretches before it.
    struct TextStart {
        std::int32_t row;
        std::uint32_t offset;
    };
    std::vector<TextStart> textStarts_;
    std::uintptr_t textReleasedUpTo_ = 0;  // the same for the arena
    NumberForm numberForm_;
};

}  // namespace kalma
