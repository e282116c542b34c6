#pragma once
// How the manifest read treats a cell's text: cuts counted in characters, and numbers read whole as the sheet
// writes them, whatever the user's locale.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/Utf8.h"
#include "workbook/Workbook.h"

namespace kalma {

// A two-part address as the guides keep it: `a`, one blank, `b`; trimmed, every run of blanks made one
// blank, then the first `n` characters. Written into `out`, whose storage is reused.
void junto_direccion(std::string_view a, std::string_view b, std::size_t n, std::string& out);

// A number column's cell as the manifest read takes it: 0 when it holds no digit at all (empty, blanks, "-");
// the number when the whole text is one, written as `forma` says (readNumber); nothing when the text holds
// a number that it does not hold whole ("12,5" where "." is the decimal separator, "7 kg", "1e999"), so
// that no number is ever cut silently.
std::optional<double> numero_celda(std::string_view text, NumberForm forma = {});

// The same for an integer column: nothing also when the number is not a whole number of the 32-bit range.
std::optional<std::int32_t> entero_celda(std::string_view text, NumberForm forma = {});

}  // namespace kalma
