/*
 * Keeps a sheet's cells compactly. Each text goes into one arena behind a variable-length size,
 * and each put adds an entry (column and text offset) to runs of entries per row, in the order the
 * cells arrive. finish() sorts cells if they arrived out of order and turns the runs into a
 * per-row start index; after it, cellView and rowViews look cells up and releaseRowsBefore gives
 * back memory of rows already read. Separately filled stretches flag their offsets as their own,
 * and append moves their texts here, rebasing the flagged offsets.
 */
#include "workbook/SheetCells.h"

#include <algorithm>
#include <iterator>

#include "services/Errors.h"

namespace kalma {

namespace {

// The length of a text before it in the arena: seven bits a byte, the high bit telling that more follow.
// Cell texts are at most a few megabytes: four bytes always do.
constexpr std::size_t kMostLengthBytes = 4;

// 127 takes one byte, 200 takes two, and any size below 2^28 at most four.
std::size_t lengthBytes(std::size_t size) {
    std::size_t n = 1;
    for (; size >= 0x80; size >>= 7) ++n;
    return n;
}

}  // namespace

SheetCells::SheetCells(const WorkbookLimits& limits) : limits_(limits) {}

SheetCells SheetCells::stretch(const WorkbookLimits& limits) {
    SheetCells part(limits);
    part.stretch_ = true;
    return part;
}

void SheetCells::checkCellCount(std::uint64_t cells) const {
    // Limits both the count and the table's bytes; the message names the smaller bound.
    if (cells > limits_.maxCells || cells > limits_.maxCellTableBytes / sizeof(Entry))
        throw WorkbookError(
            "La planilla tiene demasiadas celdas para leerla (más de " +
            std::to_string(std::min(limits_.maxCells, limits_.maxCellTableBytes / sizeof(Entry))) + ").");
}

bool SheetCells::append(SheetCells& stretch) {
    const std::uint64_t cells = entries_.size() + stretch.entries_.size();
    const std::uint64_t text = arena_.size() + stretch.arena_.size();
    // A refused append leaves both objects as they were; the joined text must also stay below the
    // own-text bit, which rebased offsets must not carry.
    if (cells > limits_.maxCells || cells > limits_.maxCellTableBytes / sizeof(Entry) ||
        text > limits_.maxTextBytes || text >= kOwnText)
        return false;
    const auto base = static_cast<std::uint32_t>(arena_.size());
    const auto firstEntry = static_cast<std::uint32_t>(entries_.size());
    arena_.insert(arena_.end(), stretch.arena_.begin(), stretch.arena_.end());
    if (!stretch.runs_.empty()) textStarts_.push_back({stretch.runs_.front().row, base});
    // A stretch that does not begin after the last cell here leaves the cells to be sorted.
    if (!stretch.runs_.empty() && !runs_.empty() && stretch.runs_.front().row <= runs_.back().row)
        sorted_ = false;
    sorted_ = sorted_ && stretch.sorted_;
    for (Entry e : stretch.entries_) {
        // Only flagged texts move: own offset 10 behind 1000 bytes here becomes 1010. Unflagged
        // offsets already point into this arena and stay.
        if (e.text() & kOwnText) e.setText(base + (e.text() & ~kOwnText));
        entries_.push_back(e);
    }
    // Run starts shift by the entries already here.
    for (Run r : stretch.runs_) runs_.push_back({r.row, r.first + firstEntry});
    lastRow_ = std::max(lastRow_, stretch.lastRow_);
    lastColumn_ = std::max(lastColumn_, stretch.lastColumn_);
    ++stretches_;
    // The stretch is emptied so that it can be filled again.
    stretch.clear();
    return true;
}

void SheetCells::clear() {
    arena_.clear();
    entries_.clear();
    runs_.clear();
    rowStart_.clear();
    textStarts_.clear();
    sorted_ = true;
    lastRow_ = lastColumn_ = 0;
}

SheetCells::Mark SheetCells::mark() const {
    // Records only sizes; rollback truncates back to them, dropping every cell and text added
    // since.
    return {entries_.size(), arena_.size(), runs_.size(), lastRow_,
            lastColumn_,     stretches_,    sorted_,      textStarts_.size()};
}

void SheetCells::rollback(const Mark& m) {
    entries_.resize(m.entries);
    arena_.resize(m.arena);
    runs_.resize(m.rows);
    lastRow_ = m.lastRow;
    lastColumn_ = m.lastColumn;
    stretches_ = m.stretches;
    sorted_ = m.sorted;
    textStarts_.resize(m.textStarts);
}

TextRef SheetCells::addText(std::string_view text) {
    // The size prefix holds at most four 7-bit groups, so a text must be shorter than 2^28 bytes.
    if (text.size() > limits_.maxCellBytes || text.size() >= (std::size_t{1} << (7 * kMostLengthBytes)))
        throw WorkbookError("La planilla tiene una celda con un texto demasiado largo (más de " +
                            std::to_string(limits_.maxCellBytes >> 20) + " MB).");
    const std::size_t stored = lengthBytes(text.size()) + text.size();
    // References are 32-bit, so the arena must fit in UINT32_MAX as well as in the text limit.
    if (arena_.size() + stored > limits_.maxTextBytes || arena_.size() + stored > UINT32_MAX)
        throw WorkbookError("La planilla tiene demasiado texto para leerla (más de " +
                            std::to_string(limits_.maxTextBytes >> 20) + " MB).");
    // In a stretch the top offset bit flags its own texts, so offsets must stay below it.
    if (stretch_ && arena_.size() + stored >= kOwnText)
        throw WorkbookError("La planilla tiene demasiado texto para leerla (más de " +
                            std::to_string(limits_.maxTextBytes >> 20) + " MB).");
    // The reference points at the size prefix, which textAt decodes, not at the text itself.
    TextRef ref{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size())};
    if (stretch_) ref.offset |= kOwnText;
    // Low seven bits first, the high bit set on every byte but the last: 300 is stored as 172,
    // then 2.
    for (std::size_t size = text.size();; size >>= 7) {
        if (size < 0x80) {
            arena_.push_back(static_cast<char>(size));
            break;
        }
        arena_.push_back(static_cast<char>((size & 0x7F) | 0x80));
    }
    arena_.insert(arena_.end(), text.begin(), text.end());
    return ref;
}

