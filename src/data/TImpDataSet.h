#pragma once
// In-memory copies of small code tables (currencies, countries, commercial units) and the lookups that
// work on any such copy: name by code, code by name, one column by another, combo fills. A catalog makes
// its copy once in its constructor and answers its own lookups through the shared TImpDataSet.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/MemTable.h"
#include "data/TImpQuery.h"
#include "services/Models.h"

namespace kalma {

// One column of a copy: the name callers ask for (Nombre) and the column's own name (FieldName).
struct TCampo {
    std::string Nombre;
    std::string FieldName;
    TFieldType FieldType = ftUnknown;
    int Largo = 0;
};

class TCampos {
  public:
    TCampo& add();
    TCampo& get_item(int i) { return items_.at(static_cast<size_t>(i)); }
    const TCampo& get_item(int i) const { return items_.at(static_cast<size_t>(i)); }
    int Count() const { return static_cast<int>(items_.size()); }
    // The FieldName of the (last) item whose Nombre equals the upper-cased argument; empty when none.
    std::string Doy_Nombre(const std::string& FieldName) const;

  private:
    std::vector<TCampo> items_;
};

// The copy of one table. Values are kept as the database gave them (NULL reads as "" and 0).
class TImpClientDataset {
  public:
    bool activa = false;
    bool usar_Codigo = false;
    int Largo_Codigo = 0;
    std::string TableName;
    std::string Query;
    TImpQuery* ConsData = nullptr;  // not owned
    TCampos campos;
    // The column put in front of composed names; each copy keeps the one it was made with.
    std::string CodigoField = "codigo";

    // The column whose Nombre is the upper-cased argument, or null.
    const TFieldDef* FieldByName(const std::string& FieldName) const;
    // Its position among the copy's columns, or -1.
    int FieldIndex(const std::string& FieldName) const;
    bool Cambio_Nombre_Campo(const std::string& CampoAnterior, const std::string& Campo_Actual);

    int RecordCount() const { return static_cast<int>(table_.Rows.size()); }
    const std::vector<TFieldDef>& FieldDefs() const { return table_.FieldDefs; }
    // The value of a column (asked for by its Nombre) in row `fila` (from 0); a missing column gives a
    // null field ("" and 0).
    TField Campo(int fila, const std::string& FieldName) const;
    // The same by the column's position (FieldIndex), for lookups that walk every row.
    TField Campo(int fila, int columna) const;
    std::string AsString(int fila, const std::string& FieldName) const {
        return Campo(fila, FieldName).AsString();
    }
    int AsInteger(int fila, const std::string& FieldName) const { return Campo(fila, FieldName).AsInteger(); }

  private:
    friend class TImpDataSet;
    MemTable table_;
};

class TImpDataSet {
  public:
    // Reading the code column answers "codigo" while it is empty.
    std::string CodigoField() const { return fcodigoField.empty() ? std::string("codigo") : fcodigoField; }
    void SetCodigoField(const std::string& v) { fcodigoField = v; }

    // Builds and fills the copy of `Tabla`; an unreadable table gives an empty, inactive copy.
    std::unique_ptr<TImpClientDataset> CreateDataSet(const std::string& Tabla, TImpQuery* Cons,
                                                     const std::string& orden = "", bool Cod = false,
                                                     int largo = 0, const std::string& where = "",
                                                     const std::string& CodigoField = "");
    // Reloads the copy when the table changed since it was loaded (errors reach the caller).
    void ValidData(TImpClientDataset& data);

    int doy_codigo(const std::string& nombre, const TImpClientDataset& data) const;
    std::string doy_codigo_String(const std::string& nombre, const TImpClientDataset& data) const;
    std::string doy_nombre(int codigo, const TImpClientDataset& data) const;
    std::string doy_nombre(const std::string& codigo, TImpClientDataset& data);
    // Keeps doy_nombre(0, copy) on a non-const data set and copy from reading 0 as a null text.
    std::string doy_nombre(int codigo, TImpClientDataset& data) {
        return doy_nombre(codigo, static_cast<const TImpClientDataset&>(data));
    }

    void cargo_combo_nombre(ComboModel& Combo, TImpClientDataset& data);
    void cargo_combo_codigo(ComboModel& Combo, const TImpClientDataset& data) const;

    bool Cambio_Nombre_Campo(const std::string& CampoAnterior, const std::string& Campo_Actual,
                             TImpClientDataset& data) const {
        return data.Cambio_Nombre_Campo(CampoAnterior, Campo_Actual);
    }

    // The result column of the first row matching the search value that gives a non-zero (non-empty)
    // answer; 0 ("") when none.
    int Doy_Valor_Int(const std::string& Campo_busqueda, const std::string& Campo_Resultante,
                      int Valor_Busqueda, const TImpClientDataset& data) const;
    int Doy_Valor_Int(const std::string& Campo_busqueda, const std::string& Campo_Resultante,
                      const std::string& Valor_Busqueda, const TImpClientDataset& data) const;
    std::string Doy_Valor_Str(const std::string& Campo_busqueda, const std::string& Campo_Resultante,
                              int Valor_Busqueda, const TImpClientDataset& data) const;
    std::string Doy_Valor_Str(const std::string& Campo_busqueda, const std::string& Campo_Resultante,
                              const std::string& Valor_Busqueda, const TImpClientDataset& data) const;

    // Sorts a combo's items as a sorted combo box keeps them (case-insensitive, stable); one item left
    // alone is selected. Catalogs with their own fills use it too.
    static void ordeno_combo(ComboModel& Combo);

  private:
    void cargo_datos(TImpClientDataset& data) const;
    std::string fcodigoField;
};

// The one lookup object of the process, made when the program starts.
TImpDataSet& ImpDataSet();

}  // namespace kalma
