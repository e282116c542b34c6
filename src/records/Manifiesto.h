#pragma once
// The record of one manifest (a row of MANIFIESTOS): load by id, change, save, delete, archive; the lookups
// and lists of manifests; the pre-declared flights (MANIFIESTOSDECLARADOS) and the transactions in process
// (PENDIENTES). The table's columns are described once (tabla_manifiestos()).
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
class ListModel;
class TImpQuery;
class T_operaciones;
class T_tipo_doc_dna;
class T_tipo_envio;

// What a workstation holding the locks of a manifest's save is doing, as another one is told when it gives
// up waiting for them.
inline constexpr const char* kGuardandoManifiesto = "guardando en el mismo manifiesto";

// The named lock of the bills of manifest `idManif`: held, inside its transaction, by whoever stores bills
// in that manifest and by whoever deletes it, so that the two take turns.
inline std::string candado_conocimientos(int idManif) {
    return "conocimientos." + std::to_string(idManif);
}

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

// What a row of the lists of bills and linked documents to send carries (ListRow::adjunto).
struct TRegistro {
    int IdConoc = 0;
    int NroDna = 0;
    std::string NroDoc;
    int AnoDocumento = 0;
    int SerieDocumento = 0;
    std::string Operacion;
    int Orden = 0;
};

