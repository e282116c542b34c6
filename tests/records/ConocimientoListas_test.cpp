// The bill lists and reports of the bill record on real databases: a manifest's bills with their filters,
// sorting, selection and totals, the masters and numbers of a manifest, the bills of a shipment type with
// their payments, and the goods lines counted by type or listed for a bill or manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <utility>

#include "catalogs/Monedas.h"
#include "catalogs/Uc.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;

// The user's locale for a scope: a decimal-comma one, which nothing here may follow.
class LocaleComa {
  public:
    // Copies the current locale's name before changing it, because a later setlocale call may
    // overwrite the string it returns. If neither locale is installed, the locale stays as it was.
    LocaleComa() : antes_(std::setlocale(LC_ALL, nullptr)) {
        if (!std::setlocale(LC_ALL, "es_UY.UTF-8")) std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    // Restores the locale saved at construction.
    ~LocaleComa() { std::setlocale(LC_ALL, antes_.c_str()); }
    // Not copyable, because each copy would restore the locale a second time.
    LocaleComa(const LocaleComa&) = delete;
    LocaleComa& operator=(const LocaleComa&) = delete;

  private:
    std::string antes_;
};

// One bill row, with fields in the order the brace lists use: id, manifest, number, master, state,
// numerado, shipment type, packages, weight.
struct Guia {
    int id, manif;
    std::string numero, master;
    int estado, numerado, tipo;
    double bultos, peso;
};

class ConocimientoListas : public ::testing::TestWithParam<Engine> {
  protected:
    // Four manifests; 3 and 4 share a date, and 4 has no bills.
    void SetUp() override {
        t = std::make_unique<test::TestDatabase>(GetParam());
        test::provisiono(*t);
        manifiesto(1, "UX 100", "20250310");
        manifiesto(2, "UX 200", "20250311");
        manifiesto(3, "UX 300", "20250420");
        manifiesto(4, "VACIO", "20250420");
        // Manifest 1: states and masters of every kind; manifest 2: the totals of two bills.
        for (const Guia& g : std::vector<Guia>{{1, 1, "KQZ1", "M1", 9, 0, 8, 3, 5},
                                               {2, 1, "KQZ2", "", 3, 0, 11, 4, 5},
                                               {3, 1, "KQZ3", "M1", 10, 0, 8, 1, 1},
                                               {4, 1, "OTRA4", "M2 ", 3, 1, 8, 2, 1},
                                               {5, 2, "KQZ5", "M1", 9, 0, 8, 3, 10.5},
                                               {6, 2, "KQZ6", "", 9, 0, 8, 4, 2.25},
                                               {7, 3, "KQZ7", "", 9, 0, 8, 1, 1}})
            guia(g);
    }
    // Every manifest gets the same transport type, manifest type, premises and state; the date is
    // written as yyyymmdd text.
    void manifiesto(int id, const std::string& numero, const std::string& fecha) {
        t->exec(
            "insert into MANIFIESTOS (id, tipo_transporte, tipo_manif, numero_manif, recinto, fecha, estado) "
            "values (" +
            std::to_string(id) + ", 4, 0, '" + numero + "', '2081', '" + fecha + "', 2)");
    }
    // Every bill gets the consignee "CONSIG <id>", the document "DOC<id>", the same birth date,
    // FOB 100.5 and freight 7.25. This runs in SetUp, before any LocaleComa exists, so
    // std::to_string writes the doubles with a point.
    void guia(const Guia& g) {
        t->exec(
            "insert into CONOCIMIENTOS (id, manifiesto, numero, master, estado, numerado, tipoenvio, bultos, "
            "pesobruto, nombrecons, numerocons, fechaNacimientoCons, valorfob, valorflete) values (" +
            std::to_string(g.id) + ", " + std::to_string(g.manif) + ", '" + g.numero + "', '" + g.master +
            "', " + std::to_string(g.estado) + ", " + std::to_string(g.numerado) + ", " +
            std::to_string(g.tipo) + ", " + std::to_string(g.bultos) + ", " + std::to_string(g.peso) +
            ", 'CONSIG " + std::to_string(g.id) + "', 'DOC" + std::to_string(g.id) +
            "', '19800229', 100.5, 7.25)");
    }
    // Each goods line is "LINEA <orden>" with the same currency, unit, value 12.5 and quantity 3;
    // only the bill, the order and the goods type vary.
    void mercaderia(int idCono, int orden, const std::string& tipo) {
        t->exec(
            "insert into CONOC_MERCADERIAS (idCono, orden, IdMercaderia, descripcion, moneda, uc, valor, "
            "cantidad) values (" +
            std::to_string(idCono) + ", " + std::to_string(orden) + ", '" + tipo + "', 'LINEA " +
            std::to_string(orden) + "', 840, 2, 12.5, 3)");
    }

