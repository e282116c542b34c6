/*
 * Describes the CONOCIMIENTOS table's columns, writes bill rows, and implements the T_conocimiento
 * record, most of whose operations forward to the conocimientos functions on one of the record's
 * query objects. A save runs salvo, then guardo_conocimiento, then escribo_conocimiento. salvo
 * gathers the too-wide texts of the six line lists. guardo_conocimiento trims the number, cuts the
 * address and e-mail, refuses any wide text and derives the shipment type on a copy.
 * escribo_conocimiento, in one transaction, finds or reserves the id, writes the row, runs the
 * lines callback and only then commits. A load reads the row first and then, unless asked not to,
 * every list of lines.
 */
#include "records/Conocimiento.h"

#include <algorithm>

#include "data/Dialect.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "records/Configuracion.h"
#include "records/Manifiesto.h"
#include "records/OperacionesConocimiento.h"

namespace kalma {
namespace {

// Decimal text of an integer, spliced straight into statements; texts in this file go through
// StrQuoted instead.
std::string n(long v) {
    return std::to_string(v);
}

// Widths of the consignee's address and e-mail as stored: longer ones are cut to them.
constexpr int kAnchoDireccion = 250;
constexpr int kAnchoCorreo = 250;

}  // namespace

const Tabla<FilaConocimiento>& tabla_conocimientos() {
    using C = FilaConocimiento;
    // The first argument is the SQL column name, which can differ from the member (MailConsig
    // holds CorreoCons). padre and cantEncomiendas carry kAparte, matching the header's note that
    // only the grouping operations and seteoCantidadEncomiendas write them.
    static constexpr Columna<C> kColumnas[] = {
        entero("id", &C::id, kClave),
        entero("manifiesto", &C::manifiesto),
        texto("numero", &C::numero, 100, 0, "el número de guía"),
        texto("nombrecons", &C::NombreCons, 250, 0, "el nombre del consignatario"),
        entero("CodDocCons", &C::CodDocCons),
        texto("NumeroCons", &C::NumeroCons, 100, 0, "el número de documento del consignatario"),
        texto("DireccionConsig", &C::DireccionConsig, kAnchoDireccion, 0, "la dirección del consignatario"),
        texto("TelefonoCons", &C::TelefonoCons, 100, 0, "el teléfono del consignatario"),
        texto("MailConsig", &C::CorreoCons, kAnchoCorreo, 0, "el correo del consignatario"),
        logico("Numerado", &C::Numerado),
        entero("estado", &C::estado),
        entero("NumeroDNA", &C::NumeroDNA),
        entero("Pais", &C::Pais),
        texto("embarque", &C::embarque, 100, 0, "el lugar de embarque"),
        texto("descarga", &C::descarga, 100, 0, "el lugar de descarga"),
        texto("master", &C::master, 100, 0, "el Nro de Master"),
        texto("operacion", &C::operacion, 10),
        texto("tipo_registro", &C::tipo_registro, 10),
        texto("NombreRemitente", &C::NombreRemitente, 250, 0, "el nombre del remitente"),
        texto("DirRemitente", &C::DirRemitente, 250, 0, "la dirección del remitente"),
        texto("TelRemitente", &C::TelRemitente, 100, 0, "el teléfono del remitente"),
        entero("opera", &C::opera),
        real("PesoBruto", &C::PesoBruto),
        texto("TipoBulto", &C::TipoBulto, 10, 0, "el tipo de bulto"),
        real("Bultos", &C::Bultos),
        texto("Descripcion", &C::Descripcion, 250, 0, "la descripción de la mercadería"),
        texto("sust_peli", &C::sust_peli, 100),
        entero("dnamaster", &C::dnamaster),
        entero("TipoEnvio", &C::TipoEnvio),
        entero("MonedaFOB", &C::MonedaFOB),
        real("ValorFOB", &C::ValorFOB),
        entero("MonedaFlete", &C::MonedaFlete),
        real("ValorFlete", &C::ValorFlete),
        entero("padre", &C::padre, kAparte),
        logico("obsequio", &C::obsequio),
        logico("noexpresa", &C::noexpresa),
        logico("pagoConfirmado", &C::pagoConfirmado),
        entero("TipoDocRemitente", &C::TipoDocRemitente),
        texto("DocumentoRemitente", &C::DocumentoRemitente, 100, 0, "el documento del remitente"),
        texto("fechaNacimientoCons", &C::fechaNacimientoCons, 50, 0,
              "la fecha de nacimiento del consignatario"),
        entero("validoFecha", &C::validoFecha),
        entero("cantEncomiendas", &C::cantEncomiendas, kAparte),
        texto("MailAgente", &C::MailAgente, 250, 0, "el correo del agente")};
    // A function-local static is built on the first call, and every caller gets the same object,
    // so the returned reference stays valid.
    static constexpr Tabla<C> kTabla("CONOCIMIENTOS", kColumnas);
    return kTabla;
}

void escribo_conocimiento(TImpQuery& q, FilaConocimiento& d, const Seleccion* columnas, bool porNumero,
                          const std::function<void(int, TImpQuery&)>& lineas) {
    // Checked before the Transaction below is made on *q.Database, which needs the database to
    // exist.
    if (!q.Database) throw DatabaseError("La consulta no tiene base de datos");
    const Tabla<FilaConocimiento>& t = tabla_conocimientos();
    // An id taken or found inside a transaction that is then rolled back must not be remembered: the next
    // save would rewrite a row that does not exist.
    const int idAntes = d.id;
    try {
        Transaction tr(*q.Database, "guardar el conocimiento");
        // Only a new bill is looked up by number; a bill that already has an id is updated as it
        // is.
        if (d.id == 0 && porNumero) {
            // Another workstation storing the same manifest must find this bill, not make a second.
            q.Database->TakeLock(candado_conocimientos(d.manifiesto), kGuardandoManifiesto);
            q.Abro({"select id from CONOCIMIENTOS", "where manifiesto=" + n(d.manifiesto),
                    "and numero=" + q.StrQuoted(d.numero)});
            // No matching row leaves 0, so the insert branch runs. For example, bill "ABC" already
            // stored in manifest 7 as id 40 makes d.id 40, and the row is updated instead of
            // duplicated.
            d.id = q.Eof() ? 0 : q.FieldByName("id").AsInteger();
            q.Close();
        }
        if (d.id == 0) {
            // d.id is set inside the callback so that the insert built from d carries the id
            // reservo_clave chose.
            reservo_clave(q, t.nombre(), "id", 0, [&](int nuevo) {
                d.id = nuevo;
                return columnas ? t.insert(q, d, *columnas) : t.insert(q, d);
            });
        } else {
            // Closed right after so that q is free for the lines callback, which receives the same
            // query object.
            q.Ejecuto(columnas ? t.update(q, d, *columnas) : t.update(q, d));
            q.Close();
        }
        // The lines run after the row exists and with its final id, inside the same transaction;
        // commit is reached only if they return without throwing.
        lineas(d.id, q);
        tr.commit();
    } catch (...) {
        // Restores the id whether it was looked up by number or freshly reserved.
        d.id = idAntes;
        throw;
    }
}

void guardo_conocimiento(TImpQuery& q, FilaConocimiento& d, const T_configuracion* configuracion,
                         std::vector<TextoLargo> largosDeLineas,
                         const std::function<void(int, TImpQuery&)>& lineas) {
    // The spaces are removed from d itself, so the caller keeps the stripped number: "AB 12 3"
    // becomes "AB123".
    if (configuracion && configuracion->quitar_espacios)
        d.numero.erase(std::remove(d.numero.begin(), d.numero.end(), ' '), d.numero.end());
    // Cut before the width check, so the address and the e-mail are never reported as too long;
    // every other text is reported instead of cut.
    d.DireccionConsig = primeros_caracteres(d.DireccionConsig, kAnchoDireccion);
    d.CorreoCons = primeros_caracteres(d.CorreoCons, kAnchoCorreo);
    // A text the database would cut, keep whole or refuse half way is named before anything is written.
    std::vector<TextoLargo> largos = tabla_conocimientos().textos_largos(d);
    largos.insert(largos.end(), largosDeLineas.begin(), largosDeLineas.end());
    if (!largos.empty()) {
        // Each finding, the row's and the lines', is tagged with the already stripped number, so
        // the message names the bill.
        for (TextoLargo& l : largos) l.Conocimiento = d.numero;
        throw TextosLargos(std::move(largos));
    }
    // The derived shipment type goes to a copy. MonedaFlete 3 with TipoEnvio 0 stores 8,
    // MonedaFlete 0 stores 0, and d keeps 0 in both cases. porNumero false means a record with id
    // 0 always gets a new id.
    FilaConocimiento fila = d;
    if (fila.TipoEnvio == 0) fila.TipoEnvio = fila.MonedaFlete > 0 ? 8 : 0;
    escribo_conocimiento(q, fila, nullptr, false, lineas);
    // Reached only on success, since escribo_conocimiento throws on any failure.
    d.id = fila.id;
}

// cons serves loads and most operations, cons1 serves existe_conocimiento, cons_numeracion serves
// numbering and id reservation, and cons_Rep_ is left to callers.
T_conocimiento::T_conocimiento(DBConn* db, bool crearIndicePrimario)
    : partidas(db), mercaderias(db), pagos(db), Asoc(db), imagenes(db), vuces(db), db_(db) {
    cons = std::make_unique<TImpQuery>(db, true);
    cons1 = std::make_unique<TImpQuery>(db, true);
    cons_numeracion = std::make_unique<TImpQuery>(db, true);
    cons_Rep_ = std::make_unique<TImpQuery>(db, true);
    if (crearIndicePrimario) mantengo_indices();
}

// Defined here, where TImpQuery is a complete type, because unique_ptr needs one to delete it and
// the header only declares it.
T_conocimiento::~T_conocimiento() = default;

void T_conocimiento::mantengo_indices() {
    // Upkeep only: what fails here (an index that exists, a table another program keeps) is left as it is.
    for (const char* sentencia : {"delete from CONOCIMIENTOS where id is null",
                                  "create unique index CONOCIMIENTOSX01 on CONOCIMIENTOS (id)",
                                  "create index CONOC_MERCADERIASX01 on CONOC_MERCADERIAS (idCono, orden)",
                                  "create index CONOC_PAGOSX01 on CONOC_PAGOS (idCono, orden)"}) {
        // Each statement has its own try, so one failure does not stop the ones after it; the
        // query is closed either way.
        try {
            cons->Ejecuto({sentencia});
        } catch (const DatabaseError&) {
        }
        cons->Close();
    }
}

int T_conocimiento::nuevo_numero(TImpQuery* q) {
    TImpQuery& c = q ? *q : *cons_numeracion;
    c.Abro({"select max(id) from CONOCIMIENTOS"});
    // The first field is read by its reported name because the max() column has none fixed. No row
    // or no field gives 0, so the first id is 1.
    const int maximo =
        c.Eof() || c.FieldDefs().empty() ? 0 : c.FieldByName(c.FieldDefs()[0].Name).AsInteger();
    c.Close();
    return maximo + 1;
}

int T_conocimiento::agrego_ID(int IdConoc) {
    TImpQuery& q = *cons_numeracion;
    // The placeholder row is committed together with the reservation, so the id stays taken once
    // this returns.
    Transaction t(*db_, "reservar el número del conocimiento");
    const int reservado = reservo_clave(q, "CONOCIMIENTOS", "id", IdConoc, [](int nuevo) {
        return std::vector<std::string>{"insert into CONOCIMIENTOS (id) values (" + n(nuevo) + ")"};
    });
    t.commit();
    return reservado;
}

int T_conocimiento::salvo() {
    std::vector<TextoLargo> largos;
    // The widths of all six lists are gathered before anything is written, so one TextosLargos
    // names every too-long text at once.
    for (auto&& l : {partidas.textos_largos(), mercaderias.textos_largos(), pagos.textos_largos(),
                     Asoc.textos_largos(), imagenes.textos_largos(), vuces.textos_largos()})
        largos.insert(largos.end(), l.begin(), l.end());
    TImpQuery q(db_, true);
    guardo_conocimiento(q, *this, configuracion_, std::move(largos), [&](int idConoc, TImpQuery& c) {
        // Each kind of line is replaced with the bill's final id, inside the transaction that
        // wrote the row.
        partidas.reemplazo(idConoc, c);
        mercaderias.reemplazo(idConoc, c);
        pagos.reemplazo(idConoc, c);
        Asoc.reemplazo(idConoc, c);
        imagenes.reemplazo(idConoc, c);
        vuces.reemplazo(idConoc, c);
    });
    return 2;
}

bool T_conocimiento::cargo(int cod, bool para_mensaje, bool soloConcimiento) {
    if (!conocimientos::cargo_fila(*cons, cod, *this)) return false;
    if (!soloConcimiento) {
        // The "<" and ">" removal happens only when the lines are loaded too, and it changes the
        // record in memory, not the stored row.
        if (para_mensaje) elimino_caracteres_xml();
        partidas.cargo(id);
        mercaderias.cargo(id);
        pagos.cargo(id);
        Asoc.cargo(id);
        imagenes.cargo(id);
        vuces.cargo(id);
    }
    return true;
}

void T_conocimiento::inicializo() {
    // Assigning through the base resets only the stored fields, to their defaults (tipo_registro
    // "A", TipoBulto "PCS", CodDocCons -1). The configuration, the declaration source and the
    // query objects are members of T_conocimiento and are kept.
    static_cast<FilaConocimiento&>(*this) = FilaConocimiento{};
    if (configuracion_ && configuracion_->agrega_prefijo) numero = configuracion_->prefijo;
    tipo = -1;
    CorreoRemitente.clear();
    fechaNacimientoRemitente.clear();
    partidas.Clear();
    mercaderias.Clear();
    pagos.Clear();
    Asoc.Clear();
    imagenes.Clear();
    vuces.Clear();
}

void T_conocimiento::baja(int cod) {
    conocimientos::baja(*cons, cod);
}

void T_conocimiento::cambio_estado(int cod, int est) {
    conocimientos::cambio_estado(*cons, cod, est);
}

void T_conocimiento::cambio_operacion(int cod, const std::string& oper) {
    conocimientos::cambio_operacion(*cons, cod, oper);
}

void T_conocimiento::seteoCantidadEncomiendas(int conoc, int cantidad) {
    conocimientos::seteoCantidadEncomiendas(*cons, conoc, cantidad);
}

void T_conocimiento::seteo_tipo_envio(int tipo_de_envio) {
    // With 0, a bill whose tipo is 0 gets TipoEnvio 1 and any other gets 5; a nonzero argument
    // leaves TipoEnvio as it is, and estado becomes 2 either way.
    if (tipo_de_envio == 0) TipoEnvio = tipo == 0 ? 1 : 5;
    estado = 2;
}

void T_conocimiento::seteo_padre(int cod, int padreNuevo) {
    conocimientos::seteo_padre(*cons, cod, padreNuevo);
}

void T_conocimiento::desagrupar_guia(int id_guia) {
    conocimientos::desagrupar_guia(*cons, id_guia);
}

bool T_conocimiento::es_guia_resultante_de_agrupar(int id_guia) {
    return conocimientos::es_guia_resultante_de_agrupar(*cons, id_guia);
}

void T_conocimiento::salvoDatosCedula(const std::string& nom, const std::string& doc,
                                      const std::string& fecNAc, const std::string& dir, int idConoc) {
    conocimientos::salvoDatosCedula(*cons, nom, doc, fecNAc, dir, idConoc);
}

bool T_conocimiento::tieneLaCedulaValidada(const std::string& nombre, const std::string& numDoc,
                                           const std::string& fechaNac) {
    return conocimientos::tieneLaCedulaValidada(*cons, nombre, numDoc, fechaNac);
}

void T_conocimiento::seteoGuiasCedulaValidada(const std::string& nombre, const std::string& numDoc,
                                              const std::string& fechaNac) {
    conocimientos::seteoGuiasCedulaValidada(*cons, nombre, numDoc, fechaNac);
}

int T_conocimiento::primer_entero(TImpQuery& q, const std::vector<std::string>& lineas,
                                  const std::string& campo) {
    q.Abro(lineas);
    // Only the first row is read; further matches are ignored.
    const int v = q.Eof() ? 0 : q.FieldByName(campo).AsInteger();
    q.Close();
    return v;
}

int T_conocimiento::existe_conocimiento(const std::string& num, int idmanif, int idconoc) {
    return conocimientos::existe_conocimiento(*cons1, num, idmanif, idconoc);
}

int T_conocimiento::doy_id_conoc(int idmanif, const std::string& nro, int tipoManif) {
    // The join with MANIFIESTOS filters by manifest kind, and idmanif 0 searches every manifest of
    // that kind.
    std::vector<std::string> l{"select c.id from CONOCIMIENTOS c, MANIFIESTOS m",
                               "where c.numero=" + cons->StrQuoted(nro), "and c.manifiesto = m.id "};
    if (idmanif != 0) l.push_back("and m.id=" + n(idmanif));
    l.push_back("and m.tipo_manif = " + n(tipoManif));
    return primer_entero(*cons, l, "id");
}

// The third argument is unnamed, so the kind of manifest does not filter this lookup.
int T_conocimiento::doy_id_conoc_por_manif(int idmanif, const std::string& nro, int) {
    std::vector<std::string> l{"select id from CONOCIMIENTOS", "where numero=" + cons->StrQuoted(nro)};
    if (idmanif != 0) l.push_back("and manifiesto=" + n(idmanif));
    return primer_entero(*cons, l, "id");
}

int T_conocimiento::doy_id_conoc_busqueda(int idmanif, const std::string& nro) {
    return conocimientos::doy_id_conoc_busqueda(*cons, idmanif, nro);
}

int T_conocimiento::manifiestoSegunGuia(const std::string& num) {
    return conocimientos::manifiestoSegunGuia(*cons, num);
}

void elimino_caracteres_xml(FilaConocimiento& d) {
    // Only these sixteen fields are stripped; CorreoCons, fechaNacimientoCons, DocumentoRemitente
    // and MailAgente keep their characters.
    for (std::string* s :
         {&d.numero, &d.NombreCons, &d.NumeroCons, &d.DireccionConsig, &d.TelefonoCons, &d.embarque,
          &d.descarga, &d.master, &d.operacion, &d.tipo_registro, &d.NombreRemitente, &d.DirRemitente,
          &d.TelRemitente, &d.TipoBulto, &d.Descripcion, &d.sust_peli})
        s->erase(std::remove_if(s->begin(), s->end(), [](char c) { return c == '<' || c == '>'; }), s->end());
}

void T_conocimiento::elimino_caracteres_xml() {
    // Qualified with kalma:: because inside the member, the unqualified name would find the member
    // itself instead of the free function.
    kalma::elimino_caracteres_xml(*this);
}

}  // namespace kalma
