/*
 * Stores and queries flight manifests in MANIFIESTOS and manages what hangs off them: pre-declared
 * flights in MANIFIESTOSDECLARADOS, customs transactions in process in PENDIENTES, and the bills
 * in CONOCIMIENTOS that move to another manifest, lose their numbering or go with one.
 * T_manifiesto is itself the row and reads and writes it through the column description in
 * `tabla_manifiestos`. Every statement runs on the single query `cons`, opened, read and closed in
 * turn; a list that looks something up per row first copies its rows out. Creations that two
 * workstations could race on take the "manifiestos" lock inside a transaction and look for an
 * existing row first. The lists of bills and associations to send need all four catalogs from
 * `seteo_catalogos`.
 */
#include "records/Manifiesto.h"

#include <map>
#include <stdexcept>

#include "catalogs/Consultas.h"
#include "catalogs/Operaciones.h"
#include "catalogs/TipoDocDna.h"
#include "catalogs/TipoEnvio.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "records/ValidacionManifiesto.h"
#include "services/Models.h"
#include "services/Settings.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

std::string n(long v) {
    return std::to_string(v);
}

// The date as the text column holds it ("yyyyMMdd").
std::string dia(TDateTime f) {
    return FormatDateTime("yyyyMMdd", f);
}

// A stored "yyyyMMdd" date as a list shows it ("dd/MM/yyyy"); empty when it is not a valid date.
std::string mostrada(const std::string& guardada) {
    return formateo_yyyymmdd(guardada, "dd/MM/yyyy");
}

// A date typed as "dd/MM/yyyy" (day and month of one or two digits) or as "yyyyMMdd", whatever the user's
// locale; 0 when the text is neither or not a valid date.
TDateTime fecha_escrita(const std::string& texto) {
    // Eight characters with no slash go to the "yyyyMMdd" reader. Anything else must be three
    // slash-separated parts of 1–2, 1–2 and 4 digits. Example: "5/3/" with a four-digit year gives
    // day 5, month 3; a middle part of 13 passes here but fails in TryEncodeDate, giving 0.
    const std::string t = recorto(texto);
    if (t.size() == 8 && t.find('/') == std::string::npos) return TImpQuery::strYYYYMMDDtodate(t);
    int partes[3] = {0, 0, 0};
    int digitos[3] = {0, 0, 0};
    int k = 0;
    for (char c : t) {
        if (c == '/') {
            // A third slash ends the parse at once; `k` indexes both arrays, so it must never pass
            // 2.
            if (++k > 2) return 0;
        } else if (c >= '0' && c <= '9') {
            // More than four digits in one part is refused, which also keeps `partes` far from
            // overflow.
            if (++digitos[k] > 4) return 0;
            partes[k] = partes[k] * 10 + (c - '0');
        } else {
            return 0;
        }
    }
    if (k != 2 || digitos[0] < 1 || digitos[0] > 2 || digitos[1] < 1 || digitos[1] > 2 || digitos[2] != 4)
        return 0;
    TDateTime f = 0;
    // TryEncodeDate checks the calendar, so a 31 in the second month fails. 0 doubles as the
    // failure value, which is why callers test `f <= 0`.
    return TryEncodeDate(partes[2], partes[1], partes[0], f) ? f : 0;
}

// The LIKE pattern of the texts that begin with `prefijo` taken literally (its "%", "_" and "!" are no
// wildcards), for "like <pattern> escape '!'".
std::string empieza_con(const std::string& prefijo) {
    // Same escaping as a contains-pattern, but anchored at the start: "A_1" becomes "A!_1%". The
    // pattern comes back unquoted; the caller quotes it.
    std::string patron;
    for (char c : prefijo) {
        if (c == '!' || c == '%' || c == '_') patron += '!';
        patron += c;
    }
    return patron + "%";
}

}  // namespace

