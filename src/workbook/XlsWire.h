#pragma once
// What the .xls reading program (kalma-lector-xls) writes on its standard output for the reader: records of
// 32-bit words in the machine's order. A cell is kCellRecord, row, column, length, then the text's bytes; the
// end is one answer code and a detail word.
#include <cstdint>

namespace kalma::xlswire {

enum Answer : std::uint32_t { kDone = 0, kNotFound = 1, kProtected = 2, kNoSheet = 3, kDamaged = 4 };
constexpr std::uint32_t kCellRecord = 0xFFFFFFFFu;

// The program's file name, looked for next to the running program.
constexpr const char* kProgram = "kalma-lector-xls";

}  // namespace kalma::xlswire