std::string_view SheetCells::textAt(std::uint32_t offset) const {
    const char* p = arena_.data() + offset;
    std::size_t size = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        size |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) break;
    }
    return {p, size};
}

void SheetCells::put(int row, int column, TextRef text) {
    // Empty texts are never stored, so an empty cell and a missing one read alike.
    if (text.size == 0) return;
    if (row < 1 || column < 1 || row > limits_.maxRows || column > limits_.maxColumns || column > UINT16_MAX)
        throw WorkbookError("La planilla tiene una celda fuera de las filas o columnas admitidas (fila " +
                            std::to_string(row) + ", columna " + std::to_string(column) + ").");
    checkCellCount(entries_.size() + 1);
    // A new run starts whenever the row changes. A row below the last one, or a column not past
    // the last in the same row, leaves the sorting to finish().
    if (runs_.empty() || runs_.back().row != row) {
        if (!runs_.empty() && row < runs_.back().row) sorted_ = false;
        runs_.push_back({row, static_cast<std::uint32_t>(entries_.size())});
    } else if (static_cast<int>(entries_.back().column) >= column) {
        sorted_ = false;
    }
    Entry e{0, 0, static_cast<std::uint16_t>(column)};
    e.setText(text.offset);
    entries_.push_back(e);
    lastRow_ = std::max(lastRow_, row);
    lastColumn_ = std::max(lastColumn_, column);
}

void SheetCells::reserve(std::uint64_t cells, std::uint64_t textBytes) {
    // Only a hint, clamped so that a claimed size cannot reserve more than the limits allow.
    cells = std::min({cells, limits_.maxCells, limits_.maxCellTableBytes / sizeof(Entry)});
    entries_.reserve(static_cast<std::size_t>(cells));
    arena_.reserve(static_cast<std::size_t>(std::min(textBytes, limits_.maxTextBytes)));
}

void SheetCells::sortCells() {
    // Writers keep cells in order; when one does not, the later of two cells at one place wins.
    std::vector<Cell, HugePageAllocator<Cell>> cells;
    cells.reserve(entries_.size());
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const std::size_t end = r + 1 < runs_.size() ? runs_[r + 1].first : entries_.size();
        for (std::size_t i = runs_[r].first; i < end; ++i) cells.push_back({runs_[r].row, entries_[i]});
    }
    // Stable, so of two cells at one place the later one stays later and replaces the earlier
    // below.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.entry.column < b.entry.column;
    });
    entries_.clear();
    runs_.clear();
    for (const Cell& c : cells) {
        if (!runs_.empty() && runs_.back().row == c.row) {
            if (entries_.back().column == c.entry.column) {
                entries_.back() = c.entry;
                continue;
            }
        } else {
            runs_.push_back({c.row, static_cast<std::uint32_t>(entries_.size())});
        }
        entries_.push_back(c.entry);
    }
    sorted_ = true;
}

