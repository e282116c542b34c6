#pragma once
// Texts as JSON writes them.
#include <string>

namespace kalma {

// The text as a JSON string literal, quotes included.
std::string json_texto(const std::string& s);

}  // namespace kalma
