#pragma once
// Writes small .xlsx workbooks for tests (shared strings, as spreadsheet programs write them).
#include <string>
#include <vector>

namespace kalma::fixture {

// One cell of a fixture: blank, text, number, date (shown as yyyy-mm-dd) or boolean.
struct Cell {
    enum class Kind { Blank, Text, Number, Date, Boolean };
    Kind kind = Kind::Blank;
    std::string text;
    double number = 0;
    int year = 0, month = 0, day = 0;
    bool flag = false;

    Cell() = default;
    Cell(const char* t) : kind(Kind::Text), text(t) {}
    Cell(std::string t) : kind(Kind::Text), text(std::move(t)) {}
    Cell(double n) : kind(Kind::Number), number(n) {}
    Cell(int n) : kind(Kind::Number), number(n) {}
    static Cell date(int y, int m, int d) {
        Cell c;
        c.kind = Kind::Date;
        c.year = y, c.month = m, c.day = d;
        return c;
    }
    static Cell boolean(bool b) {
        Cell c;
        c.kind = Kind::Boolean;
        c.flag = b;
        return c;
    }
};

using Rows = std::vector<std::vector<Cell>>;

// Writes rows[0] as row 1 of the first worksheet. Fails the current test (and answers false) on an error.
bool writeXlsx(const std::string& path, const Rows& rows, const std::string& sheetName = "Hoja1");

}  // namespace kalma::fixture
