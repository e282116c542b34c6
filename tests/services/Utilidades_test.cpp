/*
 * Tests the utility functions mostly by tables: cutting pieces, blanks and entities, cleaning
 * text, eight-digit dates, ASCII-only upper case, the error sink, combo items and the progress
 * bar. Tests that change the C locale save the current one and set it back at the end, so later
 * tests run under the same locale.
 */
#include "services/Utilidades.h"

#include <gtest/gtest.h>

#include <clocale>
#include <vector>

namespace kalma {
namespace {

// Pieces count from 1, and n 0 or past the last piece gives empty. A | cuts as well as sep. Quoted
// parts keep their separators and lose their quotes. trim drops the blanks around the piece.
TEST(DoyPieza, CutsOutsideQuotesAndAtBars) {
    struct Case {
        std::string text;
        int n;
        char sep;
        bool trim;
        std::string want;
    } cases[] = {
        {"a=b=c", 3, '=', true, "c"},
        {"a=b=c", 4, '=', true, ""},
        {"x|y", 1, '=', true, "x"},  // a bar already in the text cuts too
        {"x|y", 2, '=', true, "y"},
        {"/ALIAS=\"MI BASE\"", 1, '=', true, "/ALIAS"},
        {"/ALIAS=\"MI BASE\"", 2, '=', true, "MI BASE"},
        {"\"a=b\"=c", 1, '=', true, "a=b"},  // separator inside quotes does not cut
        {" a = b ", 2, '=', true, "b"},
        {" a = b ", 2, '=', false, " b "},
        {"", 1, '=', true, ""},
        {"abc", 0, '=', true, ""},
        {"ns:Name", 2, ':', false, "Name"},
    };
    for (const auto& c : cases) {
        // got starts non-empty to show that the out-parameter form overwrites it rather than
        // appending.
        std::string got = "basura";
        doy_pieza(c.text, c.n, c.sep, got, c.trim);
        EXPECT_EQ(got, c.want) << c.text << " piece " << c.n;
        EXPECT_EQ(doy_pieza(c.text, c.n, c.sep, c.trim), c.want);
    }
}

// Only runs of spaces shrink to one, and the ends are trimmed. blancos_a_ceros turns each blank
// into 0 and keeps the length. convierto_entidades writes $ and the characters from ¡ to ÿ as
// three-digit decimal entities, except the soft hyphen. & and characters above ÿ pass through.
TEST(Textos, BlanksAndEntities) {
    EXPECT_EQ(quito_blancos_dobles("  a   b  "), "a b");
    EXPECT_EQ(quito_blancos_dobles("a\t\tb"), "a\t\tb");  // only blanks are squeezed
    EXPECT_EQ(blancos_a_ceros("  12 "), "00120");
    EXPECT_EQ(convierto_entidades("año $5"), "a&#241;o &#036;5");
    EXPECT_EQ(convierto_entidades("¡x\u00A0y\u00ADz ÿ & Ā"), "&#161;x&#160;y\u00ADz &#255; & Ā");
}

// limpio_texto trims, drops <, >, CR, LF and C1 controls, and escapes &. It turns accented letters
// and ñ into plain letters, and repairs UTF-8 that was read as single-byte text, so Ã± gives n.
// max cuts to that many characters, then trims again.
TEST(Textos, LimpioTexto) {
    struct Case {
        std::string text;
        int max;
        std::string want;
    } cases[] = {
        {"  <b>Ñandú</b> & cía  ", 0, "bNandu/b &amp; cia"},
        {"ÁÉÍÓÚ áéíóú ñ", 0, "AEIOU aeiou n"},
        {"Pe\u00C3\u00B1a Le\u00C3\u00B3n Mar\u00C3\u00ADa \u00C3\u2018u", 0, "Pena Leon Maria Nu"},
        {"l1\r\nl2\u0081 \u00C3x", 0, "l1l2 Ax"},
        {"ñandúes", 3, "nan"},  // cut counts characters, not bytes
        {"ab  cd", 3, "ab"},    // cut, then trimmed
        {"12abc", 0, "12abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(limpio_texto(c.text, c.max), c.want) << c.text;
}

// yyyymmdd_a_fecha gives 0 for anything that is not a real date, such as 29 February of a non-leap
// year, month 13, a non-digit, year 0 or short text. Characters past the eighth are ignored.
TEST(Fechas, OchoDigitos) {
    struct Case {
        std::string text;
        TDateTime want;
    } cases[] = {
        {"20240131", EncodeDate(2024, 1, 31)},
        {"20240229", EncodeDate(2024, 2, 29)},
        {"20230229", 0},
        {"20241301", 0},
        {"2024013a", 0},
        {"", 0},
        {"abc", 0},
        {"00000101", 0},
        {"20240131235959", EncodeDate(2024, 1, 31)},  // only the first eight characters count
    };
    for (const auto& c : cases) EXPECT_EQ(yyyymmdd_a_fecha(c.text), c.want) << c.text;

    EXPECT_EQ(formateo_yyyymmdd("20240131", "dd/MM/yyyy"), "31/01/2024");
    EXPECT_EQ(formateo_yyyymmdd("20240131", "yyyy-MM-dd"), "2024-01-31");
    // formateo_yyyymmdd yields empty for the date whose value is 0, 30/12/1899. The day after is
    // the first one that formats.
    EXPECT_EQ(formateo_yyyymmdd("18991230", "dd/MM/yyyy"), "");  // day 0 is not after 30/12/1899
    EXPECT_EQ(formateo_yyyymmdd("18991231", "dd/MM/yyyy"), "31/12/1899");
    EXPECT_EQ(formateo_yyyymmdd("nofecha", "dd/MM/yyyy"), "");
}

TEST(Fechas, NoDependenDelLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // Tries a Spanish locale, else a German one. If neither exists, the checks run in the current
    // locale.
    if (!std::setlocale(LC_ALL, "es_UY.UTF-8")) std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(formateo_yyyymmdd("20240131", "dd/MM/yyyy"), "31/01/2024");
    EXPECT_EQ(yyyymmdd_a_fecha("20240131"), EncodeDate(2024, 1, 31));
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Textos, MayusculasSoloAscii) {
    // Other bytes stay as they are, whatever the locale: UTF-8 sequences are never cut or changed.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // Turkish ISO-8859-9 is included for its different case rules for i. Even there, i becomes I,
    // while ñ, ú and the lone byte \xe9 stay unchanged.
    for (const char* locale : {"C", "tr_TR.ISO-8859-9", "es_UY.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        EXPECT_EQ(mayusculas_ascii("dbCourier_1"), "DBCOURIER_1") << locale;
        EXPECT_EQ(mayusculas_ascii("ñandú istanbul \xe9"), "ñANDú ISTANBUL \xe9") << locale;
        EXPECT_EQ(mayusculas_ascii(std::string("a\0b", 3)), std::string("A\0B", 3)) << locale;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// Collects errors instead of showing them. It is installed and removed by hand with
// seteo_mensaje_error.
class Recorder : public MensajeError {
  public:
    std::vector<std::string> shown;
    void muestro_error(const std::string& text) override { shown.push_back(text); }
};

TEST(MuestroError, GoesToTheInstalledSink) {
    Recorder rec;
    seteo_mensaje_error(&rec);
    muestro_error("Falta el número de manifiesto");
    seteo_mensaje_error(nullptr);
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(rec.shown[0], "Falta el número de manifiesto");

    // With no sink installed, muestro_error writes the text and a newline to stderr.
    testing::internal::CaptureStderr();
    muestro_error("No se conecto a base de datos Courier");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No se conecto a base de datos Courier\n");
}

// An empty text adds nothing, so the second call is skipped. A numeric code is kept in code and a
// text code in codeText.
TEST(Ventana, AgregoItemSkipsEmptyTexts) {
    ComboModel combo;
    agrego_item(combo, "Dólares", 2);
    agrego_item(combo, "", 3);
    agrego_item(combo, "Pesos", std::string("UYU"));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.items[0].code, 2);
    EXPECT_EQ(combo.items[1].codeText, "UYU");
    EXPECT_EQ(bool_a_entero(true), 1);
    EXPECT_EQ(bool_a_entero(false), 0);
}

// Records every position set, to see the redraw steps and where the bar ends.
class BarraEspia : public ProgressBar {
  public:
    // Every value passed to setPosition, in order.
    std::vector<int> steps;
    int repaints = 0;
    void setPosition(int pos) override {
        steps.push_back(pos);
        ProgressBar::setPosition(pos);
    }
    // Counted instead of drawn, so the test can require exactly one repaint per call.
    void repaint() override { ++repaints; }
};

// The position is pos*100/total, rounded down and capped at 100. For example, 2 of 3 gives 200/3 =
// 66 and 7 of 3 gives 100, while total 0 or a negative pos gives 0.
TEST(Ventana, AvanzoBarra) {
    struct Case {
        int pos, total, want;
    } cases[] = {
        {0, 0, 0}, {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {7, 3, 100}, {50000, 100000, 50}, {-1, 0, 0},
    };
    for (const auto& c : cases) {
        BarraEspia bar;
        avanzo_barra(c.pos, c.total, &bar);
        EXPECT_EQ(bar.position(), c.want) << c.pos << "/" << c.total;
        EXPECT_GE(bar.steps.size(), 3u);  // moved back and forth to force the redraw
        EXPECT_EQ(bar.repaints, 1);
    }
    avanzo_barra(1, 2, nullptr);  // no bar: nothing happens
}

}  // namespace
}  // namespace kalma
