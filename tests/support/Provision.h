#pragma once
// A test database made into a full courier database: every table, index and reference row that
// `kalma base crear` makes.
#include "app/core/BaseCourier.h"
#include "support/TestDatabase.h"

namespace kalma::test {

// Provisions `t` and answers what was made.
InformeBase provisiono(TestDatabase& t);

}  // namespace kalma::test
