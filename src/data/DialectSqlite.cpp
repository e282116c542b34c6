// SQLite: the embedded engine, reached through the SQLite3 ODBC driver.
#include "data/DatabaseError.h"
#include "data/DialectEngines.h"

namespace kalma {
namespace {

const Dialect::Forms kSqlite = {"SQLITE", "yyyy-MM-dd HH:nn:ss", "yyyy-MM-dd HH:nn:ss", false, "1",
                                "0",      "DOUBLE PRECISION"};

class SqliteDialect : public Dialect {
  public:
    SqliteDialect() : Dialect(kSqlite) {}

    // The driver has only narrow functions and takes UTF-8; the driver manager's conversion of wide
    // texts for it turns a character outside the Basic Multilingual Plane, and every later non-ASCII
    // character of the statement, into wrong bytes. Its narrow functions pass UTF-8 through untouched.
    bool narrowTexts() const override { return true; }

    bool databaseIsFile() const override { return true; }

    // Connecting never makes a database: a data source naming a missing file is refused instead of
    // leaving an empty database behind. The file is made by whoever provisions it.
    std::string connectionOptions() const override { return "NoCreat=1;"; }

    // The write lock is taken when the transaction opens, so two programs sharing the file wait for
    // each other (up to the driver's Timeout) instead of failing half way.
    std::string beginStatement() const override { return "BEGIN IMMEDIATE"; }
    bool transactionalSchemaChanges() const override { return true; }
    // A failed statement (a taken key, say) is undone alone; the transaction goes on.
    bool failedStatementKeepsTransaction() const override { return true; }

    std::string indexProbe(const std::string&, const std::string& index) const override {
        return "select name from sqlite_master where type='index' and upper(name)=upper(" + quote(index) +
               ")";
    }

    bool isKeyConflict(const DatabaseError& e) const override {
        // The driver reports constraint failures as HY000 with SQLite's own message.
        for (const auto& r : e.records())
            if (r.message.find("UNIQUE constraint failed") != std::string::npos ||
                r.message.find("PRIMARY KEY must be unique") != std::string::npos ||
                r.message.find("is not unique") != std::string::npos)
                return true;
        return Dialect::isKeyConflict(e);
    }

    // The driver gives SQLite's own result code as the native code.
    DbFailure failureOf(const std::vector<DiagRecord>& records) const override {
        for (const auto& r : records) {
            switch (r.nativeCode) {
                case 5:  // SQLITE_BUSY
                case 6:  // SQLITE_LOCKED
                    return DbFailure::Locked;
                case 13:  // SQLITE_FULL
                    return DbFailure::DiskFull;
                case 14:  // SQLITE_CANTOPEN
                    return DbFailure::CannotOpen;
                default:
                    break;
            }
            // A statement that names what is not there fails to compile, with SQLite's generic error
            // code and its own text.
            if (r.message.find("no such table") != std::string::npos) return DbFailure::NoTable;
            if (r.message.find("no such column") != std::string::npos ||
                r.message.find("has no column named") != std::string::npos)
                return DbFailure::NoColumn;
        }
        return Dialect::failureOf(records);
    }
};

}  // namespace

const Dialect& sqliteDialect() {
    static const SqliteDialect d;
    return d;
}

}  // namespace kalma
