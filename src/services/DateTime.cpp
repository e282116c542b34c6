/*
 * Represents moments as TDateTime: a day count with the time as a fraction of a day, offset by
 * kEpochOffsetDays from the day numbers of daysFromCivil and civilFromDays. Encoding validates the
 * date and then adds the time fraction. Decoding splits the floor of the value into the date and
 * the fractional part into milliseconds. FormatDateTime decodes once and replaces pattern tokens
 * with zero-padded fields.
 */
#include "services/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace kalma {
namespace {

// Day 0 of the library's calendar, counted from 1970-01-01.
constexpr long kEpochOffsetDays = 25569;

bool isLeap(int y) {
    // For example, 2000 is a leap year and 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int daysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : d[m - 1];
}

// Days from 1970-01-01 (proleptic Gregorian), after Howard Hinnant's algorithm.
long daysFromCivil(int y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the end of the year.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

void civilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long yy = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

void pad(std::string& out, long v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    // Pads but never truncates: 7 at width 2 gives "07", while 12345 at width 4 stays five digits.
    // The sign is dropped.
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    out += s;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    // Rejects days past the month's end, such as February 29 of a non-leap year.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    out = static_cast<double>(daysFromCivil(year, month, day) + kEpochOffsetDays);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r = 0;
    return TryEncodeDate(year, month, day, r) ? r : 0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    TDateTime d = 0;
    if (!TryEncodeDate(year, month, day, d)) return 0;
    // The time becomes a fraction of a day, so 18:00 adds 0.75.
    return d + (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    // floor makes a negative value fall on the earlier day.
    civilFromDays(static_cast<long>(std::floor(dt)) - kEpochOffsetDays, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec) {
    // The fraction is taken as a magnitude, so -1.25 and 1.25 both decode to 06:00.
    double frac = std::fabs(dt - std::trunc(dt));
    long ms = std::lround(frac * 86400000.0);
    // Rounding a value just under midnight can give a full day, which is held at 23:59:59.999
    // instead.
    if (ms >= 86400000) ms = 86399999;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TDateTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm lt{};
    // The fields are local time; the milliseconds come separately from the clock, since to_time_t
    // drops them.
    localtime_r(&t, &lt);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return EncodeDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, ms);
}

TDateTime Date() {
    // floor drops the time, leaving the start of today.
    return std::floor(Now());
}

std::string FormatDateTime(const std::string& pattern, TDateTime dt) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
    std::string out;
    size_t i = 0;
    auto starts = [&](const char* tok) {
        return pattern.compare(i, std::char_traits<char>::length(tok), tok) == 0;
    };
    // Tokens are tried longest first, so yyyy wins over yy. Any other character, including a
    // single y, is copied as it stands: "hh:nn" at 0.75 gives "18:00".
    while (i < pattern.size()) {
        if (starts("yyyy")) {
            pad(out, y, 4);
            i += 4;
        } else if (starts("YY") || starts("yy")) {
            pad(out, y % 100, 2);
            i += 2;
        } else if (starts("MM")) {
            pad(out, mo, 2);
            i += 2;
        } else if (starts("dd") || starts("DD")) {
            pad(out, d, 2);
            i += 2;
        } else if (starts("HH") || starts("hh")) {
            pad(out, h, 2);
            i += 2;
        } else if (starts("nn")) {
            pad(out, mi, 2);
            i += 2;
        } else if (starts("ss")) {
            pad(out, s, 2);
            i += 2;
        } else if (starts("zzz")) {
            pad(out, ms, 3);
            i += 3;
        } else {
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

}  // namespace kalma
