#include "workbook/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

#include "services/Errors.h"

namespace kalma {

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    WorkbookLimits limits;
    std::uint64_t inflatedTotal = 0;
    ~Handle() {
        if (archive) zip_discard(archive);
    }
};

namespace {

[[noreturn]] void throwBroken(const std::string& detail) {
    throw WorkbookError("El archivo de la planilla está dañado o incompleto (" + detail + ").");
}

// libzip's own texts are in English; the user gets the reason in Spanish.
[[noreturn]] void throwZipError(int code, const std::string& where) {
    std::string why;
    switch (code) {
        case ZIP_ER_NOZIP:
            why = "no es un archivo zip completo";
            break;
        case ZIP_ER_CRC:
            why = "los datos no coinciden con su suma de control";
            break;
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            why = "datos comprimidos dañados";
            break;
        case ZIP_ER_INCONS:
            why = "el índice del zip es incoherente";
            break;
        case ZIP_ER_COMPNOTSUPP:
            why = "método de compresión no admitido";
            break;
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            throw WorkbookError("La planilla está protegida con contraseña y no se puede leer.");
        case ZIP_ER_MEMORY:
            why = "memoria insuficiente";
            break;
        default:
            why = "error de lectura " + std::to_string(code);
            break;
    }
    throwBroken(where.empty() ? why : where + ": " + why);
}

[[noreturn]] void throwTooBig(const std::string& name, std::uint64_t limit) {
    throw WorkbookError("La planilla se descomprime a un tamaño excesivo (la parte \"" + name +
                        "\" pasa de " + std::to_string(limit >> 20) +
                        " MB); puede ser un archivo malicioso y no se lee.");
}

class EntrySource final : public ByteSource {
  public:
    EntrySource(zip_file_t* file, std::string name, std::uint64_t& total, const WorkbookLimits& limits)
        : file_(file), name_(std::move(name)), total_(total), limits_(limits) {}
    ~EntrySource() override { zip_fclose(file_); }
    std::size_t read(char* buffer, std::size_t size) override {
        const zip_int64_t n = zip_fread(file_, buffer, size);
        if (n < 0) throwZipError(zip_error_code_zip(zip_file_get_error(file_)), "parte \"" + name_ + "\"");
        const auto got = static_cast<std::uint64_t>(n);
        entryBytes_ += got;
        total_ += got;
        if (entryBytes_ > limits_.maxInflatedEntryBytes) throwTooBig(name_, limits_.maxInflatedEntryBytes);
        if (total_ > limits_.maxInflatedTotalBytes) throwTooBig(name_, limits_.maxInflatedTotalBytes);
        return static_cast<std::size_t>(got);
    }

  private:
    zip_file_t* file_;
    std::string name_;
    std::uint64_t& total_;
    const WorkbookLimits& limits_;
    std::uint64_t entryBytes_ = 0;
};

std::unique_ptr<ZipArchive::Handle> openSource(zip_source_t* source, const WorkbookLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        throwZipError(code, "");
    }
    zip_error_fini(&error);
    return std::unique_ptr<ZipArchive::Handle>(new ZipArchive::Handle{archive, limits, 0});
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : h_(std::move(handle)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

ZipArchive ZipArchive::openFile(const std::string& path, const WorkbookLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    zip_error_fini(&error);
    if (!source) throw WorkbookError("No se pudo abrir el archivo " + path + ".");
    return ZipArchive(openSource(source, limits));
}

ZipArchive ZipArchive::openBytes(std::string_view bytes, const WorkbookLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) throwBroken("memoria");
    return ZipArchive(openSource(source, limits));
}

bool ZipArchive::contains(const std::string& name) const {
    return zip_name_locate(h_->archive, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::uint64_t ZipArchive::declaredSize(const std::string& name) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(h_->archive, name.c_str(), ZIP_FL_NOCASE, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
    return st.size;
}

std::unique_ptr<ByteSource> ZipArchive::openEntry(const std::string& name) {
    const zip_int64_t index = zip_name_locate(h_->archive, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) throwBroken("falta la parte \"" + name + "\"");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(h_->archive, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw WorkbookError("La planilla está protegida con contraseña y no se puede leer.");
    zip_file_t* file = zip_fopen_index(h_->archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) throwZipError(zip_error_code_zip(zip_get_error(h_->archive)), "parte \"" + name + "\"");
    return std::make_unique<EntrySource>(file, name, h_->inflatedTotal, h_->limits);
}

std::string ZipArchive::readEntry(const std::string& name) {
    auto source = openEntry(name);
    std::string out;
    char buffer[65536];
    while (const std::size_t n = source->read(buffer, sizeof buffer)) out.append(buffer, n);
    return out;
}

}  // namespace kalma