// Ids of the fixed rows of the entry list that stand for bills being edited, shown when their setting
// (section "Manifiestos", value "Edicion1" to "Edicion4") reads "SI".
inline constexpr int kIdsEdicion[] = {999999, 999998, 999997, 999996};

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

    // What the lists of bills to send name and validate with (not owned): the shared bill record, the
    // operations, the shipment types and the customs document types.
    void seteo_catalogos(T_conocimiento* conocimiento, T_operaciones* operaciones, T_tipo_envio* tiposEnvio,
                         T_tipo_doc_dna* tiposDocDna);

    // ---- lookups ----
    // The id of the first manifest of this number and date, or 0.
    int doy_codigo_manifiesto(const std::string& numero, TDateTime fecha);
    // The direction of manifest `idmanif`: 0 for the id 0 and 1 for a negative one (the bills without
    // manifest of each direction) without asking the database; 0 for an id without manifest.
    int doy_tipo(int idmanif);
    bool esta_numerado(int idmanif);
    // Whether another manifest than `id_manif` has this number, date and direction.
    bool existe_manifiesto(const std::string& nro, TDateTime fecha, int tipo, int id_manif);
    // The number of manifest `nro` (an id), or empty.
    std::string doyNumeroSegunId(int nro);
    // Recomputes the state from the bills' (2 when the highest is 9, ready to send; else 3 when the
    // manifest is numbered; else as stored), stores it and answers it; the record holds the manifest
    // afterwards. An id without manifest changes and stores nothing, and answers 0.
    int doy_estado(int idmanif);

    // ---- updates ----
    // The entry and the exit manifest of a number and a date ("dd/MM/yyyy", or "yyyyMMdd"), those that are
    // missing, with new ids; looked up and made under a named lock in one transaction, so two workstations
    // never make the same one twice. A text that is not a date does nothing.
    void alta_manifiesto(const std::string& numero, const std::string& fecha);
    void modifico_estado(int idmanif, int est);  // only for an id above 0
    void modifico_operacion(int idmanif, const std::string& oper);
    // Moves the bills of manifest `idManif` to `idNuevoManif`, but those whose number is already there.
    // A failure of the database reaches the caller.
    void modifico_conocimientos(int idManif, int idNuevoManif);
    void marco_archivado(bool archivar, int idManif);
    // Clears the numbering of every bill of the manifest (not numbered, no customs number, no pending
    // operation) and returns their lines to state 9 (goods and payment lines not numbered, documents
    // added); nothing else of the bills is written, and the manifest row is left as it is. One
    // transaction.
    void dejo_todo_sin_numerar(int id_manif);
    // Deletes the manifest and detaches its bills (manifiesto 0 for an entry manifest, -1 for an exit
    // one, not numbered, no customs number), the direction read from the database; one transaction, under
    // the manifest's lock (candado_conocimientos): an import storing bills in it at the same time is waited
    // for, so that its bills are detached too. An id without manifest changes nothing.
    void bajo(int idManif);
    // Deletes the manifest's bills with all their lines, each bill in a transaction of its own, then the
    // manifest as bajo() does, together with the bills stored in it meanwhile: a run stopped half way
    // leaves every bill whole or gone and the manifest in place, and running it again finishes the work.
    void bajo_con_conocimientos(int idManif);

    // ---- pre-declared flights ----
    // Keeps the typed text (combo.text) and lists the flights of direction `tipo` that begin with it, in
    // number order; selects the one equal to it, or none.
    void cargo_combo_vuelos(ComboModel& combo, int tipo);
    // The airports of pre-declared flight `manif`; both outputs keep what they held when there is none.
    void cargo_datos_manif(const std::string& manif, std::string& _partida, std::string& _destino);
    // Adds a pre-declared flight. A number already declared, or any failure of the database, is refused
    // with DatabaseError.
    void agrego_manifiesto_predeclarado(const std::string& num, const std::string& embarque,
                                        const std::string& destino);

    // ---- transactions in process ----
    // Adds the transaction for manifest `idmanif` with today's date and time; one already there is kept.
    void agrego_en_proceso(int idmanif, const std::string& idTransaccion);
    // One row per transaction in id order: caption the id; sub-items the date ("dd/MM/yyyy"), the time
    // and the manifest (doy_id_manif_para_transaccion).
    void cargo_en_proceso(ListModel& lista);
    // "<number> - <dd/MM/yyyy>", or "No Encontrado".
    std::string doy_id_manif_para_transaccion(int id_manif);
    int doy_id_por_IdTransaccion(const std::string& idTransaccion);  // 0 when there is none
    void elimino_transaccion(const std::string& idTransaccion);

    // ---- lists ----
    // The live manifests of direction `tipo`, newest first, after the fixed rows ("Pendientes", carrying
    // 0 for entry and -1 for exit, and for entry the edition rows that are on). Caption the number,
    // sub-item the date ("dd/MM/yyyy"), icon the state, stateIndex the id; `data` is the id on the
    // manifests' rows and 0 on the fixed ones.
    void cargo_listview(ListModel& lista, int tipo);
    // The manifests of direction `tipo` to archive (live ones) or to restore (archived ones), oldest
    // first: caption "ENTRADA" or "SALIDA", sub-items number and date as stored, stateIndex the id,
    // unchecked.
    void cargo_lista_arch(bool archivar, ListModel& lista, int tipo);
    // Each manifest number dated within the range, once, in number order (the combo is emptied first).
    void distintosManifiestosEnRangoDeFecha(ComboModel& combo, TDateTime desde, TDateTime hasta);
    // Each date ("dd/MM/yyyy") of manifest `numero` within the range, newest first.
    void distintasFechasParaUnManifiesto(ComboModel& combo, const std::string& numero, TDateTime desde,
                                         TDateTime hasta);
    // The manifest's bills ready to send (state 9), by number: caption the number; sub-items the names of
    // the registration and of the pending operation (none for a registration "A"), "Tipo: " and the
    // shipment type's customs code, and an empty one. Icon the result of the checks before sending (0
    // none, 1 errors, 2 warnings), with the findings as the row's note; rows with errors unchecked, the
    // rest checked. Each row carries a TRegistro with the bill's id. The shared bill record holds the
    // last bill afterwards.
    void muestro_conocimientos_a_enviar(ListModel& lista, int manifiesto);
    // The linked documents ready to send (state 9) of the manifest's bills, by the bills' customs number:
    // caption the bill's number; sub-items the operation's name, the document type's name, the document
    // number trimmed, and an empty one. Each row carries a TRegistro with the document's data.
    void muestro_asociaciones_a_enviar(ListModel& lista, int manifiesto);

    std::string master;  // in memory only

  private:
    void requiero_catalogos() const;

    DBConn* db_;
    std::unique_ptr<TImpQuery> cons;
    T_conocimiento* conocimiento_ = nullptr;
    T_operaciones* operaciones_ = nullptr;
    T_tipo_envio* tiposEnvio_ = nullptr;
    T_tipo_doc_dna* tiposDocDna_ = nullptr;
};

}  // namespace kalma
