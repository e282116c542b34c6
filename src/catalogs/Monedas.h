#pragma once
// The currency catalog: names, symbols and the codes other bodies give each currency (bank, laboratory,
// tax office, customs, the courier's external code), over an in-memory copy of MONEDAS. On a database
// without the table it creates and seeds it.
#include <memory>
#include <string>

#include "data/TImpDataSet.h"
#include "data/TImpQuery.h"
#include "services/GridModel.h"
#include "services/Models.h"

namespace kalma {

class DBConn;

class Tmonedas {
  public:
    // Checks MONEDAS (creating and seeding it when missing), then copies it. `Cod` shows names with their
    // code in front. Errors creating or seeding the table reach the caller.
    Tmonedas(DBConn* Db, bool Cod);
    ~Tmonedas();
    Tmonedas(const Tmonedas&) = delete;
    Tmonedas& operator=(const Tmonedas&) = delete;

    TImpClientDataset& getData() { return *Data; }

    // Lookups on the copy: exact, case-sensitive; 0 or an empty text when nothing is found.
    int doy_codigo(const std::string& nombre);
    std::string doy_nombre(int codigo);
    bool existe(int codigo);
    std::string doy_nombre_latu(int codigo);
    std::string doy_signo(const std::string& nombre);
    std::string doy_signo_codigo(int cod);
    int doy_codigo_brou(const std::string& nom);
    int doy_codigo_latu(const std::string& nom);
    int doy_codigo_latu_por_cod(int cod);
    std::string doy_codigo_dgi(int codigo);
    std::string doy_codigo_dna(int codigo);
    int doy_codigo_signo(const std::string& signo);
    std::string doy_codigo_externo(int codigo);
    // The currency of a courier's workbook code ("USD"); 0 when none has that external code.
    int doy_codigo_por_externo(const std::string& letras);

    // Combo, grid and list fills.
    void cargo_combo(ComboModel& combo);
    void cargo_monedas_fact(ComboModel& combo);
    void cargo_combo_latu(ComboModel& combo);
    void Cargo_Grid(GridModel& arbitrajes);
    void cargo_stringGrig_arbitrajes(GridModel& lista);
    void listoCodigoDescripcion(ListModel& lista);

    // Updates of the table; the copy shows them only once it is reloaded.
    void setFacturacion(int codigo);
    void limpioFacturacion();
    void set_codigo_externo(int codigo, const std::string& cod_externo);

  private:
    void verifico_tabla();

    std::unique_ptr<TImpQuery> cons;
    std::unique_ptr<TImpClientDataset> Data;
};

}  // namespace kalma
