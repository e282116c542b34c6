#pragma once
// Bills that arrive from outside files, held in memory before they are stored: the imported bill
// (T_conocImport, the bill record's twin without query objects of its own), the collection of imported bills
// (Conocs, items ItemConoc), and the manifests of an import (Manifs, items ItemManif), each with its bills.
// The collections fill the import's list views and write their contents as XML.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/Conocimiento.h"
#include "records/DetallesConocimiento.h"
#include "records/ErroresConoc.h"
#include "records/Manifiesto.h"
#include "services/DateTime.h"
#include "services/Errors.h"
#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;
class T_configuracion;
class T_cou_vistas;
class T_transportista;
class TUc;
class Tmonedas;

class T_conocImport : public FilaConocimiento {
  public:
    // Every database operation runs on a query object of its own on `db`, made for the call; the save
    // runs on the caller's.
    explicit T_conocImport(DBConn* db);
    ~T_conocImport();
    T_conocImport(const T_conocImport&) = delete;
    T_conocImport& operator=(const T_conocImport&) = delete;

    // The broker's configuration (not owned): the switches of the checks, quitar_espacios of the save and
    // the prefix of a new number; none means the configurable checks are off and numbers are kept as given.
    void seteo_configuracion(const T_configuracion* conf) { configuracion_ = conf; }
    const T_configuracion* configuracion() const { return configuracion_; }
    // Where the checks find the export declaration of the bill's guide number; none means no bill has one.
    void seteo_fuente_dex(FuenteDex fuente) { fuenteDex_ = std::move(fuente); }
    const FuenteDex& fuente_dex() const { return fuenteDex_; }

    // The highest bill id plus one.
    int nuevo_numero();
    // Stores the bill on `cons` (whose connection it uses) and replaces its tariff, goods and payment lines
    // and linked documents, all in one transaction: a failure leaves the bill and its lines as they were
    // (and a new bill without id). A bill without id gets a new one. A text wider than its column (the
    // address and the e-mail are cut to their 250 characters first) refuses the save with TextosLargos
    // before anything is written. Answers 2.
    int salvo(TImpQuery& cons);
    // Loads bill `cod` with its tariff, goods and payment lines and linked documents (the text fields
    // without "<" and ">" when `para_mensaje`); true when the bill was found, false, with the record
    // unchanged, when there is none.
    bool cargo(int cod, bool para_mensaje = false);
    // Resets every field and the lines for a new bill; `orden` becomes 0.
    void inicializo();
    // Deletes bill `cod` and its detail lines, all or nothing.
    void baja(int cod);

    void cambio_estado(int cod, int est);  // a grouped bill (state 10) keeps its state
    void cambio_operacion(int cod, const std::string& oper);
    void seteo_padre(int cod, int padre);
    void desagrupar_guia(int id_guia);
    bool es_guia_resultante_de_agrupar(int id_guia);
    void salvoDatosCedula(const std::string& nom, const std::string& doc, const std::string& fecNAc,
                          const std::string& dir, int idConoc);
    bool tieneLaCedulaValidada(const std::string& nombre, const std::string& numDoc,
                               const std::string& fechaNac);
    void seteoGuiasCedulaValidada(const std::string& nombre, const std::string& numDoc,
                                  const std::string& fechaNac);
    void seteoCantidadEncomiendas(int conoc, int cantidad);
    // In memory only: a bill without shipment type gets 1 (entry) or 5; the state becomes 2.
    void seteo_tipo_envio(int tipo_de_envio);

    // Lookups by number: 0 when nothing matches.
    int existe_conocimiento(const std::string& num, int idmanif, int idconoc);
    // The bill of number `nro` in manifest `idmanif`.
    int doy_id_conoc(int idmanif, const std::string& nro);
    int doy_id_conoc_busqueda(int idmanif, const std::string& nro);
    int manifiestoSegunGuia(const std::string& num);

    // Validates the bill held in memory with its payment lines into `errores`, as the bill record does:
    // 0 when nothing was found, 1 when there is an error, 2 when there are warnings only.
    int errores_conoc(bool envio);
    // One row per finding of the last validation, in order: caption the text, image index the severity.
    void cargo_lista_errores(ListModel& lista) const;

