/*
 * Resolves place texts into canonical codes ("UY MVD") against LUGARES, learning the outside
 * references in REF_LUGAR, and answers name and code lookups and fills list and combo models.
 * doy_cod_lugar first tries a learned reference, then splits the text into country and location
 * and checks the row through the cached lugar_de or primero_con_lugar. It then records the
 * reference and the self-reference in one transaction. cons serves the cached LUGARES reads,
 * cons_pais the other LUGARES queries, cons_ref REF_LUGAR on the load connection, and
 * cons_en_cliente the text search. olvido drops every cache, the column widths included.
 */
#include "catalogs/Lugares.h"

#include <vector>

#include "catalogs/Consultas.h"
#include "data/DBConn.h"
#include "data/Dialect.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "services/Utilidades.h"

namespace kalma {

using consultas::primeros_caracteres;

namespace {

// Location code of a country's own row in LUGARES; nombre_del_pais reads that row's name as the
// country's name.
const std::string kPaisFila = "000";
// The width REF_LUGAR's columns are made with, for a driver that reports none.
constexpr int kAnchoCodigo = 6;
constexpr int kAnchoNombre = 100;

// Characters `desde` (from 1) to `hasta` of a text, as far as it reaches.
std::string caracteres_entre(const std::string& s, int desde, int hasta) {
    // Offsets come from character prefixes, so a cut never splits a character. For "UY MVD", 4 to
    // 6 takes the first 6 characters and drops the bytes of the first 3, "UY ", leaving "MVD". A
    // text shorter than desde-1 characters gives empty.
    const std::string hastaFin = primeros_caracteres(s, hasta);
    const std::string antes = desde > 1 ? primeros_caracteres(s, desde - 1) : std::string();
    return hastaFin.size() > antes.size() ? hastaFin.substr(antes.size()) : std::string();
}

// Only the blank character is removed; tabs and other spacing stay.
std::string sin_blancos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ') r += c;
    return r;
}

}  // namespace

// REF_LUGAR is reached through dbCarga only; the other three queries share db.
T_lugares::T_lugares(DBConn* db, DBConn* dbCarga)
    : cons(std::make_unique<TImpQuery>(db, true)),
      cons_pais(std::make_unique<TImpQuery>(db, true)),
      cons_ref(std::make_unique<TImpQuery>(dbCarga, true)),
      cons_en_cliente(std::make_unique<TImpQuery>(db, true)) {}

T_lugares::~T_lugares() = default;

// The widths are read again too, so a table recreated with other widths is measured anew.
void T_lugares::olvido() {
    sinLugar_.clear();
    lugares_.clear();
    primeros_.clear();
    referencias_.clear();
    anchosLeidos_ = false;
}

// ---- what is kept in memory ----

const std::optional<T_lugares::Lugar>& T_lugares::lugar_de(const std::string& pais,
                                                           const std::string& lugar) {
    // Absence is kept too, so a place missing from LUGARES is asked for only once. The returned
    // reference into the std::map stays valid until olvido clears it.
    const auto clave = std::make_pair(pais, lugar);
    if (auto it = lugares_.find(clave); it != lugares_.end()) return it->second;
    std::optional<Lugar> r;
    if (consultas::hay_fila(*cons, {"select * from LUGARES where pais=" + cons->StrQuoted(pais),
                                    "and lugar=" + cons->StrQuoted(lugar)}))
        r = Lugar{cons->FieldByName("pais").AsString(), cons->FieldByName("lugar").AsString(),
                  cons->FieldByName("nombre").AsString()};
    cons->Close();
    return lugares_.emplace(clave, std::move(r)).first->second;
}

const std::optional<T_lugares::Lugar>& T_lugares::primero_con_lugar(const std::string& lugar) {
    if (auto it = primeros_.find(lugar); it != primeros_.end()) return it->second;
    std::optional<Lugar> r;
    // No order is asked for, so "first" is whichever row the database returns first for that
    // location.
    if (consultas::hay_fila(*cons, {"select * from LUGARES where lugar=" + cons->StrQuoted(lugar)}))
        r = Lugar{cons->FieldByName("pais").AsString(), cons->FieldByName("lugar").AsString(),
                  cons->FieldByName("nombre").AsString()};
    cons->Close();
    return primeros_.emplace(lugar, std::move(r)).first->second;
}

