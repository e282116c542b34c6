#pragma once
// Numbers written as text, read whole in the form the sheet writes them.
#include <optional>
#include <string_view>

#include "workbook/Workbook.h"

namespace kalma {

// The number that the whole text is (blanks around it aside): an optional sign, digits with an optional
// part after `form.decimal`, and an optional exponent ("1.5E-3"). Where the form has a grouping separator,
// the digits before the decimal part may be grouped by it in threes ("1,234,567.5", never "012,345"). Never
// looks at the
// locale. Nothing when the text is anything else (empty, "12.5 kg", "1,2,3") or its value is out of the range
// of a double; otherwise the very double that the standard conversion gives.
std::optional<double> readNumber(std::string_view text, NumberForm form = {});

}  // namespace kalma
