#pragma once
// Small helpers shared by the whole program: pieces of a text, text clean-ups, 8-digit dates, the error
// message, and the combo and progress helpers over the core's models. They keep no state of their own
// except the process-wide error sink.
#include <cstdint>
#include <string>

#include "services/DateTime.h"
#include "services/Models.h"

namespace kalma {

// --- Texts ---

// Piece n (from 1) of `text` cut at `separator`. Separators inside double quotes do not cut, a "|" in the
// text always cuts, and double quotes are removed from the pieces. Empty when there are fewer pieces.
void doy_pieza(const std::string& text, int n, char separator, std::string& result, bool trim);
std::string doy_pieza(const std::string& text, int n, char separator, bool trim = true);

// `text` with a..z written as A..Z and every other byte as it is, whatever the user's locale: for names,
// keywords and keys, never for what the user reads.
std::string mayusculas_ascii(std::string text);

// Trim as the library always did: every character up to the blank (controls included) at both ends.
std::string recorto(const std::string& text);

// Trims, then writes every run of blanks (character 32 only) as one blank.
std::string quito_blancos_dobles(const std::string& text);

// Every blank becomes "0" (zero-fills numbers written right-aligned in a fixed width).
std::string blancos_a_ceros(const std::string& text);

// The character references the remote data service expects: "$" as "&#036;" and U+00A0..U+00FF (except
// the soft hyphen U+00AD) as "&#" + three decimal digits + ";". "&" itself is left alone.
std::string convierto_entidades(const std::string& text);

// Clean-up of numbers and texts read from XML replies: escapes "&", drops "<" and ">", strips the Spanish
// accents and the eñe (also in their mis-decoded forms), drops line breaks, cuts to `max` characters when
// `max` > 0, and trims.
std::string limpio_texto(const std::string& text, int max);

// --- Dates written as 8 digits (yyyyMMdd) ---

// That date at midnight; 0 when the text is not a valid date. Never depends on the user's locale.
TDateTime yyyymmdd_a_fecha(const std::string& text);

// The date formatted with `format` (FormatDateTime patterns, e.g. "dd/MM/yyyy"); empty when the text is
// not a valid date or the date is not after 30 December 1899.
std::string formateo_yyyymmdd(const std::string& text, const std::string& format);

// --- Error messages ---

// Where missing user entries and similar errors are shown. The window shows a modal error box; the
// command line prints to stderr.
class MensajeError {
  public:
    virtual ~MensajeError() = default;
    virtual void muestro_error(const std::string& text) = 0;
};

// The command line's sink: the text on stderr, one line per message.
class MensajeConsola : public MensajeError {
  public:
    void muestro_error(const std::string& text) override;
};

// Sets the process-wide sink (not owned; it must outlive its use). Null restores the console sink.
void seteo_mensaje_error(MensajeError* sink);
MensajeError& doy_mensaje_error();

// Shows `text` through the process-wide sink.
void muestro_error(const std::string& text);

// --- Window helpers over the core's models ---

inline int bool_a_entero(bool b) {
    return b ? 1 : 0;
}

// Adds the text carrying `code` to the combo's items, only when the text is not empty.
void agrego_item(ComboModel& combo, const std::string& text, std::int64_t code);
void agrego_item(ComboModel& combo, const std::string& text, const std::string& codeText);

// Shows progress `pos` of `total` as a percentage (the maximum once pos passes total); nothing when `bar`
// is null. A total of 0 leaves the bar at 0.
void avanzo_barra(int pos, int total, ProgressBar* bar);

}  // namespace kalma
