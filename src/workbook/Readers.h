#pragma once
// One reader per workbook format; each fills the cells of the first worksheet.
#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/SheetCells.h"
#include "workbook/ZipArchive.h"

namespace kalma {

void readXlsx(ZipArchive& zip, SheetCells& cells);
void readOds(ZipArchive& zip, SheetCells& cells);
// Through the program kalma-lector-xls (found next to the running program), or `program` when given; waits
// for it no longer than cells.limits().xlsSeconds.
void readXls(const std::string& path, SheetCells& cells, const std::string& program = {});
// Formula results and booleans of the first worksheet of a BIFF8 "Workbook" stream (FreeXL skips them).
void readBiffFormulaCells(std::string_view workbookStream, SheetCells& cells);
// Text separated by commas or semicolons. `extension` is the ending of the file's name (empty when there is
// none): a text named as a spreadsheet is refused, as is anything that is plainly no table (a PDF, prose).
void readCsv(std::string_view bytes, SheetCells& cells, std::string_view extension = {});
// The same from a file of `size` bytes; UTF-16 is decoded as it is read.
void readCsvFile(const std::string& path, std::uint64_t size, SheetCells& cells, std::string_view extension);

}  // namespace kalma