// Maps each MANIFIESTOS column to a member of FilaManifiesto, built once as constexpr statics and
// shared by every caller. The "fecha" column holds `arribo`, so every where clause on fecha
// compares the "yyyyMMdd" text that `dia` produces.
const Tabla<FilaManifiesto>& tabla_manifiestos() {
    using M = FilaManifiesto;
    static constexpr Columna<M> kColumnas[] = {
        entero("id", &M::id, kClave),
        entero("tipo_transporte", &M::tipo_transp),
        entero("tipo_manif", &M::tipo_manif),
        texto("numero_manif", &M::numero_manif, 100, 0, "el Nro de Manifiesto"),
        texto("recinto", &M::recinto, 10),
        fecha("fecha", &M::arribo),
        texto("transportista", &M::RUCTransp, 100, 0, "el RUT del transportista"),
        texto("partida", &M::partida, 100, 0, "el aeropuerto de partida"),
        texto("destino", &M::destino, 100, 0, "el aeropuerto de destino"),
        texto("observacion", &M::observacion, 250, 0, "la observación"),
        logico("numerado", &M::numerado),
        entero("estado", &M::estado),
        texto("operacion", &M::operacion, 10),
        entero("archivado", &M::archivado, kAparte)};
    static constexpr Tabla<M> kTabla("MANIFIESTOS", kColumnas);
    return kTabla;
}

T_manifiesto::T_manifiesto(DBConn* db) : db_(db), cons(std::make_unique<TImpQuery>(db, true)) {}

T_manifiesto::~T_manifiesto() = default;

// Every row field goes back to its default. Both types then become -1 rather than 0, so a manifest
// not yet typed is not taken for type 0, which `cargo_lista_arch` captions "ENTRADA".
void T_manifiesto::inicializar() {
    static_cast<FilaManifiesto&>(*this) = FilaManifiesto{};
    tipo_transp = -1;
    tipo_manif = -1;
}

// When no row has that id, the fields keep their values and false comes back.
bool T_manifiesto::cargo(int idmanif) {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    cons->Abro(t.select({"where id=" + n(idmanif)}));
    const bool hay = !cons->Eof();
    if (hay) t.cargo(*cons, *this);
    cons->Close();
    return hay;
}

// Only the selected columns are read; every other field keeps what it held.
bool T_manifiesto::cargo(int idmanif, const Seleccion& columnas) {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    cons->Abro(t.select(columnas, {"where id=" + n(idmanif)}));
    const bool hay = !cons->Eof();
    if (hay) t.cargo(*cons, *this, columnas);
    cons->Close();
    return hay;
}

// A new manifest (id 0) gets its key from `reservo_clave` inside the transaction. If anything
// throws, the commit is skipped and `id` is put back, so a failed first save leaves the record new
// and a retry asks for a key again.
void T_manifiesto::salvo() {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    const int idAntes = id;
    try {
        Transaction tr(*db_, "guardar el manifiesto");
        if (id == 0) {
            reservo_clave(*cons, t.nombre(), "id", 0, [&](int nuevo) {
                id = nuevo;
                return t.insert(*cons, *this);
            });
        } else {
            cons->Ejecuto(t.update(*cons, *this));
            cons->Close();
        }
        tr.commit();
    } catch (...) {
        id = idAntes;
        throw;
    }
}

// Reads max(id) plus one and reserves nothing, unlike the `reservo_clave` path in `salvo`.
int T_manifiesto::nuevo_numero() {
    return consultas::entero(*cons, {"select max(id) as maximo from MANIFIESTOS"}, "maximo") + 1;
}

// All five fields must match, the day as "yyyyMMdd" text; `busco_o_creo` takes a 0 answer as not
// found.
int T_manifiesto::doy_id_manif(int transporte, int tipo, const std::string& numero,
                               const std::string& recinto_, const std::string& fecha) {
    return consultas::entero(
        *cons,
        {"select id from MANIFIESTOS", "where tipo_transporte=" + n(transporte), "and tipo_manif=" + n(tipo),
         "and numero_manif=" + cons->StrQuoted(numero), "and recinto=" + cons->StrQuoted(recinto_),
         "and fecha=" + cons->StrQuoted(fecha)},
        "id");
}

// The insert works on a copy, and `id` changes only after the commit, so a failure leaves this
// record untouched. Only `columnas` are written to a new row. The day searched is `arribo` in
// "yyyyMMdd".
int T_manifiesto::busco_o_creo(const Seleccion& columnas) {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    int hallado = 0;
    {
        Transaction tr(*db_, "buscar o crear el manifiesto");
        // Two workstations importing the same manifest at once must find one row, never make two.
        db_->TakeLock("manifiestos", kGuardandoManifiesto);
        hallado =
            doy_id_manif(tipo_transp, tipo_manif, numero_manif, recinto, FormatDateTime("yyyyMMdd", arribo));
        if (hallado == 0) {
            FilaManifiesto fila = *this;
            hallado = reservo_clave(*cons, t.nombre(), "id", 0, [&](int nuevo) {
                fila.id = nuevo;
                return t.insert(*cons, fila, columnas);
            });
        }
        tr.commit();
    }
    id = hallado;
    return id;
}

