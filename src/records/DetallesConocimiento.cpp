/*
 * Describes the six detail tables column by column and implements each kind's load, save, replace,
 * long-text check, state change and lookup. Nearly every method passes its table description to
 * the DetalleConocimiento helpers. Saving hands salvo_de a callback from preparo, which stamps
 * each line with the bill's id, and for most kinds its position, just before that line's insert.
 * The lookups share ultimo, so a duplicated line resolves to its last copy. Tariff lines can also
 * be shown in a list and merged back from an edited one, marking each line's operation as kept,
 * added or removed.
 */
#include "records/DetallesConocimiento.h"

#include <memory>

#include "catalogs/Paises.h"
#include "data/TImpQuery.h"

namespace kalma {
namespace {

std::string n(long v) {
    return std::to_string(v);
}

// Runs the statement lines on a query object of its own and closes it, so a collection's state
// change never disturbs a query the caller has open.
void ejecuto(DBConn* db, const std::vector<std::string>& lineas) {
    TImpQuery q(db, true);
    q.Ejecuto(lineas);
    q.Close();
}

// Walks the whole list and answers the last line that matches, or null.
template <class L, class P>
auto ultimo(L& lista, P coincide) -> decltype(&lista.get_item(0)) {
    // The return type is taken from get_item, so each collection gets a pointer to its own line
    // type (T_vuce* for permits). A later match overwrites an earlier one, and an empty collection
    // leaves null.
    decltype(&lista.get_item(0)) hallado = nullptr;
    for (auto& item : lista)
        if (coincide(item)) hallado = &item;
    return hallado;
}

// The key a line takes when it is saved as a line of bill `idConoc` at position i (from 0).
void clave(T_item_partidas& p, int idConoc, int i) {
    // Positions are stored from 1: the third line, i = 2, is saved with Orden 3.
    p.idConoc = idConoc;
    p.orden = i + 1;
}
void clave(T_mercaderia& m, int idConoc, int i) {
    m.conocimiento = idConoc;
    m.orden = i + 1;
}
void clave(T_pago& p, int idConoc, int i) {
    p.conocimiento = idConoc;
    p.orden = i + 1;
}
// Linked documents count their position from 0.
void clave(T_asociacion& a, int idConoc, int i) {
    a.idcono = idConoc;
    a.orden = i;
}
// Images and permits have no position column; their own numbering (secuencial, linea) is kept as
// loaded, so the position argument is ignored.
void clave(T_imagen& im, int idConoc, int) {
    im.idConoc = idConoc;
}
void clave(T_vuce& v, int idConoc, int) {
    v.idConoc = idConoc;
}

// The lambda is generic, so overload resolution picks the clave matching the line type at each
// call, and one helper serves all six salvo_de calls. idConoc is captured by value.
auto preparo(int idConoc) {
    return [idConoc](auto& linea, int i) { clave(linea, idConoc, i); };
}

}  // namespace

// ---- the tables ----

const Tabla<T_item_partidas>& tabla_partidas() {
    using P = T_item_partidas;
    // The bill's id must stay the first column: borro_de builds its delete from the first column's
    // name.
    static constexpr Columna<P> kColumnas[] = {entero("idConoc", &P::idConoc, kClave | kOculta),
                                               entero("Orden", &P::orden, kClave | kOculta),
                                               texto("partida", &P::partida, 20, 0, "la partida arancelaria"),
                                               entero("origen", &P::pais_origen),
                                               texto("operacion", &P::operacion, 10),
                                               logico("numerado", &P::numerado, kMayorQueCero),
                                               entero("estado", &P::estado)};
    // Built at compile time as a function-local static, so the reference returned stays valid for
    // the whole run.
    static constexpr Tabla<P> kTabla("PARTIDAS_ARANC", kColumnas);
    return kTabla;
}

const Tabla<T_mercaderia>& tabla_mercaderias() {
    using M = T_mercaderia;
    // idCono must stay first for borro_de. The description's width is kAnchoDescripcionMercaderia,
    // so a longer text is reported by textos_largos and not cut.
    static constexpr Columna<M> kColumnas[] = {
        entero("idCono", &M::conocimiento, kClave | kOculta),
        entero("orden", &M::orden, kClave),
        texto("IdMercaderia", &M::tipoDeMercaderia, 20, 0, "el tipo de mercadería"),
        texto("descripcion", &M::descripcion, kAnchoDescripcionMercaderia, 0, "la descripción"),
        entero("moneda", &M::moneda),
        entero("uc", &M::uc),
        real("valor", &M::valor),
        entero("cantidad", &M::cantidad),
        texto("tipo_registro", &M::tipo_registro, 10),
        entero("estado", &M::estado),
        logico("numerado", &M::numerado)};
    static constexpr Tabla<M> kTabla("CONOC_MERCADERIAS", kColumnas);
    return kTabla;
}

const Tabla<T_pago>& tabla_pagos() {
    using P = T_pago;
    static constexpr Columna<P> kColumnas[] = {
        entero("idCono", &P::conocimiento, kClave | kOculta),
        entero("orden", &P::orden, kClave),
        texto("formaPago", &P::formaDePago, 100, 0, "la forma de pago"),
        texto("emisor", &P::emisor, 20, 0, "el emisor"),
        texto("tarjeta", &P::tarjeta, 20, 0, "la tarjeta"),
        texto("tipo_registro", &P::tipo_registro, 10),
        entero("estado", &P::estado),
        logico("numerado", &P::numerado)};
    static constexpr Tabla<P> kTabla("CONOC_PAGOS", kColumnas);
    return kTabla;
}

const Tabla<T_asociacion>& tabla_asociaciones() {
    using A = T_asociacion;
    static constexpr Columna<A> kColumnas[] = {
        entero("idcono", &A::idcono, kClave | kOculta),
        entero("orden", &A::orden, kClave | kOculta),
        entero("tipo_doc", &A::tipo_doc),
        real("cantidad", &A::cantidad),
        texto("num_doc", &A::numero_doc, 100, 0, "el número de documento"),
        entero("aduana", &A::aduana),
        entero("ano", &A::ano_prese),
        entero("serie", &A::nume_serie),
        entero("estado", &A::estado),
        logico("numerado", &A::numerado),
        texto("operacion", &A::operacion, 10)};
    static constexpr Tabla<A> kTabla("CONOC_ASOC", kColumnas);
    return kTabla;
}

const Tabla<T_imagen>& tabla_imagenes() {
    using I = T_imagen;
    // Images have no column flagged kClave; the bill's id still comes first so borro_de can delete
    // by it.
    static constexpr Columna<I> kColumnas[] = {
        entero("idCono", &I::idConoc, kOculta), entero("secuencial", &I::secuencial),
        entero("numero", &I::numero),           texto("tipo_registro", &I::tipo_registro, 10),
        entero("estado", &I::estado),           logico("numerado", &I::numerado)};
    static constexpr Tabla<I> kTabla("CONOC_IMAGENES", kColumnas);
    return kTabla;
}

const Tabla<T_vuce>& tabla_vuces() {
    using V = T_vuce;
    // Permits have no orden column, unlike the other line kinds.
    static constexpr Columna<V> kColumnas[] = {entero("idCono", &V::idConoc, kOculta),
                                               texto("codigo", &V::codigo, 20),
                                               texto("numero", &V::numero, 100, 0, "el número de permiso"),
                                               entero("linea", &V::linea),
                                               real("cantidad", &V::cantidad),
                                               real("valor", &V::valor),
                                               real("peso", &V::peso),
                                               texto("tipo_registro", &V::tipo_registro, 10),
                                               entero("estado", &V::estado),
                                               logico("numerado", &V::numerado)};
    static constexpr Tabla<V> kTabla("CONOC_VUCE", kColumnas);
    return kTabla;
}

// ---- tariff lines ----

void T_partidas::cargo(int idConoc) {
    // Ordering by Orden returns the lines in saved order. salvo renumbers them from collection
    // order, so a load followed by a save keeps the order.
    cargo_de(tabla_partidas(), {"where idConoc=" + n(idConoc), "order by Orden"});
}

void T_partidas::salvo(int idConoc, TImpQuery& cons) {
    // Inserts only; the caller must first remove the bill's stored lines (reemplazo does both), or
    // the new rows join the old ones.
    salvo_de(tabla_partidas(), cons, preparo(idConoc));
}

void T_partidas::reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas) {
    // The delete and the inserts run on the caller's query object, so both fall inside whatever
    // transaction the caller holds.
    borro_de(tabla_partidas(), idConoc, cons);
    salvo_de(tabla_partidas(), cons, preparo(idConoc), columnas);
}