std::string T_lugares::referencia(const std::string& codigo) {
    if (auto it = referencias_.find(codigo); it != referencias_.end()) return it->second;
    std::string r = consultas::texto(
        *cons_ref, {"select * from REF_LUGAR where codigo=" + cons_ref->StrQuoted(codigo)}, "lugar");
    // Only hits are kept. A miss asks REF_LUGAR again each time, so a reference recorded later is
    // found without olvido.
    if (!r.empty()) referencias_.emplace(codigo, r);
    return r;
}

void T_lugares::leo_anchos() {
    if (anchosLeidos_) return;
    anchoCodigo_ = kAnchoCodigo;
    anchoNombre_ = kAnchoNombre;
    // "where 1=0" returns no rows but still reports the columns. A reported size of zero or less
    // keeps the default width. Names are compared in ASCII upper case, so any case of the column
    // name matches.
    cons_ref->Abro({"select codigo, nombre from REF_LUGAR where 1=0"});
    for (const auto& f : cons_ref->FieldDefs()) {
        if (f.Size <= 0) continue;
        if (mayusculas_ascii(f.Name) == "CODIGO") anchoCodigo_ = f.Size;
        if (mayusculas_ascii(f.Name) == "NOMBRE") anchoNombre_ = f.Size;
    }
    cons_ref->Close();
    anchosLeidos_ = true;
}

// ---- resolution ----

std::string T_lugares::doy_cod_lugar(const std::string& s) {
    return doy_cod_lugar(s, {});
}

std::string T_lugares::doy_cod_lugar(const std::string& s, const std::string& enPais) {
    // An empty text resolves to nothing without querying.
    if (s.empty()) return {};
    leo_anchos();
    const auto delPais = [&](const std::string& iso) {
        // The code must start with the country and a blank: "UY" accepts "UY MVD", and an empty
        // enPais accepts every code.
        return enPais.empty() || iso.rfind(enPais + " ", 0) == 0;
    };
    // A reference longer than its column was stored cut to it, and is found so.
    const std::string corta = primeros_caracteres(s, anchoCodigo_);
    // A text that named no place names none while LUGARES stays as it is and no reference is recorded.
    if (enPais.empty() && sinLugar_.count(corta) != 0) return {};
    // A learned reference to another country does not fail here; it falls through to the split
    // below.
    if (std::string r = referencia(corta); !r.empty() && delPais(r)) return r;

    // The text without blanks is split. More than 3 characters give the country (first 2) and the
    // location (3rd to 5th), so "UY MVD" and "UYMVD" both give UY and MVD. A shorter text is a
    // bare location, sought in enPais or else in the first country that has it.
    const std::string t = sin_blancos(s);
    std::string pais, lugar;
    if (caracteres(t) > 3) {
        pais = primeros_caracteres(t, 2);
        lugar = caracteres_entre(t, 3, 5);
    } else if (!enPais.empty()) {
        pais = enPais;
        lugar = t;
    } else if (const auto& p = primero_con_lugar(t)) {
        pais = p->pais;
        lugar = p->lugar;
    } else {
        // No country has that location, so the lookup below runs with an empty country.
        lugar = t;
    }
    const auto& fila = lugar_de(pais, lugar);
    if (!fila) {
        // Only misses without a country are remembered, matching the check above.
        if (enPais.empty()) sinLugar_.insert(corta);
        return {};
    }
    const std::string iso = fila->pais + " " + fila->lugar;
    // A place reached through the split but lying in another country is refused, and nothing is
    // recorded.
    if (!delPais(iso)) return {};

    // The outside reference and the self-reference are learned together or not at all.
    Transaction tr(*cons_ref->Database, "guardar la referencia del lugar");
    cons_ref->Database->TakeLock("REF_LUGAR");
    registro_referencia(s, iso, fila->nombre);
    // The place's self-reference is added when missing. registro_referencia's delete spares it,
    // because it removes only codes other than iso.
    if (!consultas::existe(*cons_ref, {"select * from REF_LUGAR where codigo=" + cons_ref->StrQuoted(iso)}))
        inserto_referencia(iso, iso, &fila->nombre);
    tr.commit();
    // The self-reference is cached only after the commit.
    referencias_[iso] = iso;
    return iso;
}

