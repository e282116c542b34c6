/*
 * Holds the configurable columns of the bill list, loaded from VISTASCONOC in position order, and
 * turns each query row into cell texts. enlazo resolves each shown position to a Celda, which
 * stores the field index and the way to render it. texto_de then renders a cell per row and caches
 * the names it reads from the shipping-type, currency and document catalogs. Column edits are
 * applied through actualizo or salvo_listview, and salvo_vistas writes only position, name,
 * visibility and width back to the table in one transaction.
 */
#include "records/CouVistas.h"

#include <algorithm>
#include <charconv>

#include "catalogs/Monedas.h"
#include "catalogs/TipoEnvio.h"
#include "catalogs/TiposDocumento.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// `v` with exactly `decimales` decimals, "." as separator and no thousands separator, whatever the locale.
std::string con_decimales(double v, int decimales) {
    char buf[512];
    const auto [fin, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimales < 0 ? 0 : decimales);
    return ec == std::errc() ? std::string(buf, fin) : std::string();
}

// Only the value 1 reads "SI". Every other value, including 0 and null, reads "NO".
const char* si_no(int v) {
    return v == 1 ? "SI" : "NO";
}

}  // namespace

const Tabla<T_cou_vista>& tabla_vistasconoc() {
    using F = T_cou_vista;
    static constexpr Columna<F> kColumnas[] = {
        entero("id", &F::id, kClave),       texto("nombre", &F::nombre, 100, 0, "el título de la columna"),
        texto("campo", &F::campo, 100),     entero("posicion", &F::posicion),
        logico("visible", &F::visible),     texto("tipo", &F::tipo, 3),
        entero("decimales", &F::decimales), entero("ancho", &F::ancho)};
    static constexpr Tabla<F> kTabla("VISTASCONOC", kColumnas);
    return kTabla;
}

// The query stays open for the object's lifetime, and salvo_vistas reuses it for its updates. tipo
// is uppercased on load, so "flo" in the table still matches "FLO".
T_cou_vistas::T_cou_vistas(DBConn* db) : cons_vista(std::make_unique<TImpQuery>(db, true)) {
    cons_vista->Abro(tabla_vistasconoc().select({"order by posicion"}));
    for (; !cons_vista->Eof(); cons_vista->Next()) {
        auto& v = add();
        tabla_vistasconoc().cargo(*cons_vista, v);
        v.tipo = mayusculas_ascii(v.tipo);
    }
    cons_vista->Close();
}

T_cou_vistas::~T_cou_vistas() = default;

void T_cou_vistas::seteo_catalogos(T_tipo_envio* tiposEnvio, Tmonedas* monedas,
                                   T_tipos_documento* tiposDocumento) {
    tiposEnvio_ = tiposEnvio;
    monedas_ = monedas;
    tiposDocumento_ = tiposDocumento;
    // Only the shipping-type text cache is emptied here.
    tiposEnvioLeidos_.clear();
}

// Linear scans like this one return the last item that matches, or null when none does.
T_cou_vista* T_cou_vistas::getitem_por_id(int id) {
    T_cou_vista* hallado = nullptr;
    for (auto& v : *this)
        if (v.id == id) hallado = &v;
    return hallado;
}

T_cou_vista* T_cou_vistas::doy_item_por_nombre(const std::string& nombre) {
    T_cou_vista* hallado = nullptr;
    for (auto& v : *this)
        if (v.nombre == nombre) hallado = &v;
    return hallado;
}

// pos is zero-based: pos 0 finds the item whose posicion is 1.
T_cou_vista* T_cou_vistas::doy_item_por_posicion(int pos) {
    T_cou_vista* hallado = nullptr;
    for (auto& v : *this)
        if (v.posicion == pos + 1) hallado = &v;
    return hallado;
}

int T_cou_vistas::count_visibles() const {
    int n = 0;
    for (const auto& v : *this) n += v.visible;
    return n;
}

// Shown columns are reached only through positions 1 to count_visibles(). With visible positions
// 1, 2 and 4, getvisible(2) is null and position 4 is never reached.
T_cou_vista* T_cou_vistas::getvisible(int i) {
    T_cou_vista* hallado = nullptr;
    for (auto& v : *this)
        if (v.visible && v.posicion == i + 1) hallado = &v;
    return hallado;
}

