/*
 * Supplies the workbook fuzz targets with small limits, two ways to open fuzzed bytes, a builder
 * of stored zip packages and an input splitter. Both openers go through Workbook::openBytes and
 * read at most 2000 rows by 36 columns; a WorkbookError is an accepted answer, while std::abort
 * marks a finding.
 */
#include "FuzzPackage.h"

#include <zip.h>

#include <cstdlib>

#include "services/Errors.h"

namespace kalma::fuzz {

WorkbookLimits limits() {
    WorkbookLimits l;
    // 16 << 20 is 16 MiB; a single cell is held to 1 MiB.
    l.maxFileBytes = 16 << 20;
    l.maxInflatedEntryBytes = 16 << 20;
    l.maxInflatedTotalBytes = 32 << 20;
    l.maxTextBytes = 16 << 20;
    l.maxCellBytes = 1 << 20;
    l.maxCells = 200'000;
    return l;
}

void openQuietly(std::string_view bytes) {
    try {
        const auto wb = Workbook::openBytes(bytes, limits());
        // Touch every cell the way the manifest read does (the first 36 columns).
        std::size_t total = 0;
        for (int r = 1; r <= wb->rowCount() && r <= 2000; ++r)
            for (int c = 1; c <= 36; ++c) total += wb->cellView(r, c).size();
        if (total > (1ull << 40)) std::abort();
    } catch (const WorkbookError&) {
    }
}

void openBothWays(std::string_view bytes) {
    // Returns the dimensions and every read cell tab-separated, or "error " and the message, so
    // the two reads compare as strings.
    auto read = [bytes](std::uint64_t leastStretchBytes) {
        WorkbookLimits l = limits();
        l.leastStretchBytes = leastStretchBytes;
        std::string dump;
        try {
            const auto wb = Workbook::openBytes(bytes, l);
            dump = std::to_string(wb->rowCount()) + "x" + std::to_string(wb->columnCount()) + "\n";
            for (int r = 1; r <= wb->rowCount() && r <= 2000; ++r)
                for (int c = 1; c <= 36; ++c) dump.append(wb->cellView(r, c)).push_back('\t');
        } catch (const WorkbookError& e) {
            dump = std::string("error ") + e.what();
        }
        return dump;
    };
    // Stretch 0 reads in one piece; 16 cuts the input into small stretches.
    if (read(0) != read(16)) std::abort();
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!z) std::abort();
    // Keeps the buffer alive past zip_close, which would otherwise free it, so the finished
    // archive can be read back.
    zip_source_keep(buffer);
    for (const auto& [name, content] : entries) {
        // The source points into content without copying; content must live until zip_close writes
        // the archive.
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
        if (index < 0) std::abort();
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) std::abort();
    std::string out;
    zip_stat_t st;
    // When the buffer cannot be opened or stat'ed the answer is an empty string.
    if (zip_source_open(buffer) == 0) {
        if (zip_source_stat(buffer, &st) == 0) {
            out.resize(st.size);
            if (zip_source_read(buffer, out.data(), st.size) != static_cast<zip_int64_t>(st.size))
                std::abort();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

// Example: "a\n----\nb" with n=3 gives "a", "b" and "". Pieces past n-1 stay joined in the last,
// and n=0 gives no pieces.
std::vector<std::string> split(std::string_view input, std::size_t n) {
    std::vector<std::string> parts;
    while (parts.size() + 1 < n) {
        const auto at = input.find("\n----\n");
        if (at == std::string_view::npos) break;
        parts.emplace_back(input.substr(0, at));
        input.remove_prefix(at + 6);
    }
    parts.emplace_back(input);
    parts.resize(n);
    return parts;
}

}  // namespace kalma::fuzz