void T_lugares::inserto_referencia(const std::string& codigo, const std::string& lugar,
                                   const std::string* nombre) {
    leo_anchos();
    // The name is cut to the column's width in characters, and without a name the column is left
    // out of the insert. The code is stored as given, so callers pass it already cut.
    if (nombre)
        cons_ref->Ejecuto(
            {"insert into REF_LUGAR (codigo,lugar,nombre) values(" + cons_ref->StrQuoted(codigo) + ",",
             cons_ref->StrQuoted(lugar) + ",",
             cons_ref->StrQuoted(primeros_caracteres(*nombre, anchoNombre_)) + ")"});
    else
        cons_ref->Ejecuto({"insert into REF_LUGAR (codigo,lugar) values(" + cons_ref->StrQuoted(codigo) + ",",
                           cons_ref->StrQuoted(lugar) + ")"});
    cons_ref->Close();
}

void T_lugares::alta_referencia(const std::string& ref, const std::string& iso, const std::string& nombre) {
    // A text that failed before may resolve now, so the remembered misses are dropped first.
    sinLugar_.clear();
    Transaction tr(*cons_ref->Database, "guardar la referencia del lugar");
    cons_ref->Database->TakeLock("REF_LUGAR");
    registro_referencia(ref, iso, nombre);
    tr.commit();
}

// Inside the caller's transaction, under the lock that keeps two workstations from learning at once.
void T_lugares::registro_referencia(const std::string& ref, const std::string& iso,
                                    const std::string& nombre) {
    leo_anchos();
    const std::string q = cons_ref->StrQuoted(iso);
    // Condition shared by both deletes: every row of this place except its self-reference.
    const std::string borro_otras = "codigo<>" + q + " and ";
    if (!ref.empty()) {
        if (ref != iso) {
            // The place's old outside references are deleted before the new one is inserted;
            // otherwise this delete would remove the new one as well.
            cons_ref->Ejecuto({"delete from REF_LUGAR where", borro_otras, "lugar=" + q});
            cons_ref->Close();
        }
        // The reference is stored cut to the code column. With width 6, "MONTEVIDEO" is kept as
        // "MONTEV", the form doy_cod_lugar looks up.
        const std::string corta = primeros_caracteres(ref, anchoCodigo_);
        if (!consultas::existe(*cons_ref, {"select * from REF_LUGAR where",
                                           "codigo=" + cons_ref->StrQuoted(corta) + " and ", "lugar=" + q}))
            inserto_referencia(corta, iso, &nombre);
        // Cached references to this place under other codes are dropped, matching the deleted
        // rows; the self-reference entry stays.
        if (ref != iso)
            for (auto it = referencias_.begin(); it != referencias_.end();)
                it = it->second == iso && it->first != iso ? referencias_.erase(it) : std::next(it);
        referencias_[corta] = iso;
        return;
    }
    // With an empty ref, the self-reference is made to exist first, then every outside reference
    // to the place is removed.
    if (!consultas::existe(*cons_ref,
                           {"select * from REF_LUGAR where", "codigo=" + q + " and ", "lugar=" + q}))
        inserto_referencia(iso, iso, nullptr);
    cons_ref->Ejecuto({"delete from REF_LUGAR where", borro_otras, "lugar=" + q});
    cons_ref->Close();
    for (auto it = referencias_.begin(); it != referencias_.end();)
        it = it->second == iso && it->first != iso ? referencias_.erase(it) : std::next(it);
}

void T_lugares::eliminarReferencia(const std::string& lugar, const std::string& nombre,
                                   const std::string& ref) {
    // Only the row matching code, place and name is deleted, but the cached reference is dropped
    // either way.
    cons_ref->Ejecuto({"delete from REF_LUGAR", "where codigo = " + cons_ref->StrQuoted(ref),
                       "and lugar = " + cons_ref->StrQuoted(lugar),
                       "and nombre = " + cons_ref->StrQuoted(nombre)});
    cons_ref->Close();
    referencias_.erase(ref);
}

bool T_lugares::esta_lugar(const std::string& lugar) {
    // Whether any REF_LUGAR row, outside reference or self-reference, has that code.
    return consultas::existe(*cons_ref,
                             {"select * from REF_LUGAR", "where codigo=" + cons_ref->StrQuoted(lugar)});
}

std::string T_lugares::nombre_extendido(const std::string& lugar) {
    return consultas::texto(
        *cons_ref, {"select nombre from REF_LUGAR", "where codigo=" + cons_ref->StrQuoted(lugar)}, "nombre");
}

// ---- lookups ----

