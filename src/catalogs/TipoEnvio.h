#pragma once
// The shipment-type catalog (TIPO_ENVIOS): names, customs letters and codes of the types, classification
// of a shipment by value, weight, direction and date, the value check of a bill's type, and the combo and
// list fills. Creating it adds the weight-range columns to the table when they are missing.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/DateTime.h"
#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;

// What bringing the shipment types' weight range up to date did.
struct RangoPesos {
    std::vector<std::string> columnasAgregadas;  // "TIPO_ENVIOS.minpeso"
    int filasCompletadas = 0;                    // rows that got their starting range
};

// Adds the weight-range columns (minpeso, maxpeso) to TIPO_ENVIOS when they are missing, and gives them
// their starting values (minpeso 0, maxpeso 999999, and 20 on the type of code 11) when no row has any yet:
// an upgrade cut short at any point is finished by the next run, and ranges that a broker set are never
// touched. With `soloSiEmpezada`, a table that has neither column is left alone (the catalog's own start
// adds them). Errors are not the caller's: what could not be done is tried again next time.
RangoPesos completo_rango_pesos(DBConn& db, bool soloSiEmpezada = false);

// What the value check needs from the shared currency catalog and exchange rates.
class CambioMonedas {
  public:
    virtual ~CambioMonedas() = default;
    virtual std::string doy_nombre(int moneda) = 0;
    virtual double doy_valor(TDateTime fecha, const std::string& moneda) = 0;
    virtual double doy_ultimo_valor(const std::string& moneda) = 0;
};

// The currency catalog and the exchange-rate object seen as one CambioMonedas (neither is owned).
template <class Monedas, class TipoCambio>
class CambioDeCatalogos : public CambioMonedas {
  public:
    CambioDeCatalogos(Monedas& m, TipoCambio& c) : monedas_(m), cambio_(c) {}
    std::string doy_nombre(int moneda) override { return monedas_.doy_nombre(moneda); }
    double doy_valor(TDateTime fecha, const std::string& moneda) override {
        return cambio_.doy_valor(fecha, moneda);
    }
    double doy_ultimo_valor(const std::string& moneda) override { return cambio_.doy_ultimo_valor(moneda); }

  private:
    Monedas& monedas_;
    TipoCambio& cambio_;
};

class T_tipo_envio {
  public:
    // `cambio` serves es_codigo_valido (not owned; may be set later with seteo_cambio).
    explicit T_tipo_envio(DBConn* db, CambioMonedas* cambio = nullptr);
    ~T_tipo_envio();
    T_tipo_envio(const T_tipo_envio&) = delete;
    T_tipo_envio& operator=(const T_tipo_envio&) = delete;

    void seteo_cambio(CambioMonedas* cambio) { cambio_ = cambio; }

    // Types valid on `fecha`, of direction `tipo` (-1: both), ordered by code; each item carries its code.
    void cargo_combo(ComboModel& combo, int tipo, TDateTime fecha);

    // Lookups: "NO DETERMINADO" for names, "" for letters, -1 for codes when nothing is found.
    std::string doy_nombre(int cod);
    std::string doyNombrePorLetra(const std::string& letra);
    std::string doy_codigo_dna(int Cod);
    std::string doyLetraPorCodigo(int codigo);
    bool declara_importe(int Cod);
    bool declara_partidas(int Cod);
    int doy_codigo(const std::string& nombre, int tipo);
    // Code of a customs letter, for any date and direction. Answers are kept per letter.
    int doyCodigoPorLetra(const std::string& nombre);
    int doyCodigoPorLetraFecha(const std::string& nombre, TDateTime f);

    // The type for a shipment of declared value `valor` (dollars), direction `tipo` (0 import,
    // 1 export), gross weight `Peso` (none when 0 or less) and date `fecha`; -1 when none fits. The types
    // valid per direction and date are kept, so that classifying many guides reads the table once.
    int tipo_envio(double valor, int tipo, double Peso, TDateTime fecha);
    bool valor_en_rango(double dolares, int tipoenvio, int tipo);
    // Value check of a bill's type; `Dolares` receives the value in dollars unless the type needs no check.
    bool es_codigo_valido(int tipoenvio, int moneda, double ValorFOB, int tipo, double& Dolares);

    void cargo_listview_config(ListModel& lista, int tipo);
    void salvo_listview_config(const ListModel& lista, int tipo);
    bool cambiar_por_cliente_def(const std::string& codigo, int tipo);
    void listoCodigoDescripcion(ListModel& lista);

    // Forgets the kept letters and types (for a new workbook read, or after the table changed).
    void olvido_cache();
    // Off: every lookup reads the table as it stands (the kept answers are not used).
    void seteo_cache(bool usar);

  private:
    struct Candidato {
        int codigo = 0;
        double minimo = 0, maximo = 0, minpeso = 0, maxpeso = 0;
        bool nulosPeso = false;  // a weight column is NULL: no weight test passes
    };
    using Candidatos = std::vector<Candidato>;

    bool abro(const std::vector<std::string>& lineas);
    int tipo_envio_sql(double valor, int tipo, double Peso, const std::string& d);
    // The types of one direction valid on date `d`, in classification order; null when the columns
    // cannot be compared in memory.
    const Candidatos* candidatos(int tipo, const std::string& d);

    std::unique_ptr<TImpQuery> cons;
    CambioMonedas* cambio_ = nullptr;
    bool cache_ = true;
    std::map<std::string, int> letras_;
    std::map<std::pair<int, std::string>, std::unique_ptr<Candidatos>> tipos_;
};

}  // namespace kalma