std::vector<TextoLargo> T_partidas::textos_largos(const Seleccion* columnas) const {
    // The kind's word is appended to each reported field with the line number: a too-long text in
    // the second line ends in "(partida 2)".
    return largos_de(tabla_partidas(), "partida", columnas);
}

void T_partidas::cargo_lista(ListModel& lista, const TPaises& paises) const {
    // The clear and the adds are wrapped in beginUpdate and endUpdate. The line's state becomes
    // the row's icon index.
    lista.beginUpdate();
    lista.clear();
    for (const T_item_partidas& p : *this) {
        ListRow& fila = lista.add();
        fila.caption = p.partida;
        fila.subItems.push_back(paises.doy_nombre(p.pais_origen));
        fila.imageIndex = p.estado;
    }
    lista.endUpdate();
}

// Example: stored X/1 (numbered) and Y/2 (not), list X/1 and Z/3. X becomes "M", Y is "B" and
// unnumbered so it is dropped, and Z is appended as "A" with state 9. editadas is never saved; it
// only holds the list for the comparison.
void T_partidas::salvo_lista(const ListModel& lista, const TPaises& paises) {
    T_partidas editadas(db_);
    for (const ListRow& fila : lista.rows) {
        T_item_partidas& p = editadas.add();
        p.partida = fila.caption;
        p.pais_origen = paises.doy_codigo(fila.subItems.empty() ? std::string() : fila.subItems[0]);
        p.operacion = "A";
    }
    // Every stored line starts as removed, so an empty list leaves all of them "B".
    for (T_item_partidas& p : *this) p.operacion = "B";
    // Lines match on tariff line and country together, and every matching pair is marked. A line
    // listed twice matches the same stored line and adds nothing new.
    for (T_item_partidas& p : *this)
        for (T_item_partidas& e : editadas)
            if (p.partida == e.partida && p.pais_origen == e.pais_origen) p.operacion = e.operacion = "M";
    for (const T_item_partidas& e : editadas) {
        if (e.operacion != "A") continue;
        T_item_partidas& p = add();
        p.partida = e.partida;
        p.pais_origen = e.pais_origen;
        p.operacion = "A";
        p.numerado = false;
        p.estado = 9;
    }
    // i only advances when nothing was deleted, because Delete shifts the later lines down one
    // place.
    for (int i = 0; i < Count();) {
        T_item_partidas& p = get_item(i);
        if (p.operacion == "B" && !p.numerado) {
            Delete(i);
            continue;
        }
        // A numbered line that was removed stays in memory as "B" with state 9.
        if (p.operacion == "B") p.estado = 9;
        ++i;
    }
}

