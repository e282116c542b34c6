#pragma once
// Names of the streams in an OLE2 compound file, enough to tell an .xls from an encrypted package.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalma {

// Reads size bytes at offset; false when the file is shorter.
using RandomReader = std::function<bool(std::uint64_t offset, char* buffer, std::size_t size)>;

bool hasOle2Signature(const char* first8);
// The stream and storage names of the directory; empty when the directory cannot be read.
std::vector<std::string> ole2EntryNames(const RandomReader& read, std::uint64_t fileSize);

}  // namespace kalma
