/*
 * Runs SQL statements through an ODBC connection or the remote data service and reads their rows
 * as text values. The statement lines live in a TStrings whose change hook closes the query, so
 * editing the text ends any open result. SetActive substitutes the ParamByName values. It then
 * either loads the service's reply, or executes locally and holds every row (the ADO kind) or one
 * fetched row at a time (forward-only). Eof, Next, Field and FieldByName read whichever of the two
 * is in use. ExecSQL and execRaw run statements that give no rows, and appendLog keeps a log of
 * statement texts for the whole process.
 */
#include "data/TImpQuery.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <deque>
#include <mutex>

#include "data/Dialect.h"
#include "data/Odbc.h"
#include "data/TDBRequest.h"
#include "services/Utilidades.h"
#include "services/XmlLector.h"

namespace kalma {
namespace {

// Field names compare without regard to ASCII case, without a call into the C library per character.
char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool iequals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_upper(x) == ascii_upper(y);
           });
}

TFieldType fieldType(const odbc::ColumnInfo& c) {
    switch (c.kind) {
        case odbc::ColumnKind::Text:
            // A text column reported with no length (0 or less), or longer than 8000, becomes a
            // memo; exactly 8000 stays a string.
            return c.size > 8000 || c.size <= 0 ? ftMemo : ftString;
        case odbc::ColumnKind::Integer:
            // Any integer SQL type other than SMALLINT and BIGINT maps to ftInteger.
            if (c.sqlType == odbc::kSqlSmallInt) return ftSmallint;
            return c.sqlType == odbc::kSqlBigInt ? ftLargeint : ftInteger;
        case odbc::ColumnKind::Float:
            return ftFloat;
        case odbc::ColumnKind::Date:
            return ftDate;
        case odbc::ColumnKind::Time:
            return ftTime;
        case odbc::ColumnKind::DateTime:
            return ftDateTime;
        case odbc::ColumnKind::Boolean:
            return ftBoolean;
        case odbc::ColumnKind::Binary:
            return ftBlob;
        // Any kind not listed maps to ftUnknown.
        default:
            return ftUnknown;
    }
}

// The log and its lock are shared by every query in the process.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::deque<std::string>& logStore() {
    static std::deque<std::string> l;
    return l;
}

}  // namespace

// ---- statement lines ----

void TStrings::Clear() {
    lines_.clear();
    // The hook runs on each Clear and each Add; on a query's lines, that closes the query once per
    // call.
    if (OnChange) OnChange();
}

void TStrings::Add(const std::string& line) {
    lines_.push_back(line);
    if (OnChange) OnChange();
}

std::string TStrings::Text() const {
    std::string t;
    // Every line, the last included, ends in CRLF, and no lines give an empty text.
    for (const auto& l : lines_) {
        t += l;
        t += "\r\n";
    }
    return t;
}

void TStrings::SetText(const std::string& text) {
    lines_.clear();
    size_t start = 0;
    while (start < text.size()) {
        // CR, LF and CRLF each end a line, with CRLF counting once: "a\r\n\r\nb" gives "a", "" and
        // "b". A final break adds no empty line, and the hook runs once for the whole text.
        size_t e = text.find_first_of("\r\n", start);
        if (e == std::string::npos) e = text.size();
        lines_.push_back(text.substr(start, e - start));
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        start = e + 1;
    }
    if (OnChange) OnChange();
}

// ---- fields ----

std::int64_t TField::AsLargeInt() const {
    // Leading and trailing spaces are ignored and a leading '+' is skipped. Whole-integer text is
    // read exactly. Otherwise the leading number is read as a double and rounded half away from
    // zero, so "2.5" gives 3 and "-2.5" gives -3. Text with no number gives 0.
    if (IsNull()) return 0;
    const std::string& s = **value_;
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return 0;
    const char* first = s.data() + b;
    const char* last = s.data() + s.find_last_not_of(' ') + 1;
    if (*first == '+') ++first;
    std::int64_t v = 0;
    auto r = std::from_chars(first, last, v);
    if (r.ec == std::errc() && r.ptr == last) return v;
    double d = 0;
    auto rd = std::from_chars(first, last, d);
    if (rd.ec == std::errc()) return static_cast<std::int64_t>(d < 0 ? d - 0.5 : d + 0.5);
    return 0;
}

