#pragma once
// One reader per workbook format; each fills the cells of the first worksheet.
#include <string>
#include <string_view>

#include "workbook/SheetCells.h"
#include "workbook/ZipArchive.h"

namespace kalma {

void readXlsx(ZipArchive& zip, SheetCells& cells);
void readOds(ZipArchive& zip, SheetCells& cells);
void readXls(const std::string& path, SheetCells& cells);
void readCsv(std::string_view bytes, SheetCells& cells);

}  // namespace kalma
