// Carriers, operations, card types and issuers, commercial units, customs document types and weight units
// on the courier database as `kalma base crear` makes it.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "app/core/BaseCourier.h"
#include "catalogs/CouPesos.h"
#include "catalogs/Operaciones.h"
#include "catalogs/TipoDocDna.h"
#include "catalogs/TipoPagos.h"
#include "catalogs/Transportista.h"
#include "catalogs/Uc.h"
#include "data/DatabaseError.h"
#include "data/TImpDataSet.h"
#include "services/Errors.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// Each test gets its own TestDatabase for the engine it is instantiated with, and provisions it
// before the test body runs. Tests can therefore count rows and expect the starting catalogs
// without seeing what other tests left.
class CatalogosChicos : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        provisiono_base(t->conn());
    }
    std::unique_ptr<TestDatabase> t;
};

// Copies the item texts in combo order, so that one comparison checks both which items a load
// produced and their order.
std::vector<std::string> textos(const ComboModel& c) {
    std::vector<std::string> v;
    for (const auto& i : c.items) v.push_back(i.text);
    return v;
}

// The user's locale for a scope: a decimal-comma one.
class LocaleComa {
  public:
    // The current locale name is copied into a std::string before the switch, because the pointer
    // setlocale returns may be overwritten by the next call. If neither locale is installed, the
    // process keeps its old locale and the test runs under it.
    LocaleComa() : antes_(std::setlocale(LC_ALL, nullptr)) {
        if (!std::setlocale(LC_ALL, "es_UY.UTF-8")) std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    // Restores the saved locale when the scope ends, so later tests do not inherit the decimal
    // comma. Copying is deleted so that only one object ever restores it.
    ~LocaleComa() { std::setlocale(LC_ALL, antes_.c_str()); }
    LocaleComa(const LocaleComa&) = delete;
    LocaleComa& operator=(const LocaleComa&) = delete;

  private:
    std::string antes_;
};

}  // namespace

