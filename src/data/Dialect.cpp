// The dialect every engine starts from, the literal forms of the engines the program only writes
// literals for, and the choice of a dialect by engine or DBMS name.
#include "data/Dialect.h"

#include <charconv>
#include <cmath>

#include "data/DatabaseError.h"
#include "data/DialectEngines.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// Each row gives, in order, the engine, the date pattern, the date-and-time pattern, the day-count
// flag, the true and false literals and the double type. Row 2 feeds the Access dialect, and the
// other rows feed the plain dialects in forEngine.
const Dialect::Forms kForms[] = {
    {"INTERBASE", "MM/dd/yyyy", "MM/dd/yyyy HH:nn:ss", false, "'T'", "'F'", "DOUBLE PRECISION"},
    {"SQLSERVER", "MM/dd/yyyy", "MM/dd/yyyy HH:nn:ss", false, "'T'", "'F'", "DOUBLE PRECISION"},
    {"ACCESS", "", "", true, "-1", "0", "DOUBLE"},
    {"SYBASE", "yyyy-MM-dd HH:nn:ss", "yyyy-MM-dd HH:nn:ss", false, "", "", "DOUBLE PRECISION"},
    {"ORACLE", "DD/MM/YY", "DD/MM/YY HH:nn:ss", false, "'T'", "'F'", "DOUBLE PRECISION"},
    {"DEFAULT", "", "", false, "TRUE", "FALSE", "DOUBLE PRECISION"},
};
// This is the dialect of an empty or unknown engine: no date or boolean literal.
const Dialect::Forms kNoForms = {"", "", "", false, "", "", "DOUBLE PRECISION"};
const Dialect::Forms kDbf = {"DBF", "", "", false, "", "", "DOUBLE PRECISION"};
const Dialect::Forms kParadox = {"PARADOX", "", "", false, "", "", "DOUBLE PRECISION"};

// Access writes an empty text as one blank; the other engines of the table as two quotes.
class AccessDialect : public Dialect {
  public:
    using Dialect::Dialect;
    std::string quote(const std::string& s) const override { return s.empty() ? "' '" : Dialect::quote(s); }
};

// dBase tables keep field names of up to 10 characters.
class DbfDialect : public Dialect {
  public:
    DbfDialect() : Dialect(kDbf) {}
    // For example, "FECHA_ENTREGA" is kept as "FECHA_ENTR".
    std::string fieldName(const std::string& name) const override { return name.substr(0, 10); }
};

}  // namespace

// Names are compared exactly, so case matters. Each dialect is a function-local static built on
// first use and shared by every connection.
const Dialect& Dialect::forEngine(const std::string& engine) {
    if (engine == "SQLITE") return sqliteDialect();
    if (engine == "POSTGRESQL") return postgresDialect();
    if (engine == "MYSQL") return mariaDbDialect();
    static const AccessDialect access(kForms[2]);
    if (engine == "ACCESS") return access;
    static const DbfDialect dbf;
    if (engine == "DBF") return dbf;
    if (engine == "PARADOX") return paradox();
    static const Dialect others[] = {Dialect(kForms[0]), Dialect(kForms[1]), Dialect(kForms[3]),
                                     Dialect(kForms[4]), Dialect(kForms[5])};
    // This matches INTERBASE, SQLSERVER, SYBASE, ORACLE and DEFAULT by each dialect's own
    // engine().
    for (const auto& d : others)
        if (engine == d.engine()) return d;
    static const Dialect none(kNoForms);
    return none;
}

const Dialect& Dialect::paradox() {
    static const Dialect d(kParadox);
    return d;
}

const Dialect& Dialect::ofDatabaseFile() {
    return sqliteDialect();
}

std::string Dialect::engineForDriver(const std::string& driverDescription) {
    struct Row {
        const char* contains;
        const char* engine;
    };
    static const Row table[] = {
        {"ACCESS", "ACCESS"},        {"INTERBASE", "INTERBASE"},
        {"ADAPTIVE", "SYBASE"},      {"IB7", "INTERBASE"},
        {"SQL SERVER", "SQLSERVER"}, {"ORACLE", "ORACLE"},
        {"MYSQL", "MYSQL"},          {"DBASE", "DBF"},
        {"SQLITE", "SQLITE"},        {"POSTGRES", "POSTGRESQL"},
        {"MARIADB", "MYSQL"},        {"FIREBIRD", "INTERBASE"},
    };
    const std::string d = mayusculas_ascii(driverDescription);
    std::string engine;
    // No loop ends early. For a description that, once converted, holds both ACCESS and DBASE, the
    // later DBASE row wins and gives DBF.
    for (const auto& r : table)
        if (d.find(r.contains) != std::string::npos) engine = r.engine;
    return engine;
}

const Dialect* Dialect::forDbms(const std::string& dbmsName) {
    const std::string d = mayusculas_ascii(dbmsName);
    // SQLITE is tested first, then POSTGRES, then MARIADB or MYSQL, so a name holding two of them
    // gets the earlier one.
    if (d.find("SQLITE") != std::string::npos) return &sqliteDialect();
    if (d.find("POSTGRES") != std::string::npos) return &postgresDialect();
    if (d.find("MARIADB") != std::string::npos || d.find("MYSQL") != std::string::npos)
        return &mariaDbDialect();
    return nullptr;
}

std::string Dialect::dateLiteral(TDateTime f) const {
    if (forms_.dayNumber) {
        // The day count in fixed notation with "." whatever the user's locale says.
        char buf[400];
        // With 10 decimals, 45000.5 is written as "45000.5000000000".
        auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed, 10);
        return std::string(buf, r.ptr);
    }
    // A whole day count such as 45000.0 uses the date-only pattern, and 45000.25 uses the
    // date-and-time one.
    const bool hasTime = f - std::floor(f) != 0.0;
    const char* pattern = hasTime ? forms_.dateTime : forms_.dateOnly;
    // An engine without a pattern, such as DEFAULT, DBF or PARADOX, gets an empty literal.
    if (!*pattern) return {};
    return "'" + FormatDateTime(pattern, f) + "'";
}

// Each quote is doubled, so O'Brien becomes 'O''Brien'. Other characters pass unchanged.
std::string Dialect::quote(const std::string& s) const {
    std::string out = "'";
    out.reserve(s.size() + 2);
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string Dialect::indexProbe(const std::string&, const std::string&) const {
    return {};
}

DbFailure Dialect::failureOf(const std::vector<DiagRecord>& records) const {
    // Records are read in order, and the first one whose state falls in a known class decides.
    for (const auto& r : records) {
        const std::string& s = r.sqlState;
        if (s == "08S01" || s == "08003" || s == "08007") return DbFailure::ConnectionLost;
        if (s == "08001" || s == "HYT01") return DbFailure::ServerDown;
        if (s == "28000" || s == "28P01") return DbFailure::WrongLogin;
        if (s == "IM002") return DbFailure::NoDataSource;
        // ODBC's base table and column not found, and PostgreSQL's undefined table and column.
        if (s == "42S02" || s == "42P01") return DbFailure::NoTable;
        if (s == "42S22" || s == "42703") return DbFailure::NoColumn;
    }
    return DbFailure::Other;
}

// The base dialect recognises only the standard state, and engines override this to add their
// driver's codes.
bool Dialect::isKeyConflict(const DatabaseError& e) const {
    // 23505 is the standard's unique violation.
    for (const auto& r : e.records())
        if (r.sqlState == "23505") return true;
    return false;
}

}  // namespace kalma
