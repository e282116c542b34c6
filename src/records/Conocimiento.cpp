#include "records/Conocimiento.h"

#include <algorithm>

#include "data/Dialect.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "records/Configuracion.h"

namespace kalma {
namespace {

std::string n(long v) {
    return std::to_string(v);
}

bool es_uno(TImpQuery& q, const char* campo) {
    return q.FieldByName(campo).AsInteger() == 1;
}

// Widths of the consignee's address and e-mail as stored.
constexpr int kAnchoDireccion = 250;
constexpr int kAnchoCorreo = 250;

const char* const kPuntoReserva = "kalma_id_conoc";

}  // namespace

T_conocimiento::T_conocimiento(DBConn* db, bool crearIndicePrimario)
    : partidas(db), mercaderias(db), pagos(db), Asoc(db), imagenes(db), vuces(db), db_(db) {
    cons = std::make_unique<TImpQuery>(db, true);
    cons1 = std::make_unique<TImpQuery>(db, true);
    cons_numeracion = std::make_unique<TImpQuery>(db, true);
    cons_Rep_ = std::make_unique<TImpQuery>(db, true);
    if (crearIndicePrimario) mantengo_indices();
}

T_conocimiento::~T_conocimiento() = default;

void T_conocimiento::mantengo_indices() {
    // Upkeep only: what fails here (an index that exists, a table another program keeps) is left as it is.
    for (const char* sentencia : {"delete from CONOCIMIENTOS where id is null",
                                  "create unique index CONOCIMIENTOSX01 on CONOCIMIENTOS (id)",
                                  "create index CONOC_MERCADERIASX01 on CONOC_MERCADERIAS (idCono, orden)",
                                  "create index CONOC_PAGOSX01 on CONOC_PAGOS (idCono, orden)"}) {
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
    const int maximo =
        c.Eof() || c.FieldDefs().empty() ? 0 : c.FieldByName(c.FieldDefs()[0].Name).AsInteger();
    c.Close();
    return maximo + 1;
}

int T_conocimiento::reservo(TImpQuery& q, int idConoc) {
    // Inside a transaction a refused insert must not spoil the work around it (PostgreSQL would abort the
    // whole transaction), so each try runs inside a savepoint.
    const bool enTransaccion = db_ && db_->InTransaction();
    const Dialect& d = q.dialect();
    for (int conflictos = 0;; ++conflictos, ++idConoc) {
        if (enTransaccion) q.Ejecuto({d.savepoint(kPuntoReserva)});
        try {
            q.Ejecuto({"insert into CONOCIMIENTOS (id) values (" + n(idConoc) + ")"});
            q.Close();
            if (enTransaccion) q.Ejecuto({d.releaseSavepoint(kPuntoReserva)});
            q.Close();
            return idConoc;
        } catch (const DatabaseError& e) {
            q.Close();
            if (enTransaccion) {
                try {
                    q.Ejecuto({d.rollbackToSavepoint(kPuntoReserva)});
                } catch (const DatabaseError&) {
                }
                q.Close();
            }
            // Only a taken id is worth another try; a lost connection or a refused table is the caller's.
            if (!d.isKeyConflict(e) || conflictos + 1 >= TImpQuery::kMaxKeyConflicts) throw;
        }
    }
}

int T_conocimiento::agrego_ID(int IdConoc) {
    return reservo(*cons_numeracion, IdConoc);
}

int T_conocimiento::salvo() {
    if (configuracion_ && configuracion_->quitar_espacios)
        numero.erase(std::remove(numero.begin(), numero.end(), ' '), numero.end());
    DireccionConsig = primeros_caracteres(DireccionConsig, kAnchoDireccion);
    CorreoCons = primeros_caracteres(CorreoCons, kAnchoCorreo);
    // A text the database would cut, keep whole or refuse half way is named before anything is written.
    if (auto largos = mercaderias.textos_largos(); !largos.empty()) {
        for (TextoLargo& l : largos) l.Conocimiento = numero;
        throw TextosLargos(std::move(largos));
    }
    const int idAntes = id;
    TImpQuery q(db_, true);
    try {
        Transaction t(*db_);
        if (id == 0) id = reservo(*cons_numeracion, nuevo_numero(cons_numeracion.get()));
        const std::string tipoEnvio = TipoEnvio != 0 ? n(TipoEnvio) : MonedaFlete > 0 ? "8" : "0";
        const auto uno_cero = [](bool b) { return b ? "1," : "0,"; };
        q.Ejecuto({"update CONOCIMIENTOS",
                   "set numero=" + q.StrQuoted(numero) + ",",
                   "nombrecons=" + q.StrQuoted(NombreCons) + ",",
                   "CodDocCons=" + n(CodDocCons) + ",",
                   "NumeroCons=" + q.StrQuoted(NumeroCons) + ",",
                   "DireccionConsig=" + q.StrQuoted(DireccionConsig) + ",",
                   "TelefonoCons=" + q.StrQuoted(TelefonoCons) + ",",
                   "MailConsig=" + q.StrQuoted(CorreoCons) + ",",
                   std::string("Numerado=") + uno_cero(Numerado),
                   "estado=" + n(estado) + ",",
                   "NumeroDNA=" + n(NumeroDNA) + ",",
                   "Pais=" + n(Pais) + ",",
                   "embarque=" + q.StrQuoted(embarque) + ",",
                   "descarga=" + q.StrQuoted(descarga) + ",",
                   "master=" + q.StrQuoted(master) + ",",
                   "operacion=" + q.StrQuoted(operacion) + ",",
                   "tipo_registro=" + q.StrQuoted(tipo_registro) + ",",
                   "NombreRemitente=" + q.StrQuoted(NombreRemitente) + ",",
                   "DirRemitente=" + q.StrQuoted(DirRemitente) + ",",
                   "TelRemitente=" + q.StrQuoted(TelRemitente) + ",",
                   "opera=" + n(opera) + ",",
                   "PesoBruto=" + TImpQuery::FloatToStr(PesoBruto) + ",",
                   "TipoBulto=" + q.StrQuoted(TipoBulto) + ",",
                   "Bultos=" + TImpQuery::FloatToStr(Bultos) + ",",
                   "Descripcion=" + q.StrQuoted(Descripcion) + ",",
                   "sust_peli=" + q.StrQuoted(sust_peli) + ",",
                   "dnamaster=" + n(dnamaster) + ",",
                   "MonedaFOB=" + n(MonedaFOB) + ",",
                   "ValorFOB=" + TImpQuery::FloatToStr(ValorFOB) + ",",
                   "MonedaFlete=" + n(MonedaFlete) + ",",
                   "TipoEnvio=" + tipoEnvio + ",",
                   "ValorFlete=" + TImpQuery::FloatToStr(ValorFlete) + ",",
                   std::string("obsequio=") + uno_cero(obsequio),
                   std::string("noexpresa=") + uno_cero(noexpresa),
                   std::string("pagoConfirmado=") + uno_cero(pagoConfirmado),
                   "MailAgente = " + q.StrQuoted(MailAgente) + ",",
                   "TipoDocRemitente = " + n(TipoDocRemitente) + ",",
                   "DocumentoRemitente = " + q.StrQuoted(DocumentoRemitente) + ",",
                   "fechaNacimientoCons = " + q.StrQuoted(fechaNacimientoCons) + ",",
                   "validoFecha = " + n(validoFecha) + ",",
                   "manifiesto=" + n(manifiesto),
                   "where id=" + n(id)});
        q.Close();
        for (const char* tabla :
             {"CONOC_PAGOS where idCono=", "PARTIDAS_ARANC where idConoc=", "CONOC_MERCADERIAS where idCono=",
              "CONOC_ASOC where idCono=", "CONOC_IMAGENES where idCono=", "CONOC_VUCE where idCono="}) {
            q.Ejecuto({std::string("delete from ") + tabla + n(id)});
            q.Close();
        }
        if (partidas.Count() > 0) partidas.salvo(id, q);
        if (mercaderias.Count() > 0) mercaderias.salvo(id, q);
        if (pagos.Count() > 0) pagos.salvo(id, q);
        if (Asoc.Count() > 0) Asoc.salvo(id, q);
        if (imagenes.Count() > 0) imagenes.salvo(id, q);
        if (vuces.Count() > 0) vuces.salvo(id, q);
        t.commit();
    } catch (...) {
        // Rolled back: an id taken for this save no longer exists.
        id = idAntes;
        throw;
    }
    return 2;
}

bool T_conocimiento::cargo(int cod, bool para_mensaje, bool soloConcimiento) {
    TImpQuery& q = *cons;
    q.Abro({"select * from CONOCIMIENTOS", "where id=" + n(cod)});
    if (q.Eof()) {
        q.Close();
        return false;
    }
    id = q.FieldByName("id").AsInteger();
    manifiesto = q.FieldByName("manifiesto").AsInteger();
    numero = q.FieldByName("numero").AsString();
    NombreCons = q.FieldByName("nombrecons").AsString();
    CodDocCons = q.FieldByName("CodDocCons").AsInteger();
    NumeroCons = q.FieldByName("NumeroCons").AsString();
    DireccionConsig = q.FieldByName("DireccionConsig").AsString();
    TelefonoCons = q.FieldByName("TelefonoCons").AsString();
    Numerado = es_uno(q, "Numerado");
    estado = q.FieldByName("estado").AsInteger();
    NumeroDNA = q.FieldByName("NumeroDNA").AsInteger();
    Pais = q.FieldByName("Pais").AsInteger();
    embarque = q.FieldByName("embarque").AsString();
    descarga = q.FieldByName("descarga").AsString();
    master = q.FieldByName("master").AsString();
    operacion = q.FieldByName("operacion").AsString();
    tipo_registro = q.FieldByName("tipo_registro").AsString();
    NombreRemitente = q.FieldByName("NombreRemitente").AsString();
    DirRemitente = q.FieldByName("DirRemitente").AsString();
    TelRemitente = q.FieldByName("TelRemitente").AsString();
    opera = q.FieldByName("opera").AsInteger();
    PesoBruto = q.FieldByName("PesoBruto").AsFloat();
    TipoBulto = q.FieldByName("TipoBulto").AsString();
    Bultos = q.FieldByName("Bultos").AsFloat();
    Descripcion = q.FieldByName("Descripcion").AsString();
    CorreoCons = q.FieldByName("MailConsig").AsString();
    sust_peli = q.FieldByName("sust_peli").AsString();
    dnamaster = q.FieldByName("dnamaster").AsInteger();
    TipoEnvio = q.FieldByName("TipoEnvio").AsInteger();
    MonedaFOB = q.FieldByName("MonedaFOB").AsInteger();
    ValorFOB = q.FieldByName("ValorFOB").AsFloat();
    MonedaFlete = q.FieldByName("MonedaFlete").AsInteger();
    ValorFlete = q.FieldByName("ValorFlete").AsFloat();
    padre = q.FieldByName("padre").AsInteger();
    obsequio = es_uno(q, "obsequio");
    noexpresa = es_uno(q, "noexpresa");
    pagoConfirmado = es_uno(q, "pagoConfirmado");
    TipoDocRemitente = q.FieldByName("TipoDocRemitente").AsInteger();
    DocumentoRemitente = q.FieldByName("DocumentoRemitente").AsString();
    fechaNacimientoCons = q.FieldByName("fechaNacimientoCons").AsString();
    validoFecha = q.FieldByName("validoFecha").AsInteger();
    cantEncomiendas = q.FieldByName("cantEncomiendas").AsInteger();
    q.Close();
    if (!soloConcimiento) {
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
    id = 0;
    manifiesto = 0;
    numero.clear();
    if (configuracion_ && configuracion_->agrega_prefijo) numero = configuracion_->prefijo;
    tipo = -1;
    NombreCons.clear();
    CodDocCons = -1;
    NumeroCons.clear();
    DireccionConsig.clear();
    TelefonoCons.clear();
    CorreoCons.clear();
    Numerado = false;
    estado = 0;
    NumeroDNA = 0;
    Pais = 0;
    embarque.clear();
    descarga.clear();
    master.clear();
    operacion.clear();
    tipo_registro = "A";
    NombreRemitente.clear();
    DirRemitente.clear();
    TelRemitente.clear();
    opera = 0;
    PesoBruto = 0;
    TipoBulto = "PCS";
    Bultos = 0;
    Descripcion.clear();
    TipoEnvio = 0;
    MonedaFOB = 0;
    ValorFOB = 0;
    MonedaFlete = 0;
    ValorFlete = 0;
    partidas.Clear();
    mercaderias.Clear();
    pagos.Clear();
    sust_peli.clear();
    dnamaster = 0;
    noexpresa = false;
    obsequio = false;
    pagoConfirmado = false;
}

void T_conocimiento::baja(int cod) {
    Transaction t(*db_);
    TImpQuery& q = *cons;
    q.Ejecuto({"delete from CONOCIMIENTOS", "where id=" + n(cod)});
    for (const char* tabla :
         {"CONOC_PAGOS where idCono=", "PARTIDAS_ARANC where idConoc=", "CONOC_MERCADERIAS where idCono=",
          "CONOC_ASOC where idCono=", "CONOC_IMAGENES where idCono=", "CONOC_VUCE where idCono="})
        q.Ejecuto({std::string("delete from ") + tabla + n(cod)});
    q.Close();
    t.commit();
}

void T_conocimiento::cambio_estado(int cod, int est) {
    cons->Ejecuto({"update CONOCIMIENTOS", "set estado=" + n(est), "where id=" + n(cod), "and estado<>10"});
    cons->Close();
}

void T_conocimiento::cambio_operacion(int cod, const std::string& oper) {
    cons->Ejecuto(
        {"update CONOCIMIENTOS", "set tipo_registro=" + cons->StrQuoted(oper), "where id=" + n(cod)});
    cons->Close();
}

void T_conocimiento::seteoCantidadEncomiendas(int conoc, int cantidad) {
    cons->Ejecuto({"update CONOCIMIENTOS", "set cantEncomiendas = " + n(cantidad), "where id = " + n(conoc)});
    cons->Close();
}

void T_conocimiento::seteo_tipo_envio(int tipo_de_envio) {
    if (tipo_de_envio == 0) TipoEnvio = tipo == 0 ? 1 : 5;
    estado = 2;
}

void T_conocimiento::seteo_padre(int cod, int padreNuevo) {
    cons->Ejecuto(
        {"update CONOCIMIENTOS", "set padre=" + n(padreNuevo) + ",", "estado=10", "where id=" + n(cod)});
    cons->Close();
}

void T_conocimiento::desagrupar_guia(int id_guia) {
    cons->Ejecuto({"update CONOCIMIENTOS", "set padre=0,", "estado=0", "where id=" + n(id_guia)});
    cons->Close();
}

bool T_conocimiento::es_guia_resultante_de_agrupar(int id_guia) {
    cons->Abro({"select id from CONOCIMIENTOS", "where padre=" + n(id_guia)});
    const bool hay = !cons->Eof();
    cons->Close();
    return hay;
}

void T_conocimiento::salvoDatosCedula(const std::string& nom, const std::string& doc,
                                      const std::string& fecNAc, const std::string& dir, int idConoc) {
    TImpQuery& q = *cons;
    q.Ejecuto({"update CONOCIMIENTOS set ", " NombreCons = " + q.StrQuoted(nom),
               ", fechaNacimientoCons = " + q.StrQuoted(fecNAc), ", NumeroCons = " + q.StrQuoted(doc),
               ", DireccionConsig = " + q.StrQuoted(dir), "where id = " + n(idConoc)});
    q.Close();
}

bool T_conocimiento::tieneLaCedulaValidada(const std::string& nombre, const std::string& numDoc,
                                           const std::string& fechaNac) {
    TImpQuery& q = *cons;
    q.Abro({"select validoFecha from CONOCIMIENTOS", "where codDocCons = 2",
            "and NumeroCons = " + q.StrQuoted(numDoc), "and NombreCons = " + q.StrQuoted(nombre),
            "and fechaNacimientoCons = " + q.StrQuoted(fechaNac), "and validoFecha = 1"});
    const bool hay = !q.Eof();
    q.Close();
    return hay;
}

void T_conocimiento::seteoGuiasCedulaValidada(const std::string& nombre, const std::string& numDoc,
                                              const std::string& fechaNac) {
    TImpQuery& q = *cons;
    q.Ejecuto({"update CONOCIMIENTOS", "set validoFecha = 1", "where NumeroCons = " + q.StrQuoted(numDoc),
               "and codDocCons = 2", "and NombreCons = " + q.StrQuoted(nombre),
               "and fechaNacimientoCons = " + q.StrQuoted(fechaNac)});
    q.Close();
}

int T_conocimiento::primer_entero(TImpQuery& q, const std::vector<std::string>& lineas,
                                  const std::string& campo) {
    q.Abro(lineas);
    const int v = q.Eof() ? 0 : q.FieldByName(campo).AsInteger();
    q.Close();
    return v;
}

int T_conocimiento::existe_conocimiento(const std::string& num, int idmanif, int idconoc) {
    return primer_entero(*cons1,
                         {"select * from CONOCIMIENTOS", "where numero=" + cons1->StrQuoted(num),
                          "and manifiesto=" + n(idmanif), "and id<>" + n(idconoc)},
                         "id");
}

int T_conocimiento::doy_id_conoc(int idmanif, const std::string& nro, int tipoManif) {
    std::vector<std::string> l{"select c.id from CONOCIMIENTOS c, MANIFIESTOS m",
                               "where c.numero=" + cons->StrQuoted(nro), "and c.manifiesto = m.id "};
    if (idmanif != 0) l.push_back("and m.id=" + n(idmanif));
    l.push_back("and m.tipo_manif = " + n(tipoManif));
    return primer_entero(*cons, l, "id");
}

int T_conocimiento::doy_id_conoc_por_manif(int idmanif, const std::string& nro, int) {
    std::vector<std::string> l{"select id from CONOCIMIENTOS", "where numero=" + cons->StrQuoted(nro)};
    if (idmanif != 0) l.push_back("and manifiesto=" + n(idmanif));
    return primer_entero(*cons, l, "id");
}

int T_conocimiento::doy_id_conoc_busqueda(int idmanif, const std::string& nro) {
    return primer_entero(
        *cons,
        {"select id from CONOCIMIENTOS", "where numero like " + cons->StrQuoted("%" + nro + "%"),
         "and manifiesto=" + n(idmanif)},
        "id");
}

int T_conocimiento::manifiestoSegunGuia(const std::string& num) {
    return primer_entero(
        *cons, {"select * from CONOCIMIENTOS", "where numero like " + cons->StrQuoted("%" + num + "%")},
        "manifiesto");
}

void T_conocimiento::elimino_caracteres_xml() {
    for (std::string* s : {&numero, &NombreCons, &NumeroCons, &DireccionConsig, &TelefonoCons, &embarque,
                           &descarga, &master, &operacion, &tipo_registro, &NombreRemitente, &DirRemitente,
                           &TelRemitente, &TipoBulto, &Descripcion, &sust_peli})
        s->erase(std::remove_if(s->begin(), s->end(), [](char c) { return c == '<' || c == '>'; }), s->end());
}

}  // namespace kalma