TEST_P(CatalogosChicos, Carriers) {
    t->exec("delete from TRANSPORTISTAS");  // a broker without carriers, not the starting set
    T_transportista tr(&t->conn());
    // The sentinel shows that with zero carriers empresas_importacion returns 0 and does not write
    // its out parameter.
    std::string nom = "sin tocar";
    EXPECT_EQ(tr.empresas_importacion(nom), 0);
    EXPECT_EQ(nom, "sin tocar");
    // An empty string from salvo means success. The name mixes a quote, a backslash and a
    // four-byte character to prove that it is stored and read back byte for byte.
    EXPECT_EQ(tr.salvo("O'HARA CARGO \\ 📦", "210000000018", "UX"), "");
    EXPECT_EQ(tr.empresas_importacion(nom), 1);
    EXPECT_EQ(nom, "O'HARA CARGO \\ 📦");
    tr.salvo("AEROLINEA", "211111111111", "AR");
    tr.salvo("O'HARA CARGO \\ 📦", "219999999999", "OH");  // present: updated, no row added
    // The update at the line above kept the count at 2. With more than one carrier, the out
    // parameter keeps the last name it was given.
    EXPECT_EQ(tr.empresas_importacion(nom), 2);
    EXPECT_EQ(t->scalar("select count(*) from TRANSPORTISTAS"), "2");

    // Every call in the table runs while the array is built, all before the loop, so the cases see
    // the state after the three saves. The que label names a failing case.
    const struct {
        const char* que;
        std::string obtenido, esperado;
    } casos[] = {
        {"doy_nombre", tr.doy_nombre("219999999999"), "O'HARA CARGO \\ 📦"},
        {"doy_nombre ruc viejo", tr.doy_nombre("210000000018"), ""},
        {"doy_nombre_por_ruc", tr.doy_nombre_por_ruc("211111111111"), "AEROLINEA"},
        {"doy_prefijo", tr.doy_prefijo("219999999999"), "OH"},
        {"doy_prefijo ausente", tr.doy_prefijo("1"), ""},
        {"doy_nombre_por_prefijo", tr.doy_nombre_por_prefijo("AR"), "AEROLINEA"},
        {"doy_codigo", tr.doy_codigo("O'HARA CARGO \\ 📦"), "219999999999"},
        {"doy_codigo ausente", tr.doy_codigo("O'HARA"), ""},
        {"doy_ruc_nombre", tr.doy_ruc_nombre("AEROLINEA"), "211111111111"},
    };
    for (const auto& c : casos) EXPECT_EQ(c.obtenido, c.esperado) << c.que;

    ComboModel combo;
    // The stale item must disappear: cargo_combo replaces the combo's contents, and the carriers
    // come back in name order.
    combo.add("viejo");
    tr.cargo_combo(combo);
    EXPECT_EQ(textos(combo), (std::vector<std::string>{"AEROLINEA", "O'HARA CARGO \\ 📦"}));
    ListModel lista;
    tr.listoCodigoDescripcion(lista);
    // Two loads give 4 rows for 2 carriers, so listoCodigoDescripcion appends to the list instead
    // of clearing it. Each row has the code as caption and the name as its only sub-item.
    tr.listoCodigoDescripcion(lista);
    ASSERT_EQ(lista.count(), 4);
    EXPECT_EQ(lista.rows[0].caption, "211111111111");
    EXPECT_EQ(lista.rows[0].subItems, std::vector<std::string>{"AEROLINEA"});

    EXPECT_FALSE(tr.existe_manifiesto("UX 1"));
    // The manifest check reads MANIFIESTOSDECLARADOS directly, so a row inserted by plain SQL is
    // found at once.
    t->exec("insert into MANIFIESTOSDECLARADOS (numero) values ('UX 1')");
    EXPECT_TRUE(tr.existe_manifiesto("UX 1"));

    // Removing one carrier by name leaves a single one, which empresas_importacion then reports by
    // name.
    tr.bajo("O'HARA CARGO \\ 📦");
    EXPECT_EQ(tr.empresas_importacion(nom), 1);
    EXPECT_EQ(nom, "AEROLINEA");
}

TEST_P(CatalogosChicos, OperationsAreReadOnce) {
    // Lookups are exact and case-sensitive, so "baja" misses. The row inserted afterwards is
    // invisible to this instance but seen by a new one, so the operations are read when the object
    // is built. The combo lists only the three names loaded then, in name order.
    const T_operaciones o(&t->conn());
    EXPECT_EQ(o.doy_nombre("B"), "BAJA");
    EXPECT_EQ(o.doy_codigo("MODIFICACION"), "M");
    EXPECT_EQ(o.doy_nombre("Z"), "");
    EXPECT_EQ(o.doy_codigo("baja"), "");
    t->exec("insert into OPER (codigo, nombre) values ('Z', 'NUEVA')");
    EXPECT_EQ(o.doy_nombre("Z"), "");
    ComboModel combo;
    o.cargo_form(combo);
    EXPECT_EQ(textos(combo), (std::vector<std::string>{"ALTA", "BAJA", "MODIFICACION"}));
    EXPECT_EQ(T_operaciones(&t->conn()).doy_nombre("Z"), "NUEVA");
}