std::vector<int> T_manifiesto::doy_ids(const std::string& numero, const std::string& fecha,
                                       std::optional<int> tipo) {
    std::vector<std::string> lineas{"select id from MANIFIESTOS",
                                    "where numero_manif=" + cons->StrQuoted(numero)};
    // An empty day and an absent type each add no condition.
    if (!fecha.empty()) lineas.push_back("and fecha=" + cons->StrQuoted(fecha));
    if (tipo) lineas.push_back("and tipo_manif=" + n(*tipo));
    lineas.push_back("order by id");
    return consultas::enteros(*cons, lineas, "id");
}

void T_manifiesto::numeros_recientes(ComboModel& combo, TDateTime hoy) {
    // `hoy - 30` is thirty days back, since TDateTime counts in days. The text comparison is
    // strictly after that day. The combo is not cleared, so the numbers are added to what it
    // already holds.
    const std::string d = FormatDateTime("yyyyMMdd", hoy - 30);
    cons->Abro({"select numero_manif from MANIFIESTOS", "where fecha>" + cons->StrQuoted(d),
                "group by numero_manif", "order by numero_manif"});
    for (; !cons->Eof(); cons->Next()) combo.add(cons->FieldByName("numero_manif").AsString());
    cons->Close();
}

bool T_manifiesto::cargo_ultimo_con_transportista(const std::string& numero) {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    // The "> '0'" test compares text, leaving out rows whose carrier is empty or "0". The newest
    // id among the rest is loaded.
    cons->Abro(t.select({"where numero_manif=" + cons->StrQuoted(numero),
                         "and transportista>" + cons->StrQuoted("0"), "order by id desc"}));
    const bool hay = !cons->Eof();
    if (hay) t.cargo(*cons, *this);
    cons->Close();
    return hay;
}

std::vector<FilaConocimiento> T_manifiesto::conocimientos(int idmanif, const Seleccion& columnas) {
    const Tabla<FilaConocimiento>& t = tabla_conocimientos();
    std::vector<FilaConocimiento> out;
    cons->Abro(t.select(columnas, {"where manifiesto=" + n(idmanif), "order by id"}));
    // Each row is read into a new element at the back, in id order.
    for (; !cons->Eof(); cons->Next()) t.cargo(*cons, out.emplace_back(), columnas);
    cons->Close();
    return out;
}

void T_manifiesto::seteo_catalogos(T_conocimiento* conocimiento, T_operaciones* operaciones,
                                   T_tipo_envio* tiposEnvio, T_tipo_doc_dna* tiposDocDna) {
    conocimiento_ = conocimiento;
    operaciones_ = operaciones;
    tiposEnvio_ = tiposEnvio;
    tiposDocDna_ = tiposDocDna;
}

// The lists of bills and associations to send call this first, so a missing catalog stops them
// with logic_error before any query runs.
void T_manifiesto::requiero_catalogos() const {
    if (!conocimiento_ || !operaciones_ || !tiposEnvio_ || !tiposDocDna_)
        throw std::logic_error("T_manifiesto: las listas de envío necesitan seteo_catalogos()");
}

// ---- lookups ----

int T_manifiesto::doy_codigo_manifiesto(const std::string& numero, TDateTime fecha) {
    return consultas::entero(*cons,
                             {"select id from MANIFIESTOS", "where numero_manif=" + cons->StrQuoted(numero),
                              "and fecha=" + cons->StrQuoted(dia(fecha)), "order by id"},
                             "id");
}

int T_manifiesto::doy_tipo(int idmanif) {
    // Ids 0 and below are answered without a query: 0 gives type 0 and a negative id type 1. These
    // are the values `bajo` parks bills at, 0 for an entry manifest and -1 otherwise.
    if (idmanif == 0) return 0;
    if (idmanif < 0) return 1;
    return consultas::entero(*cons, {"select tipo_manif from MANIFIESTOS", "where id=" + n(idmanif)},
                             "tipo_manif");
}

bool T_manifiesto::esta_numerado(int idmanif) {
    return consultas::entero(*cons, {"select numerado from MANIFIESTOS", "where id=" + n(idmanif)},
                             "numerado") == 1;
}

