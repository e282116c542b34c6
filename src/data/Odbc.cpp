/*
 * Wraps the ODBC interface for the rest of the program. Texts cross between UTF-8 and UTF-16 here,
 * and every failed call becomes a DatabaseError whose kind the connection's dialect decides from
 * the driver's diagnostic records. Handles free themselves, and all connections come from one
 * process-wide environment made on first use. A Connection opens through a connection string,
 * picks its dialect from the DBMS name the driver reports and runs that dialect's session setup;
 * Statements are made from it and tracked weakly, so closing the connection frees their handles
 * first. Free functions find the driver behind a data source name.
 */
#include "data/Odbc.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>

#include "data/Dialect.h"
#include "services/Utf8.h"
#include "services/Utilidades.h"

namespace kalma::odbc {
namespace {

// Every cast between SQLWCHAR buffers and char16_t below relies on the two having the same size.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 wide characters");

// The pointer is into s itself: it is valid only while s lives and is not changed.
const SQLWCHAR* w(const std::u16string& s) {
    return reinterpret_cast<const SQLWCHAR*>(s.c_str());
}

// Reads records 1 to 31 and stops at the first call that does not succeed, which is where the
// records run out; a null handle gives an empty list.
std::vector<DiagRecord> diagnostics(short handleType, void* h) {
    std::vector<DiagRecord> out;
    if (!h) return out;
    for (SQLSMALLINT i = 1; i < 32; ++i) {
        // Five characters of SQLSTATE plus the terminating zero; exactly five are converted.
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR msg[1024];
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, h, i, state, &native, msg, 1024, &len);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
        // The reported length is the whole message's; a longer message was cut to the 1023 units
        // the buffer holds before its terminator.
        if (len > 1023) len = 1023;
        DiagRecord r;
        r.sqlState = toUtf8(reinterpret_cast<const char16_t*>(state), 5);
        r.nativeCode = native;
        r.message = toUtf8(reinterpret_cast<const char16_t*>(msg), static_cast<size_t>(len));
        out.push_back(std::move(r));
    }
    return out;
}

// A success with warnings counts as success, so warnings never raise an error.
bool ok(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Runs a statement's text, as UTF-8 through the narrow function or as UTF-16 through the wide one.
SQLRETURN execDirect(void* st, const std::string& sql, bool narrow) {
    if (narrow) {
        // The copy gives the non-const buffer the narrow function's signature takes.
        std::string text = sql;
        return SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(text.data()),
                             static_cast<SQLINTEGER>(text.size()));
    }
    auto text = toUtf16(sql);
    // The length is counted in UTF-16 units, not bytes.
    return SQLExecDirectW(st, const_cast<SQLWCHAR*>(w(text)), static_cast<SQLINTEGER>(text.size()));
}

}  // namespace

// Returns on success, success with info or SQL_NO_DATA; anything else throws. The message is the
// failure kind's text, then either the driver's messages joined by newlines or, when it gave none,
// `what` in parentheses (for run() this is the statement's SQL text).
void check(short rc, short handleType, void* h, const char* what, const Dialect* dialect) {
    if (ok(rc) || rc == SQL_NO_DATA) return;
    auto recs = diagnostics(handleType, h);
    std::string server;
    for (const auto& r : recs) {
        if (!server.empty()) server += "\n";
        server += r.message;
    }
    // Without a dialect, the one Dialect::forEngine gives for an empty name classifies the
    // records.
    const DbFailure failure = (dialect ? *dialect : Dialect::forEngine("")).failureOf(recs);
    std::string text = failureText(failure);
    text += server.empty() ? std::string(" (") + what + ")" : ".\n" + server;
    throw DatabaseError(text, std::move(recs), failure);
}

