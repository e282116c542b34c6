// Literals, key reservation, column upkeep and validity stamps of the query object.
#include <charconv>
#include <cmath>

#include "data/Dialect.h"
#include "data/Odbc.h"
#include "data/TImpQuery.h"
#include "data/TablaNueva.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// The one savepoint name that reserve() sets, releases or rolls back to around each insert attempt
// made inside a transaction.
const char* kSavepoint = "kalma_reserva";

// Fixed notation with "." whatever the user's locale says.
std::string fixed(double v, int decimals) {
    // The buffer holds the widest finite double in fixed notation (309 integer digits, a sign and
    // a point) plus the 6 decimals FloatToStr asks for; to_chars writes no terminator, so r.ptr
    // marks the end.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

}  // namespace

const Dialect& TImpQuery::dialect() const {
    return Dialect::forEngine(Driver);
}

// Prefers the dialect chosen from what the driver reported when the current connection opened, and
// falls back to the configured Driver's dialect when there is no database or its connection is not
// open.
const Dialect& TImpQuery::connectionDialect() const {
    const odbc::Connection* c = Database ? Database->current() : nullptr;
    return c && c->isOpen() ? c->dialect() : dialect();
}

std::string TImpQuery::fecha_sql(TDateTime f) const {
    return dialect().dateLiteral(f);
}

std::string TImpQuery::bool_sql(bool valor) const {
    return dialect().boolLiteral(valor);
}

std::string TImpQuery::FloatToStr(double valor) {
    // "inf" or "nan" in a statement would be read as a column name, or worse: never written.
    if (!std::isfinite(valor))
        throw DatabaseError("Un número no finito no se puede escribir en una sentencia SQL");
    return fixed(valor, 6);
}

std::string TImpQuery::DoubleDef() const {
    return dialect().doubleType();
}

// The two flags are ignored; all quoting is left to the dialect.
std::string TImpQuery::StrQuoted(const std::string& s, bool, bool) const {
    return dialect().quote(s);
}

// Backticks and single quotes are dropped, not escaped; double quotes become spaces when
// ReplaceQuote is set. With btrim, ("  O'Hara ", false, true) drops the quote to get "  OHara ",
// trims it to "OHara" and answers 'OHara'. A text of only spaces is not trimmed, because
// find_first_not_of finds nothing.
std::string StrQuotedClean(const std::string& s, bool ReplaceQuote, bool btrim) {
    std::string t;
    for (char c : s) {
        if (c == '`' || c == '\'') continue;
        t += (ReplaceQuote && c == '"') ? ' ' : c;
    }
    if (btrim) {
        const size_t b = t.find_first_not_of(' ');
        if (b != std::string::npos) t = t.substr(b, t.find_last_not_of(' ') - b + 1);
    }
    return "'" + t + "'";
}

// Answers 0 for anything that is not exactly eight digits, or whose digits make no valid date (for
// example month 13). The digit check runs first, so stoi never sees a non-digit.
TDateTime TImpQuery::strYYYYMMDDtodate(const std::string& s) {
    if (s.size() != 8) return 0;
    for (char c : s)
        if (c < '0' || c > '9') return 0;
    TDateTime d = 0;
    if (!TryEncodeDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)), std::stoi(s.substr(6, 2)), d))
        return 0;
    return d;
}

// Opens, reads and closes the query, so whatever result the query held before is gone.
int TImpQuery::readMax(const std::string& Tabla, const std::string& key) {
    Abro({"SELECT MAX(" + key + ") AS MaxCodigo From " + Tabla});
    const int n = FieldByName("MaxCodigo").AsInteger();
    Close();
    return n;
}