bool T_manifiesto::existe_manifiesto(const std::string& nro, TDateTime fecha, int tipo, int id_manif) {
    // The manifest `id_manif` is left out, so one being edited is not counted as its own
    // duplicate.
    return consultas::existe(
        *cons,
        {"select id from MANIFIESTOS", "where numero_manif=" + cons->StrQuoted(nro),
         "and fecha=" + cons->StrQuoted(dia(fecha)), "and tipo_manif=" + n(tipo), "and id<>" + n(id_manif)});
}

std::string T_manifiesto::doyNumeroSegunId(int nro) {
    return consultas::texto(*cons, {"select numero_manif from MANIFIESTOS", "where id=" + n(nro)},
                            "numero_manif");
}

// A missing manifest returns 0 with nothing written. When the highest bill state is exactly 9 the
// manifest becomes 2; otherwise a numbered one becomes 3; otherwise its stored state is written
// back unchanged. Only the estado column is updated. Example: bills at 3 and 9 give 9, so 2; bills
// at 3 and 10 give 10, so 3 if numbered.
int T_manifiesto::doy_estado(int idmanif) {
    Transaction tr(*db_, "calcular el estado del manifiesto");
    if (!cargo(idmanif)) return 0;
    const int maximo = consultas::entero(
        *cons, {"select max(estado) as maximo from CONOCIMIENTOS", "where manifiesto=" + n(idmanif)},
        "maximo");
    if (maximo == 9)
        estado = 2;
    else if (numerado)
        estado = 3;
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    cons->Ejecuto(t.update(*cons, *this, t.seleccion({"estado"})));
    cons->Close();
    tr.commit();
    return estado;
}

// ---- updates ----

void T_manifiesto::alta_manifiesto(const std::string& numero, const std::string& fecha) {
    // An unreadable date returns silently and creates nothing. The length check runs before the
    // transaction, so a too-long number fails with nothing locked.
    const TDateTime f = fecha_escrita(fecha);
    if (f <= 0) return;
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    const Seleccion columnas =
        t.seleccion({"id", "tipo_transporte", "tipo_manif", "numero_manif", "recinto", "fecha"});
    FilaManifiesto fila;
    fila.tipo_transp = kTransporteManifiesto;
    fila.numero_manif = numero;
    fila.recinto = kRecintoManifiesto;
    fila.arribo = f;
    if (auto largos = t.textos_largos(fila, columnas); !largos.empty()) throw TextosLargos(std::move(largos));
    Transaction tr(*db_, "crear el manifiesto");
    // Two workstations adding the same manifest at once must make one pair, never two.
    db_->TakeLock("manifiestos", kGuardandoManifiesto);
    // Both directions, 0 and 1, are made for the number and day. A type already present is
    // skipped, so a second call leaves one pair, and a manifest missing one direction only gets
    // that one.
    for (int tipo : {0, 1}) {
        if (consultas::existe(*cons,
                              {"select id from MANIFIESTOS", "where numero_manif=" + cons->StrQuoted(numero),
                               "and fecha=" + cons->StrQuoted(dia(f)), "and tipo_manif=" + n(tipo)}))
            continue;
        fila.tipo_manif = tipo;
        reservo_clave(*cons, t.nombre(), "id", 0, [&](int nuevo) {
            fila.id = nuevo;
            return t.insert(*cons, fila, columnas);
        });
    }
    tr.commit();
}

void T_manifiesto::modifico_estado(int idmanif, int est) {
    // Ids 0 and below, the values parked bills carry, are ignored.
    if (idmanif <= 0) return;
    cons->Ejecuto({"update MANIFIESTOS", "set estado=" + n(est), "where id=" + n(idmanif)});
    cons->Close();
}

void T_manifiesto::modifico_operacion(int idmanif, const std::string& oper) {
    cons->Ejecuto({"update MANIFIESTOS", "set operacion=" + cons->StrQuoted(oper), "where id=" + n(idmanif)});
    cons->Close();
}

// Bills whose number the target already holds stay in the old manifest. Example: old holds A and
// B, target holds B; only A moves.
void T_manifiesto::modifico_conocimientos(int idManif, int idNuevoManif) {
    // The numbers of the target are read through a derived table: some engines refuse a subquery on the
    // table being updated; and a bill without number there must not keep every other one from moving.
    cons->Ejecuto(
        {"update CONOCIMIENTOS", "set manifiesto=" + n(idNuevoManif), "where manifiesto=" + n(idManif),
         "and numero not in (select d.numero from (select numero from CONOCIMIENTOS where manifiesto=" +
             n(idNuevoManif) + " and numero is not null) d)"});
    cons->Close();
}