std::string T_lugares::doy_nombre(const std::string& pais, const std::string& lugar) {
    const std::string codigo = pais + " " + lugar;
    // Any REF_LUGAR row pointing at the place answers with its stored name, which
    // inserto_referencia may have cut to the column width.
    if (consultas::hay_fila(*cons_ref,
                            {"select * from REF_LUGAR where lugar=" + cons_ref->StrQuoted(codigo)})) {
        std::string r = cons_ref->FieldByName("nombre").AsString();
        cons_ref->Close();
        return r;
    }
    cons_ref->Close();
    const auto& fila = lugar_de(pais, lugar);
    if (!fila) return {};
    const std::string nombre = fila->nombre;
    // Falling back to LUGARES records the self-reference. Because ref equals iso here,
    // registro_referencia deletes nothing.
    alta_referencia(codigo, codigo, nombre);
    return nombre;
}

std::string T_lugares::doy_nombre_por_codigo_ref(const std::string& codigo) {
    const std::string iso = consultas::texto(
        *cons_ref, {"select * from REF_LUGAR where codigo=" + cons_ref->StrQuoted(codigo)}, "lugar");
    if (iso.empty()) return {};
    // A canonical code splits by character position: "UY MVD" gives country "UY" and location
    // "MVD". The country's name is added only when its "000" row exists.
    const std::string pais = caracteres_entre(iso, 1, 2);
    const auto& fila = lugar_de(pais, caracteres_entre(iso, 4, 6));
    if (!fila) return {};
    std::string r = fila->nombre;
    if (const auto& p = lugar_de(pais, kPaisFila)) r += " - " + p->nombre;
    return r;
}

std::string T_lugares::doy_cod_por_nombre(const std::string& pais, const std::string& lugar) {
    // The country is found by name among the "000" rows, then the place by exact name within it,
    // leaving out the country row.
    const std::string codPais =
        consultas::texto(*cons_pais,
                         {"select * from LUGARES where nombre=" + cons_pais->StrQuoted(pais),
                          "and lugar=" + cons_pais->StrQuoted(kPaisFila)},
                         "pais");
    if (codPais.empty()) return {};
    std::string r;
    if (consultas::hay_fila(*cons_pais, {"select * from LUGARES where pais=" + cons_pais->StrQuoted(codPais),
                                         "and nombre=" + cons_pais->StrQuoted(lugar),
                                         "and lugar<>" + cons_pais->StrQuoted(kPaisFila)}))
        r = cons_pais->FieldByName("pais").AsString() + " " + cons_pais->FieldByName("lugar").AsString();
    cons_pais->Close();
    return r;
}

std::string T_lugares::doy_cod_externo(const std::string& pais, const std::string& lugar) {
    const std::string codigo = doy_cod_por_nombre(pais, lugar);
    // The first REF_LUGAR code, other than the canonical code itself, that points at the place.
    const std::string externo =
        consultas::texto(*cons_ref,
                         {"select * from REF_LUGAR where lugar=" + cons_ref->StrQuoted(codigo),
                          "and codigo<>" + cons_ref->StrQuoted(codigo)},
                         "codigo");
    return externo.empty() ? codigo : externo;
}

int T_lugares::doy_cod_pais(const std::string& Iso) {
    // Only the first two characters count, passed through recorto and upper-cased in ASCII, so "uy
    // mvd" asks for "UY". The answer is 0 when the country has no row.
    const std::string pais = mayusculas_ascii(recorto(primeros_caracteres(Iso, 2)));
    return consultas::entero(*cons_pais,
                             {"Select CodPais From LUGARES Where Pais=" + cons_pais->StrQuoted(pais),
                              "and lugar=" + cons_pais->StrQuoted(kPaisFila)},
                             "CodPais");
}

std::string T_lugares::doy_ISO_por_Codigo_pais(int pais) {
    // Matches the numeric codigo column of the country rows; the answer is empty when none
    // matches.
    return consultas::texto(*cons_pais,
                            {"select * from LUGARES where codigo=" + std::to_string(pais),
                             "and lugar=" + cons_pais->StrQuoted(kPaisFila)},
                            "pais");
}

std::string T_lugares::doyPaisPorNombre(const std::string& nombre) {
    // Any row with that name, country or place, answers with its country code.
    return consultas::texto(
        *cons_pais, {"select pais from LUGARES where nombre = " + cons_pais->StrQuoted(nombre)}, "pais");
}

