#pragma once
// Daily exchange rates (table D0000008) and the conversion between pesos and dollars.
#include <memory>
#include <string>

#include "data/TImpQuery.h"
#include "services/DateTime.h"

namespace kalma {

class DBConn;

class T_tipocambio {
  public:
    explicit T_tipocambio(DBConn* db);
    ~T_tipocambio();
    T_tipocambio(const T_tipocambio&) = delete;
    T_tipocambio& operator=(const T_tipocambio&) = delete;

    // The rate of `moneda` ("Venta" is the dollar's selling rate in pesos); 0 when there is none.
    double doy_valor(TDateTime fecha, const std::string& moneda);
    // The same with the date written as the caller gives it.
    double doy_valor_fechaString(const std::string& fecha, const std::string& moneda);
    // The rate of the latest date.
    double doy_ultimo_valor(const std::string& moneda);
    // Stores one rate, replacing the one of that date and currency.
    void guardo_valor(TDateTime fecha, const std::string& moneda, double valor);
    // Converts `rVal` of currency `iMonIni` (0 is pesos): dollars are multiplied by the rate, anything
    // else divided. A rate `rCambio` of 0 means today's selling rate, else the latest, else 1.
    double cambio_carpeta(int iMonIni, int iMonFin, double rCambio, double rVal);

  private:
    double primer_valor(const std::vector<std::string>& lines);

    std::unique_ptr<TImpQuery> cons;
};

}  // namespace kalma