void T_manifiesto::marco_archivado(bool archivar, int idManif) {
    // 1 takes the manifest out of `cargo_listview`, which shows only archivado 0 or NULL; 0 brings
    // it back.
    cons->Ejecuto({"update MANIFIESTOS set archivado=", archivar ? "1" : "0", "where id=" + n(idManif)});
    cons->Close();
}

// The bill ids are read before the update, and every change below shares one transaction, so the
// bills and their goods, payments and associations change together or not at all.
void T_manifiesto::dejo_todo_sin_numerar(int id_manif) {
    Transaction tr(*db_, "quitar la numeración de los conocimientos");
    const std::vector<int> ids = consultas::enteros(
        *cons, {"select id from CONOCIMIENTOS", "where manifiesto = " + n(id_manif), "order by id"}, "id");
    cons->Ejecuto({"update CONOCIMIENTOS", "set numerado=0, numerodna=0, operacion=" + cons->StrQuoted(""),
                   "where manifiesto = " + n(id_manif)});
    cons->Close();
    T_mercaderias mercaderias(db_);
    T_pagos pagos(db_);
    T_asociaciones asociaciones(db_);
    for (int id : ids) {
        mercaderias.cambio_operacion(id, 9, 0);
        pagos.cambio_operacion(id, 9, 0);
        asociaciones.cambio_operacion(id, 9, "A");
    }
    tr.commit();
}

// The bills are not deleted: they lose their numbering and are parked at manifiesto 0 for an entry
// manifest, -1 otherwise, under this manifest's bill lock. A missing manifest returns before any
// write, without commit.
void T_manifiesto::bajo(int idManif) {
    Transaction tr(*db_, "borrar el manifiesto");
    db_->TakeLock(candado_conocimientos(idManif), kGuardandoManifiesto);
    const std::vector<int> tipos = consultas::enteros(
        *cons, {"select tipo_manif from MANIFIESTOS", "where id=" + n(idManif)}, "tipo_manif");
    if (tipos.empty()) return;
    cons->Ejecuto({"delete from MANIFIESTOS", "where id=" + n(idManif)});
    cons->Ejecuto({"update CONOCIMIENTOS", "set numerado=0,",
                   tipos[0] == 0 ? "manifiesto=0" : "manifiesto=-1", ",numerodna=0",
                   "where manifiesto=" + n(idManif)});
    cons->Close();
    tr.commit();
}

// A manifest that no longer exists returns at once. The loop body is empty; the work is in the
// condition, which repeats until a pass finds no bill, so bills an import stores between passes
// are caught too.
void T_manifiesto::bajo_con_conocimientos(int idManif) {
    if (!consultas::existe(*cons, {"select id from MANIFIESTOS", "where id=" + n(idManif)})) return;
    T_conocimiento conocimiento(db_, false);
    const auto borro_los_que_hay = [&] {
        const std::vector<int> ids = consultas::enteros(
            *cons, {"select id from CONOCIMIENTOS", "where manifiesto=" + n(idManif), "order by id"}, "id");
        for (int id : ids) conocimiento.baja(id);
        return !ids.empty();
    };
    // Each bill in a transaction of its own, while an import may still be storing more.
    while (borro_los_que_hay()) {
    }
    // The last ones with the manifest, under its lock: a bill an import stored meanwhile goes too, and the
    // import, once it has the lock, finds no manifest to store more in.
    Transaction tr(*db_, "borrar el manifiesto");
    db_->TakeLock(candado_conocimientos(idManif), kGuardandoManifiesto);
    borro_los_que_hay();
    bajo(idManif);
    tr.commit();
}

// ---- pre-declared flights ----

void T_manifiesto::cargo_combo_vuelos(ComboModel& combo, int tipo) {
    // The typed text is the prefix searched, saved before `clear` and restored afterwards.
    // `itemIndex` is negative when it is not itself a listed flight.
    const std::string tecleado = combo.text;
    combo.clear();
    cons->Abro({"select numero from MANIFIESTOSDECLARADOS",
                "where numero like " + cons->StrQuoted(empieza_con(tecleado), true, false) + " escape '!'",
                "and tipo=" + n(tipo), "order by numero"});
    for (; !cons->Eof(); cons->Next()) combo.add(cons->FieldByName("numero").AsString());
    cons->Close();
    combo.text = tecleado;
    combo.itemIndex = combo.indexOf(tecleado);
}

