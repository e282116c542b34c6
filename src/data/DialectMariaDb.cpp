// MariaDB (and MySQL): reached through MariaDB Connector/ODBC.
#include "data/DatabaseError.h"
#include "data/DialectEngines.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

const Dialect::Forms kMariaDb = {"MYSQL", "yyyy-MM-dd HH:nn:ss", "yyyy-MM-dd HH:nn:ss", false, "'T'",
                                 "'F'",   "DOUBLE PRECISION"};

// The session's sql_mode, whatever the server's or the data source's: strict (a value that does not
// fit is an error, never cut), "||" joins texts as in standard SQL, and a backslash in a literal is an
// escape, which quote() doubles. NO_BACKSLASH_ESCAPES is left out on purpose: should the session ever
// lose this mode, doubled backslashes store wrong text instead of letting a text end its literal.
const char* const kSqlMode =
    "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION,PIPES_AS_CONCAT";

class MariaDbDialect : public Dialect {
  public:
    MariaDbDialect() : Dialect(kMariaDb) {}

    // Texts travel as utf8mb4 (4-byte characters included); the driver refuses SET NAMES, so it is
    // told by its own option.
    std::string connectionOptions() const override { return "CHARSET=utf8mb4;"; }
    std::vector<std::string> sessionSetup() const override {
        return {std::string("SET SESSION sql_mode = '") + kSqlMode + "'"};
    }

    std::string quote(const std::string& s) const override {
        std::string out = "'";
        out.reserve(s.size() + 2);
        for (char c : s) {
            out += c;
            if (c == '\'' || c == '\\') out += c;
        }
        return out + "'";
    }

    bool tablesOfEveryDatabase() const override { return true; }
    // InnoDB undoes a failed statement (a taken key, say) alone; the transaction goes on. (A deadlock
    // ends the whole transaction, but it is never taken for a taken key.)
    bool failedStatementKeepsTransaction() const override { return true; }

    // Named locks are server-wide: the database's name goes into the lock's, hashed to stay within the
    // 64 characters a name may have. The answer is 0 when the time is up.
    std::string lockStatement(const std::string& name, int seconds) const override {
        return "select get_lock(" + lockName(name) + ", " + std::to_string(seconds) + ")";
    }
    std::string unlockStatement(const std::string& name) const override {
        return "select release_lock(" + lockName(name) + ")";
    }

    std::string indexProbe(const std::string& table, const std::string& index) const override {
        return "select index_name from information_schema.statistics where table_schema=database()"
               " and upper(table_name)=upper(" +
               quote(table) + ") and upper(index_name)=upper(" + quote(index) + ")";
    }

    // Texts compare exactly (binary, no pad); MariaDB has no timestamp without its automatic updates.
    std::string columnType(const std::string& type) const override {
        return mayusculas_ascii(type.substr(0, 9)) == "TIMESTAMP" ? "datetime" + type.substr(9) : type;
    }
    std::string tableOptions() const override { return " DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_nopad_bin"; }

    bool isKeyConflict(const DatabaseError& e) const override {
        // 23000 with the duplicate-key codes (1062 a key, 1586 a key of a partitioned table).
        for (const auto& r : e.records())
            if (r.sqlState == "23000" && (r.nativeCode == 1062 || r.nativeCode == 1586)) return true;
        return Dialect::isKeyConflict(e);
    }

    // Connector/ODBC gives the server's and the client library's error numbers as native codes, most of
    // them under the general HY000.
    DbFailure failureOf(const std::vector<DiagRecord>& records) const override {
        for (const auto& r : records) {
            switch (r.nativeCode) {
                case 1045:  // access denied for the user (with or without a password)
                case 1698:
                    return DbFailure::WrongLogin;
                case 2002:  // cannot connect through the socket or over TCP, unknown host
                case 2003:
                case 2005:
                    return DbFailure::ServerDown;
                case 2006:  // server gone away, connection lost during a query, connection killed,
                case 2013:  // server shutting down, disconnected for inactivity
                case 1927:
                case 1053:
                case 4031:
                    return DbFailure::ConnectionLost;
                case 1205:  // lock wait timeout, deadlock
                case 1213:
                    return DbFailure::Locked;
                case 1021:  // disk full, table full
                case 1114:
                    return DbFailure::DiskFull;
                case 1146:  // table does not exist
                    return DbFailure::NoTable;
                case 1054:  // unknown column
                    return DbFailure::NoColumn;
                default:
                    break;
            }
        }
        return Dialect::failureOf(records);
    }

  private:
    std::string lockName(const std::string& name) const {
        return "concat('kalma:', md5(concat(database(), ':', " + quote(name) + ")))";
    }
};

}  // namespace

const Dialect& mariaDbDialect() {
    static const MariaDbDialect d;
    return d;
}

}  // namespace kalma
