#pragma once
// Helpers shared by the fuzz targets: small limits, and zip packages built around fuzzed XML.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/Workbook.h"

namespace kalma::fuzz {

// Limits small enough that one input cannot take long or use much memory.
WorkbookLimits limits();
// Opens the bytes as a workbook; a WorkbookError is an expected answer, anything else a finding.
void openQuietly(std::string_view bytes);
// The same, read once in one piece and once cut in the smallest stretches: the two must read the same cells,
// or fail with the same message; any difference is a finding.
void openBothWays(std::string_view bytes);
// A zip, entries stored uncompressed so that the fuzzer's bytes reach the XML scanners as they are.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries);
// Splits the input at "\n----\n" into at most n pieces.
std::vector<std::string> split(std::string_view input, std::size_t n);

}  // namespace kalma::fuzz