std::string T_lugares::doy_iso_por_ciudad(const std::string& nombre) {
    std::string r;
    // Country rows are not left out, so a country's name answers with its "000" row, as "UY 000".
    if (consultas::hay_fila(*cons_pais, {"select pais, lugar from LUGARES",
                                         "where nombre = " + cons_pais->StrQuoted(nombre)}))
        r = cons_pais->FieldByName("pais").AsString() + " " + cons_pais->FieldByName("lugar").AsString();
    cons_pais->Close();
    return r;
}

std::string T_lugares::doy_iso_por_lugar(const std::string& lugar, int& ocurrencias) {
    ocurrencias = 0;
    std::string r;
    cons_pais->Abro({"select * from LUGARES", "where lugar=" + cons_pais->StrQuoted(lugar)});
    for (; !cons_pais->Eof(); cons_pais->Next()) {
        // Only the first row gives the answer; every row is counted.
        if (ocurrencias == 0) r = cons_pais->FieldByName("pais").AsString() + " " + lugar;
        ++ocurrencias;
    }
    cons_pais->Close();
    return r;
}

std::string T_lugares::doy_iso_de_lugar_por_nombre(const std::string& nombre, const std::string& pais) {
    std::vector<std::string> l{"select pais, lugar from LUGARES",
                               "where nombre = " + cons_pais->StrQuoted(nombre),
                               "and lugar<>" + cons_pais->StrQuoted(kPaisFila)};
    // The country filter is added only when given, and before the ordering so that the ordering
    // stays the last line.
    if (!pais.empty()) l.push_back("and pais=" + cons_pais->StrQuoted(pais));
    l.push_back("order by pais, lugar");
    std::string r;
    if (consultas::hay_fila(*cons_pais, l))
        r = cons_pais->FieldByName("pais").AsString() + " " + cons_pais->FieldByName("lugar").AsString();
    cons_pais->Close();
    return r;
}

bool T_lugares::existe_iso(const std::string& cod_iso) {
    // Uses characters 1-2 and 4-6, as doy_nombre_por_codigo_ref does; the answer comes from, and
    // goes into, lugares_.
    return lugar_de(caracteres_entre(cod_iso, 1, 2), caracteres_entre(cod_iso, 4, 6)).has_value();
}

std::string T_lugares::nombre_del_pais(const std::string& cod_pais) {
    const auto& fila = lugar_de(cod_pais, kPaisFila);
    return fila ? fila->nombre : std::string("Desconocido");
}

void T_lugares::CrearTablas() {
    // The name column holds every name LUGARES ships, some of which are longer than 40 characters.
    const Dialect& d = cons_ref->dialect();
    cons_ref->Ejecuto({"create table REF_LUGAR (codigo varchar(6),lugar varchar(6),nombre varchar(100))" +
                       d.tableOptions()});
    cons_ref->Close();
    // The widths are read from the new table on next use.
    anchosLeidos_ = false;
}

// ---- fills ----

void T_lugares::cargo_lugar(ComboModel& l) {
    l.clear();
    // Places only, in country order; the order within a country is whatever the database returns.
    cons_pais->Abro(
        {"select * from LUGARES where lugar<>" + cons_pais->StrQuoted(kPaisFila) + " order by pais"});
    for (; !cons_pais->Eof(); cons_pais->Next())
        l.add(cons_pais->FieldByName("pais").AsString() + " " + cons_pais->FieldByName("lugar").AsString());
    cons_pais->Close();
}

void T_lugares::cargo_paises(ComboModel& l) {
    l.clear();
    cons_pais->Abro({"select * from LUGARES where lugar=" + cons_pais->StrQuoted(kPaisFila)});
    // Country names, in the order the database returns them.
    for (; !cons_pais->Eof(); cons_pais->Next()) l.add(cons_pais->FieldByName("nombre").AsString());
    cons_pais->Close();
}

void T_lugares::cargo_lugar_por_pais(const std::string& pais, ComboModel& l) {
    l.clear();
    const std::string codPais =
        consultas::texto(*cons_pais,
                         {"select * from LUGARES where nombre=" + cons_pais->StrQuoted(pais),
                          "and lugar=" + cons_pais->StrQuoted(kPaisFila)},
                         "pais");
    // An unknown country name leaves the combo cleared, and places with an empty name are skipped
    // below.
    if (codPais.empty()) return;
    cons_pais->Abro({"select * from LUGARES where pais=" + cons_pais->StrQuoted(codPais),
                     "and lugar<>" + cons_pais->StrQuoted(kPaisFila), "order by nombre"});
    for (; !cons_pais->Eof(); cons_pais->Next()) {
        std::string n = cons_pais->FieldByName("nombre").AsString();
        if (!n.empty()) l.add(std::move(n));
    }
    cons_pais->Close();
}