    // The bill lists and reports, filled as the bill record fills them, each on a query object of its own.
    // The shared list columns the manifest's bill list shows (not owned).
    void seteo_vistas(T_cou_vistas* vistas) { vistas_ = vistas; }
    // The catalogs that name a goods line's commercial unit and currency (not owned; none: left empty).
    void seteo_catalogos_listas(TUc* uc, Tmonedas* monedas) {
        uc_ = uc;
        monedas_ = monedas;
    }
    // Without the list columns set, throws std::logic_error.
    void cargo_listview(ListModel& lista, int manif, int item_sel, int top, const std::string& master,
                        int tipo, StatusBarModel* barra, int campo_a_ordenar, bool ascendente,
                        bool ver_agrupadas, const std::string& guia_sel);
    void cargo_combo_master(int idmanif, ComboModel& master, bool todos);
    void cargo_lista_de_numeros(ListModel& lista, int idManif);
    void cantidadPorTiposDeMercaderia(ListModel& lista, int codigoManif, TDateTime desde, TDateTime hasta,
                                      const std::string& codigoMercaderia);
    void tiposDeMercaderiaEnConocimiento(ListModel& lista, int codigoConoc, int idManifiesto);

    // `s` without its "<" and ">" characters.
    static std::string saco_mayor_y_menor(const std::string& s);
    // Removes "<" and ">" from the text fields.
    void elimino_caracteres_xml();

    int tipo = -1;                         // in memory only: the kind of the bill's manifest
    std::string CorreoRemitente;           // in memory only
    std::string fechaNacimientoRemitente;  // in memory only
    T_partidas partidas;
    T_errores_conoc errores;
    T_mercaderias mercaderias;
    T_pagos pagos;
    T_asociaciones Asoc;
    std::vector<std::string> log;  // kept for the caller; the record does not use it
    int orden = 0;                 // the bill's position within its import

    DBConn* db() const { return db_; }

  private:
    DBConn* db_;
    const T_configuracion* configuracion_ = nullptr;
    FuenteDex fuenteDex_;
    T_cou_vistas* vistas_ = nullptr;
    TUc* uc_ = nullptr;
    Tmonedas* monedas_ = nullptr;
};

// One imported bill: the file it came from and its record.
struct ItemConoc {
    explicit ItemConoc(DBConn* db) : conoc(std::make_unique<T_conocImport>(db)) {}
    std::string archivo;
    bool esta_ok = true;
    std::unique_ptr<T_conocImport> conoc;
    // Copies into the item's record every field of `c1` but `id` and `manifiesto`, and appends copies of
    // its goods and payment lines to those the record holds; tariff lines and linked documents are not
    // copied.
    void copiar(const T_conocImport& c1);
};

// The imported bills, in order. Each new bill's record is made on the collection's connection with the
// configuration and declaration source set here.
class Conocs {
  public:
    explicit Conocs(DBConn* db);
    ~Conocs();
    Conocs(const Conocs&) = delete;
    Conocs& operator=(const Conocs&) = delete;

    // Also set on the records already held.
    void seteo_configuracion(const T_configuracion* conf);
    void seteo_fuente_dex(FuenteDex fuente);

    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    // The item at 0-based position `i`; null outside the collection.
    ItemConoc* getitem(int i) const;
    // The first item whose record's `orden` is `orden`; null when none.
    ItemConoc* getitemPorOrden(int orden) const;
    // The item of that number in any manifest (as doy_item(numero, 0)); null when none.
    ItemConoc* getitemPorNumero(const std::string& numero) const;
    // Appends an item with a new record, `esta_ok` true.
    ItemConoc& add();
    ItemConoc& addNew() { return add(); }
    // The item of number `nro_bl` (cut at its first "-"), added when there is none.
    ItemConoc& agrego(const std::string& nro_bl);
    // The first item of that number and, unless `idManif` is 0, of that manifest; null when none.
    ItemConoc* doy_item(const std::string& numero_conoc, int idManif) const;
    // Whether an item has number `nro`; every item visited has the blanks at the ends of its number
    // removed (kept in its record).
    bool existe(const std::string& nro);
    // The bills as XML, one element per line (texts escaped, numbers with "."), as paso_xml_items does
    // inside one <XML> root.
    std::vector<std::string> paso_xml() const;
    // The <item> elements of the bills, each with its tariff lines.
    void paso_xml_items(std::vector<std::string>& st) const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    DBConn* db_;
    const T_configuracion* configuracion_ = nullptr;
    FuenteDex fuenteDex_;
    std::vector<std::unique_ptr<ItemConoc>> items_;
};

