#include "workbook/ZipArchive.h"

#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "services/Errors.h"

namespace kalma {

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    WorkbookLimits limits;
    std::uint64_t inflatedTotal = 0;
    // The inflated bytes counted for each entry: an entry read again (a sheet read a second way) counts once.
    std::map<zip_uint64_t, std::uint64_t> counted;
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
    EntrySource(zip_file_t* file, std::string name, std::uint64_t& total, std::uint64_t& counted,
                const WorkbookLimits& limits)
        : file_(file), name_(std::move(name)), total_(total), counted_(counted), limits_(limits) {}
    ~EntrySource() override { zip_fclose(file_); }
    std::size_t read(char* buffer, std::size_t size) override {
        const zip_int64_t n = zip_fread(file_, buffer, size);
        if (n < 0) throwZipError(zip_error_code_zip(zip_file_get_error(file_)), "parte \"" + name_ + "\"");
        const auto got = static_cast<std::uint64_t>(n);
        entryBytes_ += got;
        if (entryBytes_ > counted_) {
            total_ += entryBytes_ - counted_;
            counted_ = entryBytes_;
        }
        if (entryBytes_ > limits_.maxInflatedEntryBytes) throwTooBig(name_, limits_.maxInflatedEntryBytes);
        if (total_ > limits_.maxInflatedTotalBytes) throwTooBig(name_, limits_.maxInflatedTotalBytes);
        return static_cast<std::size_t>(got);
    }

  private:
    zip_file_t* file_;
    std::string name_;
    std::uint64_t& total_;
    std::uint64_t& counted_;  // of this entry, by every read of it so far
    const WorkbookLimits& limits_;
    std::uint64_t entryBytes_ = 0;
};

// A deflated entry inflated while it is read, straight into the reader's buffer (no copy of the whole
// entry anywhere). Its compressed bytes are read from the archive in pieces into one reused buffer. Only the
// sizes were taken on trust, after the limits were checked: the output must come to exactly the declared size
// and match the CRC-32 of the central directory, or the entry is refused as damaged.
class InflatingSource final : public ByteSource {
  public:
    InflatingSource(zip_file_t* file, std::uint64_t compressedSize, std::uint64_t size, std::uint32_t crc,
                    std::string name)
        : file_(file), compressedLeft_(compressedSize), size_(size), crc_(crc), name_(std::move(name)) {
        isal_inflate_init(&state_);
        state_.crc_flag = ISAL_GZIP_NO_HDR;  // the CRC-32 of the output, as zip keeps it
    }
    ~InflatingSource() override { zip_fclose(file_); }

    std::size_t read(char* buffer, std::size_t size) override {
        std::size_t done = 0;
        // isal_inflate counts output in 32 bits: no single call is given more than 1 GB.
        size = std::min<std::size_t>(size, std::size_t{1} << 30);
        while (done < size && !finished_) {
            if (state_.avail_in == 0 && compressedLeft_ > 0) fillInput();
            state_.next_out = reinterpret_cast<std::uint8_t*>(buffer + done);
            state_.avail_out = static_cast<std::uint32_t>(size - done);
            const std::uint32_t before = state_.avail_out;
            const int r = isal_inflate(&state_);
            const std::size_t got = before - state_.avail_out;
            done += got;
            produced_ += got;
            if (r < 0 || produced_ > size_) throwZipError(ZIP_ER_COMPRESSED_DATA, where());
            if (state_.block_state == ISAL_BLOCK_FINISH) {
                finished_ = true;
            } else if (got == 0 && state_.avail_in == 0 && compressedLeft_ == 0) {
                throwZipError(ZIP_ER_COMPRESSED_DATA, where());  // the data ends before its last block
            }
        }
        if (finished_ && !checked_) {
            checked_ = true;
            if (produced_ != size_) throwZipError(ZIP_ER_COMPRESSED_DATA, where());
            if (state_.crc != crc_) throwZipError(ZIP_ER_CRC, where());
        }
        return done;
    }

