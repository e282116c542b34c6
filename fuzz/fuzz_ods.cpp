// Fuzzes the .ods reader: a whole file when the input starts like a zip, otherwise the content.xml of a
// package built around it.
#include "FuzzPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("PK")) {
        kalma::fuzz::openQuietly(input);
        return 0;
    }
    kalma::fuzz::openQuietly(
        kalma::fuzz::zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                            {"content.xml", std::string(input)}}));
    return 0;
}