// Decodes by the lead byte's high bits, then folds in six bits per continuation byte. A bad lead
// byte, or a continuation missing or out of place, gives U+FFFD and advances one byte only, so the
// next byte is read again as a lead.
std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1f;
            extra = 1;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0f;
            extra = 2;
        } else if ((c >> 3) == 30) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) {
                bad = true;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        }
        if (bad) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += extra + 1;
        // Above the Basic Multilingual Plane the code point splits into a surrogate pair. For
        // U+1F600: 0x1F600 − 0x10000 = 0xF600; high = 0xD800 + 0x3D = 0xD83D, low = 0xDC00 + 0x200
        // = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3ff));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Reads exactly n units, so s needs no terminating zero. A high surrogate is joined with the low
// one after it; any other unit goes to utf8::append as it is.
std::string toUtf8(const char16_t* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        // Reverses the split above: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and
        // both units are used up.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        utf8::append(out, cp);
    }
    return out;
}

// On failure, the diagnostics are read from the parent: the environment for a connection, the
// connection for a statement. An environment has a null parent, so its error can only name
// SQLAllocHandle. h_ is set only once the allocation succeeded.
Handle::Handle(short type, void* parent) : type_(type) {
    SQLHANDLE h = SQL_NULL_HANDLE;
    SQLRETURN rc = SQLAllocHandle(type, parent, &h);
    if (!ok(rc))
        check(rc,
              type == SQL_HANDLE_ENV ? SQL_HANDLE_ENV
                                     : (type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC),
              parent, "SQLAllocHandle");
    h_ = h;
}

Handle::~Handle() {
    reset();
}

