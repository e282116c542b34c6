#pragma once
// The country catalog: translates country codes to and from names, the laboratory's (LATU) and tax
// office's (DGI) codes, prefixes, two-letter ISO codes and the program's own reference texts (PAISESR),
// and fills combo boxes and lists with countries.
#include <map>
#include <memory>
#include <string>

#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;
class TImpClientDataset;

// A one-line text field as name completion sees it. Positions and lengths count characters.
struct CampoTexto {
    std::string text;
    int selStart = 0;
    int selLength = 0;
};

class TPaises {
  public:
    // Copies PAISES (ordered by name) into memory and creates PAISESR when it is missing.
    explicit TPaises(DBConn* Db);
    ~TPaises();
    TPaises(const TPaises&) = delete;
    TPaises& operator=(const TPaises&) = delete;

    // Lookups on the in-memory copy: empty text and 0 when not found.
    std::string doy_nombre(int codigo) const;
    int doy_codigo(const std::string& n) const;

    // Combo and list fills.
    void cargo_combo(ComboModel& combo);
    void cargo_combo_tipo_1(ComboModel& combo);
    void cargo_combo_latu(ComboModel& combo);
    void cargo_combo_region(ComboModel& combo, int region);
    void listoCodigoDescripcion(ListModel& lista);

    // Completes a country name typed into `a` and selects the completed part.
    void Pais(CampoTexto& a);

    bool es_mercosur(int cod);
    bool es_oriente(int cod);

    std::string doy_nombre_latu(int codigo);
    int doy_codigo_latu(const std::string& n);
    int doy_cod_latu_por_cod(int cod);
    std::string doy_codigo_pais_DGI(int codigo);
    // The tax office's code from column `pais`, or `codigo_pais` where the database names it so.
    std::string doy_codigo_pais(int pais);
    int doy_codigo_por_pais(const std::string& pais);
    int doy_codigo_por_Codigo_Pais(const std::string& pais);
    // Country code for a two-letter ISO code; 0 when unknown. Answers are kept per code for the life of
    // the object (the workbook reader asks once per guide); olvido_iso() forgets them.
    int doy_codigo_por_Codigo_Pais_ISO(const std::string& pais);
    void olvido_iso() { iso_.clear(); }
    int doy_codigo_por_prefijo(const std::string& prefijo);
    std::string doy_prefijo(int codigo);

    // The program's own reference text per country.
    std::string doy_referencia(int Cod);
    int doy_referencia(const std::string& Referencia);
    // Replaces the country's reference; an empty text removes it.
    void salvo_referencia(int cod, const std::string& Referencia);

    const TImpClientDataset& Data() const { return *data_; }

  private:
    void verifico_referencias();
    // Runs a one-value query; answers whether a row came back (left in `cons`).
    bool abro(const std::string& sql);
    int entero(const std::string& sql, const std::string& campo);
    std::string texto(const std::string& sql, const std::string& campo);
    bool region_es(int cod, int region);

    std::unique_ptr<TImpQuery> cons;
    std::unique_ptr<TImpClientDataset> data_;
    std::map<std::string, int> iso_;
};

}  // namespace kalma