    // The record as the programs wire it, with the configured columns read now.
    T_conocimiento& conocimiento() {
        // Built on first use, so a test that changes VISTASCONOC can reset conoc_ and get the
        // columns read again.
        if (!conoc_) {
            vistas_ = std::make_unique<T_cou_vistas>(&t->conn());
            conoc_ = std::make_unique<T_conocimiento>(&t->conn(), false);
            conoc_->seteo_vistas(vistas_.get());
        }
        return *conoc_;
    }

    // The list and the status bar that one call of cargo_listview fills.
    struct Lista {
        ListModel lista;
        StatusBarModel barra;
    };
    // Passes the arguments to cargo_listview in its own order: selection, top, master, type, bar,
    // sort column, direction, grouping, progress and search text.
    Lista listo(int manif, const std::string& master = "", int tipo = 0, bool agrupadas = false,
                int orden = 0, bool asc = true, int sel = -1, int top = -1, const std::string& guia = "") {
        Lista l;
        ProgressBar progreso;
        conocimiento().cargo_listview(l.lista, manif, sel, top, master, tipo, &l.barra, orden, asc, agrupadas,
                                      progreso, guia);
        // Every listing leaves the progress bar at 0 and its updates balanced.
        EXPECT_EQ(progreso.position(), 0);
        EXPECT_EQ(l.lista.updateDepth, 0);
        return l;
    }
    // The captions in order: the bill numbers.
    static std::vector<std::string> captions(const ListModel& l) {
        std::vector<std::string> v;
        for (const auto& f : l.rows) v.push_back(f.caption);
        return v;
    }

    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<T_cou_vistas> vistas_;
    std::unique_ptr<T_conocimiento> conoc_;
};

using V = std::vector<std::string>;

// KQZ3 appears only when grouped bills are included, and the two text entries of the master combo
// act as filters.
TEST_P(ConocimientoListas, BillsOfAManifestByMasterTypeAndGrouping) {
    const struct {
        const char* caso;
        std::string master;
        int tipo;
        bool agrupadas;
        V numeros;
    } casos[] = {
        {"all but grouped", "", 0, false, {"KQZ1", "KQZ2", "OTRA4"}},
        {"grouped too", "", 0, true, {"KQZ1", "KQZ2", "KQZ3", "OTRA4"}},
        {"-- Todos --", "-- Todos --", 0, false, {"KQZ1", "KQZ2", "OTRA4"}},
        {"-- Sin Asignar --", "-- Sin Asignar --", 0, false, {"KQZ2"}},
        {"one master", "M1", 0, true, {"KQZ1", "KQZ3"}},
        {"master exactly as stored", "M2 ", 0, false, {"OTRA4"}},
        {"master without its blank", "M2", 0, false, {}},
        {"a quote in the master", "M1' or 'a'='a", 0, false, {}},
        {"shipment type", "", 11, false, {"KQZ2"}},
    };
    // All cases list manifest 1.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(captions(listo(1, c.master, c.tipo, c.agrupadas).lista), c.numeros);
    }

