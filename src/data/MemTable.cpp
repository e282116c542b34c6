/*
 * Looks up a field's position by name, comparing letters one by one without regard to ASCII case.
 */
#include "data/MemTable.h"

#include <algorithm>
#include <cctype>

namespace kalma {

int MemTable::FieldIndex(const std::string& name) const {
    const auto same = [&](const std::string& n) {
        return n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char x, char y) {
                   // Each char goes through unsigned char first, since std::toupper on a negative
                   // value (bytes of a UTF-8 name) is undefined.
                   return std::toupper(static_cast<unsigned char>(x)) ==
                          std::toupper(static_cast<unsigned char>(y));
               });
    };
    for (size_t i = 0; i < FieldDefs.size(); ++i)
        if (same(FieldDefs[i].Name)) return static_cast<int>(i);
    return -1;
}

}  // namespace kalma
