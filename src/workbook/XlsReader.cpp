// The first worksheet of an .xls (BIFF) through FreeXL.
#include <freexl.h>

#include "services/Errors.h"
#include "workbook/CellText.h"
#include "workbook/Readers.h"

namespace kalma {
namespace {

class FreeXlHandle {
  public:
    ~FreeXlHandle() {
        if (handle) freexl_close(handle);
    }
    const void* handle = nullptr;
};

[[noreturn]] void throwDamaged(int rc) {
    throw WorkbookError("El archivo de Excel 97-2003 (.xls) está dañado o no se puede leer (código " +
                        std::to_string(rc) + ").");
}

}  // namespace

void readXls(const std::string& path, SheetCells& cells) {
    FreeXlHandle xl;
    int rc = freexl_open(path.c_str(), &xl.handle);
    if (rc == FREEXL_FILE_NOT_FOUND) throw WorkbookError("No se pudo abrir el archivo " + path + ".");
    if (rc != FREEXL_OK) throwDamaged(rc);
    unsigned info = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError("La planilla está protegida con contraseña y no se puede leer.");
    unsigned sheets = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw WorkbookError("La planilla no tiene ninguna hoja de cálculo para leer.");
    if ((rc = freexl_select_active_worksheet(xl.handle, 0)) != FREEXL_OK) throwDamaged(rc);
    unsigned rows = 0;
    unsigned short columns = 0;
    if ((rc = freexl_worksheet_dimensions(xl.handle, &rows, &columns)) != FREEXL_OK) throwDamaged(rc);
    std::string text;
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xl.handle, r, c, &v) != FREEXL_OK) continue;
            text.clear();
            switch (v.type) {
                case FREEXL_CELL_INT:
                    text = std::to_string(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    appendGeneralNumber(text, v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (v.value.text_value) text = v.value.text_value;
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    if (v.value.text_value) text = isoToYyyymmdd(v.value.text_value);
                    break;
                case FREEXL_CELL_TIME:
                    // A time of day alone is day 0 of the calendar, as a time-formatted number reads.
                    text = serialToYyyymmdd(0, false);
                    break;
                default:
                    break;
            }
            cells.put(static_cast<int>(r) + 1, c + 1, text);
        }
    }
}

}  // namespace kalma
