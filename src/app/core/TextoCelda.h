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
// the number when the whole text is one, read first in the form the sheet writes its numbers (`forma`,
// readNumber), then with a decimal comma and "." for thousands ("12,5", "1.471,37"), then with a decimal
// point and "," for thousands ("1,234.50"). So an ambiguous text reads in the sheet's own form when it has
// one ("1.234" is 1.234 in a workbook, whose number cells read so, and 1234 in a decimal-comma CSV), and as
// a decimal comma otherwise ("1,234" is 1.234 in a workbook). Nothing when the text holds more than a number
// ("7 kg", "0x10", "1e999"), so that no number is ever cut silently.
std::optional<double> numero_celda(std::string_view text, NumberForm forma = {});

// The same for an integer column: nothing also when the number is not a whole number of the 32-bit range.
std::optional<std::int32_t> entero_celda(std::string_view text, NumberForm forma = {});

}  // namespace kalma