TEST_P(CatalogosChicos, CardTypesAndIssuers) {
    T_tipo_pagos p(&t->conn());
    ComboModel combo;
    // Each load replaces the combo: 3 card types, then the same 3 with the code as text, then 8
    // issuers. Types and issuers are separate code sets, so "TC" exists only as a type and "VISA"
    // only as an issuer. The quote in "X'Y" simply misses.
    p.cargo_combo(combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.items[0].text, "TARJETA DE CREDITO");
    EXPECT_EQ(combo.items[0].codeText, "TC");
    p.cargo_combo_codigo(combo);
    EXPECT_EQ(combo.items[2].text, "TP");
    EXPECT_EQ(combo.items[2].codeText, "TP");
    p.cargo_combo_codigo_emisores(combo);
    ASSERT_EQ(combo.count(), 8);
    EXPECT_EQ(combo.items[0].text, "AMERICAN EXPRESS");
    EXPECT_EQ(combo.items[0].codeText, "AMEX");
    p.cargo_combo_emisores(combo);
    EXPECT_EQ(combo.items[0].text, "AMEX");
    EXPECT_EQ(combo.items[0].codeText, "AMEX");

    const struct {
        const char* que;
        std::string obtenido, esperado;
    } casos[] = {
        {"doy_nombre_tipo_pago", p.doy_nombre_tipo_pago("TD"), "TARJETA DE DEBITO"},
        {"doy_nombre_tipo_pago ausente", p.doy_nombre_tipo_pago("td"), ""},
        {"doy_nombre_emisor", p.doy_nombre_emisor("OCA"), "OCA"},
        {"doy_nombre_emisor ausente", p.doy_nombre_emisor("X'Y"), ""},
        {"doy_codigo_emisor", p.doy_codigo_emisor("MASTERCARD"), "MAST"},
        {"doy_codigo_emisor ausente", p.doy_codigo_emisor("MASTER"), ""},
        {"existe_tipo_tarjeta", std::to_string(p.existe_tipo_tarjeta("TC")), "1"},
        {"existe_tipo_tarjeta ausente", std::to_string(p.existe_tipo_tarjeta("VISA")), "0"},
        {"existe_codigo", std::to_string(p.existe_codigo("VISA")), "1"},
        {"existe_codigo ausente", std::to_string(p.existe_codigo("TC")), "0"},
    };
    for (const auto& c : casos) EXPECT_EQ(c.obtenido, c.esperado) << c.que;
}

TEST_P(CatalogosChicos, CommercialUnits) {
    // The false argument gives plain names. Code lookups return 0 on a miss and text lookups
    // return an empty string, and doy_codigo is case-sensitive.
    TUc uc(&t->conn(), false);
    const struct {
        const char* que;
        std::string obtenido, esperado;
    } casos[] = {
        {"doy_nombre", uc.doy_nombre(2), "KILOGRAMOS"},
        {"doy_nombre ausente", uc.doy_nombre(99), ""},
        {"doy_nombreImpr", uc.doy_nombreImpr(7), "PARES"},
        {"doy_solo_nombre", uc.doy_solo_nombre(1), "UNIDADES"},
        {"doy_codigo", std::to_string(uc.doy_codigo("LITROS")), "3"},
        {"doy_codigo ausente", std::to_string(uc.doy_codigo("litros")), "0"},
        {"doy_codigoDNA", uc.doy_codigoDNA(5), "M2"},
        {"doy_codigoDNA ausente", uc.doy_codigoDNA(50), ""},
        {"doy_nombreImprPorCodigoDNA", uc.doy_nombreImprPorCodigoDNA("JGO"), "JUEGOS"},
        {"doy_nombreImprPorCodigoDNA ausente", uc.doy_nombreImprPorCodigoDNA("XX"), ""},
    };
    for (const auto& c : casos) EXPECT_EQ(c.obtenido, c.esperado) << c.que;
    ComboModel combo;
    // The combo starts with one blank item followed by the 10 units. DOCENAS, code 8, comes first,
    // so the units are sorted by name rather than by code.
    uc.cargo_combo_mas_blanco(combo);
    ASSERT_EQ(combo.count(), 11);
    EXPECT_EQ(combo.items[0].text, "");
    EXPECT_EQ(combo.items[1].text, "DOCENAS");
    EXPECT_EQ(combo.items[1].code, 8);

    // With the customs code in front of the names, the names still find their codes.
    TUc conCodigo(&t->conn(), true);
    // With the customs code in the names, the name returned for code 4 still maps back to 4.
    // doy_nombreImpr returns the bare name either way.
    EXPECT_EQ(conCodigo.doy_codigo(conCodigo.doy_nombre(4)), 4);
    EXPECT_EQ(conCodigo.doy_nombreImpr(4), "METROS");
    EXPECT_TRUE(conCodigo.tabla_existe());
}

