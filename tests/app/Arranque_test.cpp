/*
 * Checks alias_de_argumentos: the default without a matching argument, upper-casing, the last
 * /ALIAS winning, a bare /ALIAS giving empty, blanks and quotes around the value, and stopping at
 * an empty argument.
 */
#include <gtest/gtest.h>

#include "app/core/Arranque.h"

using namespace kalma;

TEST(Arranque, AliasFromTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* alias;
    } cases[] = {
        {{}, "DBCOURIER"},
        {{"/alias=courier2"}, "COURIER2"},
        {{"/ALIAS=A", "/ALIAS=B"}, "B"},
        {{"/ALIAS"}, ""},
        {{"/X=1"}, "DBCOURIER"},
        {{"/ALIAS=A", "", "/ALIAS=B"}, "A"},  // the scan stops at the first empty argument
        {{"/alias = \"mi base\""}, "MI BASE"},
    };
    for (const auto& c : cases) EXPECT_EQ(alias_de_argumentos(c.args), c.alias);
}
