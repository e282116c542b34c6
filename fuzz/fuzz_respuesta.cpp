// Fuzzes the reading of the remote data service's replies: the XML tree (depth limit, freeing), the
// "Error" element and the result set an ACTIVE reply describes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/TDBRequest.h"
#include "services/XmlLector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto root = kalma::xml_parseo(input, &why);
    if (!root) return 0;
    if (const int error = kalma::replyError(root.get())) (void)kalma::replyFailure(root.get(), error);
    std::vector<kalma::TFieldDef> defs;
    std::vector<kalma::Row> rows;
    kalma::loadResultSet(root.get(), defs, rows);
    return 0;
}
