#pragma once
// The dialects of the engines the program connects to, one source file each.
#include "data/Dialect.h"

namespace kalma {

const Dialect& sqliteDialect();
const Dialect& postgresDialect();
const Dialect& mariaDbDialect();

}  // namespace kalma
