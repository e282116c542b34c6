#pragma once
// The cell texts of one worksheet, kept compact: one text arena and a sorted table of (row, column, range).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/HugePageAllocator.h"
#include "workbook/Workbook.h"

namespace kalma {

// A text already stored in the arena; shared strings and repeated cells point to the same range.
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
    // Appends the stretches' cells and texts, in order, as if each had been put here in turn. Answers false,
    // changing nothing, when together they pass the sheet's limits on cells or text.
    bool append(std::vector<SheetCells>& stretches);
    // How many stretches the cells were read in (0: in one piece).
    int stretches() const { return stretches_; }

    // Stores a text once; throws WorkbookError when a cell or the whole sheet passes its limit.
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

  private:
    struct Entry {
        std::int32_t row;
        std::int32_t column;
        TextRef text;
    };
    // True when a cell at (row, column) comes after `e` in row-then-column order.
    static bool follows(const Entry& e, int row, int column) {
        return row > e.row || (row == e.row && column > e.column);
    }

    WorkbookLimits limits_;
    std::vector<char, HugePageAllocator<char>> arena_;
    std::vector<Entry, HugePageAllocator<Entry>> entries_;
    std::vector<std::uint32_t> rowStart_;  // rowStart_[r] = first entry of row r or later; size lastRow_ + 2
    // Offsets of a stretch's own texts carry this bit until append() places them in the whole's arena.
    static constexpr std::uint32_t kOwnText = 0x80000000u;
    bool stretch_ = false;
    int stretches_ = 0;
    bool sorted_ = true;
    int lastRow_ = 0;
    int lastColumn_ = 0;
    NumberForm numberForm_;
};

}  // namespace kalma
