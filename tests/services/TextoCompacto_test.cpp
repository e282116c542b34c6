/*
 * Tests TextoCompacto, a string type that keeps short texts inside the object, with texts on both
 * sides of that limit. The tests check conversion to std::string and string_view, copy, move,
 * assignment, appending, including from the object itself, and comparison byte for byte.
 */
#include "services/TextoCompacto.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kalma {
namespace {

// Texts on both sides of the 15 bytes kept inside, with multi-byte characters and a NUL byte.
std::vector<std::string> textos() {
    // Lengths 0, 1, 15, 16, 19, 8, 21 and 300 bytes. The NUL bytes check that the length is
    // tracked rather than found by a terminator.
    return {"",
            "a",
            std::string(15, 'x'),
            std::string(16, 'y'),
            "Ñandú José Núñez",  // 19 bytes, 16 characters
            std::string("con\0nulo", 8),
            std::string("largo\0con nulo dentro", 21),
            std::string(300, 'z')};
}

// Every pair of texts is tried in both orders, so each switch between inside and outside storage
// is crossed, whatever was held before.
TEST(TextoCompacto, KeepsEveryTextWhateverItHeldBefore) {
    for (const std::string& antes : textos()) {
        for (const std::string& despues : textos()) {
            SCOPED_TRACE("«" + antes + "» -> «" + despues + "»");
            TextoCompacto t(antes);
            EXPECT_EQ(t.size(), antes.size());
            EXPECT_EQ(std::string(t), antes);
            t = despues;
            EXPECT_EQ(std::string_view(t), despues);
            EXPECT_EQ(t.empty(), despues.empty());

            TextoCompacto copia(t);
            TextoCompacto movido(std::move(t));
            EXPECT_EQ(copia, movido);
            EXPECT_EQ(movido, despues);
            EXPECT_TRUE(t.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
            t = antes;               // and takes a new value
            EXPECT_EQ(t, antes);

            TextoCompacto junto(antes);
            junto += despues;
            EXPECT_EQ(junto, antes + despues);
        }
    }
}

// Assigning a view into the object's own buffer, and appending the object to itself, must work
// whether the text is kept inside or not. Here desde is the start, a third of the way and the end.
TEST(TextoCompacto, TakesAPieceOfItself) {
    for (const std::string& s : textos()) {
        SCOPED_TRACE(s);
        for (std::size_t desde : {std::size_t{0}, s.size() / 3, s.size()}) {
            TextoCompacto t(s);
            t.assign(std::string_view(t).substr(desde));
            EXPECT_EQ(t, s.substr(desde));
            TextoCompacto u(s);
            u.append(u);  // doubled
            EXPECT_EQ(u, s + s);
        }
        TextoCompacto t(s);
        const TextoCompacto& mismo = t;
        t = mismo;
        EXPECT_EQ(t, s);
    }
}

// Comparisons are exact, so a trailing blank or a change of case makes texts unequal. Joining with
// + and writing with << give the plain bytes.
TEST(TextoCompacto, ComparesAndJoinsAsItsBytes) {
    const TextoCompacto t("KQZ1001");
    EXPECT_EQ(t, "KQZ1001");
    EXPECT_FALSE(t == "KQZ1001 ");
    EXPECT_FALSE(t == TextoCompacto("kqz1001"));
    EXPECT_EQ("Guía " + t + ", fila 3", "Guía KQZ1001, fila 3");
    std::ostringstream os;
    os << t;
    EXPECT_EQ(os.str(), "KQZ1001");
}

}  // namespace
}  // namespace kalma
