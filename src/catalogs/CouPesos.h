#pragma once
// The weight units (PESO: unit code and kilograms per unit) and the conversion of a weight written with
// its unit into kilograms. The program never changes PESO, so each unit's factor is kept once read.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;

// The number a weight text begins with: the leading run of digits, "." and ",", either of which is the
// decimal separator whatever the user's locale ("12.5" and "12,5" are both twelve and a half). Throws
// UsageError, in Spanish, when the run is not one number (empty, two separators) or is not finite.
double leo_numero_peso(const std::string& numero);

class T_cou_pesos {
  public:
    explicit T_cou_pesos(DBConn* db);
    ~T_cou_pesos();
    T_cou_pesos(const T_cou_pesos&) = delete;
    T_cou_pesos& operator=(const T_cou_pesos&) = delete;

    // Kilograms per unit; 1 for a unit that is not in the table.
    double doy_coef(const std::string& s);
    // Whether the unit is in the table.
    bool existe_unidad(const std::string& s) { return coeficiente(s).has_value(); }
    // The weight of a text such as "2.5 LB" or "2,5LB" in kilograms; the number itself when no unit
    // follows or the unit is unknown. A text that does not begin with a number throws UsageError and
    // nothing is queried.
    double transformo_peso(const std::string& speso);

    // Appends one row per unit, in code order: caption the code, sub-item the kilograms per unit.
    void listoCodigoDescripcion(ListModel& lista);

    void olvido() { coeficientes_.clear(); }

  private:
    const std::optional<double>& coeficiente(const std::string& unidad);
    std::unique_ptr<TImpQuery> cons;
    std::map<std::string, std::optional<double>> coeficientes_;
};

}  // namespace kalma
