#pragma once
// Texts in Windows-1252, the code page the remote data service speaks ("ANSI"), to and from UTF-8.
#include <string>

namespace kalma {

// `utf8` in Windows-1252. False when it holds a character that code page cannot carry, or bytes that are
// not UTF-8: then `bad` (when given) gets the first such character (U+FFFD for bad bytes) and `out` is
// left unfinished.
bool a_ansi(const std::string& utf8, std::string& out, char32_t* bad = nullptr);

// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined become U+0081, U+008D,
// U+008F, U+0090 and U+009D, as Windows reads them.
std::string de_ansi(const std::string& ansi);

// "U+20AC" and the character itself, for messages.
std::string describo_caracter(char32_t c);

}  // namespace kalma