std::string T_cou_vistas::tipo_envio_texto(int codigo) {
    const auto it = tiposEnvioLeidos_.find(codigo);
    if (it != tiposEnvioLeidos_.end()) return it->second;
    // The text is the DNA code and the name joined by " - ", cached per code until enlazo or
    // cargo_filas clears it.
    std::string texto = tiposEnvio_->doy_codigo_dna(codigo) + " - " + tiposEnvio_->doy_nombre(codigo);
    tiposEnvioLeidos_.emplace(codigo, texto);
    return texto;
}

std::string T_cou_vistas::moneda_texto(int codigo) {
    auto it = monedasLeidas_.find(codigo);
    if (it == monedasLeidas_.end()) it = monedasLeidas_.emplace(codigo, monedas_->doy_nombre(codigo)).first;
    return it->second;
}

std::string T_cou_vistas::documento_texto(int codigo) {
    auto it = documentosLeidos_.find(codigo);
    if (it == documentosLeidos_.end())
        it = documentosLeidos_.emplace(codigo, tiposDocumento_->doy_nombre(codigo)).first;
    return it->second;
}

// The field name must match a query column, or campo stays negative. Catalog rendering is chosen
// by the exact field names below, and only when the matching catalog has been set. Without it, the
// raw value is shown.
T_cou_vistas::Celda T_cou_vistas::celda(const T_cou_vista* v, const TImpQuery& cons) const {
    Celda c;
    c.vista = v;
    if (!v) return c;
    c.campo = cons.FieldIndex(v->campo);
    if (v->campo == "TipoEnvio")
        c.nombre = tiposEnvio_ ? Celda::TipoEnvio : Celda::Valor;
    else if (v->campo == "monedaflete" || v->campo == "MonedaFOB")
        c.nombre = monedas_ ? Celda::Moneda : Celda::Valor;
    else if (v->campo == "CodDocCons")
        c.nombre = tiposDocumento_ ? Celda::Documento : Celda::Valor;
    else if (v->campo == "noexpresa" || v->campo == "obsequio" || v->campo == "pagoConfirmado")
        c.nombre = Celda::SiNo;
    return c;
}

std::vector<T_cou_vistas::Celda> T_cou_vistas::enlazo(const TImpQuery& cons) {
    tiposEnvioLeidos_.clear();
    monedasLeidas_.clear();
    documentosLeidos_.clear();
    std::vector<Celda> celdas;
    // Each position gets one Celda, and a gap yields one with a null vista, so index i always
    // matches posicion i+1.
    const int n = count_visibles();
    celdas.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) celdas.push_back(celda(getvisible(i), cons));
    return celdas;
}

std::string T_cou_vistas::texto_de(const Celda& c, const TImpQuery& cons) {
    if (!c.vista) return {};
    const T_cou_vista& v = *c.vista;
    if (c.campo < 0) {
        // The set names a column the bills do not have: the cell stays empty, and the list says so once.
        if (sinCampo_.insert(v.id).second)
            avisos_.push_back("La columna \"" + v.nombre + "\" de la vista muestra el campo \"" + v.campo +
                              "\", que los conocimientos no tienen: queda vacía.");
        return {};
    }
    const TField campo = cons.Field(c.campo);
    switch (c.nombre) {
        case Celda::TipoEnvio:
            return recorto(tipo_envio_texto(campo.AsInteger()));
        case Celda::Moneda:
            return recorto(moneda_texto(campo.AsInteger()));
        case Celda::Documento:
            return recorto(documento_texto(campo.AsInteger()));
        case Celda::SiNo:
            // Flag fields are shown without recorto.
            return si_no(campo.AsInteger());
        case Celda::Valor:
            break;
    }
    std::string texto;
    // Any type other than CHR, INT or FLO renders as an empty cell.
    if (v.tipo == "CHR")
        texto = campo.AsString();
    else if (v.tipo == "INT")
        texto = std::to_string(campo.AsInteger());
    else if (v.tipo == "FLO")
        texto = con_decimales(campo.AsFloat(), v.decimales);
    return recorto(texto);
}

std::string T_cou_vistas::doy_texto_item(int i, const TImpQuery& cons) {
    // Builds a fresh Celda on each call, which repeats the field lookup for every cell.
    return texto_de(celda(getvisible(i), cons), cons);
}

std::vector<T_cou_vista*> T_cou_vistas::columnas() {
    std::vector<T_cou_vista*> v;
    for (int i = 0; i < count_visibles(); ++i)
        if (T_cou_vista* item = getvisible(i)) v.push_back(item);  // a gap in the positions adds nothing
    return v;
}

