#include "app/core/EnTransaccion.h"

#include "data/TImpQuery.h"
#include "data/Transaction.h"

namespace kalma {
namespace {

bool deshago(DBConn& db) {
    try {
        db.BeginTransaction();
        db.RollbackTransaction();
        return true;
    } catch (...) {
        return false;
    }
}

// The connection forgets its transaction before the commit is tried, and a driver may too (the SQLite
// one does when a deferred constraint fails, while the engine keeps the transaction open). The work is
// still pending on the server and must be undone here, or the next unit of work would commit it.
void deshago_confirmacion_fallida(DBConn& db) {
    if (deshago(db)) return;
    try {
        TImpQuery q(&db);
        q.SQL().Add("ROLLBACK");
        q.ExecSQL();
    } catch (...) {
    }
    deshago(db);
}

}  // namespace

void en_transaccion(DBConn& db, const std::function<void()>& trabajo) {
    const bool propia = !db.InTransaction();
    Transaction t(db);
    trabajo();
    try {
        t.commit();
    } catch (...) {
        if (propia && !db.InTransaction()) deshago_confirmacion_fallida(db);
        throw;
    }
}

}  // namespace kalma
