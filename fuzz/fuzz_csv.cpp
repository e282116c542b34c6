// Fuzzes the text path: encoding detection, separator detection and the quoted-field parser.
#include "FuzzPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("PK") || (size >= 4 && input.starts_with("\xD0\xCF\x11\xE0"))) return 0;
    kalma::fuzz::openQuietly(input);
    return 0;
}
