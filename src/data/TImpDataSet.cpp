/*
 * Builds the in-memory copy of a code table from a TImpQuery and answers lookups on it.
 * CreateDataSet writes the select, opens the query and hands it to cargo_datos. cargo_datos takes
 * the columns once, names upper-cased and each registered in campos under the same name, takes the
 * rows on every load, then closes the query. Lookups go through FieldIndex, which maps a caller's
 * name through campos to a column position, and Campo, which turns a row and position into a
 * TField. ValidData reruns the saved statement when Datos_Vigentes reports the table changed; the
 * const lookups never reload.
 */
#include "data/TImpDataSet.h"

#include <algorithm>

#include "services/Utilidades.h"

namespace kalma {
namespace {

// Cut to `n` characters (UTF-8), as a text held in a column of that width.
std::string cut_chars(const std::string& s, int n) {
    // Counts characters by their lead bytes, meaning any byte not of the form 10xxxxxx; reaching
    // lead byte n+1 cuts just before it. For "ABÉC" and n 3 the cut falls at C, byte 4, so both
    // bytes of É stay whole. A text of n characters or fewer comes back unchanged.
    int count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

// A name shown with its code in front ("12 - DOLARES") compares by what follows the first "-".
std::string without_code(const std::string& s) {
    // Only the first '-' splits, so "12 - ANTI-AGE" compares by what recorto makes of " ANTI-AGE";
    // a text with no '-' is returned whole, without recorto.
    const size_t dash = s.find('-');
    return dash == std::string::npos ? s : recorto(s.substr(dash + 1));
}

bool is_integer_type(TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool is_text_type(TFieldType t) {
    return t == ftString || t == ftMemo;
}

// Definition used for a column that is not there, so every TField carries a def and reads as null.
const TFieldDef kNoField{};

}  // namespace

// ---- column list ----

TCampo& TCampos::add() {
    // The returned reference points into the vector and is invalid after the next add.
    items_.emplace_back();
    return items_.back();
}

std::string TCampos::Doy_Nombre(const std::string& FieldName) const {
    // cargo_datos and Cambio_Nombre_Campo store Nombre upper-cased, so the search ignores ASCII
    // case. The loop does not stop at a hit, so the last match wins.
    const std::string wanted = mayusculas_ascii(FieldName);
    std::string found;
    for (const auto& c : items_)
        if (c.Nombre == wanted) found = c.FieldName;
    return found;
}

// ---- the copy ----

int TImpClientDataset::FieldIndex(const std::string& FieldName) const {
    // A name renamed away by Cambio_Nombre_Campo no longer resolves. The position is then found by
    // exact FieldName, which cargo_datos made equal to the column's own name.
    const std::string own = campos.Doy_Nombre(FieldName);
    if (own.empty()) return -1;
    for (size_t i = 0; i < table_.FieldDefs.size(); ++i)
        if (table_.FieldDefs[i].Name == own) return static_cast<int>(i);
    return -1;
}

const TFieldDef* TImpClientDataset::FieldByName(const std::string& FieldName) const {
    const int i = FieldIndex(FieldName);
    return i < 0 ? nullptr : &table_.FieldDefs[static_cast<size_t>(i)];
}

TField TImpClientDataset::Campo(int fila, const std::string& FieldName) const {
    return Campo(fila, FieldIndex(FieldName));
}

TField TImpClientDataset::Campo(int fila, int columna) const {
    // A missing column gives a null field. A row outside 0..RecordCount()-1 gives the column's
    // definition with a null value.
    if (columna < 0) return TField(&kNoField, nullptr);
    const TFieldDef* def = &table_.FieldDefs[static_cast<size_t>(columna)];
    if (fila < 0 || fila >= RecordCount()) return TField(def, nullptr);
    return TField(def, &table_.Rows[static_cast<size_t>(fila)][static_cast<size_t>(columna)]);
}

bool TImpClientDataset::Cambio_Nombre_Campo(const std::string& CampoAnterior,
                                            const std::string& Campo_Actual) {
    // An inactive copy has no campos and answers false. Every item carrying the old name takes the
    // new one.
    if (!activa) return false;
    const std::string before = mayusculas_ascii(CampoAnterior);
    bool any = false;
    for (int i = 0; i < campos.Count(); ++i) {
        TCampo& c = campos.get_item(i);
        if (c.Nombre == before) {
            c.Nombre = mayusculas_ascii(Campo_Actual);
            any = true;
        }
    }
    return any;
}

// ---- the lookup object ----

TImpDataSet& ImpDataSet() {
    // Built on the first call; every caller shares this one object and its fcodigoField.
    static TImpDataSet shared;
    return shared;
}

std::unique_ptr<TImpClientDataset> TImpDataSet::CreateDataSet(const std::string& Tabla, TImpQuery* Cons,
                                                              const std::string& orden, bool Cod, int largo,
                                                              const std::string& where,
                                                              const std::string& CodigoField) {
    auto data = std::make_unique<TImpClientDataset>();
    // The shared field is overwritten on every call. CodigoField() turns an empty argument into
    // "codigo", and the copy keeps its own value from then on.
    fcodigoField = CodigoField;
    data->CodigoField = this->CodigoField();
    data->TableName = Tabla;
    data->usar_Codigo = Cod;
    data->Largo_Codigo = largo;
    data->ConsData = Cons;
    // Without a query the copy stays inactive with no statement, and ValidData leaves it alone.
    if (!Cons) return data;

    // Tabla MONEDAS, where "activa = 1" and orden "nombre" give three lines: select * from
    // MONEDAS, where activa = 1, order by nombre.
    std::vector<std::string> lines{"select * from " + Tabla};
    if (!where.empty()) lines.push_back("where " + where);
    if (!orden.empty()) lines.push_back("order by " + orden);
    bool opened = true;
    try {
        Cons->Abro(lines);
    } catch (const DatabaseError& e) {
        // A missing table gives an empty copy; any other failure is the caller's.
        Cons->Close();
        if (!e.isMissingObject()) throw;
        opened = false;
    }
    // The statement is kept even when the table was missing, so ValidData can run it again.
    data->Query = recorto(Cons->SQL().Text());
    // A missing table leaves activa false, and lookups find no columns until a reload.
    if (!opened) return data;
    cargo_datos(*data);
    return data;
}

// Copies the open query's rows (and, the first time, its columns) into the copy, then closes the query.
void TImpDataSet::cargo_datos(TImpClientDataset& data) const {
    // Columns are taken only on the first load. A later reload keeps that list and fills a column
    // only while the query still has it (HasField); otherwise the column stays null.
    TImpQuery& q = *data.ConsData;
    MemTable& t = data.table_;
    if (!data.activa) {
        t.FieldDefs.clear();
        data.campos = TCampos();
        for (const auto& d : q.FieldDefs()) {
            TFieldDef def{mayusculas_ascii(d.Name), d.DataType, d.Size};
            t.FieldDefs.push_back(def);
            TCampo& c = data.campos.add();
            c.Nombre = def.Name;
            c.FieldName = def.Name;
            c.Largo = def.Size;
        }
        t.Active = true;
        data.activa = true;
    }
    t.Rows.clear();
    // With usar_Codigo the NOMBRE column is written as code, " - ", name, using the copy's
    // CodigoField, and MONEDA takes CODIGO in front. Every other column is copied as is, and a
    // NULL stays null.
    const bool composed = data.usar_Codigo;
    for (; !q.Eof(); q.Next()) {
        Row r(t.FieldDefs.size());
        for (size_t i = 0; i < t.FieldDefs.size(); ++i) {
            const TFieldDef& def = t.FieldDefs[i];
            if (!q.HasField(def.Name)) continue;
            std::string front;
            if (composed && def.Name == "NOMBRE") {
                front =
                    q.HasField(data.CodigoField) ? q.FieldByName(data.CodigoField).AsString() : std::string();
                // Left-pads the code with zeros: code "7" with Largo_Codigo 3 gives "007", so the
                // text reads "007 - DOLARES". A code already as long or longer stays as it is.
                if (data.Largo_Codigo > 0 && static_cast<int>(front.size()) < data.Largo_Codigo)
                    front.insert(0, static_cast<size_t>(data.Largo_Codigo) - front.size(), '0');
            } else if (composed && def.Name == "MONEDA") {
                front = q.HasField("CODIGO") ? q.FieldByName("CODIGO").AsString() : std::string();
            } else {
                const TField f = q.FieldByName(def.Name);
                if (!f.IsNull()) r[i] = f.AsString();
                continue;
            }
            std::string text = front + " - " + q.FieldByName(def.Name).AsString();
            // The composed text is held in the column's own width.
            if (def.DataType == ftString && def.Size > 0) text = cut_chars(text, def.Size);
            r[i] = std::move(text);
        }
        t.Rows.push_back(std::move(r));
    }
    // Closing here frees the query for the next copy or reload.
    q.Close();
}

void TImpDataSet::ValidData(TImpClientDataset& data) {
    // Nothing happens for a copy without a query, or when Datos_Vigentes reports the copy current.
    if (!data.ConsData || data.ConsData->Datos_Vigentes(data.TableName)) return;
    TImpQuery& q = *data.ConsData;
    q.Close();
    // Runs the saved statement again, and errors reach the caller. A copy left inactive by a
    // missing table takes its columns now, through cargo_datos.
    q.SQL().SetText(data.Query);
    q.Open();
    cargo_datos(data);
}

// The lookups below find their columns once and then walk the rows by position.

int TImpDataSet::doy_codigo(const std::string& nombre, const TImpClientDataset& data) const {
    // Both columns must exist, otherwise the answer is 0. With usar_Codigo, each row's name, and
    // the given name when it holds a '-', are compared by what follows their first '-'. The first
    // matching row wins.
    const int cNombre = data.FieldIndex("nombre"), cCodigo = data.FieldIndex("codigo");
    if (cNombre < 0 || cCodigo < 0) return {};
    const std::string wanted = data.usar_Codigo ? without_code(nombre) : nombre;
    for (int i = 0; i < data.RecordCount(); ++i) {
        const std::string n = data.Campo(i, cNombre).AsString();
        if ((data.usar_Codigo ? without_code(n) : n) == wanted) return data.Campo(i, cCodigo).AsInteger();
    }
    return 0;
}

std::string TImpDataSet::doy_codigo_String(const std::string& nombre, const TImpClientDataset& data) const {
    // Same search as doy_codigo, answering the code as text, or empty when nothing matches.
    const int cNombre = data.FieldIndex("nombre"), cCodigo = data.FieldIndex("codigo");
    if (cNombre < 0 || cCodigo < 0) return {};
    const std::string wanted = data.usar_Codigo ? without_code(nombre) : nombre;
    for (int i = 0; i < data.RecordCount(); ++i) {
        const std::string n = data.Campo(i, cNombre).AsString();
        if ((data.usar_Codigo ? without_code(n) : n) == wanted) return data.Campo(i, cCodigo).AsString();
    }
    return {};
}

std::string TImpDataSet::doy_nombre(int codigo, const TImpClientDataset& data) const {
    // Reads the copy as it stands, without ValidData. When usar_Codigo is set, the name returned
    // is the composed one.
    const int cCodigo = data.FieldIndex("codigo");
    if (cCodigo < 0) return {};
    for (int i = 0; i < data.RecordCount(); ++i)
        if (data.Campo(i, cCodigo).AsLargeInt() == codigo) return data.AsString(i, "nombre");
    return {};
}

std::string TImpDataSet::doy_nombre(const std::string& codigo, TImpClientDataset& data) {
    // Reloads first when the table changed, then compares the code as exact text.
    ValidData(data);
    const int cCodigo = data.FieldIndex("codigo");
    if (cCodigo < 0) return {};
    for (int i = 0; i < data.RecordCount(); ++i)
        if (data.Campo(i, cCodigo).AsString() == codigo) return data.AsString(i, "nombre");
    return {};
}

void TImpDataSet::ordeno_combo(ComboModel& Combo) {
    // Keys are upper-cased ASCII, so case does not separate equal names. stable_sort keeps equal
    // keys in the order they were added.
    std::stable_sort(Combo.items.begin(), Combo.items.end(), [](const ComboItem& a, const ComboItem& b) {
        return mayusculas_ascii(a.text) < mayusculas_ascii(b.text);
    });
    // A single item is selected and its text shown. With none or several items, nothing is
    // selected here.
    if (Combo.count() == 1) {
        Combo.itemIndex = 0;
        Combo.text = Combo.items[0].text;
    }
}

void TImpDataSet::cargo_combo_nombre(ComboModel& Combo, TImpClientDataset& data) {
    ValidData(data);
    // An inactive copy returns before clear, leaving the combo's earlier items in place.
    if (!data.activa) return;
    Combo.clear();
    const TFieldDef* code = data.FieldByName("codigo");
    // Without a codigo column the loop never runs and the combo ends empty. An integer code goes
    // in as the item's number; a text code goes in as its text, with number 0. A code of any other
    // type adds no item.
    for (int i = 0; code && i < data.RecordCount(); ++i) {
        const std::string name = data.AsString(i, "nombre");
        if (is_integer_type(code->DataType))
            Combo.add(name, data.Campo(i, "codigo").AsLargeInt());
        else if (is_text_type(code->DataType))
            Combo.add(name, 0, data.AsString(i, "codigo"));
    }
    ordeno_combo(Combo);
}

void TImpDataSet::cargo_combo_codigo(ComboModel& Combo, const TImpClientDataset& data) const {
    if (!data.activa) return;
    Combo.clear();
    const TFieldDef* code = data.FieldByName("codigo");
    // Only a text code column fills the combo, each item showing and carrying the code. Any other
    // type leaves the combo empty.
    if (code && is_text_type(code->DataType))
        for (int i = 0; i < data.RecordCount(); ++i) {
            const std::string c = data.AsString(i, "codigo");
            Combo.add(c, 0, c);
        }
    ordeno_combo(Combo);
}

int TImpDataSet::Doy_Valor_Int(const std::string& Campo_busqueda, const std::string& Campo_Resultante,
                               int Valor_Busqueda, const TImpClientDataset& data) const {
    // A missing result column reads as null, so every match gives 0 and the answer is 0. A match
    // whose result is 0 is passed over: with rows (1, 0) and (1, 9), searching 1 gives 9.
    const int buscado = data.FieldIndex(Campo_busqueda), resultado = data.FieldIndex(Campo_Resultante);
    if (buscado < 0) return 0;
    for (int i = 0; i < data.RecordCount(); ++i)
        if (data.Campo(i, buscado).AsLargeInt() == Valor_Busqueda) {
            const int v = data.Campo(i, resultado).AsInteger();
            if (v != 0) return v;
        }
    return 0;
}

int TImpDataSet::Doy_Valor_Int(const std::string& Campo_busqueda, const std::string& Campo_Resultante,
                               const std::string& Valor_Busqueda, const TImpClientDataset& data) const {
    const int buscado = data.FieldIndex(Campo_busqueda), resultado = data.FieldIndex(Campo_Resultante);
    if (buscado < 0) return 0;
    for (int i = 0; i < data.RecordCount(); ++i)
        if (data.Campo(i, buscado).AsString() == Valor_Busqueda) {
            const int v = data.Campo(i, resultado).AsInteger();
            if (v != 0) return v;
        }
    return 0;
}

std::string TImpDataSet::Doy_Valor_Str(const std::string& Campo_busqueda, const std::string& Campo_Resultante,
                                       int Valor_Busqueda, const TImpClientDataset& data) const {
    // Same walk as Doy_Valor_Int, with an empty result counting as no answer.
    const int buscado = data.FieldIndex(Campo_busqueda), resultado = data.FieldIndex(Campo_Resultante);
    if (buscado < 0) return {};
    for (int i = 0; i < data.RecordCount(); ++i)
        if (data.Campo(i, buscado).AsLargeInt() == Valor_Busqueda) {
            std::string v = data.Campo(i, resultado).AsString();
            if (!v.empty()) return v;
        }
    return {};
}

std::string TImpDataSet::Doy_Valor_Str(const std::string& Campo_busqueda, const std::string& Campo_Resultante,
                                       const std::string& Valor_Busqueda,
                                       const TImpClientDataset& data) const {
    const int buscado = data.FieldIndex(Campo_busqueda), resultado = data.FieldIndex(Campo_Resultante);
    if (buscado < 0) return {};
    for (int i = 0; i < data.RecordCount(); ++i)
        if (data.Campo(i, buscado).AsString() == Valor_Busqueda) {
            std::string v = data.Campo(i, resultado).AsString();
            if (!v.empty()) return v;
        }
    return {};
}

}  // namespace kalma
