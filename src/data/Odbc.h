#pragma once
// A thin RAII layer over the ODBC C API (wide-character functions). Handles are move-only and freed in
// noexcept destructors; every call goes through one checked wrapper that turns a failure into a
// DatabaseError carrying every diagnostic record. No ODBC header leaks out of this file.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DatabaseError.h"

namespace kalma {
class Dialect;
}

namespace kalma::odbc {

// An owned ODBC handle of one type (environment, connection or statement).
class Handle {
  public:
    Handle() = default;
    Handle(short type, void* parent);
    ~Handle();
    Handle(Handle&& o) noexcept : type_(o.type_), h_(o.h_) { o.h_ = nullptr; }
    Handle& operator=(Handle&& o) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    void* get() const { return h_; }
    short type() const { return type_; }
    explicit operator bool() const { return h_ != nullptr; }
    void reset() noexcept;

  private:
    short type_ = 0;
    void* h_ = nullptr;
};

constexpr short kSqlSmallInt = 5;  // SQL_SMALLINT
constexpr short kSqlBigInt = -5;   // SQL_BIGINT

enum class Isolation { ReadUncommitted, ReadCommitted, RepeatableRead, Serializable };

enum class ColumnKind { Text, Integer, Float, Date, Time, DateTime, Binary, Boolean, Other };

struct ColumnInfo {
    std::string name;
    ColumnKind kind = ColumnKind::Other;
    short sqlType = 0;
    long size = 0;
    short decimals = 0;
};

// The process-wide ODBC environment (ODBC 3 behaviour).
void* environment();

// One connection to a data source.
class Connection {
  public:
    Connection();
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept = default;
    ~Connection();

    // Connects and sets the session up with the dialect of the engine the driver reports; `expected` is
    // the dialect to use when the driver names no engine the program knows.
    void open(const std::string& connectionString, const Dialect* expected = nullptr);
    // Rolls back what the driver's manual-commit mode left open, releases every statement still
    // allocated on the connection (their owners find them closed) and disconnects. A driver that refuses
    // to disconnect raises DatabaseError and the connection stays open.
    void close();
    // close() for destructors: a failure is swallowed.
    void closeQuietly() noexcept;
    bool isOpen() const { return open_; }
    void* handle() const { return h_.get(); }

    // Settings; a driver that lacks one keeps its own default.
    void setIsolation(Isolation level);
    void setAutocommit(bool on);
    bool autocommit() const { return autocommit_; }
    void commit();
    void rollback();
    // A transaction as the dialect opens it: by its own statement (SQLite's BEGIN IMMEDIATE), or by the
    // driver's manual-commit mode.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    // The name of the driver's DBMS (SQL_DBMS_NAME), e.g. "PostgreSQL" or "SQLite".
    std::string dbmsName() const;
    // The database the session is in (ODBC's current catalog); empty when the driver does not tell.
    std::string currentCatalog() const;
    // The dialect chosen when the connection opened.
    const Dialect& dialect() const { return *dialect_; }

    // A new statement handle, released by the statement or by close(), whichever comes first.
    std::shared_ptr<Handle> allocateStatement() const;

  private:
    Handle h_;
    void run(const std::string& sql);
    bool ownStatements() const;
    void releaseStatements() noexcept;
    bool open_ = false;
    bool autocommit_ = true;
    const Dialect* dialect_;
    mutable std::vector<std::weak_ptr<Handle>> statements_;
};

// One statement on a connection. Rows are read column by column as text (NULL is nullopt). A statement
// whose connection was closed raises DatabaseError on use.
class Statement {
  public:
    explicit Statement(const Connection& c);
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;

    void setForwardOnly();
    // Runs the statement; answers whether it produced a result set.
    bool execute(const std::string& sql);
    // The tables of the given kinds (e.g. "TABLE,VIEW") as a result set; the name is column 2. With a
    // catalog, only that catalog's; without, what the driver lists.
    void tables(const std::string& types, const std::string& catalog = {});
    // Rows changed by the last statement that changes rows (-1 when unknown).
    long rowCount() const;
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    bool fetch();
    // The value of column i (0-based) of the current row, read once per row.
    std::optional<std::string> get(int i);
    void closeCursor() noexcept;

  private:
    void describe();
    void* handle() const;
    void check(short rc, const char* what) const;
    std::shared_ptr<Handle> h_;
    const Dialect* dialect_;
    // Texts go to the driver and come back as UTF-8 through the narrow functions (see Dialect).
    bool narrow_ = false;
    std::vector<ColumnInfo> columns_;
};

// The driver description of a data source name: user data sources first, then the system ones.
// Empty when no data source of that name exists. A driver named by its library file is answered with the
// name of the installed driver of that library, when there is one.
std::string dataSourceDriver(const std::string& dsn);
// The data source's driver exactly as it is written.
std::string dataSourceDriverValue(const std::string& dsn);

// Text conversions between UTF-8 and the driver manager's UTF-16.
std::u16string toUtf16(const std::string& s);
std::string toUtf8(const char16_t* s, size_t n);

// Throws DatabaseError built from the diagnostics of handle h when rc is a failure: what went wrong, as
// the dialect tells it from the driver's codes, then the driver's own text.
void check(short rc, short handleType, void* h, const char* what, const Dialect* dialect = nullptr);

}  // namespace kalma::odbc
