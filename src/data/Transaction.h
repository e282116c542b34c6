#pragma once
// A transaction on the connection: begins in the constructor and rolls back in the destructor unless
// commit() ran. When a transaction is already open it joins it and leaves the outcome to its owner. A
// connection that cannot hold one refuses the work before any of it is done, rather than letting it be
// stored by halves: the error names the operation (`operacion`, say "guardar el cliente").
#include <string>

#include "data/DBConn.h"
#include "data/DatabaseError.h"

namespace kalma {

class Transaction {
  public:
    explicit Transaction(DBConn& db, const std::string& operacion = "guardar los cambios")
        : db_(db), owner_(!db.InTransaction()) {
        if (!owner_) return;
        if (!db_.CanHoldTransaction())
            throw DatabaseError("No se puede " + operacion +
                                ": la conexión con la base de datos no admite transacciones y los cambios "
                                "podrían quedar a medias");
        db_.BeginTransaction();
    }
    ~Transaction() {
        if (owner_ && !done_) {
            try {
                db_.RollbackTransaction();
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        if (owner_ && !done_) db_.EndTransaction();
        done_ = true;
    }

  private:
    DBConn& db_;
    bool owner_;
    bool done_ = false;
};

}  // namespace kalma
