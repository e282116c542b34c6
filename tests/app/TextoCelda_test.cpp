/*
 * Checks the helpers that turn workbook cell texts into values and back. numero_celda and
 * entero_celda read numbers under a NumberForm of decimal and thousands marks. primeros_caracteres
 * cuts by UTF-8 characters, junto_direccion joins two address parts, and formato_miles prints two
 * decimals with comma thousands. Two tests compare against a reference computed another way over
 * seeded random inputs: std::from_chars for doubles, and trim, collapse and cut for the address
 * join. One test switches the process locale and puts the old one back.
 */
#include "app/core/TextoCelda.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>

#include "app/core/LeoPlanilla.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// A number cell is read whole or not at all: a text without digits is 0 (no number was written), a text
// that holds a number with anything else around it is refused, never cut to its leading part. Besides the
// sheet's own form, a decimal comma with "." thousands and a decimal point with "," thousands are read;
// an ambiguous text ("1,234", "1.234") reads in the sheet's form when it has one, else as a decimal comma.
TEST(TextoCelda, NumbersAreReadWholeOrRefused) {
    // An empty optional is the answer for a refused text, distinct from 0, which is the answer for
    // a text with no digits.
    const std::optional<double> no;
    // NumberForm is {decimal, thousands}; punto declares no thousands mark. With csvComa "1.234"
    // reads 1234, and with csvPunto "1,234" reads 1234, because those marks are the declared
    // thousands.
    const NumberForm punto{'.', 0}, csvComa{',', '.'}, csvPunto{'.', ','};
    const struct {
        const char* text;
        NumberForm forma;
        std::optional<double> want;
    } cases[] = {
        {"12.5", punto, 12.5},
        {"  7 ", punto, 7},
        {"+4", punto, 4},
        {"-3.25", punto, -3.25},
        {"1e3", punto, 1000},
        {"2.5E-1", punto, 0.25},
        {".5", punto, 0.5},
        {"5.", punto, 5},
        {"", punto, 0},
        {"   ", punto, 0},
        {"-", punto, 0},
        {".", punto, 0},
        {"inf", punto, no},
        {"-NaN", punto, no},
        {"Infinity", punto, no},
        {"abc", punto, 0},
        {"12,5", punto, 12.5},
        {"0,75", punto, 0.75},
        {"1.471,37", punto, 1471.37},
        {"1,234.50", punto, 1234.5},
        {"-1.234.567,5", punto, -1234567.5},
        {"1,234,567", punto, 1234567},
        {"1.234.567", punto, 1234567},
        {"1,234", punto, 1.234},
        {"1.234", punto, 1.234},
        {"45.5abc", punto, no},
        {"12,5 kg", punto, no},
        {"1,2,3", punto, no},
        {"1.2.3", punto, no},
        {"1,23.4", punto, no},
        {"kg 3", punto, no},
        {"\t-3.25kg", punto, no},
        {"1e", punto, no},
        {"1e+", punto, no},
        {"1e999", punto, no},
        {"-1e999", punto, no},
        {"0x10", punto, no},
        {"3 4", punto, no},
        {"1,234.5", punto, 1234.5},
        {"6,24", csvComa, 6.24},
        {"1.234,56", csvComa, 1234.56},
        {"-1.234.567,5", csvComa, -1234567.5},
        {"1.234", csvComa, 1234},
        {"1,5E3", csvComa, 1500},
        {"12.5", csvComa, 12.5},
        {"1,234.5", csvComa, 1234.5},
        {"1.23,4", csvComa, no},
        {"1.2345,6", csvComa, no},
        {"1234.567,8", csvComa, no},
        {"012.345", csvComa, 12.345},  // no thousands group starts with 0
        {"1,234.5", csvPunto, 1234.5},
        {"1,234", csvPunto, 1234},
        {"6,24", csvPunto, 6.24},
        {"1.234,5", csvPunto, 1234.5},
        {"1.234", csvPunto, 1.234},
        {"1,23", csvPunto, 1.23},
    };
    // The form's decimal mark is printed on failure, since the same text is tried under several
    // forms.
    for (const auto& c : cases)
        EXPECT_EQ(numero_celda(c.text, c.forma), c.want) << '"' << c.text << "\" decimal " << c.forma.decimal;
}

// Plain decimals of every length around the 15-digit mark, signs and leading zeros read to the very double
// the standard conversion gives.
TEST(TextoCelda, NumbersMatchTheStandardConversionBitForBit) {
    // Fixed seed, so every run checks the same 200000 texts.
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200000; ++i) {
        // One to 18 digits, straddling the length where a decimal stops fitting a double exactly.
        const int digits = 1 + static_cast<int>(rng() % 18);
        std::string text;
        for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + rng() % 10);
        // Half the texts get a point at any position, start and end included, giving forms like
        // ".5" and "5.".
        if (rng() % 2) text.insert(rng() % (text.size() + 1), ".");
        // sign 1 prefixes "-", which from_chars reads; sign 2 adds "+" only for numero_celda,
        // since from_chars refuses a leading plus.
        const int sign = static_cast<int>(rng() % 3);
        if (sign == 1) text.insert(0, "-");
        double want = 0;
        // The reference value, from the standard locale-independent conversion.
        std::from_chars(text.data(), text.data() + text.size(), want);
        const std::optional<double> read = numero_celda(sign == 2 ? "+" + text : text);
        ASSERT_TRUE(read) << text;
        const double got = *read;
        // Bit for bit: the sign of a zero and the last unit of the mantissa count.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
            << text << " " << got << " " << want;
    }
}

