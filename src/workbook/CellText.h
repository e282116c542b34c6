#pragma once
// How a cell's value reads as text: numbers in general form, dates as yyyyMMdd.
#include <string>
#include <string_view>

namespace kalma {

// A number in general form: up to 15 significant digits, "." as decimal separator, plain decimal notation
// when the exponent is from -9 to 14 and scientific otherwise (1.5E-12, 1E+15).
void appendGeneralNumber(std::string& out, double value);
std::string generalNumber(double value);
// The same for a number written as text in a file ("12.5", "1.0000000000000001E-5"); false if it is none.
bool appendGeneralNumber(std::string& out, std::string_view written);

// A spreadsheet serial day number (1900 or 1904 system) as yyyyMMdd; empty when out of range.
std::string serialToYyyymmdd(double serial, bool date1904);
// An ISO 8601 date or date-time text ("2024-03-05", "2024-03-05T10:00:00") as yyyyMMdd; empty if none.
std::string isoToYyyymmdd(std::string_view iso);

// Whether a spreadsheet number format shows a date or time: the built-in ids 14-22 and 45-47, or a format
// code with d, m, y, h or s outside quotes, brackets and escapes.
bool isBuiltInDateFormat(int numFmtId);
bool isDateFormatCode(std::string_view code);

}  // namespace kalma
