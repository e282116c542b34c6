#pragma once
// The places catalog: countries and the places within them (LUGARES, one "000" row per country), and the
// references under which places arrive from outside (REF_LUGAR), which it learns as it resolves them into
// canonical place codes: country, a blank, location ("UY MVD").
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;

class T_lugares {
  public:
    // `db` serves LUGARES, `dbCarga` serves REF_LUGAR; the program passes one connection for both. Both
    // must outlive the object.
    T_lugares(DBConn* db, DBConn* dbCarga);
    ~T_lugares();
    T_lugares(const T_lugares&) = delete;
    T_lugares& operator=(const T_lugares&) = delete;

    // ---- resolution ----
    // The canonical code of a place however it arrives (a reference already learned, a code with or
    // without blanks, a bare location code), learning the reference on the way; empty when the place is
    // not in LUGARES, and then nothing is recorded.
    std::string doy_cod_lugar(const std::string& s);
    // The same within one country (a two-letter code): a bare location code is sought there rather than in
    // the first country that has it, and a place of another country is not an answer.
    std::string doy_cod_lugar(const std::string& s, const std::string& enPais);
    // Records that `ref` stands for place `iso`, replacing the place's other outside reference; an empty
    // `ref` leaves the place with its self-reference only. One transaction.
    void alta_referencia(const std::string& ref, const std::string& iso, const std::string& nombre);
    void eliminarReferencia(const std::string& lugar, const std::string& nombre, const std::string& ref);
    bool esta_lugar(const std::string& lugar);
    std::string nombre_extendido(const std::string& lugar);

    // ---- lookups ----
    // Name of a place by country and location codes; records the self-reference when it comes from LUGARES.
    std::string doy_nombre(const std::string& pais, const std::string& lugar);
    // Name of the place a reference stands for, followed by " - " and its country's name.
    std::string doy_nombre_por_codigo_ref(const std::string& codigo);
    // Canonical code by country name and place name; empty when either is unknown.
    std::string doy_cod_por_nombre(const std::string& pais, const std::string& lugar);
    // The outside reference of that place when it has one, else its canonical code.
    std::string doy_cod_externo(const std::string& pais, const std::string& lugar);
    int doy_cod_pais(const std::string& Iso);
    std::string doy_ISO_por_Codigo_pais(int pais);
    std::string doyPaisPorNombre(const std::string& nombre);
    std::string doy_iso_por_ciudad(const std::string& nombre);
    // The first country that has location `lugar` ("UY MVD"); `ocurrencias` counts the countries.
    std::string doy_iso_por_lugar(const std::string& lugar, int& ocurrencias);
    // The first place (not a country) with exactly that name, within `pais` when it is not empty, in code
    // order; empty when none. Nothing is learned.
    std::string doy_iso_de_lugar_por_nombre(const std::string& nombre, const std::string& pais);
    bool existe_iso(const std::string& cod_iso);
    // Name of a country by its code; "Desconocido" when it has no "000" row.
    std::string nombre_del_pais(const std::string& cod_pais);
    // Creates REF_LUGAR; the database's error reaches the caller when it exists.
    void CrearTablas();

    // ---- fills ----
    void cargo_lugar(ComboModel& l);
    void cargo_paises(ComboModel& l);
    void cargo_lugar_por_pais(const std::string& pais, ComboModel& l);
    void cargoLugarPorPais(const std::string& pais, ListModel& lista);
    void cargo_combo(ComboModel& combo);
    void listoCodigoDescripcion(ListModel& lista);
    void listoReferencias(ListModel& lista);
    void cargo_lista_por_texto(const std::string& texto, ListModel& lista);

    // Forgets the answers kept in memory (see below); the next lookups ask the database again.
    void olvido();

  private:
    struct Lugar {
        std::string pais, lugar, nombre;
    };
    // LUGARES does not change while the program runs: its rows by country and location, and the first row
    // of each bare location code, are read once and kept.
    const std::optional<Lugar>& lugar_de(const std::string& pais, const std::string& lugar);
    const std::optional<Lugar>& primero_con_lugar(const std::string& lugar);
    // The place a reference stands for, or empty. Kept once found; forgotten when this object removes
    // references.
    std::string referencia(const std::string& codigo);
    // The widths of REF_LUGAR's code and name columns, read once.
    void leo_anchos();
    void registro_referencia(const std::string& ref, const std::string& iso, const std::string& nombre);
    void inserto_referencia(const std::string& codigo, const std::string& lugar, const std::string* nombre);

    std::unique_ptr<TImpQuery> cons, cons_pais, cons_ref, cons_en_cliente;
    std::map<std::pair<std::string, std::string>, std::optional<Lugar>> lugares_;
    std::map<std::string, std::optional<Lugar>> primeros_;
    std::map<std::string, std::string> referencias_;
    // Texts (as REF_LUGAR would keep them) that named no place; forgotten when a reference is recorded.
    std::set<std::string> sinLugar_;
    int anchoCodigo_ = 0, anchoNombre_ = 0;
    bool anchosLeidos_ = false;
};

}  // namespace kalma