// When the flight is not declared, both outputs keep what the caller passed in.
void T_manifiesto::cargo_datos_manif(const std::string& manif, std::string& _partida, std::string& _destino) {
    cons->Abro(
        {"select partida, destino from MANIFIESTOSDECLARADOS", "where numero=" + cons->StrQuoted(manif)});
    if (!cons->Eof()) {
        _partida = cons->FieldByName("partida").AsString();
        _destino = cons->FieldByName("destino").AsString();
    }
    cons->Close();
}

void T_manifiesto::agrego_manifiesto_predeclarado(const std::string& num, const std::string& embarque,
                                                  const std::string& destino_) {
    // The query is closed on both paths, so `cons` is left ready. A key conflict is rethrown with
    // a message naming the flight, keeping the records and failure of the original error.
    try {
        cons->Ejecuto({"insert into MANIFIESTOSDECLARADOS (numero,partida,destino) values (",
                       cons->StrQuoted(num) + ",", cons->StrQuoted(embarque) + ",",
                       cons->StrQuoted(destino_) + ")"});
        cons->Close();
    } catch (const DatabaseError& e) {
        cons->Close();
        if (!e.isKeyConflict()) throw;
        throw DatabaseError("El vuelo " + num + " ya está declarado: no se agrega otra vez", e.records(),
                            e.failure());
    }
}

// ---- transactions in process ----

void T_manifiesto::agrego_en_proceso(int idmanif, const std::string& idTransaccion) {
    // A transaction already listed is left as it is. The values are written in PENDIENTES' column
    // order: id, day "yyyyMMdd", time "HH:nn:ss", manifest.
    if (consultas::existe(*cons, {"select idtransaccion from PENDIENTES",
                                  "where idtransaccion=" + cons->StrQuoted(idTransaccion)}))
        return;
    const TDateTime ahora = Now();
    try {
        cons->Ejecuto({"insert into PENDIENTES values (", cons->StrQuoted(idTransaccion) + ",",
                       cons->StrQuoted(dia(ahora)) + ",",
                       cons->StrQuoted(FormatDateTime("HH:nn:ss", ahora)) + ",", n(idmanif) + ")"});
        cons->Close();
    } catch (const DatabaseError& e) {
        cons->Close();
        // Another workstation added the same transaction meanwhile: it is there, as asked.
        if (!e.isKeyConflict() || db_->InTransaction()) throw;
    }
}

void T_manifiesto::cargo_en_proceso(ListModel& lista) {
    EnActualizacion bracket(lista);
    lista.clear();
    struct Pendiente {
        std::string id, fecha, hora;
        int manifiesto;
    };
    // The rows are copied out and `cons` closed before `doy_id_manif_para_transaccion`, which runs
    // its own statement on `cons` for each row.
    std::vector<Pendiente> pendientes;
    cons->Abro({"select idtransaccion, fecha, hora, manifiesto from PENDIENTES", "order by idtransaccion"});
    for (; !cons->Eof(); cons->Next())
        pendientes.push_back({cons->FieldByName("idtransaccion").AsString(),
                              cons->FieldByName("fecha").AsString(), cons->FieldByName("hora").AsString(),
                              cons->FieldByName("manifiesto").AsInteger()});
    cons->Close();
    for (const Pendiente& p : pendientes) {
        ListRow& fila = lista.add();
        fila.caption = p.id;
        fila.subItems = {mostrada(p.fecha), p.hora, doy_id_manif_para_transaccion(p.manifiesto)};
    }
}

std::string T_manifiesto::doy_id_manif_para_transaccion(int id_manif) {
    cons->Abro({"select numero_manif, fecha from MANIFIESTOS", "where id=" + n(id_manif)});
    // A manifest no longer present shows as "No Encontrado" rather than failing the list.
    std::string r = "No Encontrado";
    if (!cons->Eof())
        r = cons->FieldByName("numero_manif").AsString() + " - " +
            mostrada(cons->FieldByName("fecha").AsString());
    cons->Close();
    return r;
}

int T_manifiesto::doy_id_por_IdTransaccion(const std::string& idTransaccion) {
    return consultas::entero(
        *cons, {"select manifiesto from PENDIENTES", "where idtransaccion=" + cons->StrQuoted(idTransaccion)},
        "manifiesto");
}

void T_manifiesto::elimino_transaccion(const std::string& idTransaccion) {
    cons->Ejecuto({"delete from PENDIENTES", "where idtransaccion=" + cons->StrQuoted(idTransaccion)});
    cons->Close();
}

