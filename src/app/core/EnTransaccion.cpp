#include "app/core/EnTransaccion.h"

#include "data/Transaction.h"

namespace kalma {

void en_transaccion(DBConn& db, const std::function<void()>& trabajo) {
    // A commit the database refuses is rolled back by the connection itself before the error goes up.
    Transaction t(db);
    trabajo();
    t.commit();
}

}  // namespace kalma
