#pragma once
// A read-only look into an OLE2 compound file (.xls, encrypted Office packages): the names in its
// directory and the bytes of one stream. Every walk is bounded by the file's size, so a damaged or hostile
// file ends the walk instead of looping.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalma {

// Reads size bytes at offset; false when the file is shorter.
using RandomReader = std::function<bool(std::uint64_t offset, char* buffer, std::size_t size)>;

bool hasOle2Signature(const char* first8);

class CompoundFile {
  public:
    // Reads the header and directory; a file it cannot make sense of has no entries.
    CompoundFile(RandomReader read, std::uint64_t fileSize);

    std::vector<std::string> entryNames() const;
    // The whole stream, when present, readable and not longer than maxBytes.
    std::optional<std::string> readStream(const std::string& name, std::uint64_t maxBytes) const;

  private:
    struct Entry {
        std::string name;
        int type = 0;  // 1 storage, 2 stream, 5 root
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };
    bool nextSector(std::uint32_t sector, std::uint32_t& next) const;
    bool readChain(std::uint32_t start, std::uint64_t size, std::string& out) const;

    RandomReader read_;
    std::uint64_t fileSize_ = 0;
    unsigned shift_ = 9;
    std::uint32_t miniCutoff_ = 4096;
    std::uint32_t miniFatStart_ = 0;
    std::vector<std::uint32_t> fatSectors_;
    std::vector<Entry> entries_;
};

}  // namespace kalma