void T_cou_vistas::seteo_listview(ListModel& lista) {
    lista.columns.clear();
    for (const T_cou_vista* v : columnas())
        lista.columns.push_back({v->nombre, v->ancho, v->tipo == "INT" || v->tipo == "FLO"});
}

void T_cou_vistas::salvo_listview(const ListModel& lista) {
    // Column k is the k-th shown item, as seteo_listview made them, even past a gap in the positions.
    const auto items = columnas();
    // Extra list columns or extra items are ignored, and salvo_vistas then stores every item.
    for (size_t k = 0; k < lista.columns.size() && k < items.size(); ++k)
        items[k]->ancho = lista.columns[k].width;
    salvo_vistas();
}

void T_cou_vistas::salvo_vistas() {
    // What the set's editing changes; the field, type and decimals are the broker's own.
    static const Seleccion editadas =
        tabla_vistasconoc().seleccion({"posicion", "nombre", "visible", "ancho"});
    // Every item's edited texts are checked for length before anything is written. Any that are
    // too long are thrown together, and no row is updated.
    std::vector<TextoLargo> largos;
    for (const auto& v : *this) {
        auto deEsta = tabla_vistasconoc().textos_largos(v, editadas);
        largos.insert(largos.end(), deEsta.begin(), deEsta.end());
    }
    if (!largos.empty()) throw TextosLargos(std::move(largos));
    Transaction tx(*cons_vista->Database);
    for (const auto& v : *this) cons_vista->Ejecuto(tabla_vistasconoc().update(*cons_vista, v, editadas));
    // The commit runs only after the update for every item has executed.
    tx.commit();
}

// Each row carries a view id in imageIndex. Checked rows get positions 1, 2, 3 in row order, and
// unchecked rows get 0: rows A checked, B unchecked, C checked give 1, 0, 2. A row whose id is
// unknown is skipped and does not use up a position.
void T_cou_vistas::actualizo(const ListModel& lista) {
    int posicion = 0;
    for (const auto& fila : lista.rows) {
        T_cou_vista* v = getitem_por_id(fila.imageIndex);
        if (!v) continue;
        v->visible = fila.checked;
        v->nombre = fila.caption;
        v->posicion = v->visible ? ++posicion : 0;
    }
}

// A bubble sort on copies of the items: nonzero positions go first in ascending order and zeros go
// last, so 0, 2, 1 becomes 1, 2, 0. Equal positions keep their order, and the sorted copies are
// then written back in place.
void T_cou_vistas::ordeno() {
    if (Count() < 2) return;
    std::vector<T_cou_vista> items;
    for (const auto& v : *this) items.push_back(v);
    for (bool cambio = true; cambio;) {
        cambio = false;
        for (size_t k = 0; k + 1 < items.size(); ++k) {
            const int a = items[k].posicion, b = items[k + 1].posicion;
            if ((b != 0 && b < a) || (a == 0 && b != 0)) {
                std::swap(items[k], items[k + 1]);
                cambio = true;
            }
        }
    }
    for (int i = 0; i < Count(); ++i) get_item(i) = items[static_cast<size_t>(i)];
}

// Renders the rows from the query's current row up to Eof. Each row's data is set to the query's
// id field, so the query must have one.
void T_cou_vistas::cargo_filas(ListModel& lista, TImpQuery& cons) {
    // Warnings and the set of missing fields restart here, so a missing field is reported once per
    // load.
    avisos_.clear();
    sinCampo_.clear();
    tiposEnvioLeidos_.clear();
    EnActualizacion enActualizacion(lista);
    seteo_listview(lista);
    lista.clear();
    // The shown columns without the gaps in their positions, as seteo_listview made them.
    auto celdas = enlazo(cons);
    // Gap cells are dropped here so that cell k lines up with header k.
    celdas.erase(std::remove_if(celdas.begin(), celdas.end(), [](const Celda& c) { return !c.vista; }),
                 celdas.end());
    for (; !cons.Eof(); cons.Next()) {
        auto& fila = lista.add();
        for (size_t k = 0; k < celdas.size(); ++k) {
            std::string texto = texto_de(celdas[k], cons);
            if (k == 0)
                fila.caption = std::move(texto);
            else
                fila.subItems.push_back(std::move(texto));
        }
        fila.data = cons.FieldByName("id").AsInteger();
    }
}

}  // namespace kalma
