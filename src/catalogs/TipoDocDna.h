#pragma once
// The customs service's document types (DOCDNA: integer code and name; 34 is "DSMRA"). Answers by code
// and by name are kept once read; adding DSMRA forgets them.
#include <map>
#include <memory>
#include <string>

#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;

class T_tipo_doc_dna {
  public:
    explicit T_tipo_doc_dna(DBConn* db);
    ~T_tipo_doc_dna();
    T_tipo_doc_dna(const T_tipo_doc_dna&) = delete;
    T_tipo_doc_dna& operator=(const T_tipo_doc_dna&) = delete;

    std::string doy_nombre(int cod);         // empty when unknown
    int doy_codigo(const std::string& nom);  // 0 when unknown
    // Appends one item per type, in name order, carrying its code.
    void cargo_combo(ComboModel& combo);
    // Makes sure type 34 "DSMRA" exists; a type 34 already there is left as it is.
    void agrego_doc_dsmra();

    void olvido();

  private:
    std::unique_ptr<TImpQuery> cons;
    std::map<int, std::string> nombres_;
    std::map<std::string, int> codigos_;
};

}  // namespace kalma
