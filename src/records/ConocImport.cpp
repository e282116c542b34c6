/*
 * Implements the imported bill record, its collection and the import's manifests. Most database
 * work of a bill opens a query object of its own on `db_` for the one call and hands it to a
 * function of `conocimientos` or `listas`. Only the save runs on the caller's query. The save
 * gathers the long texts of the four line collections first, and its callback then replaces those
 * lines under the bill's id on the same query. The collections push their configuration and
 * declaration source to every record they hold and to each one they add, so a record made later
 * gets the same settings.
 */
#include "records/ConocImport.h"

#include <algorithm>

#include "catalogs/Transportista.h"
#include "data/TImpQuery.h"
#include "records/Configuracion.h"
#include "records/ListasConocimientos.h"
#include "records/OperacionesConocimiento.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// The number as decimal text, for pasting into a query.
std::string n(long v) {
    return std::to_string(v);
}

// A value as the lists show a date; empty when there is none.
std::string dia_mes_ano(TDateTime f) {
    // Only a positive date is formatted; a zero or negative value gives an empty cell.
    return f > 0 ? FormatDateTime("dd/MM/yyyy", f) : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// T_conocImport

T_conocImport::T_conocImport(DBConn* db) : partidas(db), mercaderias(db), pagos(db), Asoc(db), db_(db) {}

T_conocImport::~T_conocImport() = default;

// An empty table gives 1; a highest id of 41 gives 42.
int T_conocImport::nuevo_numero() {
    TImpQuery q(db_, true);
    q.Abro({"select max(id) as num from CONOCIMIENTOS"});
    const int maximo = q.Eof() ? 0 : q.FieldByName("num").AsInteger();
    q.Close();
    return maximo + 1;
}

// All four collections' texts go to guardo_conocimiento together, so it can weigh every width
// before writing. The callback receives the bill's id (a new one for a bill without id) and the
// query of the save, so the lines are replaced in the same transaction as the row. The answer is
// always 2.
int T_conocImport::salvo(TImpQuery& cons) {
    std::vector<TextoLargo> largos;
    for (auto&& l :
         {partidas.textos_largos(), mercaderias.textos_largos(), pagos.textos_largos(), Asoc.textos_largos()})
        largos.insert(largos.end(), l.begin(), l.end());
    guardo_conocimiento(cons, *this, configuracion_, std::move(largos), [&](int idConoc, TImpQuery& c) {
        partidas.reemplazo(idConoc, c);
        mercaderias.reemplazo(idConoc, c);
        pagos.reemplazo(idConoc, c);
        Asoc.reemplazo(idConoc, c);
    });
    return 2;
}

// The row comes first, and cargo_fila sets `id`; when no row is found the lines are not touched.
// The characters are stripped before the lines are loaded.
bool T_conocImport::cargo(int cod, bool para_mensaje) {
    TImpQuery q(db_, true);
    if (!conocimientos::cargo_fila(q, cod, *this)) return false;
    if (para_mensaje) elimino_caracteres_xml();
    partidas.cargo(id);
    mercaderias.cargo(id);
    pagos.cargo(id);
    Asoc.cargo(id);
    return true;
}

void T_conocImport::inicializo() {
    // Assigning a fresh base part resets every stored field at once. The fields and lines below
    // belong to this class only, so they are reset one by one.
    static_cast<FilaConocimiento&>(*this) = FilaConocimiento{};
    // With no configuration, or the prefix switched off, the number stays as the reset left it.
    if (configuracion_ && configuracion_->agrega_prefijo) numero = configuracion_->prefijo;
    tipo = -1;
    CorreoRemitente.clear();
    fechaNacimientoRemitente.clear();
    partidas.Clear();
    mercaderias.Clear();
    pagos.Clear();
    Asoc.Clear();
    orden = 0;
}

// This and the calls that follow each open a query of their own on `db_` and delegate to the
// matching `conocimientos` function.
void T_conocImport::baja(int cod) {
    TImpQuery q(db_, true);
    conocimientos::baja(q, cod);
}

void T_conocImport::cambio_estado(int cod, int est) {
    TImpQuery q(db_, true);
    conocimientos::cambio_estado(q, cod, est);
}

void T_conocImport::cambio_operacion(int cod, const std::string& oper) {
    TImpQuery q(db_, true);
    conocimientos::cambio_operacion(q, cod, oper);
}

void T_conocImport::seteo_padre(int cod, int padreNuevo) {
    TImpQuery q(db_, true);
    conocimientos::seteo_padre(q, cod, padreNuevo);
}

void T_conocImport::desagrupar_guia(int id_guia) {
    TImpQuery q(db_, true);
    conocimientos::desagrupar_guia(q, id_guia);
}

bool T_conocImport::es_guia_resultante_de_agrupar(int id_guia) {
    TImpQuery q(db_, true);
    return conocimientos::es_guia_resultante_de_agrupar(q, id_guia);
}

void T_conocImport::salvoDatosCedula(const std::string& nom, const std::string& doc,
                                     const std::string& fecNAc, const std::string& dir, int idConoc) {
    TImpQuery q(db_, true);
    conocimientos::salvoDatosCedula(q, nom, doc, fecNAc, dir, idConoc);
}

bool T_conocImport::tieneLaCedulaValidada(const std::string& nombre, const std::string& numDoc,
                                          const std::string& fechaNac) {
    TImpQuery q(db_, true);
    return conocimientos::tieneLaCedulaValidada(q, nombre, numDoc, fechaNac);
}

void T_conocImport::seteoGuiasCedulaValidada(const std::string& nombre, const std::string& numDoc,
                                             const std::string& fechaNac) {
    TImpQuery q(db_, true);
    conocimientos::seteoGuiasCedulaValidada(q, nombre, numDoc, fechaNac);
}

void T_conocImport::seteoCantidadEncomiendas(int conoc, int cantidad) {
    TImpQuery q(db_, true);
    conocimientos::seteoCantidadEncomiendas(q, conoc, cantidad);
}

void T_conocImport::seteo_tipo_envio(int tipo_de_envio) {
    // Only a zero argument changes TipoEnvio: a bill of kind 0 gets 1, and any other kind, -1
    // included, gets 5. Any other argument leaves TipoEnvio as it is, while `estado` becomes 2 in
    // every case.
    if (tipo_de_envio == 0) TipoEnvio = tipo == 0 ? 1 : 5;
    estado = 2;
}

int T_conocImport::existe_conocimiento(const std::string& num, int idmanif, int idconoc) {
    TImpQuery q(db_, true);
    return conocimientos::existe_conocimiento(q, num, idmanif, idconoc);
}

int T_conocImport::doy_id_conoc(int idmanif, const std::string& nro) {
    TImpQuery q(db_, true);
    // `nro` goes through StrQuoted, the manifest id as plain digits; when several rows match, the
    // first returned is taken.
    q.Abro(
        {"select id from CONOCIMIENTOS", "where numero=" + q.StrQuoted(nro), "and manifiesto=" + n(idmanif)});
    const int v = q.Eof() ? 0 : q.FieldByName("id").AsInteger();
    q.Close();
    return v;
}

int T_conocImport::doy_id_conoc_busqueda(int idmanif, const std::string& nro) {
    TImpQuery q(db_, true);
    return conocimientos::doy_id_conoc_busqueda(q, idmanif, nro);
}

int T_conocImport::manifiestoSegunGuia(const std::string& num) {
    TImpQuery q(db_, true);
    return conocimientos::manifiestoSegunGuia(q, num);
}

int T_conocImport::errores_conoc(bool envio) {
    // The configuration may be null here, and the declaration source may be empty; both are passed
    // on as held.
    return errores_de_conocimiento(*this, tipo, pagos, envio, configuracion_, fuenteDex_, errores);
}

void T_conocImport::cargo_lista_errores(ListModel& lista) const {
    kalma::cargo_lista_errores(errores, lista);
}

void T_conocImport::cargo_listview(ListModel& lista, int manif, int item_sel, int top,
                                   const std::string& master, int tipo, StatusBarModel* barra,
                                   int campo_a_ordenar, bool ascendente, bool ver_agrupadas,
                                   const std::string& guia_sel) {
    // The list cannot be built without its columns, so the call stops before any query is opened.
    if (!vistas_) throw std::logic_error("La lista de conocimientos no tiene sus columnas (seteo_vistas)");
    TImpQuery q(db_, true);
    // A progress bar that lives only for this call; the list code gets one without any widget
    // being shown.
    ProgressBar sinBarra;
    listas::cargo_listview(q, *vistas_, lista, manif, item_sel, top, master, tipo, barra, campo_a_ordenar,
                           ascendente, ver_agrupadas, sinBarra, guia_sel);
}

void T_conocImport::cargo_combo_master(int idmanif, ComboModel& master, bool todos) {
    TImpQuery q(db_, true);
    listas::cargo_combo_master(q, idmanif, master, todos);
}

void T_conocImport::cargo_lista_de_numeros(ListModel& lista, int idManif) {
    TImpQuery q(db_, true);
    listas::cargo_lista_de_numeros(q, lista, idManif);
}

void T_conocImport::cantidadPorTiposDeMercaderia(ListModel& lista, int codigoManif, TDateTime desde,
                                                 TDateTime hasta, const std::string& codigoMercaderia) {
    TImpQuery q(db_, true);
    listas::cantidadPorTiposDeMercaderia(q, lista, codigoManif, desde, hasta, codigoMercaderia);
}

void T_conocImport::tiposDeMercaderiaEnConocimiento(ListModel& lista, int codigoConoc, int idManifiesto) {
    TImpQuery q(db_, true);
    listas::tiposDeMercaderiaEnConocimiento(q, uc_, monedas_, lista, codigoConoc, idManifiesto);
}

std::string T_conocImport::saco_mayor_y_menor(const std::string& s) {
    std::string r = s;
    // For example "<a>b" becomes "ab"; nothing else in the text changes.
    r.erase(std::remove_if(r.begin(), r.end(), [](char c) { return c == '<' || c == '>'; }), r.end());
    return r;
}

void T_conocImport::elimino_caracteres_xml() {
    kalma::elimino_caracteres_xml(*this);
}

// ---------------------------------------------------------------------------------------------------------
// ItemConoc and Conocs

void ItemConoc::copiar(const T_conocImport& c1) {
    T_conocImport& c = *conoc;
    // `id` and `manifiesto` are saved before the base part is overwritten and are put back after
    // it, so the item keeps its own stored identity.
    const int id = c.id;
    const int manifiesto = c.manifiesto;
    static_cast<FilaConocimiento&>(c) = c1;
    c.id = id;
    c.manifiesto = manifiesto;
    // These fields are not part of the base part, so its assignment does not carry them.
    c.tipo = c1.tipo;
    c.CorreoRemitente = c1.CorreoRemitente;
    c.fechaNacimientoRemitente = c1.fechaNacimientoRemitente;
    // Goods and payment lines are appended field by field; lines the record already holds stay in
    // front of the copies.
    for (const T_mercaderia& m : c1.mercaderias) {
        T_mercaderia& copia = c.mercaderias.add();
        copia.tipoDeMercaderia = m.tipoDeMercaderia;
        copia.descripcion = m.descripcion;
        copia.moneda = m.moneda;
        copia.uc = m.uc;
        copia.valor = m.valor;
        copia.cantidad = m.cantidad;
        copia.tipo_registro = m.tipo_registro;
        copia.estado = m.estado;
        copia.numerado = m.numerado;
    }
    for (const T_pago& p : c1.pagos) {
        T_pago& copia = c.pagos.add();
        copia.orden = p.orden;
        copia.formaDePago = p.formaDePago;
        copia.emisor = p.emisor;
        copia.tarjeta = p.tarjeta;
        copia.tipo_registro = p.tipo_registro;
        copia.estado = p.estado;
        copia.numerado = p.numerado;
    }
}

Conocs::Conocs(DBConn* db) : db_(db) {}

Conocs::~Conocs() = default;

void Conocs::seteo_configuracion(const T_configuracion* conf) {
    configuracion_ = conf;
    // Records already held get the new configuration too, not only those added later.
    for (auto& i : items_) i->conoc->seteo_configuracion(conf);
}

void Conocs::seteo_fuente_dex(FuenteDex fuente) {
    fuenteDex_ = std::move(fuente);
    for (auto& i : items_) i->conoc->seteo_fuente_dex(fuenteDex_);
}

ItemConoc* Conocs::getitem(int i) const {
    // A negative index or one past the end answers null rather than throwing.
    return i >= 0 && i < Count() ? items_[static_cast<size_t>(i)].get() : nullptr;
}

ItemConoc* Conocs::getitemPorOrden(int orden) const {
    // A linear search; the first item with that `orden` wins.
    for (const auto& i : items_)
        if (i->conoc->orden == orden) return i.get();
    return nullptr;
}

ItemConoc* Conocs::getitemPorNumero(const std::string& numero) const {
    return doy_item(numero, 0);
}

ItemConoc& Conocs::add() {
    auto item = std::make_unique<ItemConoc>(db_);
    // A new record starts with the collection's current configuration and declaration source, so
    // the setters need not be called again per item.
    item->conoc->seteo_configuracion(configuracion_);
    item->conoc->seteo_fuente_dex(fuenteDex_);
    items_.push_back(std::move(item));
    return *items_.back();
}

ItemConoc& Conocs::agrego(const std::string& nro_bl) {
    // A number without "-" is kept whole.
    const std::string numero =
        nro_bl.find('-') == std::string::npos ? nro_bl : doy_pieza(nro_bl, 1, '-', false);
    // existe trims the stored numbers it visits before doy_item compares exactly, so a stored "123
    // " matches "123". The key itself is not trimmed.
    if (existe(numero))
        if (ItemConoc* i = doy_item(numero, 0)) return *i;
    ItemConoc& item = add();
    item.conoc->numero = numero;
    return item;
}

ItemConoc* Conocs::doy_item(const std::string& numero_conoc, int idManif) const {
    // An `idManif` of 0 matches a bill of any manifest.
    for (const auto& i : items_)
        if (i->conoc->numero == numero_conoc && (idManif == 0 || i->conoc->manifiesto == idManif))
            return i.get();
    return nullptr;
}

bool Conocs::existe(const std::string& nro) {
    for (auto& i : items_) {
        // The trimmed number is written back into the record. The loop stops at the first match,
        // so the items after it keep their blanks.
        i->conoc->numero = recorto(i->conoc->numero);
        if (i->conoc->numero == nro) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Manifs

Manifs::Manifs(DBConn* db) : db_(db) {}

Manifs::~Manifs() = default;

void Manifs::seteo_catalogos(T_transportista* transportista, T_manifiesto* manifiesto) {
    transportista_ = transportista;
    manifiesto_ = manifiesto;
}

void Manifs::seteo_configuracion(const T_configuracion* conf) {
    configuracion_ = conf;
    for (auto& i : items_) i->conocs.seteo_configuracion(conf);
}

void Manifs::seteo_fuente_dex(FuenteDex fuente) {
    fuenteDex_ = std::move(fuente);
    for (auto& i : items_) i->conocs.seteo_fuente_dex(fuenteDex_);
}

ItemManif* Manifs::getitem(int i) const {
    return i >= 0 && i < Count() ? items_[static_cast<size_t>(i)].get() : nullptr;
}

ItemManif* Manifs::getitem_porId(int id) const {
    for (const auto& i : items_)
        if (i->manif->id == id) return i.get();
    return nullptr;
}

ItemManif& Manifs::add() {
    auto item = std::make_unique<ItemManif>(db_);
    item->conocs.seteo_configuracion(configuracion_);
    item->conocs.seteo_fuente_dex(fuenteDex_);
    items_.push_back(std::move(item));
    return *items_.back();
}

ItemManif& Manifs::doy_item(const std::string& numero, TDateTime f, int tipo_manif) {
    // The search runs from the back, so the last matching item wins. A `tipo_manif` of -1 accepts
    // any direction.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        const T_manifiesto& m = *(*it)->manif;
        if (m.numero_manif == numero && m.arribo == f && (tipo_manif == -1 || m.tipo_manif == tipo_manif))
            return **it;
    }
    ItemManif& item = add();
    T_manifiesto& m = *item.manif;
    m.numero_manif = numero;
    m.arribo = f;
    m.tipo_transp = kTransporteManifiesto;
    m.recinto = kRecintoManifiesto;
    // The carrier is the one whose name the number's first two characters (the airline's prefix) find.
    if (transportista_)
        m.RUCTransp = transportista_->doy_codigo(
            transportista_->doy_nombre_por_prefijo(primeros_caracteres(numero, 2)));
    // A new manifest starts without origin, destination or remark. Origin and destination may be
    // filled from the declared manifests below.
    m.partida.clear();
    m.destino.clear();
    m.observacion.clear();
    // A new manifest asked for with -1 gets direction 0.
    m.tipo_manif = tipo_manif == -1 ? 0 : tipo_manif;
    m.estado = 2;
    // The id of the stored manifest of that number and date, 0 when there is none.
    if (manifiesto_) m.id = manifiesto_->doy_codigo_manifiesto(numero, f);
    TImpQuery q(db_, true);
    // Only the number is compared here, not the date. When a declared row exists, the first one
    // returned gives origin and destination.
    q.Abro({"Select * from MANIFIESTOSDECLARADOS", " Where Numero = " + q.StrQuoted(numero)});
    if (!q.Eof()) {
        m.partida = q.FieldByName("partida").AsString();
        m.destino = q.FieldByName("destino").AsString();
    }
    q.Close();
    return item;
}

// Not const: each bill is validated again, and its `id` is set from the stored bills while the
// rows are filled.
void Manifs::cargo_lista_importacion(ListModel& lista) {
    // The guard holds the list in its updating state until the method returns, an exception
    // included.
    EnActualizacion enActualizacion(lista);
    lista.clear();
    TImpQuery q(db_, true);
    for (const auto& im : items_) {
        const T_manifiesto& m = *im->manif;
        for (const auto& ic : im->conocs) {
            T_conocImport& c = *ic->conoc;
            ListRow& fila = lista.add();
            fila.caption = c.numero;
            fila.imageIndex = c.errores_conoc(false);
            fila.note = c.errores.doyErrores();
            // The row keeps a raw pointer to the manifest item, so the item must outlive the row.
            fila.data = reinterpret_cast<std::intptr_t>(im.get());
            fila.subItems = {m.numero_manif, dia_mes_ano(m.arribo), ic->archivo};
            // An `idconoc` of 0 is passed to the lookup; no match leaves the bill with id 0.
            c.id = conocimientos::existe_conocimiento(q, c.numero, c.manifiesto, 0);
            // Only a result of 1 (error) leaves the row unticked; 0 and 2 (warnings only) tick it.
            fila.checked = fila.imageIndex != 1;
        }
    }
}

void Manifs::cargo_lista(ListModel& lista) const {
    EnActualizacion enActualizacion(lista);
    lista.clear();
    for (const auto& im : items_) {
        ListRow& fila = lista.add();
        fila.caption = im->manif->numero_manif;
        // The date is empty when the manifest has none.
        fila.subItems = {dia_mes_ano(im->manif->arribo), im->manif->master};
    }
}

}  // namespace kalma
