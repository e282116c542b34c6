#include "workbook/SheetCells.h"

#include <algorithm>

#include "services/Errors.h"

namespace kalma {

SheetCells::SheetCells(const WorkbookLimits& limits) : limits_(limits) {}

SheetCells SheetCells::stretch(const WorkbookLimits& limits) {
    SheetCells part(limits);
    part.stretch_ = true;
    return part;
}

bool SheetCells::append(std::vector<SheetCells>& stretches) {
    std::uint64_t cells = entries_.size(), text = arena_.size();
    for (const SheetCells& part : stretches) {
        cells += part.entries_.size();
        text += part.arena_.size();
    }
    if (cells > limits_.maxCells || text > limits_.maxTextBytes || text >= kOwnText) return false;
    entries_.reserve(static_cast<std::size_t>(cells));
    arena_.reserve(static_cast<std::size_t>(text));
    for (SheetCells& part : stretches) {
        const auto base = static_cast<std::uint32_t>(arena_.size());
        arena_.insert(arena_.end(), part.arena_.begin(), part.arena_.end());
        if (!part.entries_.empty() && !entries_.empty()) {
            const Entry& first = part.entries_.front();
            if (!follows(entries_.back(), first.row, first.column)) sorted_ = false;
        }
        sorted_ = sorted_ && part.sorted_;
        for (Entry e : part.entries_) {
            if (e.text.offset & kOwnText) e.text.offset = base + (e.text.offset & ~kOwnText);
            entries_.push_back(e);
        }
        lastRow_ = std::max(lastRow_, part.lastRow_);
        lastColumn_ = std::max(lastColumn_, part.lastColumn_);
        part = SheetCells(limits_);  // its memory goes back now
    }
    stretches_ += static_cast<int>(stretches.size());
    return true;
}

TextRef SheetCells::addText(std::string_view text) {
    if (text.size() > limits_.maxCellBytes)
        throw WorkbookError("La planilla tiene una celda con un texto demasiado largo (más de " +
                            std::to_string(limits_.maxCellBytes >> 20) + " MB).");
    if (arena_.size() + text.size() > limits_.maxTextBytes || arena_.size() + text.size() > UINT32_MAX)
        throw WorkbookError("La planilla tiene demasiado texto para leerla (más de " +
                            std::to_string(limits_.maxTextBytes >> 20) + " MB).");
    if (stretch_ && arena_.size() + text.size() >= kOwnText)
        throw WorkbookError("La planilla tiene demasiado texto para leerla (más de " +
                            std::to_string(limits_.maxTextBytes >> 20) + " MB).");
    TextRef ref{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size())};
    if (stretch_) ref.offset |= kOwnText;
    arena_.insert(arena_.end(), text.begin(), text.end());
    return ref;
}

void SheetCells::put(int row, int column, TextRef text) {
    if (text.size == 0) return;
    if (row < 1 || column < 1 || row > limits_.maxRows || column > limits_.maxColumns)
        throw WorkbookError("La planilla tiene una celda fuera de las filas o columnas admitidas (fila " +
                            std::to_string(row) + ", columna " + std::to_string(column) + ").");
    if (entries_.size() >= limits_.maxCells)
        throw WorkbookError("La planilla tiene demasiadas celdas para leerla (más de " +
                            std::to_string(limits_.maxCells) + ").");
    if (!entries_.empty() && !follows(entries_.back(), row, column)) sorted_ = false;
    entries_.push_back({row, column, text});
    lastRow_ = std::max(lastRow_, row);
    lastColumn_ = std::max(lastColumn_, column);
}

void SheetCells::reserve(std::uint64_t cells, std::uint64_t textBytes) {
    entries_.reserve(static_cast<std::size_t>(std::min(cells, limits_.maxCells)));
    arena_.reserve(static_cast<std::size_t>(std::min(textBytes, limits_.maxTextBytes)));
}

void SheetCells::finish() {
    if (!sorted_) {
        // Writers keep cells in order; when one does not, the later of two cells at one place wins.
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        std::vector<Entry, HugePageAllocator<Entry>> unique;
        unique.reserve(entries_.size());
        for (const Entry& e : entries_) {
            if (!unique.empty() && unique.back().row == e.row && unique.back().column == e.column)
                unique.back() = e;
            else
                unique.push_back(e);
        }
        entries_.swap(unique);
        sorted_ = true;
    }
    rowStart_.assign(static_cast<std::size_t>(lastRow_) + 2, 0);
    std::size_t i = 0;
    for (int r = 0; r <= lastRow_ + 1; ++r) {
        while (i < entries_.size() && entries_[i].row < r) ++i;
        rowStart_[r] = static_cast<std::uint32_t>(i);
    }
}

std::string_view SheetCells::cellView(int row, int column) const {
    if (row < 1 || row > lastRow_ || column < 1 || column > lastColumn_) return {};
    auto first = entries_.begin() + rowStart_[row];
    auto last = entries_.begin() + rowStart_[row + 1];
    auto it = std::lower_bound(first, last, column, [](const Entry& e, int c) { return e.column < c; });
    if (it == last || it->column != column) return {};
    return std::string_view(arena_.data() + it->text.offset, it->text.size);
}

void SheetCells::rowViews(int row, int columns, std::string_view* out) const {
    std::fill(out, out + std::max(columns, 0), std::string_view());
    if (row < 1 || row > lastRow_) return;
    // After finish() the cells of a row are in column order, one per column.
    const auto last = entries_.begin() + rowStart_[row + 1];
    for (auto it = entries_.begin() + rowStart_[row]; it != last && it->column <= columns; ++it)
        out[it->column - 1] = std::string_view(arena_.data() + it->text.offset, it->text.size);
}

}  // namespace kalma
