/*
 * Each operation builds its statement lines from numbers written by `n` and texts quoted by the
 * query, runs them on the caller's query and closes it before returning. The helpers split the
 * shapes: `ejecuto` for changes, `hay_filas` for existence, `primer_entero` for one integer. Only
 * `baja` opens a transaction.
 */
#include "records/OperacionesConocimiento.h"

#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "records/Conocimiento.h"

namespace kalma::conocimientos {
namespace {

std::string n(long v) {
    return std::to_string(v);
}

// The `campo` of the first row of the statement, or 0.
int primer_entero(TImpQuery& q, const std::vector<std::string>& lineas, const std::string& campo) {
    q.Abro(lineas);
    // Eof right after opening means no row, so the answer is 0. Otherwise the field comes from
    // whichever row the engine returns first, since no caller orders.
    const int v = q.Eof() ? 0 : q.FieldByName(campo).AsInteger();
    q.Close();
    return v;
}

void ejecuto(TImpQuery& q, const std::vector<std::string>& lineas) {
    q.Ejecuto(lineas);
    q.Close();
}

bool hay_filas(TImpQuery& q, const std::vector<std::string>& lineas) {
    q.Abro(lineas);
    const bool hay = !q.Eof();
    q.Close();
    return hay;
}

}  // namespace

bool cargo_fila(TImpQuery& q, int cod, FilaConocimiento& d) {
    const Tabla<FilaConocimiento>& t = tabla_conocimientos();
    // Selects every column of the description, so the load that follows finds each field; `d` is
    // written only when a row came back.
    q.Abro(t.select({"where id=" + n(cod)}));
    const bool hay = !q.Eof();
    if (hay) t.cargo(q, d);
    q.Close();
    return hay;
}

void baja(TImpQuery& q, int cod) {
    // Every delete runs inside this transaction, and commit comes only after the last one, so an
    // exception from any delete leaves without committing.
    Transaction t(*q.Database, "borrar el conocimiento");
    q.Ejecuto({"delete from CONOCIMIENTOS", "where id=" + n(cod)});
    // Each entry ends with its own key column and '=', so appending the id completes the where;
    // the tables spell that column differently.
    for (const char* tabla :
         {"CONOC_PAGOS where idCono=", "PARTIDAS_ARANC where idConoc=", "CONOC_MERCADERIAS where idCono=",
          "CONOC_ASOC where idCono=", "CONOC_IMAGENES where idCono=", "CONOC_VUCE where idCono="})
        q.Ejecuto({std::string("delete from ") + tabla + n(cod)});
    q.Close();
    t.commit();
}

void cambio_estado(TImpQuery& q, int cod, int est) {
    // The estado<>10 condition leaves a grouped bill's state alone; bill 7 in state 10 stays 10
    // after cambio_estado(q, 7, 3).
    ejecuto(q, {"update CONOCIMIENTOS", "set estado=" + n(est), "where id=" + n(cod), "and estado<>10"});
}

void cambio_operacion(TImpQuery& q, int cod, const std::string& oper) {
    ejecuto(q, {"update CONOCIMIENTOS", "set tipo_registro=" + q.StrQuoted(oper), "where id=" + n(cod)});
}

void seteoCantidadEncomiendas(TImpQuery& q, int conoc, int cantidad) {
    ejecuto(q, {"update CONOCIMIENTOS", "set cantEncomiendas = " + n(cantidad), "where id = " + n(conoc)});
}

void seteo_padre(TImpQuery& q, int cod, int padre) {
    // Puts the bill under `padre` with state 10, which cambio_estado will not overwrite;
    // desagrupar_guia resets both.
    ejecuto(q, {"update CONOCIMIENTOS", "set padre=" + n(padre) + ",", "estado=10", "where id=" + n(cod)});
}

void desagrupar_guia(TImpQuery& q, int id_guia) {
    ejecuto(q, {"update CONOCIMIENTOS", "set padre=0,", "estado=0", "where id=" + n(id_guia)});
}

bool es_guia_resultante_de_agrupar(TImpQuery& q, int id_guia) {
    return hay_filas(q, {"select id from CONOCIMIENTOS", "where padre=" + n(id_guia)});
}

void salvoDatosCedula(TImpQuery& q, const std::string& nom, const std::string& doc, const std::string& fecNAc,
                      const std::string& dir, int idConoc) {
    ejecuto(q, {"update CONOCIMIENTOS set ", " NombreCons = " + q.StrQuoted(nom),
                ", fechaNacimientoCons = " + q.StrQuoted(fecNAc), ", NumeroCons = " + q.StrQuoted(doc),
                ", DireccionConsig = " + q.StrQuoted(dir), "where id = " + n(idConoc)});
}

bool tieneLaCedulaValidada(TImpQuery& q, const std::string& nombre, const std::string& numDoc,
                           const std::string& fechaNac) {
    // Only rows with codDocCons 2 and validoFecha 1 that match all three texts count; the selected
    // column is never read.
    return hay_filas(q, {"select validoFecha from CONOCIMIENTOS", "where codDocCons = 2",
                         "and NumeroCons = " + q.StrQuoted(numDoc), "and NombreCons = " + q.StrQuoted(nombre),
                         "and fechaNacimientoCons = " + q.StrQuoted(fechaNac), "and validoFecha = 1"});
}

void seteoGuiasCedulaValidada(TImpQuery& q, const std::string& nombre, const std::string& numDoc,
                              const std::string& fechaNac) {
    // Marks every stored row that matches, not a single bill, so each of them then counts for
    // tieneLaCedulaValidada.
    ejecuto(q, {"update CONOCIMIENTOS", "set validoFecha = 1", "where NumeroCons = " + q.StrQuoted(numDoc),
                "and codDocCons = 2", "and NombreCons = " + q.StrQuoted(nombre),
                "and fechaNacimientoCons = " + q.StrQuoted(fechaNac)});
}

int existe_conocimiento(TImpQuery& q, const std::string& num, int idmanif, int idconoc) {
    return primer_entero(q,
                         {"select * from CONOCIMIENTOS", "where numero=" + q.StrQuoted(num),
                          "and manifiesto=" + n(idmanif), "and id<>" + n(idconoc)},
                         "id");
}

int doy_id_conoc_busqueda(TImpQuery& q, int idmanif, const std::string& nro) {
    // `nro` is wrapped in % so it matches anywhere in the number: "123" matches "AB1234".
    return primer_entero(q,
                         {"select id from CONOCIMIENTOS", "where numero like " + q.StrQuoted("%" + nro + "%"),
                          "and manifiesto=" + n(idmanif)},
                         "id");
}

int manifiestoSegunGuia(TImpQuery& q, const std::string& num) {
    return primer_entero(q,
                         {"select * from CONOCIMIENTOS", "where numero like " + q.StrQuoted("%" + num + "%")},
                         "manifiesto");
}

}  // namespace kalma::conocimientos