    const Lista l = listo(1);
    ASSERT_EQ(l.lista.count(), 3);
    // Nine columns: the number as caption and eight sub-items.
    EXPECT_EQ(l.lista.columns.size(), 9u);
    EXPECT_EQ(l.lista.columns[0].caption, "Numero");
    const ListRow& kqz1 = l.lista.rows[0];
    EXPECT_EQ(kqz1.stateIndex, 1);
    EXPECT_EQ(kqz1.subItems.size(), 8u);
    EXPECT_EQ(kqz1.subItems[0], "CONSIG 1");
    EXPECT_EQ(kqz1.subItems[2], "5.000");  // the weight column writes 3 decimals
    // The attachment is the pair (packages, weight): 3 and 5 for KQZ1.
    ASSERT_TRUE(kqz1.adjunto.has_value());
    using Par = std::pair<double, double>;
    EXPECT_EQ(std::any_cast<Par>(kqz1.adjunto), Par(3.0, 5.0));
    // Icons: the state, but 0 for a bill in state 3 that is not registered yet.
    EXPECT_EQ(kqz1.imageIndex, 9);
    // KQZ2 is in state 3 with numerado 0, so its icon is 0. OTRA4 is in state 3 with numerado 1,
    // so its icon stays 3.
    EXPECT_EQ(l.lista.rows[1].imageIndex, 0);
    EXPECT_EQ(l.lista.rows[2].imageIndex, 3);
}

TEST_P(ConocimientoListas, StatusBarTotalsWithPointDecimals) {
    // Totals must still be written with a point while the locale uses a comma.
    LocaleComa coma;
    // Manifest 2 gives packages 3 + 4 = 7, written "7.00", and weight 10.5 + 2.25 = 12.75, written
    // "12.750".
    EXPECT_EQ(listo(2).barra.panel(1), "Guias: 2 Bultos: 7.00 Kilos: 12.750 -");
    EXPECT_EQ(listo(4).barra.panel(1), "Manifiesto sin guias -");
    ListModel lista;
    ProgressBar progreso;
    // A null status bar is accepted, and the list is still filled.
    conocimiento().cargo_listview(lista, 2, -1, -1, "", 0, nullptr, 0, true, false, progreso, "");
    EXPECT_EQ(lista.count(), 2);
}

