#pragma once
// A test database made into a full courier database: every table, index and reference row that
// `kalma base crear` makes.
#include <string>
#include <vector>

#include "app/core/BaseCourier.h"
#include "support/TestDatabase.h"

namespace kalma::test {

// Provisions `t` and answers what was made.
InformeBase provisiono(TestDatabase& t);

// Makes only the tables named (as the schema writes their names), empty, as `kalma base crear` makes them.
void creo_tablas(TestDatabase& t, const std::vector<std::string>& tablas);

}  // namespace kalma::test