// One manifest of an import with its bills.
struct ItemManif {
    explicit ItemManif(DBConn* db) : manif(std::make_unique<T_manifiesto>(db)), conocs(db) {}
    std::unique_ptr<T_manifiesto> manif;
    Conocs conocs;
};

// The manifests of an import, in order. New manifests take their carrier from the shared carriers catalog
// and their stored id from the shared manifest record (both not owned, set by seteo_catalogos).
class Manifs {
  public:
    explicit Manifs(DBConn* db);
    ~Manifs();
    Manifs(const Manifs&) = delete;
    Manifs& operator=(const Manifs&) = delete;

    void seteo_catalogos(T_transportista* transportista, T_manifiesto* manifiesto);
    // Set on the bill collections of the manifests held and of those added later.
    void seteo_configuracion(const T_configuracion* conf);
    void seteo_fuente_dex(FuenteDex fuente);

    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    // The item at 0-based position `i`; null outside the collection.
    ItemManif* getitem(int i) const;
    // The first item whose manifest has id `id`; null when none.
    ItemManif* getitem_porId(int id) const;
    // Appends an item with a new manifest record and no bills.
    ItemManif& add();
    // The last item of manifest number `numero`, date `f` and, unless `tipo_manif` is -1, that direction;
    // when there is none, a new item for that manifest (see the .cpp).
    ItemManif& doy_item(const std::string& numero, TDateTime f, int tipo_manif);

    // One row per bill of every manifest, in order: caption the bill's number, icon its validation result
    // (findings in the row's note), data the manifest item, ticked unless it has an error; sub-items the
    // manifest's number, its date ("dd/MM/yyyy", empty when none) and the bill's file. Each bill's id
    // becomes that of the stored bill of its number in its manifest, or 0.
    void cargo_lista_importacion(ListModel& lista);
    // One row per manifest: caption its number; sub-items its date ("dd/MM/yyyy") and master.
    void cargo_lista(ListModel& lista) const;
    // The manifests as XML inside one <XML> root: each manifest's <ITEM> element holds its fields and then
    // a <CONOCIMIENTOS> element with the <item> elements of its bills.
    std::vector<std::string> paso_xml() const;
    // Empties the collection, then holds stored manifest `idManif` alone, with its bills in id order, each
    // with its tariff lines (what its XML carries). False, with the collection left empty, when there is no
    // such manifest.
    bool cargo_guardado(int idManif);

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    DBConn* db_;
    T_transportista* transportista_ = nullptr;
    T_manifiesto* manifiesto_ = nullptr;
    const T_configuracion* configuracion_ = nullptr;
    FuenteDex fuenteDex_;
    std::vector<std::unique_ptr<ItemManif>> items_;
};

// No stored manifest has the id asked for.
class ManifiestoInexistente : public UsageError {
  public:
    using UsageError::UsageError;
};

// Writes XML `lineas` (CR LF after each) to `salida`, or, when none is given, to `nombre` in the program's
// data folder. An existing file is never replaced unless `reemplazar`: at the default place the next free
// name is taken ("nombre-2.xml", ...), while an existing `salida` is refused (UsageError). Answers the path
// written. A failure leaves no file behind.
std::filesystem::path escribo_xml(const std::vector<std::string>& lineas,
                                  const std::optional<std::filesystem::path>& salida,
                                  const std::string& nombre, bool reemplazar = false);

// The manifest XML of stored manifest `idManif` with its bills, gathered in `manifs` (cargo_guardado) and
// written as escribo_xml does (default name "manifiesto-<id>.xml"); `manifs` is left empty afterwards,
// whatever happened, so that one export never carries into the next. ManifiestoInexistente when there is no
// such manifest. Answers the path written.
std::filesystem::path escribo_xml_manifiesto(Manifs& manifs, int idManif,
                                             const std::optional<std::filesystem::path>& salida,
                                             bool reemplazar = false);

}  // namespace kalma
