#pragma once
// The broker's configuration: the one row of CONFIGURACION, the checks of VALIDACIONES, and the per-user
// settings of the value-added network exchange (folders) and of the customs service's test environment.
// One object is made at start-up on the shared connection; it loads everything when made, holds it in
// public fields for the rest of the program, and writes it back on request.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;

// One configurable check: a bill field, in upper case, and whether it is validated.
struct T_conf_validacion {
    std::string campo;
    bool validar = false;
};

class T_conf_validaciones {
  public:
    // Appends an empty check and answers it.
    T_conf_validacion& add();
    T_conf_validacion& getitem(int i) { return items_.at(static_cast<size_t>(i)); }
    const T_conf_validacion& getitem(int i) const { return items_.at(static_cast<size_t>(i)); }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }

  private:
    std::vector<T_conf_validacion> items_;
};

// The process-wide folders of the network exchange, copied there by every load and save of the
// configuration.
struct CarpetasVan {
    std::string entrada, salida, temporal;
};
CarpetasVan doy_carpetas_van();

// A whole save refused because another workstation changed the stored configuration after this one
// loaded it.
class ConfiguracionCambiada : public std::runtime_error {
  public:
    ConfiguracionCambiada() : std::runtime_error("otro puesto cambió la configuración; vuelva a cargarla") {}
};

class T_configuracion {
  public:
    // Adds the email column when missing, then loads. A missing CONFIGURACION or VALIDACIONES table
    // raises. `db` must outlive the object.
    explicit T_configuracion(DBConn* db);
    ~T_configuracion();
    T_configuracion(const T_configuracion&) = delete;
    T_configuracion& operator=(const T_configuracion&) = delete;

    // Loads everything. A database without a configuration row gets one holding an empty garante, and the
    // fields keep their values. A password found in the clear in the table is moved to the secrets'
    // store and blanked there.
    void cargo();
    // Writes everything back: the row and the checks in one transaction (a failure leaves both as they
    // were and reaches the caller), the password to the secrets' store, the folders to the settings store.
    // When the stored row or checks changed since they were loaded, nothing is written and
    // ConfiguracionCambiada is raised.
    void salvo();
    // Writes back one field only, by its name (as declared here, without regard to case): its column, or
    // its place in the settings or secrets' store. Other fields and the checks stay as stored. Raises
    // std::invalid_argument for a name that is not a writable field.
    void salvo_campo(const std::string& campo);
    // Stores one check only (its field upper-cased), replacing any stored check of that field, and sets
    // it in `validaciones`.
    void salvo_validacion(const std::string& campo, bool validar);

    // One row per check: caption `campo`, checked = `validar`.
    void cargo_validaciones(ListModel& lista) const;
    // The checks become the list's rows, captions as shown.
    void actualizo_validaciones(const ListModel& lista);
    // Whether a check for the upper-cased `campo` is marked (any of them, when there are several).
    bool valido(const std::string& campo) const;
    // ult_online of config01 (0 when it has no row); creates the table when it cannot be read.
    int doy_ultima_act_online();

    // Writes the test-environment switch (registry value DESA) and sets the field. Answers false when the
    // settings store could not be written.
    bool grabo_enviar_a_desa(bool valor);

    std::unique_ptr<TImpQuery> cons;
    std::string declarante;
    std::string casilla;
    std::string ruc;
    std::string prefijo;
    bool agrega_prefijo = false;
    bool quitar_espacios = false;
    int cliente_msg_imp = 0;
    int cliente_msg_exp = 0;
    bool lugar_guia_igual_manif = false;
    bool sustituir_especiales = false;
    std::string car_especiales;
    std::string email;
    T_conf_validaciones validaciones;
    std::string dir_in;
    std::string dir_out;
    std::string dir_temp;
    std::string dir_resp;
    std::string userdna;
    std::string passdna;
    int tipo_envio_dna = 0;
    int cantEnvios = 0;
    bool usar_firmador_externo = false;
    int Id_firmador_externo = 0;
    std::string Addr_firmador_externo;
    bool enviar_a_desa = false;
    bool salvar_resp = false;

  private:
    void verifico_email();
    void cargo_fila();
    void cargo_lista_validaciones();
    void cargo_registro();
    // Moves a clear password of the table to the secrets' store and blanks the column.
    void muevo_passdna(const std::string& claro);
    std::string ambito() const;
    // The stored row and checks as one text, read in the caller's transaction; the row part from the
    // query's current row.
    std::string huella_fila() const;
    std::string huella_guardada();

    DBConn* db_;
    std::string cargado_;  // huella of what the last load or save saw stored
};

}  // namespace kalma