TEST(UnidadesSinTabla, TheCatalogMakesItsTableWithTheCustomsCode) {
    for (Engine e : engines()) {
        SCOPED_TRACE(engineLabel(e));
        // This database is not provisioned. Building a TUc makes DUA00023, empty at first, and the
        // plain SQL insert proves the table has a codigodna column.
        TestDatabase t(e);
        {
            TUc uc(&t.conn(), false);
            EXPECT_TRUE(uc.tabla_existe());
            EXPECT_EQ(uc.doy_nombre(1), "");
        }
        t.exec("insert into DUA00023 (codigo, nombre, codigodna) values (1, 'CAJAS', 'CJ')");
        // The second instance is built after the insert, once the first has been destroyed at the
        // end of the inner block, and it finds the new unit both by code and by customs code.
        TUc uc(&t.conn(), false);
        EXPECT_EQ(uc.doy_codigoDNA(1), "CJ");
        EXPECT_EQ(uc.doy_nombreImprPorCodigoDNA("CJ"), "CAJAS");
    }
}

TEST_P(CatalogosChicos, CustomsDocumentTypes) {
    T_tipo_doc_dna d(&t->conn());
    EXPECT_EQ(d.doy_nombre(34), "DSMRA");
    EXPECT_EQ(d.doy_nombre(99), "");
    EXPECT_EQ(d.doy_codigo("FACTURA COMERCIAL"), 2);
    EXPECT_EQ(d.doy_codigo("O'BRIEN"), 0);
    ComboModel combo;
    d.cargo_combo(combo);
    // Two loads give 16 items, and item 8 repeats item 0: cargo_combo appends 8 document types per
    // call, starting with CEDULA DE IDENTIDAD, code 6.
    d.cargo_combo(combo);
    ASSERT_EQ(combo.count(), 16);
    EXPECT_EQ(combo.items[0].text, "CEDULA DE IDENTIDAD");
    EXPECT_EQ(combo.items[8].text, "CEDULA DE IDENTIDAD");
    EXPECT_EQ(combo.items[0].code, 6);
    // The database already holds DSMRA: adding it again changes nothing and raises nothing.
    d.agrego_doc_dsmra();
    d.agrego_doc_dsmra();
    EXPECT_EQ(t->scalar("select count(*) from DOCDNA where codigo=34"), "1");
    // The same instance sees the deletion, so document names are read from the table on each
    // lookup. Once the row is gone, agrego_doc_dsmra inserts it again.
    t->exec("delete from DOCDNA where codigo=34");
    EXPECT_EQ(d.doy_nombre(34), "");
    d.agrego_doc_dsmra();
    EXPECT_EQ(d.doy_nombre(34), "DSMRA");
}

TEST_P(CatalogosChicos, WeightsInKilogramsWhateverTheLocale) {
    // The decimal-comma locale is set before the catalog is built and stays for the whole test, so
    // both construction and parsing run under it.
    LocaleComa coma;
    T_cou_pesos p(&t->conn());
    // Coefficients are keyed by exact unit code. A lowercase or unknown code, even a lone quote,
    // gives the neutral factor 1.
    EXPECT_DOUBLE_EQ(p.doy_coef("LB"), 0.45359237);
    EXPECT_DOUBLE_EQ(p.doy_coef("lb"), 1);
    EXPECT_DOUBLE_EQ(p.doy_coef("'"), 1);
    // Either a dot or a comma is a decimal separator. A space before the unit is optional, unknown
    // units multiply by 1 and trailing words are ignored. For example, "2,5LB" gives 2.5 ×
    // 0.45359237 = 1.133980925 kg, and "500 G" gives 0.5 kg.
    const struct {
        const char* texto;
        double kilos;
    } casos[] = {
        {"12.5", 12.5},
        {"12,5", 12.5},
        {"2.5 LB", 2.5 * 0.45359237},
        {"2,5LB", 2.5 * 0.45359237},
        {"500 G", 0.5},
        {"3 XX", 3},
        {"7kg", 7},
        {".5 OZ", 0.5 * 0.028349523125},
        {"10 KG extra", 10},
        {"0012,50 KG", 12.5},
    };
    for (const auto& c : casos) EXPECT_DOUBLE_EQ(p.transformo_peso(c.texto), c.kilos) << c.texto;
    // Refused inputs: empty text, a unit with no number, a leading space, mixed thousands and
    // decimal marks, two commas, a lone dot, a sign, and a 400-digit number.
    for (const char* malo : {"", "LB", " 2 LB", "1.234,5 KG", "1,2,3", ".", "-3 KG"})
        EXPECT_THROW(p.transformo_peso(malo), UsageError) << malo;
    EXPECT_THROW(p.transformo_peso(std::string(400, '9') + " KG"), UsageError);
    ListModel lista;
    p.listoCodigoDescripcion(lista);
    ASSERT_EQ(lista.count(), 4);
    EXPECT_EQ(lista.rows[2].caption, "LB");
    // The list shows the coefficient with a dot even under the comma locale, so its formatting
    // does not depend on the locale.
    EXPECT_EQ(lista.rows[2].subItems, std::vector<std::string>{"0.45359237"});
}

