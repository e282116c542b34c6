#pragma once
// Read-only access to the entries of a zip archive (xlsx and ods packages), with inflation bounded by limits.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "workbook/ByteSource.h"
#include "workbook/Workbook.h"

struct zip;
struct zip_file;

namespace kalma {

class ZipArchive {
  public:
    // From a file on disk or from bytes that outlive the archive. Throws WorkbookError when it is no zip.
    static ZipArchive openFile(const std::string& path, const WorkbookLimits& limits);
    static ZipArchive openBytes(std::string_view bytes, const WorkbookLimits& limits);
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    bool contains(const std::string& name) const;
    // The inflated size the archive declares for an entry (0 if unknown): a hint, never a bound.
    std::uint64_t declaredSize(const std::string& name) const;
    // A stream over the inflated entry; throws WorkbookError when it is missing, damaged or inflates past
    // the limits. A stored or deflated entry of moderate size is read compressed here and inflated in one
    // piece (ByteSource::prepare); its declared size is checked against the limits before anything is
    // allocated and must then be met exactly, as must its CRC-32. Other entries stream, counted while
    // inflating.
    std::unique_ptr<ByteSource> openEntry(const std::string& name);
    // The whole entry in memory, for the small parts of a package.
    std::string readEntry(const std::string& name);

    struct Handle;  // libzip's archive and the inflation counters, opaque here

  private:
    explicit ZipArchive(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> h_;
};

}  // namespace kalma
