#pragma once
// What differs between database engines, gathered in one dialect per engine: how a session is set up,
// how literals are written, how transactions and savepoints are spelt, how the schema is probed, the
// options a new table takes and how a taken key is recognised. A connection gets its dialect once, when
// it knows its engine; the query object writes its literals with the dialect of the engine's name.
#include <string>
#include <vector>

#include "data/DatabaseError.h"
#include "services/DateTime.h"

namespace kalma {

class Dialect {
  public:
    // How an engine writes dates, booleans and double-precision columns.
    struct Forms {
        const char* engine;
        const char* dateOnly;  // pattern for a date without time of day; empty: no literal
        const char* dateTime;  // pattern for a date with a time of day
        bool dayNumber;        // the day count instead of a quoted pattern
        const char* boolTrue;
        const char* boolFalse;
        const char* doubleDef;
    };

    explicit Dialect(const Forms& forms) : forms_(forms) {}
    virtual ~Dialect() = default;
    Dialect(const Dialect&) = delete;
    Dialect& operator=(const Dialect&) = delete;

    // The dialect of an engine name as the connection names it ("SQLITE", "POSTGRESQL", "MYSQL", ...);
    // an empty or unknown name gets one that writes no date or boolean literal.
    static const Dialect& forEngine(const std::string& engine);
    // The dialect of the DBMS name a driver reports once connected ("SQLite", "PostgreSQL", "MariaDB",
    // "MySQL"); null when it is none of the engines the program sets up.
    static const Dialect* forDbms(const std::string& dbmsName);
    // The engine name for an ODBC driver's description, by the detection table (every row is tried and
    // the last one that matches decides; none gives an empty name), and that engine's dialect.
    static std::string engineForDriver(const std::string& driverDescription);
    static const Dialect& forDriver(const std::string& driverDescription) {
        return forEngine(engineForDriver(driverDescription));
    }
    // The engine of a database file opened by its path (the embedded database).
    static const Dialect& ofDatabaseFile();
    // The engine named by the access kind that opens no connection of its own (BDParadox).
    static const Dialect& paradox();

    const char* engine() const { return forms_.engine; }
    // Whether the engine's database is a file the program makes and registers itself, rather than one a
    // server keeps.
    virtual bool databaseIsFile() const { return false; }

    // ---- the session ----
    // Options added to the connection string of a data source of this engine.
    virtual std::string connectionOptions() const { return {}; }
    // Statements run on every new connection before anything else, so that what the program writes
    // means the same whatever the server's, database's or user's defaults.
    virtual std::vector<std::string> sessionSetup() const { return {}; }
    // Whether statements and text values travel as UTF-8 through the driver's narrow functions instead
    // of as UTF-16 through the wide ones.
    virtual bool narrowTexts() const { return false; }

    // ---- literals ----
    std::string dateLiteral(TDateTime f) const;
    std::string boolLiteral(bool valor) const { return valor ? forms_.boolTrue : forms_.boolFalse; }
    std::string doubleType() const { return forms_.doubleDef; }
    // A text literal that stands for exactly `s` in a session set up by sessionSetup().
    virtual std::string quote(const std::string& s) const;

    // ---- transactions and savepoints ----
    // The statement that opens a transaction; empty: the driver's manual-commit mode opens it.
    virtual std::string beginStatement() const { return {}; }
    std::string savepoint(const std::string& name) const { return "SAVEPOINT " + name; }
    std::string releaseSavepoint(const std::string& name) const { return "RELEASE SAVEPOINT " + name; }
    std::string rollbackToSavepoint(const std::string& name) const { return "ROLLBACK TO SAVEPOINT " + name; }
    // Whether a statement that fails inside a transaction undoes only itself, leaving the transaction's
    // other work in place and the transaction open (otherwise a savepoint must guard a statement that may
    // fail).
    virtual bool failedStatementKeepsTransaction() const { return false; }
    // Whether table and column changes take part in a transaction (and are undone with it).
    virtual bool transactionalSchemaChanges() const { return false; }

    // ---- the schema ----
    // A query that reads no row and fails exactly when the table or the column is missing.
    std::string tableProbe(const std::string& table) const { return "select * from " + table + " where 1=0"; }
    std::string columnProbe(const std::string& table, const std::string& column) const {
        return "select " + column + " from " + table + " where 1=0";
    }
    // A query whose first row names the index when it exists; empty when the engine has no catalog to
    // ask (then creating it is tried).
    virtual std::string indexProbe(const std::string& table, const std::string& index) const;
    // A column type as the engine spells it, and what follows a new table's column list.
    virtual std::string columnType(const std::string& type) const { return type; }
    virtual std::string tableOptions() const { return {}; }
    // A field's name as the engine keeps it (some cut it).
    virtual std::string fieldName(const std::string& name) const { return name; }

    // True when the driver's table list, asked without a catalog, holds every database of the server:
    // the list is then asked for the session's own.
    virtual bool tablesOfEveryDatabase() const { return false; }

    // ---- locks between connections ----
    // A query that tries to take the named lock `name` (a plain word of the program's) for the session,
    // waiting at most `seconds` while another session holds it (an engine may answer at once); its first
    // row's first column is 1 when the lock was had. Empty when the engine needs none: its transactions
    // already keep writers apart.
    virtual std::string lockStatement(const std::string&, int /*seconds*/) const { return {}; }
    // The statement that lets that lock go.
    virtual std::string unlockStatement(const std::string&) const { return {}; }

    // ---- errors ----
    // True when the statement failed because a unique or primary key was already taken.
    virtual bool isKeyConflict(const DatabaseError& e) const;
    // What went wrong, by the standard's SQLSTATE classes; each engine adds its driver's own codes.
    virtual DbFailure failureOf(const std::vector<DiagRecord>& records) const;

  protected:
    const Forms& forms_;
};

}  // namespace kalma