// Sorting by a configured column orders ties by number ascending in both directions. The column's name
// reaches the statement only when it is a column of the bills; anything else in the configuration sorts
// by number.
TEST_P(ConocimientoListas, SortsByTheConfiguredColumnOrByNumber) {
    // Position 4 (index 3) is the weight: KQZ1 and KQZ2 weigh 5, OTRA4 1.
    EXPECT_EQ(captions(listo(1, "", 0, false, 3, true).lista), (V{"OTRA4", "KQZ1", "KQZ2"}));
    // Descending weight puts the tied KQZ1 and KQZ2 first, still in ascending number order.
    EXPECT_EQ(captions(listo(1, "", 0, false, 3, false).lista), (V{"KQZ1", "KQZ2", "OTRA4"}));
    // Column 0 is the number itself, so descending reverses the order of the numbers.
    EXPECT_EQ(captions(listo(1, "", 0, false, 0, false).lista), (V{"OTRA4", "KQZ2", "KQZ1"}));
    // An index beyond the columns sorts by number.
    EXPECT_EQ(captions(listo(1, "", 0, false, 42, true).lista), (V{"KQZ1", "KQZ2", "OTRA4"}));

    const struct {
        std::string campo;
        V numeros;
    } casos[] = {
        {"PESOBRUTO", {"OTRA4", "KQZ1", "KQZ2"}},
        {"pesobruto; delete from CONOCIMIENTOS", {"KQZ1", "KQZ2", "OTRA4"}},
        {"(select 1)", {"KQZ1", "KQZ2", "OTRA4"}},
        {"no_existe", {"KQZ1", "KQZ2", "OTRA4"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        // Changes the column configured at position 4; resetting conoc_ makes the next listing
        // read it again.
        t->exec("update VISTASCONOC set campo='" + c.campo + "' where posicion=4");
        conoc_.reset();
        EXPECT_EQ(captions(listo(1, "", 0, false, 3, true).lista), c.numeros);
    }
    // None of the configured texts ran as SQL: all seven bills remain.
    EXPECT_EQ(t->scalar("select count(*) from CONOCIMIENTOS"), "7");
}

TEST_P(ConocimientoListas, KeepsSelectionAndTopAndFindsAGuide) {
    // Selection 9 is past the four rows, so the last row is selected; the top row is kept.
    Lista l = listo(1, "", 0, true, 0, true, 9, 1);  // four rows
    EXPECT_EQ(l.lista.itemIndex, 3);                 // beyond the end: the last row
    EXPECT_EQ(l.lista.topIndex, 1);
    EXPECT_FALSE(l.lista.focused);
    // A top of 7 is past the three rows, so it becomes -1.
    l = listo(1, "", 0, false, 0, true, 1, 7);
    EXPECT_EQ(l.lista.itemIndex, 1);
    EXPECT_EQ(l.lista.topIndex, -1);  // no row there
    // A part of a number finds its bill (the last match), selected and focused.
    l = listo(1, "", 0, false, 0, true, 0, -1, "QZ");
    EXPECT_EQ(l.lista.itemIndex, 1);
    EXPECT_TRUE(l.lista.focused);
    l = listo(1, "", 0, false, 0, true, -1, -1, "TRA4");
    EXPECT_EQ(l.lista.itemIndex, 2);
    EXPECT_TRUE(l.lista.focused);
    // With no match, nothing is selected or focused.
    l = listo(1, "", 0, false, 0, true, -1, -1, "ZZZ");
    EXPECT_EQ(l.lista.itemIndex, -1);
    EXPECT_FALSE(l.lista.focused);
}

TEST_P(ConocimientoListas, MastersAndNumbersOfAManifest) {
    ComboModel combo;
    combo.text = "YA NO ESTA";
    conocimiento().cargo_combo_master(1, combo, true);
    ASSERT_GE(combo.count(), 2);
    EXPECT_EQ(combo.items[0].text, "-- Sin Asignar --");
    EXPECT_EQ(combo.items[1].text, "-- Todos --");
    V masters;
    // The masters' order is not fixed, so they are sorted before the comparison.
    for (size_t i = 2; i < combo.items.size(); ++i) masters.push_back(combo.items[i].text);
    std::sort(masters.begin(), masters.end());
    EXPECT_EQ(masters, (V{"M1", "M2 "}));  // as stored; the empty master is not an entry
    EXPECT_EQ(combo.itemIndex, 1);
    EXPECT_EQ(combo.text, "-- Todos --");

    // A text that matches an entry is kept and selected.
    combo.text = "M2 ";
    conocimiento().cargo_combo_master(1, combo, true);
    EXPECT_EQ(combo.text, "M2 ");
    EXPECT_EQ(combo.items[static_cast<size_t>(combo.itemIndex)].text, "M2 ");

    // Fewer than two entries: nothing selected.
    conocimiento().cargo_combo_master(3, combo, false);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.itemIndex, -1);
    conocimiento().cargo_combo_master(2, combo, false);
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemIndex, -1);

    ListModel numeros;
    // A row from before, which stays at the top.
    numeros.add().caption = "PREVIA";
    conocimiento().cargo_lista_de_numeros(numeros, 2);
    ASSERT_EQ(numeros.count(), 4);  // not cleared first
    EXPECT_EQ(numeros.rows[1].caption, "TODOS");
    EXPECT_EQ(numeros.rows[1].imageIndex, 0);
    V filas;
    for (size_t i = 2; i < numeros.rows.size(); ++i)
        filas.push_back(numeros.rows[i].caption + "=" + std::to_string(numeros.rows[i].imageIndex));
    std::sort(filas.begin(), filas.end());
    // Each bill row's icon here equals the bill's id; the order is not fixed, so the rows are
    // sorted.
    EXPECT_EQ(filas, (V{"KQZ5=5", "KQZ6=6"}));
}

