// The first worksheet of an .xls (BIFF) through FreeXL, which runs in a program of its own
// (kalma-lector-xls, src/app/lectorxls): fuzzing found damaged files that make FreeXL read past its buffers,
// and a broken file must give a message, not a crash. The program is started with posix_spawn, never a bare
// fork: this process has other threads, and a forked copy that ran code taking their locks (the allocator,
// iconv) could wait for ever. The reader waits for it no longer than the limits say.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>

#include "services/Errors.h"
#include "workbook/Readers.h"
#include "workbook/XlsWire.h"

extern char** environ;

namespace kalma {
namespace {

using namespace xlswire;
using Clock = std::chrono::steady_clock;

// The reading program: next to the running program (as installed, and the programs of the build folder),
// else the one of the build this code was built in (the test programs live in a folder below it).
std::string findProgram() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string path(self, static_cast<std::size_t>(n));
        path.resize(path.find_last_of('/') + 1);
        path += kProgram;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
#ifdef KALMA_XLS_PROGRAM
    if (::access(KALMA_XLS_PROGRAM, X_OK) == 0) return KALMA_XLS_PROGRAM;
#endif
    throw WorkbookError(std::string("No se encontró el programa ") + kProgram +
                        ", que lee los archivos de Excel 97-2003 (.xls); instálelo junto a este programa.");
}

// The running reading program: killed and reaped when the read ends any other way than by its answer.
class Child {
  public:
    ~Child() {
        if (fd >= 0) ::close(fd);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    void reap() {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    pid_t pid = -1;
    int fd = -1;
};

// Reads the program's output through a buffer, waiting for each piece no later than the deadline.
class Input {
  public:
    Input(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}
    // False at the end of the output (the program ended or died); throws when the deadline passes.
    bool readExactly(void* buffer, std::size_t size) {
        auto* p = static_cast<char*>(buffer);
        while (size > 0) {
            if (at_ == end_ && !fill()) return false;
            const std::size_t n = std::min(size, end_ - at_);
            std::memcpy(p, buffer_ + at_, n);
            at_ += n;
            p += n;
            size -= n;
        }
        return true;
    }

  private:
    bool fill() {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) throw late();
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return false;
            if (ready == 0) continue;  // the deadline is checked above
            const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            at_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
    }
    static WorkbookError late() {
        return WorkbookError(
            "La lectura del archivo de Excel 97-2003 (.xls) no terminó a tiempo: el archivo puede estar "
            "dañado.");
    }

    int fd_;
    Clock::time_point deadline_;
    char buffer_[1 << 16];
    std::size_t at_ = 0, end_ = 0;
};

[[noreturn]] void throwDamaged(std::uint32_t code) {
    throw WorkbookError("El archivo de Excel 97-2003 (.xls) está dañado o no se puede leer" +
                        (code ? " (código " + std::to_string(code) + ")." : std::string(".")));
}

// Starts the program on the file with its output into a pipe whose reading end is answered.
void start(const std::string& program, const std::string& path, Child& child) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw WorkbookError("No se pudo preparar la lectura del archivo " + path + ".");
    child.fd = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Its output is the pipe, its input nothing; no other descriptor of this process goes with it.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Signals as a new program expects them, whatever this process blocks or ignores.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    const int rc = ::posix_spawn(&child.pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (rc != 0) {
        child.pid = -1;
        throw WorkbookError("No se pudo iniciar la lectura del archivo " + path + " (" + std::strerror(rc) +
                            ").");
    }
}

}  // namespace

void readXls(const std::string& path, SheetCells& cells, const std::string& program) {
    Child child;
    start(program.empty() ? findProgram() : program, path, child);
    Input in(child.fd, Clock::now() + std::chrono::seconds(cells.limits().xlsSeconds));

    std::string text;
    for (;;) {
        std::uint32_t head[2];
        if (!in.readExactly(head, sizeof head)) throwDamaged(0);  // it died: FreeXL could not cope
        if (head[0] != kCellRecord) {
            switch (head[0]) {
                case kDone:
                    child.reap();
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
        if (!in.readExactly(rest, sizeof rest)) throwDamaged(0);
        if (rest[1] > cells.limits().maxCellBytes)
            throw WorkbookError("La planilla tiene una celda con un texto demasiado largo (más de " +
                                std::to_string(cells.limits().maxCellBytes >> 20) + " MB).");
        text.resize(rest[1]);
        if (!in.readExactly(text.data(), text.size())) throwDamaged(0);
        cells.put(static_cast<int>(head[1]), static_cast<int>(rest[0]), text);
    }
}

}  // namespace kalma
