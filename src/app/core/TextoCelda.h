#pragma once
// How the manifest read treats a cell's text: cuts counted in characters and numbers written with "."
// whatever the user's locale.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalma {

// The first `n` characters of a UTF-8 text (a character is a lead byte with its continuation bytes, so a
// cut never splits one).
std::string_view corte(std::string_view text, std::size_t n);
std::string primeros_caracteres(std::string_view text, std::size_t n);

// A two-part address as the guides keep it: `a`, one blank, `b`; trimmed, every run of blanks made one
// blank, then the first `n` characters. Written into `out`, whose storage is reused.
void junto_direccion(std::string_view a, std::string_view b, std::size_t n, std::string& out);

// The leading number of the text: blanks skipped, then an optional sign, digits with an optional "." part
// and an optional exponent. 0 when the text does not begin with a number or the number is out of range.
double numero_celda(std::string_view text);

// The leading integer of the text (blanks skipped, optional sign, digits); 0 when there are no digits.
// Values past the 32-bit range stop at its ends.
std::int32_t entero_celda(std::string_view text);

}  // namespace kalma