// A database whose catalogs made their own tables (before provisioning knew them) gets the columns and
// indexes that are missing; every row stays as it was.
TEST(ProvisionSobreTablasDeLosCatalogos, AddsWhatIsMissingAndTouchesNoData) {
    for (Engine e : engines()) {
        SCOPED_TRACE(engineLabel(e));
        TestDatabase t(e);
        // These tables are made by hand as narrower versions, each with one row, so that
        // provisioning has to extend them rather than create them.
        t.exec("create table DUA00023 (codigo int, nombre varchar(200))");
        t.exec("insert into DUA00023 (codigo, nombre) values (1, 'CAJAS PROPIAS')");
        t.exec("create table REF_LUGAR (codigo varchar(6), lugar varchar(6), nombre varchar(40))");
        t.exec("insert into REF_LUGAR (codigo, lugar, nombre) values ('UYMVD', 'UY MVD', 'MONTEVIDEO')");
        t.exec(
            "create table iclientes (codigo integer, nombre varchar(240), direccion varchar(240), "
            "tipodocumento "
            "integer, tipodocumentoDGI integer, numerodocumento varchar(100), numerodocumentoefact "
            "varchar(100), pais integer, inactivo integer, telefono varchar(200))");
        t.exec("insert into iclientes (codigo, nombre, inactivo) values (7, 'PROPIO', 0)");
        // The report lists each added column as table.column, in the order it was added. REF_LUGAR
        // already has every column and adds nothing.
        const InformeBase i = provisiono_base(t.conn());
        EXPECT_EQ(i.columnasAgregadas,
                  (std::vector<std::string>{"DUA00023.codigodna", "iclientes.razonSocial", "iclientes.tipo",
                                            "iclientes.anulado"}));
        // The existing row gets the new codigodna column empty, and its other values are
        // unchanged.
        EXPECT_EQ(t.rows("select codigo, nombre, codigodna from DUA00023"),
                  std::vector<std::string>{"1|CAJAS PROPIAS|"});
        EXPECT_EQ(t.rows("select * from REF_LUGAR"), std::vector<std::string>{"UYMVD|UY MVD|MONTEVIDEO"});
        EXPECT_EQ(t.rows("select codigo, nombre, razonSocial from iclientes"),
                  std::vector<std::string>{"7|PROPIO|"});
        // Provisioning also added a unique index on iclientes.codigo, so a second client with code
        // 7 is refused.
        EXPECT_THROW(t.exec("insert into iclientes (codigo) values (7)"), DatabaseError);
        // A second run over the completed tables finds nothing to add.
        EXPECT_TRUE(provisiono_base(t.conn()).sinCambios());
    }
}

// Runs every CatalogosChicos test once per engine, each named by its engine label.
INSTANTIATE_TEST_SUITE_P(Motores, CatalogosChicos, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
