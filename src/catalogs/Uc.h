#pragma once
// The commercial units (DUA00023: code, name and the unit's code before the customs service, codigodna),
// answered from two in-memory copies: Data, whose names may carry the customs code in front, and DataImp,
// the plain one. On a database without the table it creates it.
#include <memory>
#include <string>

#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;
class TImpClientDataset;

class TUc {
  public:
    // `Cod` shows the names of Data with their customs code in front.
    TUc(DBConn* db, bool Cod);
    ~TUc();
    TUc(const TUc&) = delete;
    TUc& operator=(const TUc&) = delete;

    std::string doy_nombre(int cod) const;
    std::string doy_nombreImpr(int cod) const;
    std::string doy_solo_nombre(int cod) const;
    int doy_codigo(const std::string& nom) const;
    // The customs code of a unit, and the plain name of the last unit with a customs code; empty when none.
    std::string doy_codigoDNA(int cod) const;
    std::string doy_nombreImprPorCodigoDNA(const std::string& codDna) const;

    void cargo_combo(ComboModel& combo);
    // The same, with an empty first item.
    void cargo_combo_mas_blanco(ComboModel& combo);

    // Whether DUA00023 can be read.
    bool tabla_existe();
    // Creates DUA00023; an error (say, another workstation made it meanwhile) is ignored.
    void crear_tabla_uc();

    const TImpClientDataset& getData() const { return *Data; }
    const TImpClientDataset& getDataImp() const { return *DataImp; }

  private:
    std::unique_ptr<TImpQuery> cons;
    std::unique_ptr<TImpClientDataset> Data;
    std::unique_ptr<TImpClientDataset> DataImp;
};

}  // namespace kalma
