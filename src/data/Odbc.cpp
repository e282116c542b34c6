#include "data/Odbc.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <mutex>

#include "data/Dialect.h"
#include "services/Utf8.h"
#include "services/Utilidades.h"

namespace kalma::odbc {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 wide characters");

const SQLWCHAR* w(const std::u16string& s) {
    return reinterpret_cast<const SQLWCHAR*>(s.c_str());
}

std::vector<DiagRecord> diagnostics(short handleType, void* h) {
    std::vector<DiagRecord> out;
    if (!h) return out;
    for (SQLSMALLINT i = 1; i < 32; ++i) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR msg[1024];
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, h, i, state, &native, msg, 1024, &len);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
        if (len > 1023) len = 1023;
        DiagRecord r;
        r.sqlState = toUtf8(reinterpret_cast<const char16_t*>(state), 5);
        r.nativeCode = native;
        r.message = toUtf8(reinterpret_cast<const char16_t*>(msg), static_cast<size_t>(len));
        out.push_back(std::move(r));
    }
    return out;
}

bool ok(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

}  // namespace

void check(short rc, short handleType, void* h, const char* what) {
    if (ok(rc) || rc == SQL_NO_DATA) return;
    auto recs = diagnostics(handleType, h);
    std::string text;
    for (const auto& r : recs) {
        if (!text.empty()) text += "\n";
        text += r.message;
    }
    if (text.empty()) text = std::string("Error de base de datos en ") + what;
    throw DatabaseError(text, std::move(recs));
}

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

std::string toUtf8(const char16_t* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        utf8::append(out, cp);
    }
    return out;
}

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

