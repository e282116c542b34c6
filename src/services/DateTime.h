#pragma once
// Dates as the courier library keeps them: days since 30 December 1899, the time of day as the fraction.
#include <string>

namespace kalma {

using TDateTime = double;

// The date at midnight; 0 when year, month or day do not form a valid date.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
TDateTime Now();
TDateTime Date();  // today at midnight

// Formats with the patterns the library uses: yyyy, YY/yy, MM, dd/DD, HH/hh, nn, ss, zzz; every other
// character is copied. Never depends on the user's locale.
std::string FormatDateTime(const std::string& pattern, TDateTime dt);

}  // namespace kalma