// ---- goods lines ----

void T_mercaderias::cargo(int idConoc) {
    cargo_de(tabla_mercaderias(), {"where idCono=" + n(idConoc), "order by orden"});
}

void T_mercaderias::salvo(int idConoc, TImpQuery& cons) {
    salvo_de(tabla_mercaderias(), cons, preparo(idConoc));
}

void T_mercaderias::reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas, bool nueva) {
    // For a new bill the delete is skipped, and only the inserts run.
    if (!nueva) borro_de(tabla_mercaderias(), idConoc, cons);
    salvo_de(tabla_mercaderias(), cons, preparo(idConoc), columnas);
}

std::vector<TextoLargo> T_mercaderias::textos_largos(const Seleccion* columnas) const {
    return largos_de(tabla_mercaderias(), "mercadería", columnas);
}

// Changes the stored lines of bill cod in the database, not the lines held in memory.
void T_mercaderias::cambio_operacion(int cod, int estado, int numerado) {
    ejecuto(db_, {"update CONOC_MERCADERIAS", "set estado = " + n(estado), ", numerado = " + n(numerado),
                  "where idCono = " + n(cod)});
}

T_mercaderia* T_mercaderias::get_merca(const std::string& cod) {
    return ultimo(*this, [&](const T_mercaderia& m) { return m.tipoDeMercaderia == cod; });
}

// ---- payment lines ----

void T_pagos::cargo(int idConoc) {
    cargo_de(tabla_pagos(), {"where idCono=" + n(idConoc), "order by orden"});
}

void T_pagos::salvo(int idConoc, TImpQuery& cons) {
    salvo_de(tabla_pagos(), cons, preparo(idConoc));
}

void T_pagos::reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas, bool nueva) {
    if (!nueva) borro_de(tabla_pagos(), idConoc, cons);
    salvo_de(tabla_pagos(), cons, preparo(idConoc), columnas);
}

std::vector<TextoLargo> T_pagos::textos_largos(const Seleccion* columnas) const {
    return largos_de(tabla_pagos(), "pago", columnas);
}

void T_pagos::cambio_operacion(int cod, int estado, int numerado) {
    ejecuto(db_, {"update CONOC_PAGOS", "set estado = " + n(estado), ", numerado = " + n(numerado),
                  "where idCono = " + n(cod)});
}