double TField::AsFloat() const {
    if (IsNull()) return 0;
    const std::string& s = **value_;
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return 0;
    const char* first = s.data() + b;
    if (*first == '+') ++first;
    double d = 0;
    auto r = std::from_chars(first, s.data() + s.size(), d);
    // The number is read up to its end. When a ',' follows, that comma is turned into '.' and the
    // text read again: "3,75" first gives 3, then 3.75. Anything unreadable gives 0.
    if (r.ec == std::errc() && r.ptr < s.data() + s.size() && *r.ptr == ',') {
        // A driver that writes numbers with the user's decimal comma (psqlODBC under such a locale).
        std::string punto(first, s.data() + s.size());
        punto[static_cast<size_t>(r.ptr - first)] = '.';
        r = std::from_chars(punto.data(), punto.data() + punto.size(), d);
    }
    return r.ec == std::errc() ? d : 0;
}

Variant TField::AsVariant() const {
    if (IsNull()) return std::monostate{};
    // The variant's type follows the column: integer kinds as int64, floating and decimal kinds as
    // double, and every other kind as its text. NULL gives the empty variant.
    switch (def_->DataType) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftLargeint:
        case ftAutoInc:
            return AsLargeInt();
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return AsFloat();
        default:
            return **value_;
    }
}

// ---- the query ----

TImpQuery::TImpQuery(DBConn* Db, bool UniDirectional)
    : Driver(Db ? Db->TipoMotor() : std::string()),
      Tipo(Db ? Db->tipo : BDUnDefined),
      Database(Db),
      uniDirectional_(UniDirectional) {
    // Any change to the statement lines closes an open result.
    sql_.OnChange = [this] { Close(); };
}

TImpQuery::~TImpQuery() = default;

odbc::Statement& TImpQuery::statement() {
    odbc::Connection* c = Database ? Database->current() : nullptr;
    if (!c || !c->isOpen()) throw DatabaseError("No hay conexion abierta con la base de datos");
    // A new statement is made when none exists, or when the connection's generation differs from
    // the one it was made on. A reconnect therefore never reuses a handle from the old connection.
    // The FireDac kind gets a forward-only statement.
    if (!stmt_ || stmtGeneration_ != Database->generation()) {
        stmt_ = std::make_unique<odbc::Statement>(*c);
        stmtGeneration_ = Database->generation();
        if (Tipo == BDFireDac) stmt_->setForwardOnly();
    }
    return *stmt_;
}

void TImpQuery::SetSQL(const std::vector<std::string>& lines) {
    // Identical lines leave an open result untouched. Otherwise the query is closed once, and the
    // hook is held aside while the lines are rebuilt so it does not fire per line; it is then put
    // back.
    if (lines == sql_.Lines()) return;
    Close();
    auto keep = std::move(sql_.OnChange);
    sql_.OnChange = nullptr;
    sql_.Clear();
    for (const auto& l : lines) sql_.Add(l);
    sql_.OnChange = std::move(keep);
}

void TImpQuery::Abro(const std::vector<std::string>& lines) {
    setLines(lines);
    Open();
}

void TImpQuery::Ejecuto(const std::vector<std::string>& lines) {
    setLines(lines);
    ExecSQL();
}

void TImpQuery::setLines(const std::vector<std::string>& lines) {
    // Close runs here and again through the hook on each Clear and Add; the later calls find
    // nothing open.
    Close();
    sql_.Clear();
    for (const auto& l : lines) sql_.Add(l);
}