TEST(TextoCelda, NumbersIgnoreADecimalCommaLocale) {
    // Keep the current locale name to restore later; a null answer falls back to "C".
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale as it was, so a skip needs no restore.
    if (!std::setlocale(LC_ALL, "es_UY.UTF-8") && !std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    // Under a decimal-comma locale the answers match those in the C locale, and formato_miles
    // keeps "," for thousands and "." for decimals.
    EXPECT_EQ(numero_celda("12.5"), 12.5);
    EXPECT_EQ(numero_celda("12,5"), 12.5);
    EXPECT_EQ(numero_celda("1.471,37"), 1471.37);
    EXPECT_EQ(numero_celda("12,5", NumberForm{',', '.'}), 12.5);
    EXPECT_EQ(formato_miles(1234.5), "1,234.50");
    // EXPECT failures do not stop the test, so the locale is always put back for later tests in
    // the process.
    std::setlocale(LC_ALL, saved.c_str());
}

// Integral texts within int32 are read: "2.0" and "1e3" pass. "1.9", trailing words, and values
// beyond 2147483647 either way are refused.
TEST(TextoCelda, IntegersAreReadWholeOrRefused) {
    const std::optional<std::int32_t> no;
    const struct {
        const char* text;
        std::optional<std::int32_t> want;
    } cases[] = {{"1", 1},
                 {" 2 ", 2},
                 {"0", 0},
                 {"", 0},
                 {"abc", 0},
                 {"-2", -2},
                 {"+3", 3},
                 {"2.0", 2},
                 {"1e3", 1000},
                 {"1.9", no},
                 {"12abc", no},
                 {"7 cajas", no},
                 {"2147483647", 2147483647},
                 {"99999999999", no},
                 {"-99999999999", no}};
    for (const auto& c : cases) EXPECT_EQ(entero_celda(c.text), c.want) << '"' << c.text << '"';
    // The form applies here too: "3,0" with a decimal comma is 3.
    EXPECT_EQ(entero_celda("3,0", NumberForm{',', '.'}), 3);
}

// "ÁÉÍÓÚ" cut at 4 keeps four two-byte letters; texts no longer than the limit come back whole.
TEST(TextoCelda, CutsCountCharactersNotBytes) {
    EXPECT_EQ(primeros_caracteres("ÁÉÍÓÚ", 4), "ÁÉÍÓ");
    EXPECT_EQ(primeros_caracteres("VISA", 4), "VISA");
    EXPECT_EQ(primeros_caracteres("AB", 4), "AB");
    EXPECT_EQ(primeros_caracteres("", 4), "");
    EXPECT_EQ(primeros_caracteres("a€😀b", 3), "a€😀");  // 1, 3 and 4 bytes
    std::string enes;
    // 250 "ñ" are 500 bytes; a cut at 200 characters is 400 bytes, exactly the first 400 bytes.
    for (int i = 0; i < 250; ++i) enes += "ñ";
    const std::string cut = primeros_caracteres(enes, 200);
    EXPECT_EQ(cut.size(), 400u);
    EXPECT_EQ(cut, enes.substr(0, 400));
}

// The address join gives what trimming, collapsing blanks and cutting one after the other give.
TEST(TextoCelda, AddressJoinMatchesTrimCollapseAndCut) {
    // "\tx\t" + "\x01" gives "x", so the tabs and the \x01 at the ends go and no separating space
    // is left over; "a \t  b" keeps the tab and drops only the extra space.
    const struct {
        const char *a, *b, *want;
    } cases[] = {
        {"  Calle   8  ", "  de   Julio ", "Calle 8 de Julio"},
        {"", "", ""},
        {"", "  solo  b ", "solo b"},
        {"\tx\t", "\x01", "x"},
        {"a \t  b", "c", "a \t b c"},
    };
    // out starts non-empty, so each check also shows the join replaces the text rather than
    // appending.
    std::string out = "previo";
    for (const auto& c : cases) {
        junto_direccion(c.a, c.b, 200, out);
        EXPECT_EQ(out, c.want) << '"' << c.a << "\" + \"" << c.b << '"';
    }

    // Pieces mixing blanks, a tab, a control byte, a two-byte letter and inner spaces.
    const char* piezas[] = {" ", "\t", "a", "ñ", "\x01", "  ", "b c"};
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string a, b;
        for (int k = static_cast<int>(rng() % 6); k > 0; --k) a += piezas[rng() % 7];
        for (int k = static_cast<int>(rng() % 6); k > 0; --k) b += piezas[rng() % 7];
        // Limits 0 to 7, so cuts of zero characters and cuts falling inside the text both occur.
        const std::size_t n = rng() % 8;
        junto_direccion(a, b, n, out);
        // Reference: join with one space, collapse blanks with quito_blancos_dobles, then cut to n
        // characters.
        ASSERT_EQ(out, primeros_caracteres(quito_blancos_dobles(a + " " + b), n))
            << '"' << a << "\" \"" << b << '"';
    }
}

// Rounding to two decimals can add a group: 999.996 gives "1,000.00". A negative that rounds to
// zero, -0.001, prints "0.00" with no minus.
TEST(TextoCelda, ThousandsFormat) {
    const struct {
        double value;
        const char* want;
    } cases[] = {{0, "0.00"},
                 {1, "1.00"},
                 {3, "3.00"},
                 {999.994, "999.99"},
                 {999.996, "1,000.00"},
                 {1234.5, "1,234.50"},
                 {1234567.891, "1,234,567.89"},
                 {-1234.5, "-1,234.50"},
                 {-0.001, "0.00"},
                 {100000, "100,000.00"}};
    for (const auto& c : cases) EXPECT_EQ(formato_miles(c.value), c.want) << c.value;
}

}  // namespace
}  // namespace kalma