TEST_P(ConocimientoListas, BillsOfAShipmentTypeWithPaymentsAndSums) {
    // Two payments for KQZ5, listed joined in one column.
    t->exec(
        "insert into CONOC_PAGOS (idCono, orden, formaPago, emisor, tarjeta) values (5, 1, 'TC', 'VISA', "
        "'1234')");
    t->exec(
        "insert into CONOC_PAGOS (idCono, orden, formaPago, emisor, tarjeta) values (5, 2, 'TD', 'MAST', "
        "'9876')");
    LocaleComa coma;
    ListModel lista;
    lista.add().caption = "VIEJA";
    StatusBarModel barra;
    // Lists type-8 bills whose manifest date is from 11 March to 20 April: manifests 2 and 3. The
    // earlier row is cleared.
    conocimiento().cargoListaDeConocimientos(lista, 8, "20250311", "20250420", &barra);
    ASSERT_EQ(lista.count(), 3);  // manifest 1 is before the range; newest manifest first
    EXPECT_EQ(lista.rows[0].caption, "UX 300");
    // A manifest row carries the manifest's id in data.
    EXPECT_EQ(lista.rows[0].data, 3);
    const ListRow* kqz5 = nullptr;
    const ListRow* kqz6 = nullptr;
    for (const auto& f : lista.rows) {
        // A bill row's state index holds the bill's id.
        if (f.stateIndex == 5) kqz5 = &f;
        if (f.stateIndex == 6) kqz6 = &f;
    }
    ASSERT_TRUE(kqz5 && kqz6);
    EXPECT_EQ(kqz5->caption, "UX 200");
    // Each payment is shown as form, issuer and card joined by " - ", and the payments are joined
    // by " | ". Dates are shown as dd/mm/yyyy.
    EXPECT_EQ(kqz5->subItems, (V{"11/03/2025", "KQZ5", "CONSIG 5", "DOC5", "29/02/1980",
                                 "TC - VISA - 1234 | TD - MAST - 9876", "10.5", "100.5", "7.25"}));
    EXPECT_EQ(kqz6->subItems[5], "");
    EXPECT_EQ(barra.panel(0), "3 Guias listadas");
    // Weight 10.5 + 2.25 + 1 = 13.75, FOB 3 × 100.5 = 301.5 and freight 3 × 7.25 = 21.75, all with
    // a point under the comma locale.
    EXPECT_EQ(barra.panel(1), "Suma de peso: 13.75");
    EXPECT_EQ(barra.panel(2), "Suma de valor FOB: 301.5");
    EXPECT_EQ(barra.panel(3), "Suma de valor Flete: 21.75");

    // A date with a quote in it is taken as a value: nothing is listed, and the sums are written
    // as 0.
    conocimiento().cargoListaDeConocimientos(lista, 8, "20250421", "2025' or '1'='1", &barra);
    EXPECT_EQ(lista.count(), 0);
    EXPECT_EQ(barra.panel(0), "0 Guias listadas");
    EXPECT_EQ(barra.panel(1), "Suma de peso: 0");
}

