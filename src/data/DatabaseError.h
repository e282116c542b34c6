#pragma once
// The one error type of the data layer: every diagnostic record the driver gave, and what went wrong as
// the clerk is told it.
#include <stdexcept>
#include <string>
#include <vector>

namespace kalma {

struct DiagRecord {
    std::string sqlState;  // five characters, e.g. "23505"
    long nativeCode = 0;
    std::string message;
};

// What went wrong, told apart by each engine's dialect from the driver's codes.
enum class DbFailure {
    Other,
    ConnectionLost,  // the connection broke while in use
    Locked,          // another program holds what the statement needs
    DiskFull,
    WrongLogin,    // the server refused the user or the password
    ServerDown,    // no server answered (stopped, wrong host or port)
    NoDataSource,  // the data source name is not defined
    CannotOpen,    // the database file cannot be opened
    NoTable,       // the statement names a table (or view) the database does not have
    NoColumn,      // the statement names a column its table does not have
};

// The Spanish sentence for a failure, the same wherever it is shown.
std::string failureText(DbFailure f);

class DatabaseError : public std::runtime_error {
  public:
    explicit DatabaseError(const std::string& what, std::vector<DiagRecord> records = {},
                           DbFailure failure = DbFailure::Other);
    const std::vector<DiagRecord>& records() const { return records_; }
    DbFailure failure() const { return failure_; }
    // SQLSTATE of the first record, or empty.
    std::string sqlState() const;
    // True when the statement failed because a unique or primary key was already taken.
    bool isKeyConflict() const;
    // True when the statement failed only because a table or a column it names is not there: what a probe
    // of the schema, or a read of an optional table, may take as an answer. Anything else (a lost
    // connection, a lock, a full disk) is a failure the caller must hear of.
    bool isMissingObject() const { return failure_ == DbFailure::NoTable || failure_ == DbFailure::NoColumn; }

  private:
    std::vector<DiagRecord> records_;
    DbFailure failure_;
};

}  // namespace kalma
