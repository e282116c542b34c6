// Opens a workbook and walks every cell of its first sheet, as the manifest read will; prints the time taken.
// With --dump it prints the cells as tab-separated lines instead (for checking a file by eye).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "services/Errors.h"
#include "workbook/Workbook.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s planilla [--dump]\n", argv[0]);
        return 2;
    }
    const bool dump = argc > 2 && std::strcmp(argv[2], "--dump") == 0;
    try {
        const auto start = std::chrono::steady_clock::now();
        const auto wb = kalma::Workbook::open(argv[1]);
        const auto opened = std::chrono::steady_clock::now();
        std::size_t bytes = 0, nonEmpty = 0;
        for (int r = 1; r <= wb->rowCount(); ++r) {
            for (int c = 1; c <= wb->columnCount(); ++c) {
                const std::string_view text = wb->cellView(r, c);
                bytes += text.size();
                nonEmpty += !text.empty();
                if (dump)
                    std::printf("%s%.*s", c > 1 ? "\t" : "", static_cast<int>(text.size()), text.data());
            }
            if (dump) std::printf("\n");
        }
        const auto walked = std::chrono::steady_clock::now();
        using ms = std::chrono::duration<double, std::milli>;
        if (!dump)
            std::printf("rows %d columns %d non-empty cells %zu text bytes %zu; open %.1f ms, walk %.1f ms\n",
                        wb->rowCount(), wb->columnCount(), nonEmpty, bytes, ms(opened - start).count(),
                        ms(walked - opened).count());
    } catch (const kalma::WorkbookError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
