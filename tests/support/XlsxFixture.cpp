/*
 * Builds an .xlsx file with libxlsxwriter from a grid of Cell values on one worksheet. Problems
 * are reported through gtest and a false result, so a fixture can fail the calling test without
 * throwing.
 */
#include "support/XlsxFixture.h"

#include <gtest/gtest.h>

#include <xlsxwriter.h>

namespace kalma::fixture {

bool writeXlsx(const std::string& path, const Rows& rows, const std::string& sheetName) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) {
        ADD_FAILURE() << "cannot create " << path;
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.c_str());
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const Cell& cell = rows[r][c];
            // libxlsxwriter counts rows and columns from zero, so rows[0][0] lands in cell A1.
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            switch (cell.kind) {
                // A blank cell writes nothing, so the cell is simply absent from the sheet.
                case Cell::Kind::Blank:
                    break;
                case Cell::Kind::Text:
                    worksheet_write_string(ws, row, col, cell.text.c_str(), nullptr);
                    break;
                case Cell::Kind::Number:
                    worksheet_write_number(ws, row, col, cell.number, nullptr);
                    break;
                case Cell::Kind::Date: {
                    // The time fields stay zero, so the cell holds a whole day, which the shared
                    // yyyy-mm-dd format displays.
                    lxw_datetime dt{cell.year, cell.month, cell.day, 0, 0, 0};
                    worksheet_write_datetime(ws, row, col, &dt, dateFormat);
                    break;
                }
                case Cell::Kind::Boolean:
                    worksheet_write_boolean(ws, row, col, cell.flag ? 1 : 0, nullptr);
                    break;
            }
        }
    }
    // Nothing reaches disk until close, so a bad path or write error shows up only here. Close
    // also frees the workbook, on success or failure.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        ADD_FAILURE() << "cannot write " << path << ": " << lxw_strerror(rc);
        return false;
    }
    return true;
}

}  // namespace kalma::fixture