  private:
    std::string where() const { return "parte \"" + name_ + "\""; }
    void fillInput() {
        input_.resize(kInputChunk);
        const auto want = static_cast<zip_uint64_t>(std::min<std::uint64_t>(kInputChunk, compressedLeft_));
        const zip_int64_t n = zip_fread(file_, input_.data(), want);
        if (n < 0) throwZipError(zip_error_code_zip(zip_file_get_error(file_)), where());
        if (n == 0) throwZipError(ZIP_ER_COMPRESSED_DATA, where());
        compressedLeft_ -= static_cast<std::uint64_t>(n);
        state_.next_in = input_.data();
        state_.avail_in = static_cast<std::uint32_t>(n);
    }

    static constexpr std::size_t kInputChunk = 1 << 20;
    zip_file_t* file_;
    std::uint64_t compressedLeft_;
    std::uint64_t size_;
    std::uint32_t crc_;
    std::string name_;
    std::vector<std::uint8_t> input_;
    inflate_state state_{};
    std::uint64_t produced_ = 0;
    bool finished_ = false;
    bool checked_ = false;
};

// The inflating form of a deflated entry whose sizes and CRC the archive declares, or null when libzip must
// read it (another method, unknown sizes). Refuses before reading anything when the declared size passes the
// limits.
std::unique_ptr<ByteSource> openInflating(zip_t* archive, zip_uint64_t index, const zip_stat_t& st,
                                          const std::string& name, std::uint64_t& total,
                                          std::uint64_t& counted, const WorkbookLimits& limits) {
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    if ((st.valid & kNeeded) != kNeeded || st.comp_method != ZIP_CM_DEFLATE) return nullptr;
    if (st.size > limits.maxInflatedEntryBytes) throwTooBig(name, limits.maxInflatedEntryBytes);
    // Deflate never grows data by more than a few bytes per block; a larger compressed size is left to
    // libzip's reading, which trusts no size and counts what it inflates against the limits.
    if (st.comp_size > st.size + st.size / 8 + 1024) return nullptr;
    const std::uint64_t more = st.size - std::min<std::uint64_t>(st.size, counted);
    if (more > limits.maxInflatedTotalBytes - std::min(total, limits.maxInflatedTotalBytes))
        throwTooBig(name, limits.maxInflatedTotalBytes);
    zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (!file) throwZipError(zip_error_code_zip(zip_get_error(archive)), "parte \"" + name + "\"");
    total += more;
    counted += more;
    return std::make_unique<InflatingSource>(file, st.comp_size, st.size, st.crc, name);
}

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
    auto handle = std::make_unique<ZipArchive::Handle>();
    handle->archive = archive;
    handle->limits = limits;
    return handle;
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
    const bool known = zip_stat_index(h_->archive, static_cast<zip_uint64_t>(index), 0, &st) == 0;
    if (known && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw WorkbookError("La planilla está protegida con contraseña y no se puede leer.");
    if (known) {
        auto inflating =
            openInflating(h_->archive, static_cast<zip_uint64_t>(index), st, name, h_->inflatedTotal,
                          h_->counted[static_cast<zip_uint64_t>(index)], h_->limits);
        if (inflating) return inflating;
    }
    zip_file_t* file = zip_fopen_index(h_->archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) throwZipError(zip_error_code_zip(zip_get_error(h_->archive)), "parte \"" + name + "\"");
    return std::make_unique<EntrySource>(file, name, h_->inflatedTotal,
                                         h_->counted[static_cast<zip_uint64_t>(index)], h_->limits);
}

std::string ZipArchive::readEntry(const std::string& name) {
    auto source = openEntry(name);
    std::string out;
    char buffer[65536];
    while (const std::size_t n = source->read(buffer, sizeof buffer)) out.append(buffer, n);
    return out;
}

}  // namespace kalma
