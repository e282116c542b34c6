/*
 * Serves the country catalog two ways. The constructor copies PAISES into memory for the name/code
 * lookups and several fills, while every other lookup runs a one-row query through the shared
 * `cons`. The private helpers abro, entero and texto wrap that pattern: entero and texto close the
 * query themselves, and abro leaves the row open for its caller to read and close. The reference
 * texts live in their own table PAISESR, which the constructor creates when it is missing.
 */
#include "catalogs/Paises.h"

#include <QString>

#include "data/DatabaseError.h"
#include "data/TImpDataSet.h"
#include "data/TImpQuery.h"
#include "data/TablaNueva.h"
#include "data/Transaction.h"
#include "services/Utf8.h"

namespace kalma {

namespace {

// Goes through QString so that accented letters are uppercased too, not only ASCII ones.
std::string mayusculas(const std::string& s) {
    return QString::fromStdString(s).toUpper().toStdString();
}

}  // namespace

TPaises::TPaises(DBConn* Db) : cons(std::make_unique<TImpQuery>(Db, true)) {
    // The copy is ordered by nombre, which gives the combo and list fills their name order.
    data_ = ImpDataSet().CreateDataSet("PAISES", cons.get(), "nombre", false, 0, "", "");
    verifico_referencias();
}

TPaises::~TPaises() = default;

void TPaises::verifico_referencias() {
    if (existe_tabla(*cons->Database, "PAISESR")) return;
    // The table and its key come into being together; another workstation may be making it meanwhile.
    creo_tabla_entera(*cons->Database, "PAISESR", [](const std::string& tabla) {
        return std::vector<std::string>{
            "create table " + tabla + " (codigo integer, referencia varchar(100))",
            "create unique index PAISESRPX on " + tabla + " (codigo)"};
    });
}

// The result set is left open on its first row. The caller reads the field and then must Close.
bool TPaises::abro(const std::string& sql) {
    cons->Abro({sql});
    return !cons->Eof();
}

int TPaises::entero(const std::string& sql, const std::string& campo) {
    // Both entero and texto close the query whether or not a row came back; no row gives 0 here
    // and the empty text in texto.
    const int r = abro(sql) ? cons->FieldByName(campo).AsInteger() : 0;
    cons->Close();
    return r;
}

std::string TPaises::texto(const std::string& sql, const std::string& campo) {
    std::string r = abro(sql) ? cons->FieldByName(campo).AsString() : std::string();
    cons->Close();
    return r;
}

std::string TPaises::doy_nombre(int codigo) const {
    return ImpDataSet().doy_nombre(codigo, *data_);
}

int TPaises::doy_codigo(const std::string& n) const {
    return ImpDataSet().doy_codigo(n, *data_);
}

void TPaises::cargo_combo(ComboModel& combo) {
    ImpDataSet().cargo_combo_nombre(combo, *data_);
}

void TPaises::cargo_combo_tipo_1(ComboModel& combo) {
    combo.clear();
    for (int i = 0; i < data_->RecordCount(); ++i)
        if (data_->AsInteger(i, "tipo") == 1) combo.add(mayusculas(data_->AsString(i, "nombre")));
}

void TPaises::cargo_combo_latu(ComboModel& combo) {
    // The combo is not cleared first, so these names are appended after any items already in it.
    cons->Abro({"select nombre from PAISES", "where codigo_latu>0"});
    for (; !cons->Eof(); cons->Next()) combo.add(cons->FieldByName("nombre").AsString());
    cons->Close();
}

void TPaises::cargo_combo_region(ComboModel& combo, int region) {
    combo.clear();
    std::vector<std::string> lineas{"select nombre from PAISES"};
    // A region of 0 or below adds no condition, so every country is listed.
    if (region > 0) lineas.push_back("where region=" + std::to_string(region));
    cons->Abro(lineas);
    for (; !cons->Eof(); cons->Next()) combo.add(mayusculas(cons->FieldByName("nombre").AsString()));
    cons->Close();
}

void TPaises::listoCodigoDescripcion(ListModel& lista) {
    // The clear and every add sit between beginUpdate and endUpdate.
    lista.beginUpdate();
    lista.clear();
    for (int i = 0; i < data_->RecordCount(); ++i) {
        ListRow& row = lista.add();
        row.caption = std::to_string(data_->AsInteger(i, "codigo"));
        row.subItems.push_back(data_->AsString(i, "nombre"));
    }
    lista.endUpdate();
}

void TPaises::Pais(CampoTexto& a) {
    if (a.text.empty()) return;
    // Lengths are counted in characters, not bytes, so accented names keep the selection aligned.
    // For example, typing "ARG" gives n = 3; a match "ARGENTINA" has 9 characters, so selStart
    // becomes 3 and selLength 6, selecting the added "ENTINA".
    const int n = static_cast<int>(caracteres(a.text));
    // The typed text is quoted with a trailing % for LIKE, and the first row the database returns
    // is taken. With no match the text and the selection stay as typed.
    if (abro("select nombre from PAISES where nombre like " + cons->StrQuoted(a.text + "%"))) {
        a.text = cons->FieldByName("nombre").AsString();
        a.selStart = n;
        a.selLength = static_cast<int>(caracteres(a.text)) - n;
    }
    cons->Close();
}

bool TPaises::region_es(int cod, int region) {
    // The && short-circuits, so a missing country answers false without reading region.
    // es_mercosur asks for region 1 and es_oriente for region 2.
    const bool r = abro("select region from PAISES where codigo=" + std::to_string(cod)) &&
                   cons->FieldByName("region").AsInteger() == region;
    cons->Close();
    return r;
}

bool TPaises::es_mercosur(int cod) {
    return region_es(cod, 1);
}

bool TPaises::es_oriente(int cod) {
    return region_es(cod, 2);
}

std::string TPaises::doy_nombre_latu(int codigo) {
    return texto("select nombre from PAISES where codigo_latu=" + std::to_string(codigo), "nombre");
}

int TPaises::doy_codigo_latu(const std::string& n) {
    return entero("select codigo_latu from PAISES where nombre=" + cons->StrQuoted(n), "codigo_latu");
}

int TPaises::doy_cod_latu_por_cod(int cod) {
    return entero("select codigo_latu from PAISES where codigo=" + std::to_string(cod), "codigo_latu");
}

std::string TPaises::doy_codigo_pais_DGI(int codigo) {
    return texto("select codigo_pais from PAISES where codigo=" + std::to_string(codigo), "codigo_pais");
}

std::string TPaises::doy_codigo_pais(int pais) {
    const std::string cond = " from PAISES where codigo=" + std::to_string(pais);
    std::string r;
    try {
        bool hay;
        try {
            // The first attempt uses column `pais`. Only a missing-object error leads to the retry
            // with `codigo_pais`; any other error goes up.
            hay = abro("select pais" + cond);
        } catch (const DatabaseError& e) {
            if (!e.isMissingObject()) throw;
            hay = abro("select codigo_pais" + cond);
        }
        // The column is read by the name of the first field the query returned, so it works with
        // whichever of the two columns answered.
        if (hay) r = cons->FieldByName(cons->FieldDefs().at(0).Name).AsString();
    } catch (const DatabaseError& e) {
        cons->Close();
        // When the retry also finds no such column, the answer is the empty text. Other errors
        // close the query and reach the caller.
        if (!e.isMissingObject()) throw;
        r.clear();
    }
    cons->Close();
    return r;
}

int TPaises::doy_codigo_por_pais(const std::string& pais) {
    return entero("select codigo from PAISES where nombre=" + cons->StrQuoted(pais), "codigo");
}

int TPaises::doy_codigo_por_Codigo_Pais(const std::string& pais) {
    return entero("select codigo from PAISES where codigo_pais=" + cons->StrQuoted(pais), "codigo");
}

int TPaises::doy_codigo_por_Codigo_Pais_ISO(const std::string& pais) {
    if (auto it = iso_.find(pais); it != iso_.end()) return it->second;
    const int r = entero("select codpais from pais_iso_cod where pais=" + cons->StrQuoted(pais), "codpais");
    // Misses are kept as well: an unknown ISO code is stored with 0 and not asked again until
    // olvido_iso().
    iso_.emplace(pais, r);
    return r;
}

int TPaises::doy_codigo_por_prefijo(const std::string& prefijo) {
    return entero("select codigo from PAISES where prefijo=" + cons->StrQuoted(prefijo), "codigo");
}

std::string TPaises::doy_prefijo(int codigo) {
    return texto("select prefijo from PAISES where codigo=" + std::to_string(codigo), "prefijo");
}

std::string TPaises::doy_referencia(int Cod) {
    cons->Abro({"select referencia from PAISESR", "where codigo=" + std::to_string(Cod)});
    return cons->Eof() ? std::string() : cons->FieldByName("referencia").AsString();
}

int TPaises::doy_referencia(const std::string& Referencia) {
    cons->Abro({"select codigo from PAISESR", "where referencia=" + cons->StrQuoted(Referencia)});
    return cons->Eof() ? 0 : cons->FieldByName("codigo").AsInteger();
}

void TPaises::salvo_referencia(int cod, const std::string& Referencia) {
    // One transaction, so that a refused insert does not leave the country without its old reference.
    Transaction t(*cons->Database, "guardar la referencia del país");
    cons->Ejecuto({"delete from PAISESR", "where codigo=" + std::to_string(cod)});
    cons->Close();
    if (!Referencia.empty()) {
        cons->Ejecuto({"insert into PAISESR (codigo,referencia) values (", std::to_string(cod) + ",",
                       cons->StrQuoted(Referencia) + ")"});
        cons->Close();
    }
    // Nothing is committed until both the delete and the insert have run. An exception from either
    // leaves `t` uncommitted.
    t.commit();
}

}  // namespace kalma