T_pago* T_pagos::get_Pago(const std::string& tipo, const std::string& emisor, const std::string& digitos) {
    return ultimo(*this, [&](const T_pago& p) {
        // All three of type, issuer and card digits must match.
        return p.formaDePago == tipo && p.emisor == emisor && p.tarjeta == digitos;
    });
}

bool T_pagos::existe(const std::string& tipo, const std::string& emisor, const std::string& digitos) {
    return get_Pago(tipo, emisor, digitos) != nullptr;
}

// ---- linked documents ----

void T_asociaciones::cargo(int idConoc) {
    cargo_de(tabla_asociaciones(), {"where idcono=" + n(idConoc), "order by orden"});
}

void T_asociaciones::salvo(int idConoc, TImpQuery& cons) {
    salvo_de(tabla_asociaciones(), cons, preparo(idConoc));
}

void T_asociaciones::reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas) {
    borro_de(tabla_asociaciones(), idConoc, cons);
    salvo_de(tabla_asociaciones(), cons, preparo(idConoc), columnas);
}

std::vector<TextoLargo> T_asociaciones::textos_largos(const Seleccion* columnas) const {
    return largos_de(tabla_asociaciones(), "documento", columnas);
}

// The operation text goes through StrQuoted, while the numbers are written in directly as digits.
void T_asociaciones::cambio_operacion(int cod, int estado, const std::string& operacion) {
    TImpQuery q(db_, true);
    q.Ejecuto({"update CONOC_ASOC", "set estado = " + n(estado),
               "where operacion = " + q.StrQuoted(operacion), "and idCono = " + n(cod)});
    q.Close();
}

// ---- image records ----

void T_imagenes::cargo(int idConoc) {
    cargo_de(tabla_imagenes(), {"where idCono=" + n(idConoc), "order by secuencial"});
}

void T_imagenes::salvo(int idConoc, TImpQuery& cons) {
    salvo_de(tabla_imagenes(), cons, preparo(idConoc));
}

void T_imagenes::reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas) {
    borro_de(tabla_imagenes(), idConoc, cons);
    salvo_de(tabla_imagenes(), cons, preparo(idConoc), columnas);
}

std::vector<TextoLargo> T_imagenes::textos_largos(const Seleccion* columnas) const {
    return largos_de(tabla_imagenes(), "imagen", columnas);
}

// Uses the caller's Cons and leaves it open, unlike the other kinds' state changes.
void T_imagenes::cambio_operacion(int cod, int estado, int numerado, TImpQuery& Cons) {
    Cons.Ejecuto({"update CONOC_IMAGENES", "set estado = " + n(estado), ", numerado = " + n(numerado),
                  "where idCono = " + n(cod)});
}

T_imagen* T_imagenes::get_imagen(int secuencial, int imagen) {
    return ultimo(*this, [&](const T_imagen& i) { return i.secuencial == secuencial && i.numero == imagen; });
}

bool T_imagenes::existe(int secuencial, int imagen) {
    return get_imagen(secuencial, imagen) != nullptr;
}

// ---- permit lines ----

void T_vuces::cargo(int idConoc) {
    // No order by: the permits come back in whatever order the database returns them.
    cargo_de(tabla_vuces(), {"where idCono=" + n(idConoc)});
}

void T_vuces::salvo(int idConoc, TImpQuery& cons) {
    salvo_de(tabla_vuces(), cons, preparo(idConoc));
}

void T_vuces::reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas) {
    borro_de(tabla_vuces(), idConoc, cons);
    salvo_de(tabla_vuces(), cons, preparo(idConoc), columnas);
}

std::vector<TextoLargo> T_vuces::textos_largos(const Seleccion* columnas) const {
    return largos_de(tabla_vuces(), "permiso", columnas);
}

void T_vuces::cambio_operacion(int cod, int estado, int numerado) {
    ejecuto(db_, {"update CONOC_VUCE", "set estado = " + n(estado), ", numerado = " + n(numerado),
                  "where idCono = " + n(cod)});
}

T_vuce* T_vuces::get_vuce(const std::string& codigo, const std::string& numero, int linea) {
    // A permit line matches only when code, number and line number all agree.
    return ultimo(
        *this, [&](const T_vuce& v) { return v.codigo == codigo && v.numero == numero && v.linea == linea; });
}

bool T_vuces::existe(const std::string& codigo, const std::string& numero, int linea) {
    return get_vuce(codigo, numero, linea) != nullptr;
}

}  // namespace kalma
