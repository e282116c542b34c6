#include "app/core/EnTransaccion.h"

#include "data/Transaction.h"

namespace kalma {

void en_transaccion(DBConn& db, const std::function<void()>& trabajo) {
    const bool propia = !db.InTransaction();
    Transaction t(db);
    trabajo();
    try {
        t.commit();
    } catch (...) {
        // The connection forgets its transaction before the commit is tried; when the commit fails the
        // work is still pending on the server and must be undone here.
        if (propia && !db.InTransaction()) {
            try {
                db.BeginTransaction();
                db.RollbackTransaction();
            } catch (...) {
            }
        }
        throw;
    }
}

}  // namespace kalma
