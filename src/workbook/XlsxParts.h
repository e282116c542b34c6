#pragma once
// The package parts of an .xlsx around its worksheet: which part is the first worksheet, the date system,
// which cell styles show dates, and where the shared strings are.
#include <string>
#include <string_view>
#include <vector>

#include "workbook/ZipArchive.h"

namespace kalma {

struct XlsxLayout {
    std::string sheetPart;          // e.g. xl/worksheets/sheet1.xml
    std::string sharedStringsPart;  // empty when the workbook has none
    std::string stylesPart;         // empty when the workbook has none
    bool date1904 = false;
};

// The part name of the workbook (e.g. xl/workbook.xml); empty when the package holds no workbook.
std::string workbookPartOf(ZipArchive& zip);
XlsxLayout readXlsxLayout(ZipArchive& zip);
// For each cell style (index of cellXfs): whether its number format shows a date.
std::vector<bool> readDateStyles(std::string_view stylesXml);
// Resolves a relationship target against the folder of the part that holds it.
std::string resolvePartName(const std::string& sourcePart, const std::string& target);

}  // namespace kalma
