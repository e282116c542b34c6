#pragma once
// The record of one bill (a row of CONOCIMIENTOS) with its six lists of detail lines: load by id, change,
// save; and the operations that work on the table directly (state and operation changes, grouping under a
// parent bill, marks of validated identity cards, lookups by number). The table's columns are described
// once (tabla_conocimientos()), and every save of a bill, the record's and an import's, goes through one
// writer (escribo_conocimiento()).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/DetallesConocimiento.h"
#include "records/ErroresConoc.h"
#include "services/DateTime.h"
#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;
class T_configuracion;
class T_cou_vistas;
class TUc;
class Tmonedas;

// What a row of CONOCIMIENTOS holds: the stored fields of the bill record, apart from its lines and its
// query objects, so that an import can fill one without a record.
struct FilaConocimiento {
    int id = 0;
    int manifiesto = 0;
    std::string numero;
    std::string NombreCons;
    int CodDocCons = -1;
    std::string NumeroCons;
    std::string DireccionConsig;
    std::string TelefonoCons;
    std::string CorreoCons;
    std::string fechaNacimientoCons;
    int validoFecha = 0;
    bool Numerado = false;
    int estado = 0;
    int NumeroDNA = 0;
    int Pais = 0;
    std::string embarque;
    std::string descarga;
    std::string master;
    std::string operacion;
    std::string tipo_registro = "A";
    std::string NombreRemitente;
    std::string DirRemitente;
    std::string TelRemitente;
    int TipoDocRemitente = 0;
    std::string DocumentoRemitente;
    int cantEncomiendas = 0;  // written by seteoCantidadEncomiendas only
    std::string MailAgente;
    int opera = 0;
    double PesoBruto = 0;
    std::string TipoBulto = "PCS";
    double Bultos = 0;
    std::string Descripcion;
    int TipoEnvio = 0;
    int MonedaFOB = 0;
    double ValorFOB = 0;
    int MonedaFlete = 0;
    double ValorFlete = 0;
    int padre = 0;  // written by the grouping operations only
    std::string sust_peli;
    int dnamaster = 0;
    bool noexpresa = false;
    bool obsequio = false;
    bool pagoConfirmado = false;
};

const Tabla<FilaConocimiento>& tabla_conocimientos();

// Removes "<" and ">" from the bill's text fields (those a message to the customs service carries).
void elimino_caracteres_xml(FilaConocimiento& d);

// Stores bill `d` in one transaction: its row, with the columns `columnas` (null: every column a save
// writes), then `lineas(id, q)`, which replaces the kinds of lines the caller owns. With `d.id` 0 the bill
// of that number in manifest `d.manifiesto` is used when `porNumero` (looked up under that manifest's
// lock, so two workstations never make it twice), and a new bill with a new id otherwise (reservo_clave);
// `d.id` holds it afterwards. A failure rolls everything back and leaves `d.id` as it was. Widths are the
// caller's to check before (Tabla::textos_largos), so that every wide text is named at once.
void escribo_conocimiento(TImpQuery& q, FilaConocimiento& d, const Seleccion* columnas, bool porNumero,
                          const std::function<void(int, TImpQuery&)>& lineas);

// Stores bill `d` as every save of a whole bill does: the spaces removed from its number when the
// configuration (may be null) says so; the address and the e-mail cut to their 250 characters; every text
// wider than its column (with `largosDeLineas`, those of the lines) refused with TextosLargos before
// anything is written; a bill without shipment type stored with 8 when it has a freight currency (the field
// keeps 0); then the row and `lineas` in one transaction (escribo_conocimiento). `d` keeps its number,
// the cut texts and, on success, its id.
void guardo_conocimiento(TImpQuery& q, FilaConocimiento& d, const T_configuracion* configuracion,
                         std::vector<TextoLargo> largosDeLineas,
                         const std::function<void(int, TImpQuery&)>& lineas);

// The export declaration of a guide number as the bill's checks compare it: the values of its goods lines
// in order and its gross weight.
struct DexDeLaGuia {
    std::vector<double> valores;
    double PesoBruto = 0;
};
// Answers the declaration of a guide number, or nothing when the guide has none.
using FuenteDex = std::function<std::optional<DexDeLaGuia>(const std::string& numero)>;

// Validates bill `d` (of a manifest of kind `tipo`: 0 asks for the consignee's address, 1 for the sender's)
// with its payment lines into `errores` (cleared first), each check in its order; `envio` adds the check of
// the manifest. Answers 0 when nothing was found, 1 when there is an error, 2 when there are warnings only.
// The configuration's switches are asked only for a missing field; without a configuration they are off.
// `fuenteDex` finds the export declaration of the guide; none means no bill has one.
int errores_de_conocimiento(const FilaConocimiento& d, int tipo, const Coleccion<T_pago>& pagos, bool envio,
                            const T_configuracion* configuracion, const FuenteDex& fuenteDex,
                            T_errores_conoc& errores);
