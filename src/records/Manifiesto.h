#pragma once
// The record of one manifest (a row of MANIFIESTOS): load by id, change, save, and the lookups and lists
// that the import and the main window use. The table's columns are described once (tabla_manifiestos()).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/Conocimiento.h"
#include "records/Tabla.h"
#include "services/DateTime.h"

namespace kalma {

class ComboModel;
class DBConn;
class TImpQuery;

// What a workstation holding the locks of a manifest's save is doing, as another one is told when it gives
// up waiting for them.
inline constexpr const char* kGuardandoManifiesto = "guardando en el mismo manifiesto";

// Transport type and customs site of every manifest the library makes.
inline constexpr int kTransporteManifiesto = 4;
inline constexpr const char* kRecintoManifiesto = "2081";

// What a row of MANIFIESTOS holds.
struct FilaManifiesto {
    int id = 0;
    int tipo_transp = 0;
    int tipo_manif = 0;  // 0 entry, 1 exit
    std::string numero_manif;
    std::string recinto;
    TDateTime arribo = 0;  // column fecha, "yyyyMMdd"
    std::string RUCTransp;
    std::string partida;
    std::string destino;
    std::string observacion;
    bool numerado = false;
    int estado = 0;
    std::string operacion;
    int archivado = 0;  // 1 archived; written by the archiving operations only (and a new import row)
};

const Tabla<FilaManifiesto>& tabla_manifiestos();

class T_manifiesto : public FilaManifiesto {
  public:
    explicit T_manifiesto(DBConn* db);
    ~T_manifiesto();
    T_manifiesto(const T_manifiesto&) = delete;
    T_manifiesto& operator=(const T_manifiesto&) = delete;

    // Numbers 0, texts empty, flags false; directions -1. `master` is kept.
    void inicializar();
    // Loads the manifest `idmanif` (every column, or only those selected); false, with the record
    // unchanged, when there is none.
    bool cargo(int idmanif);
    bool cargo(int idmanif, const Seleccion& columnas);
    // Stores the record in one transaction; a record without id gets a new one (reservo_clave).
    void salvo();
    // The highest id plus one.
    int nuevo_numero();

    // The id of the manifest of this transport, direction, number, site and date ("yyyyMMdd"), or 0.
    int doy_id_manif(int transporte, int tipo, const std::string& numero, const std::string& recinto,
                     const std::string& fecha);
    // The import's manifest: the row of the record's transport, direction, number, site and date, or a new
    // one with the columns `columnas` of the record, looked up and made under a named lock in one
    // transaction, so two workstations never make it twice. An existing row is not changed. Answers the
    // id, which the record holds afterwards.
    int busco_o_creo(const Seleccion& columnas);

    // The ids of the manifests with this number, lowest first; only those of date `fecha` ("yyyyMMdd") and
    // direction `tipo` when given.
    std::vector<int> doy_ids(const std::string& numero, const std::string& fecha = "",
                             std::optional<int> tipo = std::nullopt);
    // Appends to `combo` each manifest number dated after `hoy` minus 30 days, once each, in number order.
    void numeros_recientes(ComboModel& combo, TDateTime hoy);
    // Loads the last stored manifest (highest id) with this number and a carrier; false when there is
    // none.
    bool cargo_ultimo_con_transportista(const std::string& numero);
    // The bills of manifest `idmanif` in id order, with only the columns selected.
    std::vector<FilaConocimiento> conocimientos(int idmanif, const Seleccion& columnas);

    std::string master;  // in memory only

  private:
    DBConn* db_;
    std::unique_ptr<TImpQuery> cons;
};

}  // namespace kalma
