/*
 * Looks up, saves and deletes carriers in TRANSPORTISTAS through one query object, keeping no
 * answers, so each call sees the table as it stands. The single-field lookups share campo_por,
 * which matches one named column against a quoted value and returns one field of the matching row.
 * The save, delete, count and list methods write their own statements.
 */
#include "catalogs/Transportista.h"

#include "catalogs/Consultas.h"
#include "data/ListaDesdeConsulta.h"
#include "data/TImpQuery.h"

namespace kalma {

T_transportista::T_transportista(DBConn* db) : cons(std::make_unique<TImpQuery>(db, true)) {}

T_transportista::~T_transportista() = default;

// `columna` goes into the statement exactly as given; only `valor` is quoted, so callers pass
// fixed column names from this class.
std::string T_transportista::campo_por(const std::string& columna, const std::string& valor,
                                       const std::string& campo) {
    return consultas::texto(
        *cons, {"select * from TRANSPORTISTAS where " + columna + "=" + cons->StrQuoted(valor)}, campo);
}

std::string T_transportista::doy_nombre(const std::string& cod) {
    return campo_por("ruc", cod, "nombre");
}

std::string T_transportista::doy_nombre_por_ruc(const std::string& cod) {
    return campo_por("ruc", cod, "nombre");
}

std::string T_transportista::doy_prefijo(const std::string& ruc) {
    return campo_por("ruc", ruc, "prefijo");
}

std::string T_transportista::doy_nombre_por_prefijo(const std::string& pref) {
    return campo_por("prefijo", pref, "nombre");
}

std::string T_transportista::doy_codigo(const std::string& nom) {
    return campo_por("nombre", nom, "ruc");
}

std::string T_transportista::doy_ruc_nombre(const std::string& nom) {
    return consultas::texto(*cons, {"select ruc from TRANSPORTISTAS where nombre = " + cons->StrQuoted(nom)},
                            "ruc");
}

std::string T_transportista::salvo(const std::string& nombre, const std::string& ruc,
                                   const std::string& prefijo) {
    // The name alone decides between insert and update: a carrier already saved under this name
    // keeps its row and gets the new tax number and prefix.
    if (!consultas::existe(*cons, {"select * from TRANSPORTISTAS where nombre=" + cons->StrQuoted(nombre)}))
        cons->Ejecuto({"insert into TRANSPORTISTAS (nombre,ruc,prefijo) values (",
                       cons->StrQuoted(nombre) + ",", cons->StrQuoted(ruc) + ",",
                       cons->StrQuoted(prefijo) + ")"});
    else
        cons->Ejecuto({"update TRANSPORTISTAS", "set ruc=" + cons->StrQuoted(ruc),
                       ", prefijo=" + cons->StrQuoted(prefijo), "where nombre=" + cons->StrQuoted(nombre)});
    cons->Close();
    return {};
}

void T_transportista::bajo(const std::string& nom) {
    // Every row with this exact name is deleted; an unknown name deletes nothing.
    cons->Ejecuto({"delete from TRANSPORTISTAS where nombre=" + cons->StrQuoted(nom)});
    cons->Close();
}

// Reads at most two rows: with carriers A, B and C it sets nom to the first row's name and answers
// 2 without counting further. The select has no order by, so which row comes first is the
// database's choice.
int T_transportista::empresas_importacion(std::string& nom) {
    cons->Abro({"select * from TRANSPORTISTAS"});
    int r = 0;
    if (!cons->Eof()) {
        nom = cons->FieldByName("nombre").AsString();
        cons->Next();
        r = cons->Eof() ? 1 : 2;
    }
    cons->Close();
    return r;
}

void T_transportista::cargo_combo(ComboModel& combo) {
    combo.clear();
    cons->Abro({"select * from TRANSPORTISTAS", "order by nombre"});
    for (; !cons->Eof(); cons->Next()) combo.add(cons->FieldByName("nombre").AsString());
    cons->Close();
}

void T_transportista::listoCodigoDescripcion(ListModel& lista) {
    // llenado is built over the list and the query before the select opens and lives through the
    // whole loop; each row has the tax number as caption and the name as its one sub-item.
    ListaDesdeConsulta llenado(lista, *cons);
    cons->Abro({"Select ruc, nombre from TRANSPORTISTAS", "order by nombre"});
    for (; !cons->Eof(); cons->Next()) {
        ListRow& r = lista.add();
        r.caption = cons->FieldByName("ruc").AsString();
        r.subItems.push_back(cons->FieldByName("nombre").AsString());
    }
}

bool T_transportista::existe_manifiesto(const std::string& numero) {
    return consultas::existe(
        *cons, {"Select * from MANIFIESTOSDECLARADOS", "Where numero= " + cons->StrQuoted(numero)});
}

}  // namespace kalma
