#include "data/DatabaseError.h"

namespace kalma {

DatabaseError::DatabaseError(const std::string& what, std::vector<DiagRecord> records)
    : std::runtime_error(what), records_(std::move(records)) {}

std::string DatabaseError::sqlState() const {
    return records_.empty() ? std::string() : records_.front().sqlState;
}

bool DatabaseError::isKeyConflict() const {
    for (const auto& r : records_) {
        // 23505 unique violation (PostgreSQL); 23000 with MariaDB's duplicate-key code.
        if (r.sqlState == "23505") return true;
        if (r.sqlState == "23000" && (r.nativeCode == 1062 || r.nativeCode == 1586)) return true;
        // The SQLite driver reports constraint failures as HY000 with SQLite's own code and message.
        if (r.message.find("UNIQUE constraint failed") != std::string::npos ||
            r.message.find("PRIMARY KEY must be unique") != std::string::npos ||
            r.message.find("is not unique") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace kalma