void T_lugares::cargoLugarPorPais(const std::string& pais, ListModel& lista) {
    // Takes a country code rather than a name, unlike cargo_lugar_por_pais. The location goes in
    // the caption and the name in the sub-item.
    EnActualizacion e(lista);
    lista.clear();
    cons_pais->Abro({"select lugar, nombre from LUGARES where pais = " + cons_pais->StrQuoted(pais),
                     "and lugar <> " + cons_pais->StrQuoted(kPaisFila)});
    for (; !cons_pais->Eof(); cons_pais->Next()) {
        ListRow& r = lista.add();
        r.caption = cons_pais->FieldByName("lugar").AsString();
        r.subItems.push_back(cons_pais->FieldByName("nombre").AsString());
    }
    cons_pais->Close();
}

void T_lugares::cargo_combo(ComboModel& combo) {
    combo.clear();
    // The single column is read by the name the driver reports at position 0.
    cons_ref->Abro({"select distinct(codigo) from REF_LUGAR"});
    for (; !cons_ref->Eof(); cons_ref->Next())
        combo.add(cons_ref->FieldByName(cons_ref->FieldDefs().at(0).Name).AsString());
    cons_ref->Close();
    // A lone reference is selected at once.
    if (combo.count() == 1) combo.itemIndex = 0;
}

// Unlike the other list fills, this one does not clear the list; it appends every row, country
// rows included.
void T_lugares::listoCodigoDescripcion(ListModel& lista) {
    EnActualizacion e(lista);
    cons_pais->Abro({"select pais, lugar, nombre from LUGARES", "order by pais, lugar"});
    for (; !cons_pais->Eof(); cons_pais->Next()) {
        ListRow& r = lista.add();
        r.caption =
            cons_pais->FieldByName("pais").AsString() + " " + cons_pais->FieldByName("lugar").AsString();
        r.subItems.push_back(cons_pais->FieldByName("nombre").AsString());
    }
    cons_pais->Close();
}

void T_lugares::listoReferencias(ListModel& lista) {
    EnActualizacion e(lista);
    lista.clear();
    // "codigo <> lugar" leaves out self-references, so only outside references are listed, as
    // name, place and reference.
    cons_ref->Abro({"select * from REF_LUGAR", "where codigo <> lugar ", "order by nombre"});
    for (; !cons_ref->Eof(); cons_ref->Next()) {
        ListRow& r = lista.add();
        r.caption = cons_ref->FieldByName("nombre").AsString();
        r.subItems.push_back(cons_ref->FieldByName("lugar").AsString());
        r.subItems.push_back(cons_ref->FieldByName("codigo").AsString());
    }
    cons_ref->Close();
}

void T_lugares::cargo_lista_por_texto(const std::string& texto, ListModel& lista) {
    const std::string t = recorto(texto);
    // Fewer than three characters leave the list as it was, not even cleared.
    if (caracteres(t) <= 2) return;
    EnActualizacion e(lista);
    lista.clear();
    std::vector<Lugar> filas;
    cons_en_cliente->Abro({"select * from LUGARES",
                           "where nombre like " + cons_en_cliente->StrQuoted("%" + t + "%"),
                           "and lugar<>" + cons_en_cliente->StrQuoted(kPaisFila), "order by nombre"});
    for (; !cons_en_cliente->Eof(); cons_en_cliente->Next())
        filas.push_back({cons_en_cliente->FieldByName("pais").AsString(),
                         cons_en_cliente->FieldByName("lugar").AsString(),
                         cons_en_cliente->FieldByName("nombre").AsString()});
    // The rows are gathered and this query closed before each country's name is looked up through
    // lugar_de.
    cons_en_cliente->Close();
    for (const auto& f : filas) {
        ListRow& r = lista.add();
        r.caption = f.nombre;
        r.subItems.push_back(f.pais + " " + f.lugar);
        r.subItems.push_back(nombre_del_pais(f.pais));
    }
}

}  // namespace kalma
