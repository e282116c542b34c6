#pragma once
// The customs operations (OPER: code and name), read once when the catalog is made and answered from
// memory; rows added later are not seen by the instance.
#include <string>
#include <vector>

#include "services/Models.h"

namespace kalma {

class DBConn;

struct Tdato {
    std::string codigo;
    std::string nombre;
};

// The operations in name order.
class TDatos {
  public:
    Tdato& add() { return items_.emplace_back(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const Tdato& get_item(int i) const { return items_.at(static_cast<size_t>(i)); }
    void clear() { items_.clear(); }

  private:
    std::vector<Tdato> items_;
};

class T_operaciones {
  public:
    // Reads OPER; the database's error reaches the caller when the table is missing.
    explicit T_operaciones(DBConn* db);

    // The name of the last operation with that code, or empty; the code of the last with that name.
    std::string doy_nombre(const std::string& cod) const;
    std::string doy_codigo(const std::string& nom) const;
    // One item per name, in name order.
    void cargo_form(ComboModel& combo) const;

    const TDatos& Datos() const { return datos_; }

  private:
    TDatos datos_;
};

}  // namespace kalma