// The goods lines of shipment-type-8 bills by goods type: of the manifest asked for only (never of those
// with a lower id too), of a range of dates, of one type.
TEST_P(ConocimientoListas, CountsGoodsLinesByType) {
    mercaderia(1, 1, "0001");
    mercaderia(1, 2, "0003");
    mercaderia(2, 1, "0001");  // a type-11 bill: not counted
    mercaderia(5, 1, "0001");
    mercaderia(5, 2, "0001");
    mercaderia(6, 1, "0002");
    mercaderia(7, 1, "0003");
    mercaderia(7, 2, "XXXX");  // a type the catalog lacks: not joined
    // Lists with a row from before; the results show it is cleared. Each row becomes caption and
    // sub-items joined by '|'.
    auto cuento = [&](int manif, TDateTime desde, TDateTime hasta, const std::string& tipo) {
        ListModel lista;
        lista.add().caption = "VIEJA";
        conocimiento().cantidadPorTiposDeMercaderia(lista, manif, desde, hasta, tipo);
        V v;
        for (const auto& f : lista.rows) {
            std::string s = f.caption;
            for (const auto& x : f.subItems) s += "|" + x;
            v.push_back(s);
        }
        return v;
    };
    const TDateTime marzo = EncodeDate(2025, 3, 1), fin = EncodeDate(2025, 12, 31);
    // Manifest 2: KQZ5 has two lines of 0001 and KQZ6 one line of 0002.
    EXPECT_EQ(cuento(2, marzo, fin, ""),
              (V{"0001|ROPA Y CALZADO|2", "0002|LIBROS E IMPRESOS|1", "|TOTAL:|3"}));
    // Manifest 1: only KQZ1's two lines are counted; KQZ3 and OTRA4 have no lines, and KQZ2 is
    // type 11.
    EXPECT_EQ(cuento(1, marzo, fin, ""), (V{"0001|ROPA Y CALZADO|1", "0003|ELECTRONICA|1", "|TOTAL:|2"}));
    // Manifest 0 counts every manifest: 0001 is 1 + 2, 0003 is KQZ1's and KQZ7's, and the XXXX
    // line is left out.
    EXPECT_EQ(cuento(0, marzo, fin, ""),
              (V{"0001|ROPA Y CALZADO|3", "0002|LIBROS E IMPRESOS|1", "0003|ELECTRONICA|2", "|TOTAL:|6"}));
    // Only manifest 2, dated 11 March, falls in this range.
    EXPECT_EQ(cuento(0, EncodeDate(2025, 3, 11), EncodeDate(2025, 3, 31), ""),
              (V{"0001|ROPA Y CALZADO|2", "0002|LIBROS E IMPRESOS|1", "|TOTAL:|3"}));
    EXPECT_EQ(cuento(0, marzo, fin, "0003"), (V{"0003|ELECTRONICA|2", "|TOTAL:|2"}));
    // A quote in the type matches no type, so only the total row remains.
    EXPECT_EQ(cuento(0, marzo, fin, "0003' or '1'='1"), (V{"|TOTAL:|0"}));
    // A manifest without bills gives only the total row.
    EXPECT_EQ(cuento(4, marzo, fin, ""), (V{"|TOTAL:|0"}));
}

TEST_P(ConocimientoListas, GoodsLinesOfABillOrAManifest) {
    mercaderia(5, 1, "0001");
    mercaderia(5, 2, "0002");
    mercaderia(6, 1, "0003");
    // A currency sign of the test's own, so the column shows what the catalog holds.
    t->exec("update MONEDAS set signo='U$S' where codigo=840");
    Tmonedas monedas(&t->conn(), false);
    TUc uc(&t->conn(), false);
    conocimiento().seteo_catalogos_listas(&uc, &monedas);
    ListModel lista;
    // Bill 5 with no manifest: its two lines, the first one checked.
    conocimiento().tiposDeMercaderiaEnConocimiento(lista, 5, 0);
    ASSERT_EQ(lista.count(), 2);
    EXPECT_TRUE(lista.rows[0].checked);
    V tipos{lista.rows[0].caption, lista.rows[1].caption};
    // The row order is not fixed, so the types are sorted.
    std::sort(tipos.begin(), tipos.end());
    EXPECT_EQ(tipos, (V{"0001", "0002"}));
    EXPECT_EQ(lista.rows[0].subItems[0].substr(0, 6), "LINEA ");
    // The unit is shown by its name from the unit catalog.
    EXPECT_EQ(lista.rows[0].subItems[1], uc.doy_nombre(2));
    EXPECT_FALSE(lista.rows[0].subItems[1].empty());
    EXPECT_EQ(lista.rows[0].subItems[2], "3");
    EXPECT_EQ(lista.rows[0].subItems[3], "U$S");
    EXPECT_EQ(lista.rows[0].subItems[4], "12.5");

    // By manifest 2: KQZ5's two lines and KQZ6's one.
    conocimiento().tiposDeMercaderiaEnConocimiento(lista, 0, 2);
    EXPECT_EQ(lista.count(), 3);
    // Manifest 4 has no lines, and the list is cleared.
    conocimiento().tiposDeMercaderiaEnConocimiento(lista, 0, 4);
    EXPECT_EQ(lista.count(), 0);
}

// One instance of each test above for each engine, named by its label.
INSTANTIATE_TEST_SUITE_P(Motores, ConocimientoListas, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