// Inserts a row holding only key n and answers the key that went in. On a key conflict it tries
// again, with MAX+1 reread when rereadMax is set and with n+1 otherwise; any other error is
// rethrown at once. For example, with n=10, rereadMax false and keys 10 and 11 taken, the third
// attempt inserts 12, provided kMaxKeyConflicts allows three attempts. After kMaxKeyConflicts
// conflicts the last one is rethrown.
int TImpQuery::reserve(const std::string& Tabla, const std::string& key, int n, bool rereadMax, bool stamp) {
    // Inside a transaction a failed insert must not spoil the work around it, so each attempt runs
    // inside a savepoint.
    const bool inTransaction = Database && Database->InTransaction();
    const Dialect& d = connectionDialect();
    for (int conflicts = 0;; ++conflicts) {
        // The first attempt uses the caller's n; MAX is only read again after a conflict.
        if (rereadMax && conflicts > 0) n = readMax(Tabla, key) + 1;
        const std::string insert =
            "INSERT INTO " + Tabla + " (" + key + ") Values (\r\n" + std::to_string(n) + ")";
        if (inTransaction) execRaw(d.savepoint(kSavepoint));
        try {
            if (stamp) {
                Ejecuto({"INSERT INTO " + Tabla + " (" + key + ") Values (", std::to_string(n) + ")"});
            } else {
                execRaw(insert);
            }
            if (inTransaction) execRaw(d.releaseSavepoint(kSavepoint));
            return n;
        } catch (const DatabaseError& e) {
            // The transaction is brought back to before the failed insert whether the loop then
            // retries or rethrows.
            if (inTransaction) tryExecRaw(d.rollbackToSavepoint(kSavepoint));
            // Only a taken key is worth another try; anything else is the caller's to see.
            if (!d.isKeyConflict(e) || conflicts + 1 >= kMaxKeyConflicts) throw;
            // With rereadMax, the next pass's MAX+1 already moves past the taken key.
            if (!rereadMax) ++n;
        }
    }
}

// Without a layer the answer is 0. A nonzero ValorID is forced: any row holding it is deleted, the
// key is inserted again and ValorID is returned. Otherwise a key is reserved starting from MAX+1.
int TImpQuery::ProximoCodigo(const std::string& Tabla, int ValorID, const std::string& nombre_clave) {
    if (!hasLayer()) return 0;
    const int n = readMax(Tabla, nombre_clave) + 1;
    if (ValorID != 0) {
        Ejecuto({"delete from " + Tabla, "where " + nombre_clave + " = " + std::to_string(ValorID)});
        Ejecuto({"INSERT INTO " + Tabla + " (" + nombre_clave + ") Values (", std::to_string(ValorID) + ")"});
        Close();
        sql_.Clear();
        return ValorID;
    }
    Close();
    return reserve(Tabla, nombre_clave, n, false, true);
}

// Works like ProximoCodigo, but sends the forced delete and insert as raw text, and reads MAX in a
// different way on a remote or a direct connection.
int TImpQuery::ProximoCodigoNombre(const std::string& Tabla, const std::string& campo, int ValorID) {
    if (!hasLayer()) return 0;
    if (ValorID != 0) {
        execRaw("delete from " + Tabla + "\r\nwhere " + campo + " = " + std::to_string(ValorID));
        execRaw("INSERT INTO " + Tabla + " (" + campo + ") Values (\r\n" + std::to_string(ValorID) + ")");
        return ValorID;
    }
    if (remote()) return reserve(Tabla, campo, readMax(Tabla, campo) + 1, true, false);
    // The direct form runs on the layer's own statement: no parameters, no stamps.
    odbc::Statement& st = statement();
    st.execute("SELECT MAX(" + campo + ") AS MaxCodigo From " + Tabla);
    std::optional<std::string> v;
    if (st.fetch()) v = st.get(0);
    st.closeCursor();
    // The raw text is wrapped in a temporary integer field so it converts exactly as a query field
    // would; an empty table's NULL arrives as nullopt.
    TFieldDef def{"MaxCodigo", ftInteger, 0};
    const int n = TField(&def, &v).AsInteger() + 1;
    return reserve(Tabla, campo, n, true, false);
}

// Maps the field type to a column type and answers whether the ALTER succeeded: (ftString, 40)
// adds "varchar(40)", and ftDateTime adds a date column. Unsupported types answer false without
// touching the database, and the last argument is ignored.
bool TImpQuery::verificar_campo(const std::string& campo, const std::string& tabla, TFieldType Tipo_dato,
                                int largo, const std::string&) {
    std::string type;
    switch (Tipo_dato) {
        case ftString:
            type = "varchar(" + std::to_string(largo) + ")";
            break;
        case ftInteger:
            type = "integer";
            break;
        case ftFloat:
            type = DoubleDef();
            break;
        case ftDateTime:
            type = "date";
            break;
        default:
            return false;
    }
    return execLines({"alter table " + tabla + " add " + campo + " " + type});
}

