#pragma once
// A string grid as the core sees it: a row count and cells by column and row (both from 0). Cells may be
// written past the row count; they are kept but not shown, as a string grid keeps them.
#include <map>
#include <string>
#include <utility>

namespace kalma {

class GridModel {
  public:
    int rowCount = 0;
    int colCount = 1;

    void setCell(int col, int row, std::string text) { cells_[{row, col}] = std::move(text); }
    std::string cell(int col, int row) const {
        auto it = cells_.find({row, col});
        return it == cells_.end() ? std::string() : it->second;
    }
    void clear() { cells_.clear(); }

  private:
    std::map<std::pair<int, int>, std::string> cells_;
};

}  // namespace kalma
