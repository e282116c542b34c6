// The first worksheet of an .xls (BIFF) through FreeXL. FreeXL runs in a child process: fuzzing found
// damaged files that make it read past its buffers, and a broken file must give a message, not a crash.
// The child sends the cell texts back through a pipe as (row, column, length, bytes) records.
#include <fcntl.h>
#include <freexl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "services/Errors.h"
#include "workbook/CellText.h"
#include "workbook/Readers.h"

namespace kalma {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define KALMA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALMA_ASAN 1
#endif
#endif

enum ChildAnswer : std::uint32_t { kDone = 0, kNotFound = 1, kProtected = 2, kNoSheet = 3, kDamaged = 4 };
constexpr std::uint32_t kCellRecord = 0xFFFFFFFFu;

// ---- child side ----

class PipeWriter {
  public:
    explicit PipeWriter(int fd) : fd_(fd) { buffer_.reserve(1 << 16); }
    void u32(std::uint32_t v) { buffer_.append(reinterpret_cast<const char*>(&v), 4); }
    void bytes(const std::string& s) {
        buffer_ += s;
        if (buffer_.size() >= (1 << 16)) flush();
    }
    void flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(3);  // the parent stopped listening
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

  private:
    int fd_;
    std::string buffer_;
};

void answer(PipeWriter& out, std::uint32_t code, std::uint32_t detail = 0) {
    out.u32(code);
    out.u32(detail);
    out.flush();
}

void readInChild(const std::string& path, PipeWriter& out) {
    const void* handle = nullptr;
    struct Closer {
        const void*& h;
        ~Closer() {
            if (h) freexl_close(h);
        }
    } closer{handle};
    int rc = freexl_open(path.c_str(), &handle);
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

[[noreturn]] void childMain(const std::string& path, int fd) {
#ifndef KALMA_ASAN                              // the sanitizer's shadow memory needs the address space
    const rlimit memory{2ul << 30, 2ul << 30};  // a sheet of BIFF8's full size needs far less
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit cpu{60, 60};
    setrlimit(RLIMIT_CPU, &cpu);
    PipeWriter out(fd);
    readInChild(path, out);
    _exit(0);
}

// ---- parent side ----

class Child {
  public:
    ~Child() {
        if (fd >= 0) ::close(fd);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Answers the exit status; the child is reaped.
    int wait() {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return status;
    }
    pid_t pid = -1;
    int fd = -1;
};

bool readExactly(int fd, void* buffer, std::size_t size) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void throwDamaged(std::uint32_t code) {
    throw WorkbookError("El archivo de Excel 97-2003 (.xls) está dañado o no se puede leer" +
                        (code ? " (código " + std::to_string(code) + ")." : std::string(".")));
}

}  // namespace

void readXls(const std::string& path, SheetCells& cells) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw WorkbookError("No se pudo preparar la lectura del archivo " + path + ".");
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::close(fds[0]);
        childMain(path, fds[1]);
    }
    ::close(fds[1]);
    child.fd = fds[0];
    if (child.pid < 0) throw WorkbookError("No se pudo preparar la lectura del archivo " + path + ".");

    std::string text;
    for (;;) {
        std::uint32_t head[2];
        if (!readExactly(child.fd, head, sizeof head)) {
            child.wait();
            throwDamaged(0);  // the child died: FreeXL could not cope with the file
        }
        if (head[0] != kCellRecord) {
            switch (head[0]) {
                case kDone:
                    child.wait();
                    return;
                case kNotFound:
                    throw WorkbookError("No se pudo abrir el archivo " + path + ".");
                case kProtected:
                    throw WorkbookError("La planilla está protegida con contraseña y no se puede leer.");
                case kNoSheet:
                    throw WorkbookError("La planilla no tiene ninguna hoja de cálculo para leer.");
                default:
                    throwDamaged(head[1]);
            }
        }
        std::uint32_t rest[2];  // column, length (the row came in head[1])
        if (!readExactly(child.fd, rest, sizeof rest)) throwDamaged(0);
        if (rest[1] > cells.limits().maxCellBytes)
            throw WorkbookError("La planilla tiene una celda con un texto demasiado largo (más de " +
                                std::to_string(cells.limits().maxCellBytes >> 20) + " MB).");
        text.resize(rest[1]);
        if (!readExactly(child.fd, text.data(), text.size())) throwDamaged(0);
        cells.put(static_cast<int>(head[1]), static_cast<int>(rest[0]), text);
    }
}

}  // namespace kalma
