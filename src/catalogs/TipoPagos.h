#pragma once
// Payment card types (TIPOS_TARJETAS) and card issuers (EMISORES_TARJETAS): code and description each.
// The program never changes these tables, so each answer is kept once read, until olvido().
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;

class T_tipo_pagos {
  public:
    explicit T_tipo_pagos(DBConn* db);
    ~T_tipo_pagos();
    T_tipo_pagos(const T_tipo_pagos&) = delete;
    T_tipo_pagos& operator=(const T_tipo_pagos&) = delete;

    // Combo fills; each item carries its code as text.
    void cargo_combo(ComboModel& combo);                  // card types: description, code
    void cargo_combo_codigo(ComboModel& combo);           // card types: code, code
    void cargo_combo_codigo_emisores(ComboModel& combo);  // issuers: description, code
    void cargo_combo_emisores(ComboModel& combo);         // issuers: code, code

    // Lookups: an empty text or false when nothing is found.
    std::string doy_nombre_tipo_pago(const std::string& tipo);
    std::string doy_nombre_emisor(const std::string& tipo);
    std::string doy_codigo_emisor(const std::string& nombre);
    bool existe_tipo_tarjeta(const std::string& codigo);
    bool existe_codigo(const std::string& codigo);

    void olvido() { respuestas_.clear(); }

  private:
    // The first row's `campo`, or nothing when no row came back; kept per statement.
    const std::optional<std::string>& valor(const std::string& sql, const std::string& campo);
    void lleno(ComboModel& combo, const std::string& sql, bool muestroDescripcion);

    std::unique_ptr<TImpQuery> cons;
    std::map<std::string, std::optional<std::string>> respuestas_;
};

}  // namespace kalma
