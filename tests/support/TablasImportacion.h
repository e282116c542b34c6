#pragma once
// The four courier tables that the import writes, with the columns its statements use, for tests that
// need no reference data.
#include "support/TestDatabase.h"

namespace kalma::test {

void creo_tablas_importacion(TestDatabase& t);

}  // namespace kalma::test
