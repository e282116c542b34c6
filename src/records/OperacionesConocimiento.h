#pragma once
// The operations on stored bills that work on CONOCIMIENTOS directly, on a query object the caller gives:
// what the bill record and the imported bill both offer. Texts go into the statements quoted; the lookups
// answer 0 when nothing matches.
#include <string>

namespace kalma {

class TImpQuery;
struct FilaConocimiento;

namespace conocimientos {

// Loads the row of bill `cod` into `d`; false, with `d` unchanged, when there is none.
bool cargo_fila(TImpQuery& q, int cod, FilaConocimiento& d);
// Deletes bill `cod` and its lines of the six detail tables, all or nothing.
void baja(TImpQuery& q, int cod);

void cambio_estado(TImpQuery& q, int cod, int est);  // a grouped bill (state 10) keeps its state
void cambio_operacion(TImpQuery& q, int cod, const std::string& oper);
void seteoCantidadEncomiendas(TImpQuery& q, int conoc, int cantidad);
void seteo_padre(TImpQuery& q, int cod, int padre);
void desagrupar_guia(TImpQuery& q, int id_guia);
bool es_guia_resultante_de_agrupar(TImpQuery& q, int id_guia);

void salvoDatosCedula(TImpQuery& q, const std::string& nom, const std::string& doc, const std::string& fecNAc,
                      const std::string& dir, int idConoc);
bool tieneLaCedulaValidada(TImpQuery& q, const std::string& nombre, const std::string& numDoc,
                           const std::string& fechaNac);
void seteoGuiasCedulaValidada(TImpQuery& q, const std::string& nombre, const std::string& numDoc,
                              const std::string& fechaNac);

// Another bill with number `num` in manifest `idmanif` than `idconoc`.
int existe_conocimiento(TImpQuery& q, const std::string& num, int idmanif, int idconoc);
// A bill of manifest `idmanif` whose number holds `nro` anywhere.
int doy_id_conoc_busqueda(TImpQuery& q, int idmanif, const std::string& nro);
// The manifest of the first bill whose number holds `num` anywhere.
int manifiestoSegunGuia(TImpQuery& q, const std::string& num);

}  // namespace conocimientos
}  // namespace kalma
