// The .xls reader's own program: started apart from this process and waited for no longer than the limits
// say, whatever it does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "services/Errors.h"
#include "support/ZipFixture.h"
#include "workbook/Readers.h"
#include "workbook/SheetCells.h"

namespace kalma {
namespace {

std::string script(const std::string& folder, const std::string& body) {
    std::string path = fixture::testFolder("xls-" + folder) + "/lector";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0700);
    return path;
}

TEST(XlsReader, AProgramThatHangsOrCannotStartGivesAMessage) {
    const std::string xls = std::string(KALMA_TEST_DATA_DIR) + "/manifiesto/manifiesto.xls";
    const struct {
        const char* name;
        std::string program;
        const char* message;
    } cases[] = {
        {"silent", script("silent", "exec sleep 60"), "no terminó a tiempo"},
        {"half-a-record", script("half", "printf '\\377\\377\\377\\377\\2\\0'; exec sleep 60"),
         "no terminó a tiempo"},
        {"dies", script("dies", "kill -SEGV $$"), "(.xls) está dañado"},
        {"missing", "/nonexistent/kalma-lector-xls", "No se pudo iniciar la lectura"},
    };
    WorkbookLimits limits;
    limits.xlsSeconds = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetCells cells(limits);
        try {
            readXls(xls, cells, c.program);
            ADD_FAILURE() << "read without complaint";
        } catch (const WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The program of the build reads the same file.
    SheetCells cells(limits);
    readXls(xls, cells);
    cells.finish();
    EXPECT_EQ(cells.cell(2, 2), "1001");
}

}  // namespace
}  // namespace kalma