// One row per finding of `errores`, in order: caption the text, image index the severity.
void cargo_lista_errores(const T_errores_conoc& errores, ListModel& lista);

class T_conocimiento : public FilaConocimiento {
  public:
    // With `crearIndicePrimario` (the shared object made at start-up), drops the rows without id and asks
    // for the indexes of the bills and of their goods and payment lines, ignoring their failure.
    T_conocimiento(DBConn* db, bool crearIndicePrimario);
    ~T_conocimiento();
    T_conocimiento(const T_conocimiento&) = delete;
    T_conocimiento& operator=(const T_conocimiento&) = delete;

    // The broker's configuration, whose quitar_espacios, agrega_prefijo and prefijo the bill's number
    // follows (not owned); none means numbers are kept as given.
    void seteo_configuracion(const T_configuracion* conf) { configuracion_ = conf; }

    // Where the checks find the export declaration of the bill's guide number; none means no bill has one.
    void seteo_fuente_dex(FuenteDex fuente) { fuenteDex_ = std::move(fuente); }

    // The next free bill id (maximum plus one), on `cons` or the record's own query object.
    int nuevo_numero(TImpQuery* cons = nullptr);
    // Stores the record and replaces its detail lines, all in one transaction: a failure leaves the bill
    // and its lines as they were (and a new record without id). A text wider than its column (the address
    // and the e-mail are cut to their 250 characters first) refuses the save with TextosLargos before
    // anything is written. Answers 2.
    int salvo();
    // Loads bill `cod`; false, with the record unchanged, when there is none.
    bool cargo(int cod, bool para_mensaje = false, bool soloConcimiento = false);
    // Resets every field and every list of lines for a new bill.
    void inicializo();
    // Deletes bill `cod` and its detail lines, all or nothing.
    void baja(int cod);
    // Reserves an id by inserting a row that holds only it; a taken id moves on to the next one, a bounded
    // number of times. Answers the id reserved.
    int agrego_ID(int IdConoc);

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
    void seteo_tipo_envio(int tipo_de_envio);

    // Lookups by number: 0 when nothing matches.
    int existe_conocimiento(const std::string& num, int idmanif, int idconoc);
    int doy_id_conoc(int idmanif, const std::string& nro, int tipo);
    int doy_id_conoc_por_manif(int idmanif, const std::string& nro, int tipo);
    int doy_id_conoc_busqueda(int idmanif, const std::string& nro);
    int manifiestoSegunGuia(const std::string& num);

    // Removes "<" and ">" from the text fields.
    void elimino_caracteres_xml();

    // Validates the bill held in memory with its payment lines into `errores` (cleared first), each check in
    // its order; `envio` adds the check of the manifest. Answers 0 when nothing was found, 1 when there is
    // an error, 2 when there are warnings only. The configuration's switches are asked only for a missing
    // field; without a configuration they are off.
    int errores_conoc(bool envio);
    // One row per finding of the last validation, in order: caption the text, image index the severity.
    void cargo_lista_errores(ListModel& lista) const;

    int tipo = -1;                         // in memory only: the kind of the bill's manifest
    std::string CorreoRemitente;           // in memory only
    std::string fechaNacimientoRemitente;  // in memory only
    T_partidas partidas;
    T_mercaderias mercaderias;
    T_pagos pagos;
    T_asociaciones Asoc;
    T_imagenes imagenes;
    T_vuces vuces;
    T_errores_conoc errores;

    // The bill lists and reports (ListasConocimientos.h), on the record's own query objects.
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
                        bool ver_agrupadas, ProgressBar& barraProgreso, const std::string& guia_sel);
    void cargo_combo_master(int idmanif, ComboModel& master, bool todos);
    void cargo_lista_de_numeros(ListModel& lista, int idManif);
    void cargoListaDeConocimientos(ListModel& lista, int tipoEnvio, const std::string& desde,
                                   const std::string& hasta, StatusBarModel* status);
    void cantidadPorTiposDeMercaderia(ListModel& lista, int codigoManif, TDateTime desde, TDateTime hasta,
                                      const std::string& codigoMercaderia);
    void tiposDeMercaderiaEnConocimiento(ListModel& lista, int codigoConoc, int idManifiesto);

    // A further query object for callers; the record does not use it.
    TImpQuery& cons_Rep() { return *cons_Rep_; }

  private:
    void mantengo_indices();
    // The `id` (or another column) of the first row of the statement on `q`, or 0.
    int primer_entero(TImpQuery& q, const std::vector<std::string>& lineas, const std::string& campo);

    DBConn* db_;
    const T_configuracion* configuracion_ = nullptr;
    FuenteDex fuenteDex_;
    T_cou_vistas* vistas_ = nullptr;
    TUc* uc_ = nullptr;
    Tmonedas* monedas_ = nullptr;
    std::unique_ptr<TImpQuery> cons, cons1, cons_numeracion, cons_Rep_;
};

}  // namespace kalma