Handle& Handle::operator=(Handle&& o) noexcept {
    if (this != &o) {
        reset();
        type_ = o.type_;
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

void Handle::reset() noexcept {
    if (h_) {
        SQLFreeHandle(type_, h_);
        h_ = nullptr;
    }
}

void* environment() {
    static Handle env = [] {
        // For drivers that speak only narrow strings (the SQLite driver among them) the driver manager
        // converts our wide strings with the character set of LC_CTYPE, at each call. Those drivers
        // expect UTF-8, so the process keeps a UTF-8 LC_CTYPE whatever the user's locale; numbers and
        // dates never depend on LC_CTYPE.
        const char* codeset = nl_langinfo(CODESET);
        if (!codeset || std::string(codeset) != "UTF-8") {
            if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
        }
        Handle e(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
        SQLSetEnvAttr(e.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env.get();
}

Connection::Connection() : h_(SQL_HANDLE_DBC, environment()), dialect_(&Dialect::forEngine("")) {}

Connection::~Connection() {
    close();
}

void Connection::open(const std::string& connectionString, const Dialect* expected) {
    close();
    auto cs = toUtf16(connectionString);
    SQLWCHAR outStr[1024];
    SQLSMALLINT outLen = 0;
    SQLRETURN rc = SQLDriverConnectW(h_.get(), nullptr, const_cast<SQLWCHAR*>(w(cs)), SQL_NTS, outStr, 1024,
                                     &outLen, SQL_DRIVER_NOPROMPT);
    check(rc, SQL_HANDLE_DBC, h_.get(), "SQLDriverConnect");
    open_ = true;
    autocommit_ = true;
    const Dialect* d = Dialect::forDbms(dbmsName());
    dialect_ = d ? d : expected ? expected : &Dialect::forEngine("");
    // A session that could not be set up is no connection: what the program writes would not mean
    // what it says.
    try {
        for (const auto& sql : dialect_->sessionSetup()) run(sql);
    } catch (...) {
        close();
        throw;
    }
}

void Connection::run(const std::string& sql) {
    Handle st(SQL_HANDLE_STMT, h_.get());
    auto text = toUtf16(sql);
    check(SQLExecDirectW(st.get(), const_cast<SQLWCHAR*>(w(text)), SQL_NTS), SQL_HANDLE_STMT, st.get(),
          sql.c_str());
}

bool Connection::ownStatements() const {
    return !dialect_->beginStatement().empty();
}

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

void Connection::close() noexcept {
    if (open_ && h_) {
        if (!autocommit_) SQLEndTran(SQL_HANDLE_DBC, h_.get(), SQL_ROLLBACK);
        SQLDisconnect(h_.get());
    }
    open_ = false;
}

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
    // A driver without that level keeps its own; not an error for the caller.
    SQLSetConnectAttrW(h_.get(), SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(v), 0);
}

void Connection::setAutocommit(bool on) {
    SQLRETURN rc =
        SQLSetConnectAttrW(h_.get(), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    check(rc, SQL_HANDLE_DBC, h_.get(), "SQL_ATTR_AUTOCOMMIT");
    autocommit_ = on;
}

void Connection::commit() {
    check(SQLEndTran(SQL_HANDLE_DBC, h_.get(), SQL_COMMIT), SQL_HANDLE_DBC, h_.get(), "COMMIT");
}

void Connection::rollback() {
    check(SQLEndTran(SQL_HANDLE_DBC, h_.get(), SQL_ROLLBACK), SQL_HANDLE_DBC, h_.get(), "ROLLBACK");
}

std::string Connection::dbmsName() const {
    SQLWCHAR buf[256];
    SQLSMALLINT len = 0;
    if (!ok(SQLGetInfoW(h_.get(), SQL_DBMS_NAME, buf, sizeof buf, &len))) return {};
    return toUtf8(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(len) / sizeof(SQLWCHAR));
}

Statement::Statement(const Connection& c) : h_(SQL_HANDLE_STMT, c.handle()) {}

void Statement::setForwardOnly() {
    SQLSetStmtAttrW(h_.get(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
}

bool Statement::execute(const std::string& sql) {
    closeCursor();
    columns_.clear();
    auto text = toUtf16(sql);
    SQLRETURN rc =
        SQLExecDirectW(h_.get(), const_cast<SQLWCHAR*>(w(text)), static_cast<SQLINTEGER>(text.size()));
    check(rc, SQL_HANDLE_STMT, h_.get(), "SQLExecDirect");
    describe();
    return !columns_.empty();
}

void Statement::tables(const std::string& types) {
    closeCursor();
    columns_.clear();
    auto text = toUtf16(types);
    check(SQLTablesW(h_.get(), nullptr, 0, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(w(text)),
                     static_cast<SQLSMALLINT>(text.size())),
          SQL_HANDLE_STMT, h_.get(), "SQLTables");
    describe();
}

long Statement::rowCount() const {
    SQLLEN n = -1;
    if (!ok(SQLRowCount(h_.get(), &n))) return -1;
    return static_cast<long>(n);
}

void Statement::describe() {
    SQLSMALLINT n = 0;
    check(SQLNumResultCols(h_.get(), &n), SQL_HANDLE_STMT, h_.get(), "SQLNumResultCols");
    columns_.resize(static_cast<size_t>(n));
    for (SQLSMALLINT i = 0; i < n; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLen = 0, type = 0, dec = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(h_.get(), static_cast<SQLUSMALLINT>(i + 1), name, 256, &nameLen, &type, &size,
                              &dec, &nullable),
              SQL_HANDLE_STMT, h_.get(), "SQLDescribeCol");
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

bool Statement::fetch() {
    SQLRETURN rc = SQLFetch(h_.get());
    if (rc == SQL_NO_DATA) return false;
    check(rc, SQL_HANDLE_STMT, h_.get(), "SQLFetch");
    return true;
}

std::optional<std::string> Statement::get(int i) {
    const SQLUSMALLINT col = static_cast<SQLUSMALLINT>(i + 1);
    const ColumnInfo& info = columns_[static_cast<size_t>(i)];
    if (info.kind == ColumnKind::Text || info.kind == ColumnKind::Other || info.kind == ColumnKind::Binary) {
        std::u16string acc;
        SQLWCHAR buf[2048];
        for (;;) {
            SQLLEN ind = 0;
            SQLRETURN rc = SQLGetData(h_.get(), col, SQL_C_WCHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            check(rc, SQL_HANDLE_STMT, h_.get(), "SQLGetData");
            if (ind == SQL_NULL_DATA) return std::nullopt;
            size_t bytes = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf))
                               ? sizeof buf - sizeof(SQLWCHAR)
                               : static_cast<size_t>(ind);
            acc.append(reinterpret_cast<const char16_t*>(buf), bytes / sizeof(SQLWCHAR));
            if (rc == SQL_SUCCESS) break;
        }
        return toUtf8(acc.data(), acc.size());
    }
    // Numbers, dates and booleans are plain ASCII in their text form.
    char buf[128];
    SQLLEN ind = 0;
    SQLRETURN rc = SQLGetData(h_.get(), col, SQL_C_CHAR, buf, sizeof buf, &ind);
    check(rc, SQL_HANDLE_STMT, h_.get(), "SQLGetData");
    if (ind == SQL_NULL_DATA) return std::nullopt;
    size_t n = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) ? std::strlen(buf)
                                                                               : static_cast<size_t>(ind);
    return std::string(buf, n);
}

void Statement::closeCursor() noexcept {
    if (h_) SQLFreeStmt(h_.get(), SQL_CLOSE);
}

std::string dataSourceDriver(const std::string& dsn) {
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
                if (!d.empty()) return d;
                break;
            }
        }
    }
    return {};
}

}  // namespace kalma::odbc
