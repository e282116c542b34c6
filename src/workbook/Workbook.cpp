/*
 * Opens a worksheet from a path or from bytes in memory and picks the reader by the first bytes,
 * not by the name. A zip signature goes to the xlsx or ods reader, an OLE2 signature goes to the
 * .xls path, and anything else goes to the CSV reader. Each path fills one SheetCells and calls
 * finish() once before returning it as a Workbook. On the .xls path the compound file is checked
 * first, the separate reading program reads the cell texts from a path, and then the "Workbook"
 * stream is read again for formula cells.
 */
#include "workbook/Workbook.h"

#include <unistd.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "services/Errors.h"
#include "workbook/Ole2.h"
#include "workbook/Readers.h"
#include "workbook/SheetCells.h"
#include "workbook/XlsxParts.h"
#include "workbook/ZipArchive.h"

namespace kalma {
namespace {

// The first signature is a local file header; the second is the end-of-central-directory record,
// which is all an empty zip holds.
bool isZip(std::string_view head) {
    return head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06");
}

[[noreturn]] void throwNotAWorkbook() {
    throw WorkbookError(
        "El archivo no es una planilla reconocida (se esperaba un libro de Excel .xlsx o .xls, una hoja de "
        "cálculo OpenDocument .ods o un texto separado por comas .csv).");
}

// An xlsx wins whenever the package names a workbook part. An ods needs both entries and a
// mimetype naming an OpenDocument spreadsheet. Any other zip is refused instead of being read as
// CSV.
void readZip(ZipArchive& zip, SheetCells& cells) {
    if (!workbookPartOf(zip).empty()) {
        readXlsx(zip, cells);
        return;
    }
    if (zip.contains("content.xml") && zip.contains("mimetype")) {
        const std::string mime = zip.readEntry("mimetype");
        if (mime.find("opendocument.spreadsheet") != std::string::npos) {
            readOds(zip, cells);
            return;
        }
    }
    throwNotAWorkbook();
}

// Refuses a password-protected file (encryption streams) before any cell is read, and refuses a
// compound document that has neither a "Workbook" nor a "Book" stream.
void checkOle2(const CompoundFile& file) {
    const std::vector<std::string> names = file.entryNames();
    const auto has = [&](std::string_view n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    if (has("EncryptionInfo") || has("EncryptedPackage"))
        throw WorkbookError("La planilla está protegida con contraseña y no se puede leer.");
    if (!has("Workbook") && !has("Book")) throwNotAWorkbook();
}

// A private temporary file for FreeXL, which reads only from disk; removed when done.
class TempFile {
  public:
    // A write may take fewer bytes than asked, so the loop repeats until all are written or write
    // returns 0 or less. A short copy is removed and throws, so a partial file is never read.
    explicit TempFile(std::string_view bytes) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/kalma-xls-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0) throw WorkbookError("No se pudo crear un archivo temporal para leer la planilla.");
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (done != bytes.size()) {
            std::remove(path_.c_str());
            throw WorkbookError("No se pudo crear un archivo temporal para leer la planilla.");
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The ending of the file's name after its last dot ("xlsx"), or empty.
std::string_view extensionOf(std::string_view path) {
    // With no slash, npos + 1 wraps to 0 and the whole path is the name. For example,
    // "/a/x.tar.csv" gives "csv", while "/a.d/file" gives empty because only the folder has a dot.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

std::unique_ptr<Workbook> Workbook::open(const std::string& path) {
    return open(path, WorkbookLimits{});
}

std::unique_ptr<Workbook> Workbook::open(const std::string& path, const WorkbookLimits& limits) {
    // The path must name a regular file. A directory or device is refused even when the stream
    // opened.
    std::ifstream in(path, std::ios::binary);
    struct stat st {};
    if (!in || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw WorkbookError("No se pudo abrir el archivo " + path + ".");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size == 0) throw WorkbookError("El archivo " + path + " está vacío.");
    if (size > limits.maxFileBytes)
        throw WorkbookError("El archivo " + path + " es demasiado grande para leerlo como planilla.");
    // Up to eight bytes are sniffed. The view's size comes from gcount, so a file of fewer bytes
    // is never taken as OLE2.
    char head[8] = {};
    in.read(head, sizeof head);
    const std::string_view headView(head, static_cast<std::size_t>(in.gcount()));

    auto cells = std::make_unique<SheetCells>(limits);
    if (isZip(headView)) {
        in.close();
        ZipArchive zip = ZipArchive::openFile(path, limits);
        readZip(zip, *cells);
    } else if (headView.size() == 8 && hasOle2Signature(head)) {
        // clear() resets the eof or fail state a previous short read left, so the next seek works.
        // The reader answers false when fewer than n bytes came.
        const RandomReader reader = [&in](std::uint64_t offset, char* buffer, std::size_t n) {
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            in.read(buffer, static_cast<std::streamsize>(n));
            return in.gcount() == static_cast<std::streamsize>(n);
        };
        const CompoundFile file(reader, size);
        checkOle2(file);
        readXls(path, *cells);
        // Only a "Workbook" stream gets the formula pass; a file holding only "Book" is read by
        // readXls alone.
        if (auto stream = file.readStream("Workbook", limits.maxFileBytes))
            readBiffFormulaCells(*stream, *cells);
    } else {
        in.close();
        readCsvFile(path, size, *cells, extensionOf(path));
    }
    // Every format ends here, so the row index is built once, after the last put.
    cells->finish();
    return cells;
}

std::unique_ptr<Workbook> Workbook::openBytes(std::string_view bytes, const WorkbookLimits& limits) {
    if (bytes.empty()) throw WorkbookError("El archivo está vacío.");
    if (bytes.size() > limits.maxFileBytes)
        throw WorkbookError("El archivo es demasiado grande para leerlo como planilla.");
    auto cells = std::make_unique<SheetCells>(limits);
    if (isZip(bytes)) {
        ZipArchive zip = ZipArchive::openBytes(bytes, limits);
        readZip(zip, *cells);
    } else if (bytes.size() >= 8 && hasOle2Signature(bytes.data())) {
        const RandomReader reader = [bytes](std::uint64_t offset, char* buffer, std::size_t n) {
            // The test is written as size - offset < n after offset > size, so offset + n can
            // never overflow.
            if (offset > bytes.size() || bytes.size() - offset < n) return false;
            std::memcpy(buffer, bytes.data() + offset, n);
            return true;
        };
        const CompoundFile file(reader, bytes.size());
        checkOle2(file);
        {
            // The block ends the temporary file's life, and so removes it, right after readXls and
            // before the formula pass.
            TempFile temp(bytes);
            readXls(temp.path(), *cells);
        }
        if (auto stream = file.readStream("Workbook", limits.maxFileBytes))
            readBiffFormulaCells(*stream, *cells);
    } else {
        readCsv(bytes, *cells);
    }
    cells->finish();
    return cells;
}

}  // namespace kalma
