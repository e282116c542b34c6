// Fuzzes the .xls path: the OLE2 directory check and FreeXL (through a temporary file). Inputs that do not
// start with the compound-file signature get it, so that every run reaches that path.
#include <cstring>

#include "FuzzPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char signature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    std::string input(reinterpret_cast<const char*>(data), size);
    if (input.size() < 8 || std::memcmp(input.data(), signature, 8) != 0) input.insert(0, signature, 8);
    kalma::fuzz::openQuietly(input);
    return 0;
}
