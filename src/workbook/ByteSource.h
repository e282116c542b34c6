#pragma once
// A stream of bytes read in pieces, such as an inflating zip entry.
#include <cstddef>

namespace kalma {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Fills up to size bytes; answers 0 at the end. Throws WorkbookError on a damaged source.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

}  // namespace kalma
