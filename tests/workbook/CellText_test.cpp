/*
 * Checks the text conversions that give a cell its string: numbers in a General-like form of
 * fifteen significant digits, date serials and ISO dates as eight-digit yyyymmdd, and whether a
 * format id or code shows a date. Each test walks a table of inputs and expected texts and streams
 * the input on failure, so a broken case is named.
 */
#include "workbook/CellText.h"

#include <gtest/gtest.h>

namespace kalma {
namespace {

// Rounding is to fifteen significant digits: 1234567890123456 has sixteen and becomes
// 1.23456789012346E+15, while 123456789012345 fits and stays plain; 0.1 + 0.2 is
// 0.30000000000000004 and rounds to 0.3.
TEST(GeneralNumber, WritesFifteenSignificantDigitsWithPointAndPlainDecimalsWhereTheyFit) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {123, "123"},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.3"},
        {-0.5, "-0.5"},
        {0.10299999999999999, "0.103"},
        {1e-5, "0.00001"},
        {1.5e-12, "1.5E-12"},
        {123456789012345, "123456789012345"},
        {1234567890123456, "1.23456789012346E+15"},
        {1e15, "1E+15"},
        {100000, "100000"},
        {2.0 / 3.0, "0.666666666666667"},
        {0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(generalNumber(c.value), c.text) << c.value;
}

TEST(GeneralNumber, ReadsTheNumberAsTheFileWritesIt) {
    const struct {
        const char* written;
        const char* text;
    } cases[] = {
        {"42", "42"},
        {"-7", "-7"},
        {"0", "0"},
        {"12.50", "12.5"},
        {"1.0000000000000001E-5", "0.00001"},
        {"3E2", "300"},
        {"0.30000000000000004", "0.3"},
        {"007", "7"},
    };
    for (const auto& c : cases) {
        std::string out;
        // The written text is parsed and given back in the same General form, so "007" becomes
        // "7", "12.50" becomes "12.5" and "1.0000000000000001E-5" becomes "0.00001".
        EXPECT_TRUE(appendGeneralNumber(out, c.written)) << c.written;
        EXPECT_EQ(out, c.text) << c.written;
    }
    std::string out;
    // A decimal comma is not a number here, and neither is empty text.
    EXPECT_FALSE(appendGeneralNumber(out, "12,5"));
    EXPECT_FALSE(appendGeneralNumber(out, ""));
    EXPECT_FALSE(appendGeneralNumber(out, "abc"));
}

TEST(SerialDate, GivesYyyymmddInBothDateSystems) {
    EXPECT_EQ(serialToYyyymmdd(45000, false), "20230315");
    EXPECT_EQ(serialToYyyymmdd(45000.99, false), "20230315");          // the time of day is cut
    EXPECT_EQ(serialToYyyymmdd(44999.9999999999, false), "20230315");  // rounds to the millisecond first
    EXPECT_EQ(serialToYyyymmdd(1, false), "19000101");
    EXPECT_EQ(serialToYyyymmdd(59, false), "19000228");
    // Serial 60 is left out: in the 1900 system 59 is 28 February and 61 is 1 March, so the
    // phantom 29 February 1900 sits between them.
    EXPECT_EQ(serialToYyyymmdd(61, false), "19000301");
    // In the 1904 system day zero is 1 January 1904.
    EXPECT_EQ(serialToYyyymmdd(0, true), "19040101");
    EXPECT_EQ(serialToYyyymmdd(39339.640277777777, true), "20110915");
    EXPECT_EQ(serialToYyyymmdd(-1, false), "");
    EXPECT_EQ(isoToYyyymmdd("2024-03-05T10:00:00"), "20240305");
    EXPECT_EQ(isoToYyyymmdd("2024-02-30"), "");
}

TEST(DateFormat, RecognisesDateTokensOutsideQuotesBracketsAndEscapes) {
    for (int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47})
        EXPECT_TRUE(isBuiltInDateFormat(id)) << id;
    // Built-in ids 14 to 22 and 45 to 47 are dates; the neighbours on either side of those ranges
    // are not.
    for (int id : {0, 1, 2, 10, 11, 12, 13, 23, 44, 48, 49}) EXPECT_FALSE(isBuiltInDateFormat(id)) << id;
    for (const char* code : {"dd/mm/yyyy", "yyyy-mm-dd", "[$-409]mmmm d, yyyy", "h:mm AM/PM", "DD.MM.YY",
                             "[Red]d-mmm", "\"Fecha: \"dd/mm"})
        EXPECT_TRUE(isDateFormatCode(code)) << code;
    // Letters that would be date tokens do not count inside quotes ("ymd"), after a backslash (\s)
    // or inside a colour bracket; "@" and "General" have no date tokens at all.
    for (const char* code :
         {"General", "0.00", "#,##0.00 \"days\"", "[Red]0.0", "0.0\\s", "@", "0_)", "\"ymd\"0"})
        EXPECT_FALSE(isDateFormatCode(code)) << code;
}

}  // namespace
}  // namespace kalma
