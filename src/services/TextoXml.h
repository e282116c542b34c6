#pragma once
// Texts and numbers as XML character data, for the documents the program writes.
#include <functional>
#include <string>
#include <string_view>

namespace kalma {

// What to write in place of a code point XML 1.0 cannot carry (a control character other than tab, line
// feed and carriage return, a surrogate, U+FFFE, U+FFFF), or of bytes that are not UTF-8 (-1); it may
// throw instead.
using NoAdmitidoXml = std::function<std::string(long codigo)>;

// `valor` as XML character data: "&", "<" and ">" as references, a carriage return as "&#13;" (a reader
// would turn a bare one into a line feed); what XML cannot carry goes through `noAdmitido`.
std::string texto_xml(std::string_view valor, const NoAdmitidoXml& noAdmitido);

// `valor` as XML character data, with U+FFFD in place of what XML cannot carry.
std::string texto_xml(std::string_view valor);

// A number in its general form with up to 15 significant digits and "." as decimal separator, whatever
// the user's locale ("1.25", "30", "1e+20").
std::string numero_xml(double valor);

}  // namespace kalma