// ---- lists ----

void T_manifiesto::cargo_listview(ListModel& lista, int tipo) {
    // The "Pendientes" row always comes first, with stateIndex 0 for entry manifests and -1
    // otherwise. For type 0, each of up to four "Edición k" rows appears only when the setting
    // Edicionk reads "SI", carrying `kIdsEdicion[i]`. The manifests follow newest date first, with
    // the id in stateIndex and data and the state as image.
    EnActualizacion bracket(lista);
    lista.clear();
    ListRow& pendientes = lista.add();
    pendientes.caption = "Pendientes";
    pendientes.subItems = {""};
    pendientes.imageIndex = 0;
    pendientes.stateIndex = tipo == 0 ? 0 : -1;
    if (tipo == 0) {
        for (int i = 0; i < 4; ++i) {
            const std::string k = std::to_string(i + 1);
            if (leo_ini("", "Manifiestos", "Edicion" + k) != "SI") continue;
            ListRow& f = lista.add();
            f.caption = "Edición " + k;
            f.subItems = {""};
            f.imageIndex = 0;
            f.stateIndex = kIdsEdicion[i];
        }
    }
    cons->Abro({"select id, numero_manif, fecha, estado from MANIFIESTOS", "where tipo_manif=" + n(tipo),
                "and (archivado=0 or archivado is NULL)", "order by fecha desc, numero_manif"});
    for (; !cons->Eof(); cons->Next()) {
        ListRow& f = lista.add();
        f.caption = cons->FieldByName("numero_manif").AsString();
        f.subItems = {mostrada(cons->FieldByName("fecha").AsString())};
        f.imageIndex = cons->FieldByName("estado").AsInteger();
        f.stateIndex = cons->FieldByName("id").AsInteger();
        f.data = f.stateIndex;
    }
    cons->Close();
}

void T_manifiesto::cargo_lista_arch(bool archivar, ListModel& lista, int tipo) {
    EnActualizacion bracket(lista);
    lista.clear();
    // `archivar` true lists the manifests not yet archived, to choose which to archive; false
    // lists the archived ones. Every row starts unticked.
    cons->Abro({"select id, tipo_manif, numero_manif, fecha from MANIFIESTOS",
                "where tipo_manif = " + n(tipo),
                archivar ? "and (archivado=0 or archivado is NULL)" : "and archivado>0",
                "order by fecha, numero_manif,  tipo_manif"});
    for (; !cons->Eof(); cons->Next()) {
        ListRow& f = lista.add();
        f.caption = cons->FieldByName("tipo_manif").AsInteger() != 0 ? "SALIDA" : "ENTRADA";
        f.subItems = {cons->FieldByName("numero_manif").AsString(), cons->FieldByName("fecha").AsString()};
        f.stateIndex = cons->FieldByName("id").AsInteger();
        f.data = f.stateIndex;
        f.checked = false;
    }
    cons->Close();
}

// The combo is cleared first; both day bounds are inclusive.
void T_manifiesto::distintosManifiestosEnRangoDeFecha(ComboModel& combo, TDateTime desde, TDateTime hasta) {
    combo.clear();
    cons->Abro({"select distinct numero_manif from MANIFIESTOS",
                "where fecha >= " + cons->StrQuoted(dia(desde)),
                "and fecha <= " + cons->StrQuoted(dia(hasta)), "order by numero_manif"});
    for (; !cons->Eof(); cons->Next()) combo.add(cons->FieldByName("numero_manif").AsString());
    cons->Close();
}

void T_manifiesto::distintasFechasParaUnManifiesto(ComboModel& combo, const std::string& numero,
                                                   TDateTime desde, TDateTime hasta) {
    combo.clear();
    cons->Abro({"select distinct fecha from MANIFIESTOS", "where fecha >= " + cons->StrQuoted(dia(desde)),
                "and fecha <= " + cons->StrQuoted(dia(hasta)),
                "and numero_manif = " + cons->StrQuoted(numero), "order by fecha desc"});
    // Days are shown as "dd/MM/yyyy", newest first; one that is not a valid stored date shows
    // empty.
    for (; !cons->Eof(); cons->Next()) combo.add(mostrada(cons->FieldByName("fecha").AsString()));
    cons->Close();
}