void SheetCells::finish() {
    if (!sorted_) {
        textStarts_.clear();  // sorted rows no longer follow the order of their texts
        sortCells();
    }
    // Two more than the last row, so that rowStart_[row + 1] exists for the last row. Runs at row
    // 2 (from entry 0) and row 5 (from entry 3) over 6 entries give 0, 0, 0, 3, 3, 3, 6.
    rowStart_.assign(static_cast<std::size_t>(lastRow_) + 2, 0);
    // Rows before a run begin where it begins; rows after the last, at the end.
    std::size_t r = 0;
    for (const Run& run : runs_)
        for (; r <= static_cast<std::size_t>(run.row); ++r) rowStart_[r] = run.first;
    for (; r < rowStart_.size(); ++r) rowStart_[r] = static_cast<std::uint32_t>(entries_.size());
    // The runs are not needed once the index is built; the swap frees their memory.
    std::vector<Run>().swap(runs_);
}

namespace {

// Gives back the whole huge pages between `first` and `last` above `releasedUpTo`, and not before a few of
// them can go at once: each call is a system call, and a huge page cut in part is split.
void releasePages(std::uintptr_t first, std::uintptr_t last, std::uintptr_t& releasedUpTo) {
    constexpr std::uintptr_t kHuge = HugePageAllocator<char>::kHuge;
    // First is rounded up and last down to huge-page boundaries, and nothing below releasedUpTo is
    // given back twice.
    const std::uintptr_t from = std::max(releasedUpTo, (first + kHuge - 1) / kHuge * kHuge);
    const std::uintptr_t to = last / kHuge * kHuge;
    if (to < from + 4 * kHuge) return;
    ::madvise(reinterpret_cast<void*>(from), to - from,
              MADV_DONTNEED);  // a hint: its failure changes nothing
    releasedUpTo = to;
}

}  // namespace

void SheetCells::releaseRowsBefore(int row) {
    // Works only after finish(), and only forward; from then on rows before firstKeptRow_ read as
    // empty, since their pages may have been given back.
    if (rowStart_.empty() || row <= firstKeptRow_) return;
    firstKeptRow_ = std::min(row, lastRow_ + 1);
    const auto table = reinterpret_cast<std::uintptr_t>(entries_.data());
    releasePages(table, table + rowStart_[firstKeptRow_] * sizeof(Entry), releasedUpTo_);
    // Own texts from the first stretch's (the shared strings lie before it) up to those of the stretch that
    // holds the first kept row.
    const auto holder = std::upper_bound(textStarts_.begin(), textStarts_.end(), firstKeptRow_,
                                         [](int r, const TextStart& t) { return r < t.row; });
    if (holder != textStarts_.begin()) {
        const auto arena = reinterpret_cast<std::uintptr_t>(arena_.data());
        releasePages(arena + textStarts_.front().offset, arena + std::prev(holder)->offset,
                     textReleasedUpTo_);
    }
}

std::string_view SheetCells::cellView(int row, int column) const {
    // Outside the kept rows or the used columns the cell is empty; otherwise a binary search runs
    // within the row's entries.
    if (row < firstKeptRow_ || row > lastRow_ || column < 1 || column > lastColumn_) return {};
    auto first = entries_.begin() + rowStart_[row];
    auto last = entries_.begin() + rowStart_[row + 1];
    auto it = std::lower_bound(first, last, column,
                               [](const Entry& e, int c) { return static_cast<int>(e.column) < c; });
    if (it == last || static_cast<int>(it->column) != column) return {};
    return textAt(it->text());
}

void SheetCells::rowViews(int row, int columns, std::string_view* out) const {
    // out must hold at least `columns` views; cells past that column are left out.
    std::fill(out, out + std::max(columns, 0), std::string_view());
    if (row < firstKeptRow_ || row > lastRow_) return;
    // After finish() the cells of a row are in column order, one per column.
    const auto last = entries_.begin() + rowStart_[row + 1];
    for (auto it = entries_.begin() + rowStart_[row]; it != last && static_cast<int>(it->column) <= columns;
         ++it)
        out[it->column - 1] = textAt(it->text());
}

}  // namespace kalma
