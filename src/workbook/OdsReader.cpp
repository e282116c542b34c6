// OpenDocument spreadsheets: the first table of content.xml.
#include "services/Errors.h"
#include "workbook/Readers.h"

namespace kalma {

void readOds(ZipArchive&, SheetCells&) {
    throw WorkbookError("Las hojas de cálculo OpenDocument (.ods) todavía no se pueden leer.");
}

}  // namespace kalma
