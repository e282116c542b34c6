#pragma once
// A stream of bytes read in pieces, such as an inflating zip entry.
#include <cstddef>
#include <string_view>

namespace kalma {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Fills up to size bytes; answers 0 at the end. Throws WorkbookError on a damaged source.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // True when the source does its work in one piece (prepare()) rather than while being read.
    virtual bool preparesWhole() const { return false; }
    // Does that work ahead of the first read. It touches nothing shared with other sources of the same
    // archive, so it may run on another thread while the archive is used; it throws what read() would.
    virtual void prepare() {}
    // After prepare(): every byte of the source, when it holds them in memory; else empty. Reading does not
    // change it.
    virtual std::string_view whole() const { return {}; }
};

}  // namespace kalma
