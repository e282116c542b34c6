#pragma once
// A stream of bytes read in pieces: an inflating zip entry or a buffer already in memory.
#include <cstddef>
#include <string_view>

namespace kalma {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Fills up to size bytes; answers 0 at the end. Throws WorkbookError on a damaged source.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buffer, std::size_t size) override;

  private:
    std::string_view bytes_;
};

}  // namespace kalma
