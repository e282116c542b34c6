#pragma once
// The carriers: name, tax number (RUT) and flight-number prefix of each, in TRANSPORTISTAS. The name is
// the key of a save and a delete.
#include <memory>
#include <string>

#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;

class T_transportista {
  public:
    explicit T_transportista(DBConn* db);
    ~T_transportista();
    T_transportista(const T_transportista&) = delete;
    T_transportista& operator=(const T_transportista&) = delete;

    // Lookups: an empty text when nothing is found.
    std::string doy_nombre(const std::string& cod);  // by tax number
    std::string doy_nombre_por_ruc(const std::string& cod);
    std::string doy_prefijo(const std::string& ruc);
    std::string doy_nombre_por_prefijo(const std::string& pref);
    std::string doy_codigo(const std::string& nom);  // the tax number of a name
    std::string doy_ruc_nombre(const std::string& nom);

    // Adds the carrier, or updates its tax number and prefix when the name is there. Answers empty.
    std::string salvo(const std::string& nombre, const std::string& ruc, const std::string& prefijo);
    void bajo(const std::string& nom);
    // 0 with no carriers; else `nom` is the first carrier's name and the answer 1 (the only one) or 2.
    int empresas_importacion(std::string& nom);

    void cargo_combo(ComboModel& combo);
    // Appends code (tax number) and name rows.
    void listoCodigoDescripcion(ListModel& lista);
    // Whether the manifest number was declared (MANIFIESTOSDECLARADOS).
    bool existe_manifiesto(const std::string& numero);
    // The table is made by the courier database's provisioning.
    void Crear_tablas() {}

  private:
    std::string campo_por(const std::string& columna, const std::string& valor, const std::string& campo);
    std::unique_ptr<TImpQuery> cons;
};

}  // namespace kalma