// Only bills at state 9 are listed. They are copied out before validation and catalog lookups run
// on the same connection.
void T_manifiesto::muestro_conocimientos_a_enviar(ListModel& lista, int manifiesto) {
    requiero_catalogos();
    EnActualizacion bracket(lista);
    lista.clear();
    struct Guia {
        int id;
        std::string numero, tipo_registro, operacion;
        int tipoEnvio;
    };
    std::vector<Guia> guias;
    cons->Abro({"select id, numero, tipo_registro, operacion, TipoEnvio from CONOCIMIENTOS", "where estado=9",
                "and manifiesto=" + n(manifiesto), "order by numero"});
    for (; !cons->Eof(); cons->Next())
        guias.push_back({cons->FieldByName("id").AsInteger(), cons->FieldByName("numero").AsString(),
                         cons->FieldByName("tipo_registro").AsString(),
                         cons->FieldByName("operacion").AsString(),
                         cons->FieldByName("TipoEnvio").AsInteger()});
    cons->Close();
    if (guias.empty()) return;
    // Every bill of the manifest checked with its payment lines, read at once; the checks of a bill's
    // address follow the manifest's direction.
    const auto resultados =
        valido_conocimientos(*db_, *conocimiento_, manifiesto, doy_tipo(manifiesto), true);
    std::map<int, std::string> codigos;  // each shipment type's customs code, asked once
    for (const Guia& g : guias) {
        auto codigo = codigos.find(g.tipoEnvio);
        if (codigo == codigos.end())
            codigo = codigos.emplace(g.tipoEnvio, tiposEnvio_->doy_codigo_dna(g.tipoEnvio)).first;
        ListRow& f = lista.add();
        f.caption = g.numero;
        // A registration ("A") shows no second operation name. Each shipment type's code comes
        // from the map filled on first use.
        f.subItems = {operaciones_->doy_nombre(g.tipo_registro),
                      g.tipo_registro == "A" ? std::string() : operaciones_->doy_nombre(g.operacion),
                      "Tipo: " + codigo->second, ""};
        int resultado = 0;
        if (const auto r = resultados.find(g.id); r != resultados.end()) {
            resultado = r->second.resultado;
            f.note = r->second.hallazgos;
        }
        f.imageIndex = resultado;
        // A row is ticked unless its result is 1 (an error), so bills with warnings or no findings
        // go by default. Example: results 0, 2, 1 give ticked, ticked, unticked.
        f.checked = resultado != 1;
        TRegistro r;
        r.IdConoc = g.id;
        f.adjunto = r;
    }
}

// Associations at state 9 of this manifest's bills, ordered by the bill's customs number. Each
// row's TRegistro carries the bill id, order, customs number and the document's number, year,
// series and operation. Rows are copied out before the catalog lookups run.
void T_manifiesto::muestro_asociaciones_a_enviar(ListModel& lista, int manifiesto) {
    requiero_catalogos();
    EnActualizacion bracket(lista);
    lista.clear();
    struct Documento {
        std::string numero, operacion, num_doc;
        int tipo_doc;
        TRegistro r;
    };
    std::vector<Documento> documentos;
    cons->Abro({"select a.*, c.numero, c.numeroDNA from CONOCIMIENTOS c, CONOC_ASOC a", "where a.estado=9",
                "and c.id=a.idcono", "and c.manifiesto=" + n(manifiesto), "order by c.numeroDNA"});
    for (; !cons->Eof(); cons->Next()) {
        Documento& d = documentos.emplace_back();
        d.numero = cons->FieldByName("numero").AsString();
        d.operacion = cons->FieldByName("operacion").AsString();
        d.num_doc = cons->FieldByName("num_doc").AsString();
        d.tipo_doc = cons->FieldByName("tipo_doc").AsInteger();
        d.r.IdConoc = cons->FieldByName("idcono").AsInteger();
        d.r.Orden = cons->FieldByName("orden").AsInteger();
        d.r.NroDna = cons->FieldByName("numeroDNA").AsInteger();
        d.r.NroDoc = d.num_doc;
        d.r.AnoDocumento = cons->FieldByName("ano").AsInteger();
        d.r.SerieDocumento = cons->FieldByName("serie").AsInteger();
        d.r.Operacion = d.operacion;
    }
    cons->Close();
    for (Documento& d : documentos) {
        ListRow& f = lista.add();
        f.caption = d.numero;
        f.subItems = {operaciones_->doy_nombre(d.operacion), tiposDocDna_->doy_nombre(d.tipo_doc),
                      recorto(d.num_doc), ""};
        f.adjunto = std::move(d.r);
    }
}

}  // namespace kalma
