#pragma once
// A transaction on the connection: begins in the constructor and rolls back in the destructor unless
// commit() ran. When a transaction is already open it joins it and leaves the outcome to its owner.
#include "data/DBConn.h"

namespace kalma {

class Transaction {
  public:
    explicit Transaction(DBConn& db) : db_(db), owner_(!db.InTransaction()) {
        if (owner_) db_.BeginTransaction();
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