bool TImpQuery::verificar_campo_existencia(const std::string& campo, const std::string& tabla,
                                           TFieldType Tipo_dato, int largo,
                                           const std::string& Condicion_where) {
    // A select of the column that reads no row succeeds exactly when the column exists; when it fails for
    // another reason than a missing column or table, adding the column would not help.
    if (hasLayer()) {
        try {
            execRaw(dialect().columnProbe(tabla, campo));
            return true;
        } catch (const DatabaseError& e) {
            if (!e.isMissingObject()) return false;
        }
    }
    // Without a layer there is no probe, so the answer is whether the alter itself succeeds.
    return verificar_campo(campo, tabla, Tipo_dato, largo, Condicion_where);
}

// String values are quoted by the dialect, while numbers go in as the caller's text, unchecked. An
// empty number text, or any other type, answers false.
bool TImpQuery::set_value_for_all(const std::string& campo, const std::string& tabla,
                                  const std::string& value, TFieldType Tipo_dato) {
    std::string literal;
    switch (Tipo_dato) {
        case ftString:
            literal = StrQuoted(value);
            break;
        case ftInteger:
        case ftFloat:
            literal = value;
            break;
        default:
            return false;
    }
    if (literal.empty()) return false;
    return execLines({"update " + tabla + " set " + campo + " = " + literal});
}

// Answers whether cached data of the table is still current, by comparing its stamp in
// TABLESUPDATE with LastUpdate. A newer stamp is remembered and the answer is false, so the caller
// reads the data again. With ValidarUpdate off the answer is always true, and an empty table name
// always answers false.
bool TImpQuery::Datos_Vigentes(const std::string& tabla) {
    if (!ValidarUpdate) return true;
    if (tabla.empty()) return false;
    std::string stamp;
    bool opened = true;
    try {
        Abro({"select vigencia from TABLESUPDATE", "where tabla=" + StrQuoted(tabla)});
    } catch (const DatabaseError&) {
        opened = false;
    }
    if (!opened) {
        Close();
        // A database where the stamps cannot be kept still answers: the data is then read again each time.
        try {
            if (Database)
                creo_tabla_entera(*Database, "TABLESUPDATE", [](const std::string& t) {
                    return std::vector<std::string>{
                        "create table " + t + " (tabla varchar(100), vigencia varchar(20))",
                        "create unique index TABLESUPDATEpx on " + t + " (tabla)"};
                });
        } catch (const DatabaseError&) {
        }
        stamp = FormatDateTime("yyyyMMddHHnnsszzz", Now());
    } else if (Eof()) {
        Close();
        stamp = FormatDateTime("yyyyMMddHHnnsszzz", Now());
        // A table with no stamp row gets one now; the new stamp is later than any stamp already
        // read, so the data is read.
        Seteo_Vigencia(tabla, stamp);
    } else {
        stamp = FieldByName("vigencia").AsString();
        Close();
    }
    // Stamps are zero-padded digits of fixed width, most significant field first, so text order is
    // time order.
    if (stamp <= LastUpdate) return true;
    LastUpdate = stamp;
    return false;
}

// The insert creates the row when it is missing. When the row exists the unique index refuses the
// insert, execLines swallows that failure, and the update then sets the stamp either way.
// TABLESUPDATE is never stamped itself.
void TImpQuery::Seteo_Vigencia(const std::string& tabla, const std::string& Vigencia) {
    if (!ValidarUpdate || mayusculas_ascii(tabla) == "TABLESUPDATE") return;
    const std::string stamp = Vigencia.empty() ? FormatDateTime("yyyyMMddHHnnsszzz", Now()) : Vigencia;
    execLines({"insert into TABLESUPDATE (tabla) values (" + StrQuoted(tabla) + ")"});
    execLines({"update TABLESUPDATE set vigencia=" + StrQuoted(stamp), "where tabla=" + StrQuoted(tabla)});
}

// Turns a DatabaseError into false and closes the query on both paths.
bool TImpQuery::execLines(const std::vector<std::string>& lines) {
    try {
        Ejecuto(lines);
        Close();
        return true;
    } catch (const DatabaseError&) {
        Close();
        return false;
    }
}

}  // namespace kalma
