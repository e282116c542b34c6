#include "workbook/ZipArchive.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "services/Errors.h"
#include "workbook/HugePageAllocator.h"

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

// Entries up to this size (stored or deflated) are read compressed and inflated in one call, which takes
// about a third of the processor time of streaming through zlib; larger ones stream, so that memory stays
// bounded by the chunks.
constexpr std::uint64_t kWholeEntryMaxBytes = 256ull << 20;

// A buffer of a whole entry, on huge pages when large (a fresh 40 MB buffer otherwise costs some ten thousand
// page faults, dear on virtual machines), left unfilled.
struct HugeFree {
    std::size_t size;
    void operator()(char* p) const noexcept { HugePageAllocator<char>().deallocate(p, size); }
};
using Buffer = std::unique_ptr<char[], HugeFree>;
Buffer allocateBuffer(std::size_t size) {
    size = std::max<std::size_t>(size, 1);
    try {
        return Buffer(HugePageAllocator<char>().allocate(size), HugeFree{size});
    } catch (const std::bad_alloc&) {
        throwZipError(ZIP_ER_MEMORY, "");
    }
}

// An entry whose compressed bytes are already in memory, inflated in one piece by prepare(). Only the sizes
// were taken on trust, after the limits were checked: the output must fill exactly the declared size and
// match the CRC-32 of the central directory, or the entry is refused as damaged.
class WholeEntrySource final : public ByteSource {
  public:
    WholeEntrySource(Buffer compressed, std::size_t compressedSize, bool deflated, std::size_t size,
                     std::uint32_t crc, std::string name)
        : compressed_(std::move(compressed)),
          compressedSize_(compressedSize),
          deflated_(deflated),
          size_(size),
          crc_(crc),
          name_(std::move(name)) {}

    bool preparesWhole() const override { return true; }

    void prepare() override {
        if (data_) return;
        const std::string where = "parte \"" + name_ + "\"";
        Buffer data;
        if (!deflated_) {
            data = std::move(compressed_);  // stored: the bytes as they are, sizes equal
        } else {
            data = allocateBuffer(size_);
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            if (!d) throwZipError(ZIP_ER_MEMORY, where);
            // No actual-size out parameter: anything but exactly size_ bytes is an error.
            const libdeflate_result r = libdeflate_deflate_decompress(d, compressed_.get(), compressedSize_,
                                                                      data.get(), size_, nullptr);
            libdeflate_free_decompressor(d);
            if (r != LIBDEFLATE_SUCCESS) throwZipError(ZIP_ER_COMPRESSED_DATA, where);
            compressed_.reset();
        }
        if (libdeflate_crc32(0, data.get(), size_) != crc_) throwZipError(ZIP_ER_CRC, where);
        data_ = std::move(data);
    }

    std::string_view whole() const override {
        return data_ ? std::string_view(data_.get(), size_) : std::string_view();
    }

    std::size_t read(char* buffer, std::size_t size) override {
        prepare();
        const std::size_t n = std::min(size, size_ - pos_);
        std::memcpy(buffer, data_.get() + pos_, n);
        pos_ += n;
        return n;
    }

  private:
    Buffer compressed_;
    std::size_t compressedSize_;
    bool deflated_;
    std::size_t size_;
    std::uint32_t crc_;
    std::string name_;
    Buffer data_;
    std::size_t pos_ = 0;
};

// The whole-piece form of an entry, or null when it must stream (another method, unknown sizes, too large).
// Refuses before allocating anything when the declared size passes the limits.
std::unique_ptr<ByteSource> openWhole(zip_t* archive, zip_uint64_t index, const zip_stat_t& st,
                                      const std::string& name, std::uint64_t& total,
                                      const WorkbookLimits& limits) {
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    if ((st.valid & kNeeded) != kNeeded) return nullptr;
    const bool deflated = st.comp_method == ZIP_CM_DEFLATE;
    if (!deflated && st.comp_method != ZIP_CM_STORE) return nullptr;
    if (st.size > limits.maxInflatedEntryBytes) throwTooBig(name, limits.maxInflatedEntryBytes);
    if (st.size > limits.maxInflatedTotalBytes - std::min(total, limits.maxInflatedTotalBytes))
        throwTooBig(name, limits.maxInflatedTotalBytes);
    if (st.size > kWholeEntryMaxBytes) return nullptr;
    // Deflate never grows data by more than a few bytes per block; a larger compressed size is left to the
    // streaming path, which trusts no size.
    if (deflated ? st.comp_size > st.size + st.size / 8 + 1024 : st.comp_size != st.size) return nullptr;

    const std::string where = "parte \"" + name + "\"";
    zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (!file) throwZipError(zip_error_code_zip(zip_get_error(archive)), where);
    const auto compressedSize = static_cast<std::size_t>(st.comp_size);
    Buffer compressed = allocateBuffer(compressedSize);
    std::size_t got = 0;
    while (got < compressedSize) {
        const zip_int64_t n = zip_fread(file, compressed.get() + got, compressedSize - got);
        if (n < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file));
            zip_fclose(file);
            throwZipError(code, where);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    zip_fclose(file);
    if (got != compressedSize) throwZipError(ZIP_ER_COMPRESSED_DATA, where);
    total += st.size;
    return std::make_unique<WholeEntrySource>(std::move(compressed), compressedSize, deflated,
                                              static_cast<std::size_t>(st.size), st.crc, name);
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
    const bool known = zip_stat_index(h_->archive, static_cast<zip_uint64_t>(index), 0, &st) == 0;
    if (known && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw WorkbookError("La planilla está protegida con contraseña y no se puede leer.");
    if (known) {
        auto whole =
            openWhole(h_->archive, static_cast<zip_uint64_t>(index), st, name, h_->inflatedTotal, h_->limits);
        if (whole) return whole;
    }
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