// Frees this handle's own handle first. The source is left null, so its destructor frees nothing.
Handle& Handle::operator=(Handle&& o) noexcept {
    if (this != &o) {
        reset();
        type_ = o.type_;
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

// Can be called any number of times; only the first frees.
void Handle::reset() noexcept {
    if (h_) {
        SQLFreeHandle(type_, h_);
        h_ = nullptr;
    }
}

// A function-local static: C++ makes it once, on the first call even from several threads, and it
// lives until exit. The locale is fixed before any handle exists, and the ODBC 3 version is set on
// the environment before any connection is allocated from it; that setting's result is not
// checked.
void* environment() {
    static Handle env = [] {
        // For drivers that speak only narrow strings (the SQLite driver among them) the driver manager
        // converts our wide strings with the character set of LC_CTYPE, at each call. Those drivers
        // expect UTF-8, so the process keeps a UTF-8 LC_CTYPE whatever the user's locale; numbers and
        // dates never depend on LC_CTYPE.
        const char* codeset = nl_langinfo(CODESET);
        // When the codeset is already UTF-8 nothing changes; otherwise C.UTF-8 is tried, then
        // en_US.UTF-8. If both are missing, LC_CTYPE stays as it was.
        if (!codeset || std::string(codeset) != "UTF-8") {
            if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
        }
        Handle e(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
        SQLSetEnvAttr(e.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env.get();
}

// Until open() the connection uses the dialect Dialect::forEngine gives for an empty name.
Connection::Connection() : h_(SQL_HANDLE_DBC, environment()), dialect_(&Dialect::forEngine("")) {}

Connection::~Connection() {
    closeQuietly();
}

// Any earlier session is closed first. A failed connect is classified with `expected`, since the
// server's name is not yet known. open_ is set before the setup runs so that closeQuietly really
// disconnects when a setup statement fails.
void Connection::open(const std::string& connectionString, const Dialect* expected) {
    close();
    auto cs = toUtf16(connectionString);
    SQLWCHAR outStr[1024];
    SQLSMALLINT outLen = 0;
    SQLRETURN rc = SQLDriverConnectW(h_.get(), nullptr, const_cast<SQLWCHAR*>(w(cs)), SQL_NTS, outStr, 1024,
                                     &outLen, SQL_DRIVER_NOPROMPT);
    check(rc, SQL_HANDLE_DBC, h_.get(), "SQLDriverConnect", expected);
    open_ = true;
    autocommit_ = true;
    const Dialect* d = Dialect::forDbms(dbmsName());
    // The dialect named by the server's reported DBMS wins, then the caller's expected one, then
    // the default.
    dialect_ = d ? d : expected ? expected : &Dialect::forEngine("");
    // A session that could not be set up is no connection: what the program writes would not mean
    // what it says.
    try {
        for (const auto& sql : dialect_->sessionSetup()) run(sql);
    } catch (...) {
        closeQuietly();
        throw;
    }
}

// Each call gets its own statement handle, freed when st leaves the scope, also when check throws.
void Connection::run(const std::string& sql) {
    Handle st(SQL_HANDLE_STMT, h_.get());
    check(execDirect(st.get(), sql, dialect_->narrowTexts()), SQL_HANDLE_STMT, st.get(), sql.c_str(),
          dialect_);
}

// Statements are kept as weak pointers, so the connection never keeps a query's handle alive. It
// only keeps the means to free the handle on close.
std::shared_ptr<Handle> Connection::allocateStatement() const {
    auto h = std::make_shared<Handle>(SQL_HANDLE_STMT, h_.get());
    // Forget the statements that are gone, so the list stays as long as the live ones.
    statements_.erase(std::remove_if(statements_.begin(), statements_.end(),
                                     [](const std::weak_ptr<Handle>& s) { return s.expired(); }),
                      statements_.end());
    statements_.push_back(h);
    return h;
}

// Frees the ODBC handles but not the Handle objects: their owners find them empty, and
// Statement::handle() then throws.
void Connection::releaseStatements() noexcept {
    for (auto& s : statements_)
        if (auto h = s.lock()) h->reset();
    statements_.clear();
}

// A dialect with a begin statement runs transactions by SQL text; any other uses ODBC autocommit
// off and SQLEndTran.
bool Connection::ownStatements() const {
    return !dialect_->beginStatement().empty();
}

// Either path needs a matching commitTransaction or rollbackTransaction, which are the ones that
// put autocommit back on.
void Connection::beginTransaction() {
    if (ownStatements())
        run(dialect_->beginStatement());
    else
        setAutocommit(false);
}

void Connection::commitTransaction() {
    // A commit that fails (a deferred constraint, say) must not leave the transaction open: the work
    // is rolled back and the connection is back in its everyday mode before the error goes up.
    const bool own = ownStatements();
    try {
        if (own)
            run("COMMIT");
        else
            commit();
    } catch (...) {
        try {
            if (own)
                run("ROLLBACK");
            else
                rollback();
        } catch (...) {
        }
        if (!own) setAutocommit(true);
        throw;
    }
    if (!own) setAutocommit(true);
}

// On the ODBC path autocommit is turned back on whether or not the rollback succeeded.
void Connection::rollbackTransaction() {
    if (ownStatements()) {
        run("ROLLBACK");
        return;
    }
    try {
        rollback();
    } catch (...) {
        setAutocommit(true);
        throw;
    }
    setAutocommit(true);
}

// Does nothing when not open. The rollback and the switch back to autocommit have their results
// ignored, and only a failed disconnect throws, in which case open_ stays true.
void Connection::close() {
    if (!open_ || !h_) {
        open_ = false;
        return;
    }
    if (!autocommit_) {
        SQLEndTran(SQL_HANDLE_DBC, h_.get(), SQL_ROLLBACK);
        // Back to the everyday mode, so the driver has no transaction left to refuse the disconnect for.
        SQLSetConnectAttrW(h_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        autocommit_ = true;
    }
    // Some drivers (SQLite's) refuse to disconnect while statements are allocated; query objects that
    // outlive the connection find their statement released and get a new one when it opens again.
    releaseStatements();
    check(SQLDisconnect(h_.get()), SQL_HANDLE_DBC, h_.get(), "SQLDisconnect", dialect_);
    open_ = false;
}

// Used by the destructor and by open() after a failed session setup, where an error must not
// escape.
void Connection::closeQuietly() noexcept {
    try {
        close();
    } catch (...) {
    }
}

// A value outside the four cases keeps SQL_TXN_READ_COMMITTED.
void Connection::setIsolation(Isolation level) {
    SQLULEN v = SQL_TXN_READ_COMMITTED;
    switch (level) {
        case Isolation::ReadUncommitted:
            v = SQL_TXN_READ_UNCOMMITTED;
            break;
        case Isolation::ReadCommitted:
            v = SQL_TXN_READ_COMMITTED;
            break;
        case Isolation::RepeatableRead:
            v = SQL_TXN_REPEATABLE_READ;
            break;
        case Isolation::Serializable:
            v = SQL_TXN_SERIALIZABLE;
            break;
    }
    // A driver without that level keeps its own; not an error for the caller. Integer attributes travel in
    // the pointer argument, as the ODBC interface defines.
    SQLSetConnectAttrW(h_.get(), SQL_ATTR_TXN_ISOLATION,
                       reinterpret_cast<SQLPOINTER>(v),  // NOLINT(performance-no-int-to-ptr)
                       0);
}

// autocommit_ changes only after the driver accepted the change, so close() rolls back exactly
// when a transaction may be open.
void Connection::setAutocommit(bool on) {
    SQLRETURN rc = SQLSetConnectAttrW(
        h_.get(), SQL_ATTR_AUTOCOMMIT,
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the ODBC interface's integer attribute
        reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    check(rc, SQL_HANDLE_DBC, h_.get(), "SQL_ATTR_AUTOCOMMIT", dialect_);
    autocommit_ = on;
}

void Connection::commit() {
    check(SQLEndTran(SQL_HANDLE_DBC, h_.get(), SQL_COMMIT), SQL_HANDLE_DBC, h_.get(), "COMMIT", dialect_);
}

void Connection::rollback() {
    check(SQLEndTran(SQL_HANDLE_DBC, h_.get(), SQL_ROLLBACK), SQL_HANDLE_DBC, h_.get(), "ROLLBACK", dialect_);
}

// SQLGetInfoW takes and reports lengths in bytes, hence sizeof buf and the division into UTF-16
// units. A failed call gives an empty name.
std::string Connection::dbmsName() const {
    SQLWCHAR buf[256];
    SQLSMALLINT len = 0;
    if (!ok(SQLGetInfoW(h_.get(), SQL_DBMS_NAME, buf, sizeof buf, &len))) return {};
    return toUtf8(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(len) / sizeof(SQLWCHAR));
}

// The count is capped at the buffer's 255 units before its terminator: a reported 600 bytes gives
// 300 units, cut to 255.
std::string Connection::currentCatalog() const {
    SQLWCHAR buf[256];
    SQLINTEGER len = 0;
    if (!ok(SQLGetConnectAttrW(h_.get(), SQL_ATTR_CURRENT_CATALOG, buf, sizeof buf, &len)) || len < 0)
        return {};
    const size_t chars = std::min(static_cast<size_t>(len) / sizeof(SQLWCHAR), std::size(buf) - 1);
    return toUtf8(reinterpret_cast<const char16_t*>(buf), chars);
}

// The dialect and the narrow-or-wide choice are fixed when the statement is made. One made before
// the connection opened keeps the default dialect and wide texts.
Statement::Statement(const Connection& c)
    : h_(c.allocateStatement()), dialect_(&c.dialect()), narrow_(c.isOpen() && c.dialect().narrowTexts()) {}

// Throws DatabaseError once the connection has released this statement's handle.
void* Statement::handle() const {
    if (!h_ || !*h_) throw DatabaseError("La conexión con la base de datos se cerró");
    return h_->get();
}

// A released handle passes null, so no records are read and the error names `what`.
void Statement::check(short rc, const char* what) const {
    odbc::check(rc, SQL_HANDLE_STMT, h_ && *h_ ? h_->get() : nullptr, what, dialect_);
}

// The result is ignored; a driver that refuses keeps its own cursor type.
void Statement::setForwardOnly() {
    SQLSetStmtAttrW(handle(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
}

// The previous cursor is closed so the same statement can run again. Returns true only when the
// statement produced a result set with columns; rowCount() serves the others.
bool Statement::execute(const std::string& sql) {
    closeCursor();
    columns_.clear();
    void* h = handle();
    check(execDirect(h, sql, narrow_), "SQLExecDirect");
    describe();
    return !columns_.empty();
}

// An empty catalog passes a null pointer, so no catalog filters the list; schema and table name
// are null too, leaving only the table types as a filter. Lengths are in UTF-16 units.
void Statement::tables(const std::string& types, const std::string& catalog) {
    closeCursor();
    columns_.clear();
    auto text = toUtf16(types);
    auto cat = toUtf16(catalog);
    void* h = handle();
    check(SQLTablesW(h, catalog.empty() ? nullptr : const_cast<SQLWCHAR*>(w(cat)),
                     static_cast<SQLSMALLINT>(cat.size()), nullptr, 0, nullptr, 0,
                     const_cast<SQLWCHAR*>(w(text)), static_cast<SQLSMALLINT>(text.size())),
          "SQLTables");
    describe();
}

// Gives −1 when the driver has no count or the handle was released.
long Statement::rowCount() const {
    SQLLEN n = -1;
    if (!h_ || !*h_ || !ok(SQLRowCount(h_->get(), &n))) return -1;
    return static_cast<long>(n);
}

// Sorts each column into a ColumnKind. Exact numerics are Integer only with no decimals:
// NUMERIC(10,0) is Integer, NUMERIC(10,2) Float. GUIDs read as Text, and names are cut to 255
// units.
void Statement::describe() {
    void* h = handle();
    SQLSMALLINT n = 0;
    check(SQLNumResultCols(h, &n), "SQLNumResultCols");
    columns_.resize(static_cast<size_t>(n));
    for (SQLSMALLINT i = 0; i < n; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLen = 0, type = 0, dec = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(h, static_cast<SQLUSMALLINT>(i + 1), name, 256, &nameLen, &type, &size, &dec,
                              &nullable),
              "SQLDescribeCol");
        if (nameLen > 255) nameLen = 255;
        ColumnInfo& c = columns_[static_cast<size_t>(i)];
        c.name = toUtf8(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(nameLen));
        c.sqlType = type;
        c.size = static_cast<long>(size);
        c.decimals = dec;
        switch (type) {
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_LONGVARCHAR:
            case SQL_WCHAR:
            case SQL_WVARCHAR:
            case SQL_WLONGVARCHAR:
            case SQL_GUID:
                c.kind = ColumnKind::Text;
                break;
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_TINYINT:
            case SQL_BIGINT:
                c.kind = ColumnKind::Integer;
                break;
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                c.kind = dec == 0 ? ColumnKind::Integer : ColumnKind::Float;
                break;
            case SQL_REAL:
            case SQL_FLOAT:
            case SQL_DOUBLE:
                c.kind = ColumnKind::Float;
                break;
            case SQL_TYPE_DATE:
            case SQL_DATE:
                c.kind = ColumnKind::Date;
                break;
            case SQL_TYPE_TIME:
            case SQL_TIME:
                c.kind = ColumnKind::Time;
                break;
            case SQL_TYPE_TIMESTAMP:
            case SQL_TIMESTAMP:
                c.kind = ColumnKind::DateTime;
                break;
            case SQL_BIT:
                c.kind = ColumnKind::Boolean;
                break;
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
                c.kind = ColumnKind::Binary;
                break;
            default:
                c.kind = ColumnKind::Other;
                break;
        }
    }
}

// False at the end of the rows; any other failure throws through check.
bool Statement::fetch() {
    void* h = handle();
    SQLRETURN rc = SQLFetch(h);
    if (rc == SQL_NO_DATA) return false;
    check(rc, "SQLFetch");
    return true;
}

// i counts from 0, ODBC columns from 1. Repeated SQLGetData calls on one column return its value
// piece after piece, each piece continuing where the last ended. Text, Other and Binary columns
// come back in the driver's character form.
std::optional<std::string> Statement::get(int i) {
    void* h = handle();
    const SQLUSMALLINT col = static_cast<SQLUSMALLINT>(i + 1);
    const ColumnInfo& info = columns_[static_cast<size_t>(i)];
    const bool text =
        info.kind == ColumnKind::Text || info.kind == ColumnKind::Other || info.kind == ColumnKind::Binary;
    if (text && narrow_) {
        // The driver's own UTF-8, piece by piece; each piece but the last fills the buffer but for the
        // terminating zero.
        std::string acc;
        char buf[4096];
        for (;;) {
            SQLLEN ind = 0;
            SQLRETURN rc = SQLGetData(h, col, SQL_C_CHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            check(rc, "SQLGetData");
            if (ind == SQL_NULL_DATA) return std::nullopt;
            // While more data follows, ind gives what remains or SQL_NO_TOTAL, and the piece holds
            // 4095 bytes. A 10000-byte value reads as 4095, 4095 and then a last piece with ind =
            // 1810.
            const size_t bytes = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf))
                                     ? sizeof buf - 1
                                     : static_cast<size_t>(ind);
            acc.append(buf, bytes);
            // Only SQL_SUCCESS marks the last piece; with-info means data was cut and more
            // follows.
            if (rc == SQL_SUCCESS) break;
        }
        return acc;
    }
    if (text) {
        std::u16string acc;
        SQLWCHAR buf[2048];
        for (;;) {
            SQLLEN ind = 0;
            SQLRETURN rc = SQLGetData(h, col, SQL_C_WCHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            check(rc, "SQLGetData");
            if (ind == SQL_NULL_DATA) return std::nullopt;
            // ind is in bytes. A full piece gives 2047 units, so a 5000-unit text reads as 2047,
            // 2047 and 906.
            size_t units = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf))
                               ? std::size(buf) - 1
                               : static_cast<size_t>(ind) / sizeof(SQLWCHAR);
            // The MariaDB driver counts a character outside the Basic Multilingual Plane as one unit in
            // the length it reports, though it writes both halves and the terminating zero: the last piece
            // runs up to its terminator when that lies further.
            if (rc == SQL_SUCCESS)
                for (size_t n = units; n < std::size(buf) && buf[n] != 0; ++n) units = n + 1;
            acc.append(reinterpret_cast<const char16_t*>(buf), units);
            if (rc == SQL_SUCCESS) break;
        }
        // Converting once at the end joins a surrogate pair even when a piece boundary split its
        // halves.
        return toUtf8(acc.data(), acc.size());
    }
    // Numbers, dates and booleans are plain ASCII in their text form.
    char buf[128];
    SQLLEN ind = 0;
    // One call only: a longer value is cut to the 127 bytes before the terminator, which strlen
    // then measures.
    SQLRETURN rc = SQLGetData(h, col, SQL_C_CHAR, buf, sizeof buf, &ind);
    check(rc, "SQLGetData");
    if (ind == SQL_NULL_DATA) return std::nullopt;
    size_t n = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) ? std::strlen(buf)
                                                                               : static_cast<size_t>(ind);
    return std::string(buf, n);
}

// SQL_CLOSE drops the cursor and pending results but keeps the handle for the next statement;
// errors are ignored.
void Statement::closeCursor() noexcept {
    if (h_ && *h_) SQLFreeStmt(h_->get(), SQL_CLOSE);
}

namespace {

// The file name of a driver library, and of the file it links to.
std::vector<std::string> libraryNames(const std::string& path) {
    // For an absolute path the symlink-resolved target's file name is added, so a link and the
    // library it points to both match.
    std::vector<std::string> names{std::filesystem::path(path).filename().string()};
    std::error_code ec;
    if (std::filesystem::path(path).is_absolute()) {
        auto real = std::filesystem::canonical(path, ec);
        if (!ec) names.push_back(real.filename().string());
    }
    return names;
}

// The name of the installed driver (its odbcinst.ini section) whose library is `path`, or empty.
std::string installedDriverOf(const std::string& path) {
    // Only file names are compared, not directories; the first installed driver that matches is
    // kept.
    const auto wanted = libraryNames(path);
    std::string found;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    SQLWCHAR desc[512];
    SQLWCHAR attrs[4096];
    SQLSMALLINT descLen = 0, attrsLen = 0;
    while (ok(SQLDriversW(environment(), dir, desc, 512, &descLen, attrs, 4096, &attrsLen))) {
        dir = SQL_FETCH_NEXT;
        if (!found.empty()) continue;  // finish the enumeration so the next one starts afresh
        // Attributes are "key=value" texts, each ended by a zero, the list by a second zero.
        const size_t n = static_cast<size_t>(std::min<int>(attrsLen, 4095));
        for (size_t i = 0; i < n;) {
            size_t e = i;
            while (e < n && attrs[e] != 0) ++e;
            const std::string attr = toUtf8(reinterpret_cast<const char16_t*>(attrs + i), e - i);
            i = e + 1;
            // Only the driver-library attribute is compared, its key matched after
            // mayusculas_ascii.
            if (mayusculas_ascii(attr.substr(0, 7)) != "DRIVER=") continue;
            for (const auto& name : libraryNames(attr.substr(7)))
                if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
                    found = toUtf8(reinterpret_cast<const char16_t*>(desc),
                                   static_cast<size_t>(std::min<int>(descLen, 511)));
        }
    }
    return found;
}

}  // namespace

// A value with neither '/' nor ".so" is taken as a driver's name and returned as it is. A library
// path is looked up among installed drivers, and the path itself comes back when none matches.
std::string dataSourceDriver(const std::string& dsn) {
    std::string driver = dataSourceDriverValue(dsn);
    // Administrators often name the driver by its library ("/usr/lib/.../psqlodbcw.so"); the installed
    // driver with that library gives the description the engine is told by.
    if (driver.find('/') == std::string::npos && driver.find(".so") == std::string::npos) return driver;
    const std::string installed = installedDriverOf(driver);
    return installed.empty() ? driver : installed;
}

// Matches names after mayusculas_ascii on both sides, user data sources before system ones.
// Returns the driver description the data source lists, or empty when none matches.
std::string dataSourceDriverValue(const std::string& dsn) {
    const std::string wanted = mayusculas_ascii(dsn);
    for (SQLUSMALLINT first : {static_cast<SQLUSMALLINT>(SQL_FETCH_FIRST_USER),
                               static_cast<SQLUSMALLINT>(SQL_FETCH_FIRST_SYSTEM)}) {
        SQLUSMALLINT dir = first;
        for (;;) {
            SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
            SQLWCHAR desc[512];
            SQLSMALLINT nameLen = 0, descLen = 0;
            SQLRETURN rc = SQLDataSourcesW(environment(), dir, name, SQL_MAX_DSN_LENGTH + 1, &nameLen, desc,
                                           512, &descLen);
            if (!ok(rc)) break;
            dir = SQL_FETCH_NEXT;
            std::string n = toUtf8(reinterpret_cast<const char16_t*>(name),
                                   static_cast<size_t>(std::min<int>(nameLen, SQL_MAX_DSN_LENGTH)));
            if (mayusculas_ascii(n) == wanted) {
                std::string d = toUtf8(reinterpret_cast<const char16_t*>(desc),
                                       static_cast<size_t>(std::min<int>(descLen, 511)));
                // Finish the enumeration so the next one starts afresh.
                while (ok(SQLDataSourcesW(environment(), SQL_FETCH_NEXT, name, SQL_MAX_DSN_LENGTH + 1,
                                          &nameLen, desc, 512, &descLen))) {
                }
                // An empty description ends only this list's search; the system list is still
                // tried.
                if (!d.empty()) return d;
                break;
            }
        }
    }
    return {};
}

}  // namespace kalma::odbc
