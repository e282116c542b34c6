#pragma once
// The configurable columns of the bill lists (VISTASCONOC): which column of the bills each list column
// shows, under what caption, in what order, how wide and how its value is written. Read once when made;
// changed through actualizo, ordeno and salvo_listview; written back only by salvo_vistas.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "records/Tabla.h"
#include "services/Coleccion.h"
#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;
class T_tipo_envio;
class Tmonedas;
class T_tipos_documento;

struct T_cou_vista {
    int id = 0;
    std::string nombre;
    std::string campo;  // the bill column whose value the cell shows
    int posicion = 0;   // 1-based among the shown columns; 0 for a hidden one once the set was edited
    bool visible = false;
    std::string tipo;  // "CHR", "INT" or "FLO", upper case
    int decimales = 0;
    int ancho = 0;
};

// VISTASCONOC: one row per column definition, named by its id.
const Tabla<T_cou_vista>& tabla_vistasconoc();

class T_cou_vistas : public Coleccion<T_cou_vista> {
  public:
    // Reads every column definition in position order. A database error reaches the caller.
    explicit T_cou_vistas(DBConn* db);
    ~T_cou_vistas();
    T_cou_vistas(const T_cou_vistas&) = delete;
    T_cou_vistas& operator=(const T_cou_vistas&) = delete;

    // The catalogs that name shipment types, currencies and document types in the cells (not owned). A
    // catalog not given leaves its fields' cells empty.
    void seteo_catalogos(T_tipo_envio* tiposEnvio, Tmonedas* monedas, T_tipos_documento* tiposDocumento);

    T_cou_vista& getitem(int i) { return get_item(i); }
    // The last item with that id, caption or (0-based) position, shown or not; null when none.
    T_cou_vista* getitem_por_id(int id);
    T_cou_vista* doy_item_por_nombre(const std::string& nombre);
    T_cou_vista* doy_item_por_posicion(int pos);
    int count_visibles() const;
    // The last shown item at (0-based) position i; null when none (a gap in the positions).
    T_cou_vista* getvisible(int i);

    // The cell text of the i-th shown column for the bill row `cons` stands on. A column whose field the
    // row does not carry gives an empty text and one warning for that column (see avisos).
    std::string doy_texto_item(int i, const TImpQuery& cons);

    // The i-th shown column (null at a gap in the positions) bound to the position of its field among the
    // columns of the open bill rows (-1 when the rows do not carry it), and what its text is replaced by.
    struct Celda {
        enum Nombre { Valor, TipoEnvio, Moneda, Documento, SiNo };
        const T_cou_vista* vista = nullptr;
        int campo = -1;
        Nombre nombre = Valor;
    };
    // The cells of doy_texto_item(0 .. count_visibles() - 1) for the rows `cons` has open, for a fill of
    // many rows: each field is looked up once, and each catalog name read once per code until the next
    // call.
    std::vector<Celda> enlazo(const TImpQuery& cons);
    // doy_texto_item's text of a bound cell for the row `cons` stands on.
    std::string texto_de(const Celda& celda, const TImpQuery& cons);
    // The list's columns become the shown ones, in order: caption, width, numbers right-aligned.
    void seteo_listview(ListModel& lista);
    // The list's current widths go to the items its columns show, then everything is stored.
    void salvo_listview(const ListModel& lista);
    // Stores every item's position, caption, visibility and width, all in one transaction. A caption wider
    // than its column is refused (TextosLargos) before anything is written.
    void salvo_vistas();
    // Takes visibility (check box), caption and order from a configuration list whose rows carry each
    // definition's id in the image index; shown items are numbered in list order, hidden ones get 0.
    void actualizo(const ListModel& lista);
    // Shown items by ascending position, hidden ones (position 0) last; equal positions keep their order.
    void ordeno();

    // The columns of seteo_listview, then one row per bill of `cons` (opened on CONOCIMIENTOS rows) from
    // its current row to the end: the columns' cell texts (the first as caption), the bill's id as data.
    void cargo_filas(ListModel& lista, TImpQuery& cons);
    // The warnings of the columns whose field the bill rows did not carry, one per column, since the
    // last cargo_filas.
    const std::vector<std::string>& avisos() const { return avisos_; }

  private:
    // The shown items in column order, skipping the gaps in their positions.
    std::vector<T_cou_vista*> columnas();
    Celda celda(const T_cou_vista* v, const TImpQuery& cons) const;
    std::string tipo_envio_texto(int codigo);
    std::string moneda_texto(int codigo);
    std::string documento_texto(int codigo);

    std::unique_ptr<TImpQuery> cons_vista;
    T_tipo_envio* tiposEnvio_ = nullptr;
    Tmonedas* monedas_ = nullptr;
    T_tipos_documento* tiposDocumento_ = nullptr;
    std::vector<std::string> avisos_;
    std::set<int> sinCampo_;  // ids of the items already warned about
    // Catalog names of the current fill, so each code is looked up once per list.
    std::map<int, std::string> tiposEnvioLeidos_, monedasLeidas_, documentosLeidos_;
};

}  // namespace kalma
