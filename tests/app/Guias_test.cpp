#include "app/core/Guias.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kalma {
namespace {

TEST(TGuias, AgregoGroupsRowsByExactBillNumber) {
    TGuias guias;
    // Workbook rows as the reader meets them: several rows per bill, in any order.
    const char* rows[] = {"KQZ100", "KQZ200", "KQZ100", "KQZabc5", "KQZABC5", "KQZ200", "KQZ100", "KQZ100 "};
    for (const char* cons : rows) {
        TGuia& g = guias.Agrego(cons);
        EXPECT_EQ(g.Conocimiento, cons);
        g.Bultos += 1;
    }
    ASSERT_EQ(guias.Count(), 5);
    const struct {
        const char* cons;
        double rows;
    } want[] = {{"KQZ100", 3}, {"KQZ200", 2}, {"KQZabc5", 1}, {"KQZABC5", 1}, {"KQZ100 ", 1}};
    for (int i = 0; i < guias.Count(); ++i) {
        EXPECT_EQ(guias.Get_item(i).Conocimiento, want[i].cons);
        EXPECT_EQ(guias.Get_item(i).Bultos, want[i].rows) << want[i].cons;
    }
    EXPECT_EQ(&guias.Agrego("KQZ200"), &guias.Get_item(1));  // references stay put as guides are added
}

TEST(TGuias, KeepsThousandsOfGuidesInPlaceWhileTheCallerReusesItsNumberText) {
    TGuias guias;
    // The reader keeps one text for the number and rewrites it for every row; guides come back to.
    std::string cons;
    std::vector<const TGuia*> made;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 2500; ++i) {
            cons = "KQZ" + std::to_string(i) + (i % 3 ? "" : "-UN-NUMERO-LARGO-DE-GUIA");
            TGuia& g = guias.Agrego(cons);
            if (pass == 0) made.push_back(&g);
            EXPECT_EQ(&g, made[static_cast<std::size_t>(i)]) << cons;
            g.Bultos += 1;
        }
    ASSERT_EQ(guias.Count(), 2500);
    int i = 0;
    for (const TGuia& g : std::as_const(guias)) {
        EXPECT_EQ(&g, &guias.Get_item(i));
        EXPECT_EQ(g.Conocimiento, "KQZ" + std::to_string(i) + (i % 3 ? "" : "-UN-NUMERO-LARGO-DE-GUIA"));
        EXPECT_EQ(g.Bultos, 2);
        ++i;
    }
    EXPECT_EQ(i, 2500);
    EXPECT_THROW(guias.Get_item(2500), std::out_of_range);
    EXPECT_THROW(guias.Get_item(-1), std::out_of_range);
    // Once the lookup is let go, it is built again from the guides as they stand.
    guias.olvido_indice();
    guias.Get_item(7).Conocimiento = "KQZ-RENUMERADA";
    EXPECT_EQ(&guias.Agrego("KQZ-RENUMERADA"), made[7]);
    EXPECT_EQ(&guias.Agrego("KQZ2498"), made[2498]);
    EXPECT_EQ(guias.Count(), 2500);
}

TEST(TGuias, AgregoSeesNumbersSetOutsideIt) {
    TGuias guias;
    TGuia& a = guias.Add();
    a.Conocimiento = "KQZ1";
    EXPECT_EQ(&guias.Agrego("KQZ1"), &a);

    // Two guides with one number: the last one answers, as a full scan would.
    guias.Add().Conocimiento = "KQZ1";
    EXPECT_EQ(&guias.Agrego("KQZ1"), &guias.Get_item(1));

    // A number changed on the guide Agrego answered.
    TGuia& b = guias.Agrego("KQZ2");
    b.Conocimiento = "KQZ3";
    EXPECT_EQ(&guias.Agrego("KQZ3"), &b);
    EXPECT_EQ(guias.Agrego("KQZ2").Conocimiento, "KQZ2");
    EXPECT_EQ(guias.Count(), 4);

    // Through iteration.
    for (TGuia& g : guias)
        if (g.Conocimiento == "KQZ2") g.Conocimiento = "KQZ4";
    EXPECT_EQ(guias.Agrego("KQZ4").Conocimiento, "KQZ4");
    EXPECT_EQ(guias.Count(), 4);
}

