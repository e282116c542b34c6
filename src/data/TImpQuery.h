#pragma once
// The query object: every statement of the system goes through one. Statement lines are set, then the
// query is opened and walked (Eof, FieldByName, Next) or executed (ExecSQL). It also writes the
// engine-dependent literals and keeps keys, columns and validity stamps.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "data/DBConn.h"
#include "data/DatabaseError.h"
#include "data/MemTable.h"
#include "services/DateTime.h"

namespace kalma {

class Dialect;
class TDBRequest;

namespace odbc {
class Statement;
}

// Statement lines; any change notifies the owner (which closes its rows).
class TStrings {
  public:
    void Clear();
    void Add(const std::string& line);
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int i) const { return lines_[static_cast<size_t>(i)]; }
    // The lines joined, each ended by CR LF.
    std::string Text() const;
    void SetText(const std::string& text);
    const std::vector<std::string>& Lines() const { return lines_; }
    std::function<void()> OnChange;

  private:
    std::vector<std::string> lines_;
};

using Variant = std::variant<std::monostate, std::int64_t, double, std::string>;

// One field of the current row, read as text, integer, float or variant. NULL reads as "" and 0.
class TField {
  public:
    TField(const TFieldDef* def, const std::optional<std::string>* value) : def_(def), value_(value) {}
    const std::string& FieldName() const { return def_->Name; }
    bool IsNull() const { return !value_ || !value_->has_value(); }
    std::string AsString() const { return IsNull() ? std::string() : **value_; }
    int AsInteger() const { return static_cast<int>(AsLargeInt()); }
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    Variant AsVariant() const;

  private:
    const TFieldDef* def_;
    const std::optional<std::string>* value_;
};

class TImpQuery {
  public:
    TImpQuery(DBConn* Db, bool UniDirectional = false);
    ~TImpQuery();
    TImpQuery(const TImpQuery&) = delete;
    TImpQuery& operator=(const TImpQuery&) = delete;

    TStrings& SQL() { return sql_; }
    void SetSQL(const std::vector<std::string>& lines);
    // Closes the query, sets `lines` as its statement and opens it; unlike SetSQL, the same lines are run
    // again.
    void Abro(const std::vector<std::string>& lines);
    // Closes the query, sets `lines` as its statement and executes it (ExecSQL).
    void Ejecuto(const std::vector<std::string>& lines);

    bool Active() const { return active_; }
    void SetActive(bool on);
    void Open() { SetActive(true); }
    void Close();
    void Disconnect() { Close(); }

    bool Eof() const;
    void Next();
    void Last();
    int RecordCount();

    TField FieldByName(const std::string& FieldName) const;
    // The position of the named field among the row's columns (as FieldByName finds it), or -1; a caller
    // that walks many rows looks its fields up once and reads them by position.
    int FieldIndex(const std::string& FieldName) const;
    TField Field(int i) const;
    std::string FieldNameFor(const std::string& Name) const;  // the name FieldByName would use
    bool HasField(const std::string& FieldName) const;
    const std::vector<TFieldDef>& FieldDefs() const { return defs_; }
    void GetFieldNames(std::vector<std::string>& List) const;

    // Runs a statement that returns no rows. Pending parameters are not substituted.
    std::string ExecSQL();
    void ParamByName(const std::string& Param, const std::string& Value);
    const std::vector<std::string>& Parameters() const { return params_; }

    void copio_a_memTable(MemTable& Tabla);
    void CopyToMemTable(MemTable& Destination);

    // Engine-dependent literals, written by the dialect of the engine named by Driver.
    const Dialect& dialect() const;
    std::string fecha_sql(TDateTime f) const;
    std::string bool_sql(bool valor) const;
    static std::string FloatToStr(double valor);
    std::string DoubleDef() const;
    std::string StrQuoted(const std::string& s, bool ReplaceQuote = true, bool btrim = true) const;
    static TDateTime strYYYYMMDDtodate(const std::string& s);

    // Keys, columns and validity stamps.
    int ProximoCodigo(const std::string& Tabla, int ValorID, const std::string& nombre_clave);
    int ProximoCodigoNombre(const std::string& Tabla, const std::string& campo, int ValorID);
    bool verificar_campo(const std::string& campo, const std::string& tabla, TFieldType Tipo_dato, int largo,
                         const std::string& Condicion_where = "");
    bool verificar_campo_existencia(const std::string& campo, const std::string& tabla, TFieldType Tipo_dato,
                                    int largo, const std::string& Condicion_where = "");
    bool set_value_for_all(const std::string& campo, const std::string& tabla, const std::string& value,
                           TFieldType Tipo_dato);
    bool Datos_Vigentes(const std::string& tabla);
    void Seteo_Vigencia(const std::string& tabla, const std::string& Vigencia = "");

    // The count statement used for RecordCount by the kinds that cannot count their rows.
    static std::string RecordCountStatement(const std::string& statementText);
    // The table an insert, update or delete changes (upper case), or empty.
    static std::string ChangedTable(const std::string& statementText);

    // The statement log: off unless turned on; shared by all query objects, at most 500 lines kept.
    static std::vector<std::string> LogLines();
    bool log = false;

    std::string Driver;
    TDBAccess Tipo;
    DBConn* Database;
    bool ValidarUpdate = false;
    std::string LastUpdate;

    // How many reservation inserts in a row may fail for a taken key before ProximoCodigo gives up.
    static constexpr int kMaxKeyConflicts = 1000;

  private:
    // The kinds that run statements: the ODBC ones and the remote data service.
    bool hasLayer() const { return Tipo == BDAdo || Tipo == BDSqlConn || Tipo == BDFireDac || remote(); }
    bool remote() const { return Tipo == BdWebData; }
    // The remote kind: the request object of the connected service, with the statement's lines.
    TDBRequest& request(const std::string& text);
    void openRemote(const std::string& text);
    std::string execRemote(const std::string& text);
    odbc::Statement& statement();
    void setLines(const std::vector<std::string>& lines);
    // The dialect the open connection chose when it connected (transactions, errors), or dialect().
    const Dialect& connectionDialect() const;
    void execRaw(const std::string& sql);
    bool tryExecRaw(const std::string& sql);
    // Runs the lines through ExecSQL; a database error answers false.
    bool execLines(const std::vector<std::string>& lines);
    std::string substitutedText() const;
    void fetchRow();
    void appendLog(const std::string& text);
    int reserve(const std::string& Tabla, const std::string& key, int n, bool rereadMax, bool stamp);
    int readMax(const std::string& Tabla, const std::string& key);

    TStrings sql_;
    std::vector<std::string> params_;
    std::unique_ptr<odbc::Statement> stmt_;
    unsigned stmtGeneration_ = 0;
    bool uniDirectional_;
    bool active_ = false;
    bool buffered_ = false;  // the client-side cursor of the ADO kind holds all rows
    std::vector<TFieldDef> defs_;
    std::vector<Row> rows_;
    size_t pos_ = 0;
    bool eof_ = true;
    std::string openedText_;
};

// A literal for text that must not hold quote characters (used by seed data).
std::string StrQuotedClean(const std::string& s, bool ReplaceQuote, bool btrim);

}  // namespace kalma
