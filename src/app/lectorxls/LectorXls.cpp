// kalma-lector-xls FILE: reads the first worksheet of an .xls (BIFF) file with FreeXL and writes its cell
// texts on standard output (workbook/XlsWire.h). The reader runs it as a program of its own, started with
// posix_spawn: fuzzing found damaged files that make FreeXL read past its buffers, and a broken file must
// give a message, not a crash or a hang of the program that reads it. Limits on memory and processor time
// keep a hostile file from taking the machine.
#include <freexl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "workbook/CellText.h"
#include "workbook/XlsWire.h"

#if defined(__SANITIZE_ADDRESS__)
#define KALMA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALMA_ASAN 1
#endif
#endif

using namespace kalma;
using namespace kalma::xlswire;

namespace {

#ifdef KALMA_ASAN
// The sanitizer reserves terabytes of address space for its shadow memory, so a cap on the address space
// would stop the program before main. Under it, the cap is on resident memory instead, kept by the
// sanitizer itself (environment settings still win over these).
extern "C" const char* __asan_default_options() {
    return "hard_rss_limit_mb=2048";
}
#endif

class Output {
  public:
    Output() { buffer_.reserve(1 << 16); }
    void u32(std::uint32_t v) { buffer_.append(reinterpret_cast<const char*>(&v), 4); }
    void bytes(const std::string& s) {
        buffer_ += s;
        if (buffer_.size() >= (1 << 16)) flush();
    }
    void flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(3);  // the reader stopped listening
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

  private:
    std::string buffer_;
};

void answer(Output& out, std::uint32_t code, std::uint32_t detail = 0) {
    out.u32(code);
    out.u32(detail);
    out.flush();
}

void read(const char* path, Output& out) {
    const void* handle = nullptr;
    struct Closer {
        const void*& h;
        ~Closer() {
            if (h) freexl_close(h);
        }
    } closer{handle};
    int rc = freexl_open(path, &handle);
    if (rc == FREEXL_FILE_NOT_FOUND) return answer(out, kNotFound);
    if (rc != FREEXL_OK) return answer(out, kDamaged, static_cast<std::uint32_t>(-rc));
    unsigned info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return answer(out, kProtected);
    unsigned sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return answer(out, kNoSheet);
    if ((rc = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK)
        return answer(out, kDamaged, static_cast<std::uint32_t>(-rc));
    unsigned rows = 0;
    unsigned short columns = 0;
    if ((rc = freexl_worksheet_dimensions(handle, &rows, &columns)) != FREEXL_OK)
        return answer(out, kDamaged, static_cast<std::uint32_t>(-rc));
    std::string text;
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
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
            if (text.empty()) continue;
            out.u32(kCellRecord);
            out.u32(r + 1);
            out.u32(c + 1u);
            out.u32(static_cast<std::uint32_t>(text.size()));
            out.bytes(text);
        }
    }
    answer(out, kDone);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
#ifndef KALMA_ASAN
    const rlimit memory{2ul << 30, 2ul << 30};  // a sheet of BIFF8's full size needs far less
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit cpu{60, 60};
    setrlimit(RLIMIT_CPU, &cpu);
    Output out;
    read(argv[1], out);
    _exit(0);
}
