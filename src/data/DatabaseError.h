#pragma once
// The one error type of the data layer: every diagnostic record the driver gave.
#include <stdexcept>
#include <string>
#include <vector>

namespace kalma {

struct DiagRecord {
    std::string sqlState;  // five characters, e.g. "23505"
    long nativeCode = 0;
    std::string message;
};

class DatabaseError : public std::runtime_error {
  public:
    explicit DatabaseError(const std::string& what, std::vector<DiagRecord> records = {});
    const std::vector<DiagRecord>& records() const { return records_; }
    // SQLSTATE of the first record, or empty.
    std::string sqlState() const;
    // True when the statement failed because a unique or primary key was already taken.
    bool isKeyConflict() const;

  private:
    std::vector<DiagRecord> records_;
};

}  // namespace kalma