std::string TImpQuery::substitutedText() const {
    std::vector<std::string> lines = sql_.Lines();
    // Each "NAME=value" entry replaces every ":NAME" in every line, compared upper-cased and
    // inserted as plain text with no quoting. Entry "cod=5" turns "where codigo = :COD" into
    // "where codigo = 5". Entries apply in order, so of two entries with one name the first wins.
    // An entry without '=' replaces its name with nothing.
    for (const auto& p : params_) {
        const size_t eq = p.find('=');
        const std::string name = ":" + mayusculas_ascii(p.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : p.substr(eq + 1);
        for (auto& line : lines) {
            std::string out;
            const std::string u = mayusculas_ascii(line);
            size_t i = 0;
            while (i < line.size()) {
                if (u.compare(i, name.size(), name) == 0) {
                    out += value;
                    i += name.size();
                } else {
                    out += line[i++];
                }
            }
            line = std::move(out);
        }
    }
    std::string t;
    for (const auto& l : lines) t += l + "\r\n";
    return t;
}

void TImpQuery::SetActive(bool on) {
    if (!on) {
        // Closing clears the parameters; opening does not, so they stay for the next open.
        params_.clear();
        Close();
        return;
    }
    // An open query, or one without a layer, is left as is.
    if (active_ || !hasLayer()) return;
    const std::string text = substitutedText();
    if (remote()) {
        openRemote(text);
        return;
    }
    odbc::Statement& st = statement();
    st.execute(text);
    // The substituted text is kept for RecordCount and copio_a_memTable.
    openedText_ = text;
    defs_.clear();
    for (const auto& c : st.columns()) defs_.push_back({c.name, fieldType(c), static_cast<int>(c.size)});
    rows_.clear();
    pos_ = 0;
    active_ = true;
    // The ADO kind uses a client-side cursor: it holds every row and knows their count.
    buffered_ = Tipo == BDAdo;
    // A statement with no columns opens at its end.
    if (defs_.empty()) {
        eof_ = true;
        return;
    }
    if (buffered_) {
        // Reads every row and frees the cursor, so Next only moves pos_.
        while (st.fetch()) {
            Row r(defs_.size());
            for (size_t i = 0; i < defs_.size(); ++i) r[i] = st.get(static_cast<int>(i));
            rows_.push_back(std::move(r));
        }
        st.closeCursor();
        eof_ = rows_.empty();
    } else {
        // Forward-only: rows_ holds the current row alone, refilled by fetchRow.
        rows_.resize(1);
        fetchRow();
    }
}

void TImpQuery::fetchRow() {
    odbc::Statement& st = *stmt_;
    // At the end, rows_[0] keeps the last row read; Last relies on that.
    if (!st.fetch()) {
        eof_ = true;
        return;
    }
    Row& r = rows_[0];
    r.assign(defs_.size(), std::nullopt);
    for (size_t i = 0; i < defs_.size(); ++i) r[i] = st.get(static_cast<int>(i));
    eof_ = false;
}

void TImpQuery::Close() {
    // Only an open result has a cursor to close. buffered_ is left as it was, and Eof answers true
    // through active_.
    if (active_ && stmt_) stmt_->closeCursor();
    active_ = false;
    rows_.clear();
    pos_ = 0;
    eof_ = true;
}

bool TImpQuery::Eof() const {
    if (!active_) return true;
    return buffered_ ? pos_ >= rows_.size() : eof_;
}

void TImpQuery::Next() {
    if (Eof()) return;
    if (buffered_)
        ++pos_;
    else
        fetchRow();
}

void TImpQuery::Last() {
    if (!active_ || Eof()) return;
    // The statement text is logged here for every kind except BDSqlConn.
    if (log && Tipo != BDSqlConn) appendLog(sql_.Text());
    if (buffered_) {
        pos_ = rows_.size() - 1;
        return;
    }
    // Fetches to the end, copying each row before the next fetch. It then puts the last row back
    // and clears eof_ so Field reads it.
    Row last = rows_[0];
    while (!eof_) {
        last = rows_[0];
        fetchRow();
    }
    rows_[0] = std::move(last);
    eof_ = false;
    // A forward-only cursor cannot move past its end and back; the last row stays readable.
}

int TImpQuery::RecordCount() {
    // An inactive query counts 0.
    if (!active_ || !hasLayer()) return 0;
    if (buffered_) return static_cast<int>(rows_.size());
    // A second statement counts the rows, so this cursor keeps its place.
    odbc::Statement counter(*Database->current());
    // The count runs on the substituted text the result was opened with. No row back, or a NULL
    // count, gives 0.
    counter.execute(RecordCountStatement(openedText_));
    if (!counter.fetch()) return 0;
    TFieldDef def{"", ftInteger, 0};
    std::optional<std::string> v = counter.get(0);
    return TField(&def, &v).AsInteger();
}

std::string TImpQuery::FieldNameFor(const std::string& Name) const {
    return dialect().fieldName(Name);
}

int TImpQuery::FieldIndex(const std::string& FieldName) const {
    const std::string n = FieldNameFor(FieldName);
    // The dialect translates the name first, then it is compared ignoring ASCII case; the first
    // match wins.
    for (size_t i = 0; i < defs_.size(); ++i)
        if (iequals(defs_[i].Name, n)) return static_cast<int>(i);
    return -1;
}

bool TImpQuery::HasField(const std::string& FieldName) const {
    return FieldIndex(FieldName) >= 0;
}

TField TImpQuery::Field(int i) const {
    const size_t k = static_cast<size_t>(i);
    // At the end, or when closed, the field has its definition and a null value. An index outside
    // the columns makes at() throw std::out_of_range.
    if (Eof()) return TField(&defs_.at(k), nullptr);
    const Row& r = buffered_ ? rows_[pos_] : rows_[0];
    return TField(&defs_.at(k), &r[k]);
}

TField TImpQuery::FieldByName(const std::string& FieldName) const {
    const int i = FieldIndex(FieldName);
    // The message names the translated field.
    if (i < 0) throw DatabaseError("Campo no encontrado: " + FieldNameFor(FieldName));
    return Field(i);
}

void TImpQuery::GetFieldNames(std::vector<std::string>& List) const {
    // Names are appended; List is not cleared first.
    for (const auto& d : defs_) List.push_back(d.Name);
}

void TImpQuery::ParamByName(const std::string& Param, const std::string& Value) {
    // Entries accumulate until SetActive(false), and substitution applies them in the order added.
    params_.push_back(Param + "=" + Value);
}

std::string TImpQuery::ExecSQL() {
    if (!hasLayer()) return {};
    // The lines run as written; only SetActive applies ParamByName values. Every text is logged
    // when log is set, and the current result is dropped.
    const std::string text = sql_.Text();
    if (log) appendLog(text);
    active_ = false;
    rows_.clear();
    if (remote()) {
        // The remote kind answers the reply's XML text; a failure has already been raised.
        std::string reply = execRemote(text);
        if (ValidarUpdate) {
            // With ValidarUpdate, the table named by an UPDATE, DELETE or INSERT is passed to
            // Seteo_Vigencia, as after the local run below.
            const std::string table = ChangedTable(text);
            if (!table.empty()) Seteo_Vigencia(table, "");
        }
        return reply;
    }
    // statement() raises DatabaseError when no connection is open; the local run answers an empty
    // text.
    statement().execute(text);
    statement().closeCursor();
    if (ValidarUpdate) {
        const std::string table = ChangedTable(text);
        if (!table.empty()) Seteo_Vigencia(table, "");
    }
    return {};
}

void TImpQuery::execRaw(const std::string& sql) {
    // Unlike ExecSQL, this neither logs, drops the current result, nor reports the changed table.
    if (remote()) {
        execRemote(sql);
        return;
    }
    odbc::Statement& st = statement();
    st.execute(sql);
    st.closeCursor();
}

bool TImpQuery::tryExecRaw(const std::string& sql) {
    try {
        // Only DatabaseError becomes false; any other exception passes through.
        execRaw(sql);
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

TDBRequest& TImpQuery::request(const std::string& text) {
    // Needs a connected Database with a request object. That one request is shared, and its Query
    // is replaced on each call.
    TDBRequest* r = Database && Database->IsConnected() ? Database->WebRequest() : nullptr;
    if (!r) throw DatabaseError("No hay conexion abierta con el servicio de datos");
    r->Query.clear();
    // The text's lines, as the statement lines hold them.
    size_t start = 0;
    // Splits on CRLF only: "a\r\nb\r\n" gives "a" and "b", with the final break adding no line. A
    // lone LF stays inside its line.
    while (start < text.size()) {
        size_t e = text.find("\r\n", start);
        if (e == std::string::npos) e = text.size();
        r->Query.push_back(text.substr(start, e - start));
        start = e + 2;
    }
    return *r;
}

void TImpQuery::openRemote(const std::string& text) {
    const auto reply = request(text).Run(DbActive);
    // A statement the service could not run is its error, never an empty result.
    if (const int error = replyError(reply.get())) throw replyFailure(reply.get(), error);
    // Every row of the reply is held, so a remote result is always buffered.
    loadResultSet(reply.get(), defs_, rows_);
    openedText_ = text;
    pos_ = 0;
    active_ = true;
    buffered_ = true;
    eof_ = rows_.empty();
}

std::string TImpQuery::execRemote(const std::string& text) {
    // The reply says whether the statement ran: a failure (a taken key among them) is raised as the other
    // kinds raise it, never taken for success.
    std::string reply;
    const auto root = request(text).Run(DbExecSql, &reply);
    if (const int error = replyError(root.get())) throw replyFailure(root.get(), error);
    return reply;
}

void TImpQuery::copio_a_memTable(MemTable& Tabla) {
    // Definitions are copied and the table marked active even when the query is closed, which
    // leaves it with columns and no rows.
    Tabla.FieldDefs = defs_;
    Tabla.Rows.clear();
    Tabla.Active = true;
    if (!active_) return;
    if (buffered_) {
        Tabla.Rows = rows_;
        return;
    }
    // A forward-only cursor starts over by running its statement again.
    const std::string text = openedText_;
    // The rerun is read to its end and its cursor freed, so the query itself stays closed after
    // the copy.
    Close();
    odbc::Statement& st = statement();
    st.execute(text);
    while (st.fetch()) {
        Row r(defs_.size());
        for (size_t i = 0; i < defs_.size(); ++i) r[i] = st.get(static_cast<int>(i));
        Tabla.Rows.push_back(std::move(r));
    }
    st.closeCursor();
}

void TImpQuery::CopyToMemTable(MemTable& Destination) {
    // Other kinds leave Destination unchanged.
    if (Tipo == BDFireDac) copio_a_memTable(Destination);
}

std::string TImpQuery::RecordCountStatement(const std::string& statementText) {
    // The statement is counted as it stands, never cut apart: its sub-queries, literals, line breaks and
    // comments stay what they are, and the count is that of the rows it gives. Only a final ";" would end
    // the derived table early.
    std::string inner = statementText;
    // Trailing blanks and semicolons are removed in any mix: "select * from t ;\r\n" becomes
    // "select count(*) from (\nselect * from t\n) kalma_cuenta".
    while (!inner.empty() && (std::isspace(static_cast<unsigned char>(inner.back())) || inner.back() == ';'))
        inner.pop_back();
    // The line breaks keep a closing comment from taking the parenthesis; PostgreSQL wants the derived
    // table named.
    return "select count(*) from (\n" + inner + "\n) kalma_cuenta";
}

std::string TImpQuery::ChangedTable(const std::string& statementText) {
    std::string t;
    // Tabs and line breaks become spaces, and runs of spaces collapse to one before upper-casing.
    for (char c : statementText) t += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    for (size_t p; (p = t.find("  ")) != std::string::npos;) t.erase(p, 1);
    const size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    t = mayusculas_ascii(t.substr(b, t.find_last_not_of(' ') - b + 1));
    std::vector<std::string> pieces;
    std::string cur;
    bool quoted = false;
    // Splits on spaces outside double quotes and drops the quotes: insert into "Mis Datos" values
    // gives INSERT, INTO, MIS DATOS, VALUES.
    for (char c : t) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ' ' && !quoted) {
            pieces.push_back(cur);
            cur.clear();
        } else
            cur += c;
    }
    pieces.push_back(cur);
    auto piece = [&](size_t i) { return i < pieces.size() ? pieces[i] : std::string(); };
    // UPDATE names its table second; DELETE FROM and INSERT INTO name it third. Any other
    // statement answers empty, so nothing is marked.
    if (pieces[0] == "UPDATE") return piece(1);
    if (pieces[0] == "DELETE" || pieces[0] == "INSERT") return piece(2);
    return {};
}

void TImpQuery::appendLog(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex());
    // The oldest entries go first once the store passes 500. With two added per call it holds at
    // most 502, and a timestamp can leave before its text.
    auto& l = logStore();
    while (l.size() > 500) l.pop_front();
    l.push_back(FormatDateTime("dd/MM/yyyy - HH:nn:ss", Now()));
    l.push_back(text);
}

std::vector<std::string> TImpQuery::LogLines() {
    std::lock_guard<std::mutex> lock(logMutex());
    // The copy is taken under the lock, so later appends do not change it.
    return {logStore().begin(), logStore().end()};
}

}  // namespace kalma
