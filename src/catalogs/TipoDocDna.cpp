/*
 * Answers DOCDNA name and code lookups through two maps that fill as the database is asked, with
 * misses kept too (empty text and 0). Both maps stay until olvido runs. cargo_combo always reads
 * the table. agrego_doc_dsmra first empties the maps, then adds type 34 when it is absent.
 */
#include "catalogs/TipoDocDna.h"

#include "catalogs/Consultas.h"
#include "data/Dialect.h"
#include "data/TImpQuery.h"

namespace kalma {

T_tipo_doc_dna::T_tipo_doc_dna(DBConn* db) : cons(std::make_unique<TImpQuery>(db, true)) {}

T_tipo_doc_dna::~T_tipo_doc_dna() = default;

void T_tipo_doc_dna::olvido() {
    nombres_.clear();
    codigos_.clear();
}

std::string T_tipo_doc_dna::doy_nombre(int cod) {
    if (auto it = nombres_.find(cod); it != nombres_.end()) return it->second;
    std::string r =
        consultas::texto(*cons, {"select * from DOCDNA where codigo=" + std::to_string(cod)}, "nombre");
    // The answer is kept even when empty, so an unknown code is not asked again until olvido().
    nombres_.emplace(cod, r);
    return r;
}

int T_tipo_doc_dna::doy_codigo(const std::string& nom) {
    if (auto it = codigos_.find(nom); it != codigos_.end()) return it->second;
    const int r =
        consultas::entero(*cons, {"select * from DOCDNA where nombre=" + cons->StrQuoted(nom)}, "codigo");
    codigos_.emplace(nom, r);
    return r;
}

void T_tipo_doc_dna::cargo_combo(ComboModel& combo) {
    cons->Abro({"select * from DOCDNA", "order by nombre"});
    for (; !cons->Eof(); cons->Next())
        combo.add(cons->FieldByName("nombre").AsString(), cons->FieldByName("codigo").AsInteger());
    cons->Close();
}

void T_tipo_doc_dna::agrego_doc_dsmra() {
    // The maps are emptied before the check, so any lookup after this call reads the table again.
    olvido();
    if (consultas::existe(*cons, {"select codigo from DOCDNA where codigo=34"})) return;
    try {
        cons->Ejecuto({"insert into DOCDNA (codigo,nombre) values (34," + cons->StrQuoted("DSMRA") + ")"});
    } catch (const DatabaseError& e) {
        // Another workstation added it between the look and the insert.
        cons->Close();
        // Only a key-conflict error is swallowed; any other database error reaches the caller once
        // the query is closed.
        if (!cons->dialect().isKeyConflict(e)) throw;
    }
    cons->Close();
}

}  // namespace kalma
