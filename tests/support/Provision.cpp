#include "support/Provision.h"

namespace kalma::test {

InformeBase provisiono(TestDatabase& t) {
    return provisiono_base(t.conn());
}

}  // namespace kalma::test