TEST(TGuias, NewGuideIsEmptyWithItsOwnLines) {
    TGuias guias;
    TGuia& first = guias.Agrego("KQZ1");
    first.ListaMercaderias.add().descripcion = "LIBROS";
    first.ListaPagos.add().FormaPago = "TC";
    TGuia& g = guias.Add();
    EXPECT_EQ(g.id, 0);
    EXPECT_EQ(g.PesoBruto, 0);
    EXPECT_EQ(g.TipoEnvio, 0);
    EXPECT_TRUE(g.Conocimiento.empty());
    EXPECT_EQ(g.ListaMercaderias.Count(), 0);
    EXPECT_EQ(g.ListaPagos.Count(), 0);
    EXPECT_NE(&g.ListaMercaderias, &first.ListaMercaderias);
    EXPECT_EQ(first.ListaMercaderias.Count(), 1);
    EXPECT_THROW(guias.Get_item(2), std::out_of_range);
    EXPECT_THROW(guias.Get_item(-1), std::out_of_range);

    guias.Clear();
    EXPECT_EQ(guias.Count(), 0);
    EXPECT_EQ(guias.Agrego("KQZ1").ListaMercaderias.Count(), 0);  // a fresh guide after emptying
}

TEST(TGuias, GoodsAndPaymentLinesKeepTheirOrder) {
    TGuia g;
    for (int i = 1; i <= 3; ++i) {
        TMercaderia& m = g.ListaMercaderias.add();
        m.idMercaderia = i;
        m.descripcion = "ITEM " + std::to_string(i);
    }
    TPago& p = g.ListaPagos.add();
    p.FormaPago = "TC";
    p.Emisor = "VISA";
    p.Tarjeta = "CRED";
    ASSERT_EQ(g.ListaMercaderias.Count(), 3);
    int expected = 1;
    for (const TMercaderia& m : g.ListaMercaderias) EXPECT_EQ(m.idMercaderia, expected++);
    EXPECT_EQ(g.ListaMercaderias.get_item(2).descripcion, "ITEM 3");
    EXPECT_EQ(g.ListaMercaderias.get_item(0).moneda, 0);
    EXPECT_EQ(g.ListaMercaderias.get_item(0).valor, 0);
    EXPECT_EQ(g.ListaPagos.get_item(0).Emisor, "VISA");
    EXPECT_THROW(g.ListaPagos.get_item(1), std::out_of_range);

    // A copied guide owns copies of the lines.
    TGuia copy = g;
    copy.ListaMercaderias.get_item(0).descripcion = "OTRO";
    EXPECT_EQ(g.ListaMercaderias.get_item(0).descripcion, "ITEM 1");
}

TEST(TGuias, ProrrateoPesos) {
    const struct {
        const char* cons;
        double bultos, embarque, peso, want;
    } cases[] = {
        {"KQZ1", 2, 5, 10, 4},       // 2 of 5 pieces
        {"KQZ2", 5, 5, 12.5, 12.5},  // all the pieces keep the weight
        {"KQZ3", 3, 7, 0, 0},        // no weight stays 0
        {"KQZ4", 1, 3, 1, 1.0 / 3},  // no rounding
        {"KQZ5", 2, 0, 8, 8},        // shipment count missing: kept, and reported
        {"KQZ6", 0, 0, 0, 0},       {"KQZ7", 2, NAN, 9, 9},
    };
    TGuias guias;
    for (const auto& c : cases) {
        TGuia& g = guias.Agrego(c.cons);
        g.Bultos = c.bultos;
        g.BultosEmbarque = c.embarque;
        g.PesoBruto = c.peso;
    }
    const std::vector<std::string> skipped = guias.prorrateo_pesos();
    for (int i = 0; i < guias.Count(); ++i) {
        EXPECT_DOUBLE_EQ(guias.Get_item(i).PesoBruto, cases[i].want) << cases[i].cons;
        EXPECT_TRUE(std::isfinite(guias.Get_item(i).PesoBruto));
    }
    EXPECT_EQ(skipped, (std::vector<std::string>{"KQZ5", "KQZ6", "KQZ7"}));
}

}  // namespace
}  // namespace kalma
