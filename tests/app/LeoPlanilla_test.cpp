// Reading courier manifests into guides and the list, against the shared catalogs of a provisioned database.
#include "app/core/LeoPlanilla.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/LectorGuias.h"
#include "data/DatabaseError.h"
#include "records/Configuracion.h"
#include "records/Conocimiento.h"
#include "services/Errors.h"
#include "services/Models.h"
#include "support/AvanceDePrueba.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"
#include "support/XlsxFixture.h"

namespace kalma {
namespace {

using fixture::Cell;
using test::TempDir;

// One workbook row by column number (1 = A); columns not named are blank.
struct Fila {
    std::map<int, Cell> celdas;
    Fila() = default;
    Fila(std::initializer_list<std::pair<const int, Cell>> c) : celdas(c) {}
};

fixture::Rows hoja(const std::vector<Fila>& filas) {
    fixture::Rows rows;
    // The heading row becomes workbook row 1, so the first Fila passed in is row 2. That is why
    // the second Fila is "fila 3" in the warnings and findings below. Each Fila is padded to 36
    // blank cells and its column numbers must lie in 1..36.
    rows.emplace_back(std::vector<Cell>(36, Cell("titulo")));  // the heading row, never read
    for (const Fila& f : filas) {
        std::vector<Cell> row(36);
        for (const auto& [col, cell] : f.celdas) row[static_cast<size_t>(col - 1)] = cell;
        rows.push_back(std::move(row));
    }
    return rows;
}

// A provisioned courier database with the shared catalogs on it, on each engine.
class LeoPlanillaTest : public ::testing::TestWithParam<test::Engine> {
  protected:
    // A fresh database is made and provisioned for each engine before Compartidos is built on its
    // connection. Building Compartidos first would leave its catalogs and configuration without
    // tables to read, as the last test of this file shows.
    void SetUp() override {
        db_ = std::make_unique<test::TestDatabase>(GetParam());
        test::provisiono(*db_);
        compartidos_ = std::make_unique<Compartidos>(db_->conn());
    }

    // Writes the rows to a workbook and reads it with the given manifest type and date.
    ResultadoLectura leo(const std::vector<Fila>& filas, int tipo = kIngreso, TDateTime fecha = 0) {
        // The counter gives each call its own file (m0.xlsx, m1.xlsx, ...), so several reads in
        // one test never share a path.
        const std::string path = dir_.file("m" + std::to_string(n_++) + ".xlsx");
        if (!fixture::writeXlsx(path, hoja(filas))) throw std::runtime_error("no fixture");
        Lectura l;
        l.tipo = tipo;
        l.fecha = fecha;
        // guias_, lista_ and status_ persist between calls. Each successful read replaces what the
        // previous one left in them, which the per-case counts in ColumnTreatment and the emptied
        // list in AWorkbookWithoutGuidesSaysSoInTheStatus rely on.
        return leo_planilla(*compartidos_, path, l, guias_, lista_, status_);
    }
    // Returns a reference into guias_, not a copy, so AFailedReadKeepsThePreviousRead can compare
    // addresses across reads.
    const TGuia& guia(int i) { return guias_.Get_item(i); }

    TempDir dir_;
    int n_ = 0;
    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<Compartidos> compartidos_;
    TGuias guias_;
    ListModel lista_;
    std::string status_;
};

// A key, a shipment of `bultos` pieces weighing `peso`, and a value in dollars.
Fila envio(const char* clave, double bultos, double peso, double valor) {
    // Column 2 is the key, 21 the pieces of the whole shipment (U), 25 the weight (Y), 23 the
    // value (W), 24 the currency and 9 the country of loading.
    return Fila{{2, clave}, {21, bultos}, {25, peso}, {23, valor}, {24, "USD"}, {9, "US"}};
}

// All three rows carry key "123" in column 2, so column 1's "X" is ignored and they join into one
// guide. Names, phones, addresses and value come from the last row, while the goods text and birth
// date come from the first row that has one.
TEST_P(LeoPlanillaTest, RowsOfOneBillMakeOneGuideWithTheLastRowsValues) {
    std::vector<Fila> filas;
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        filas.push_back(Fila{{1, "X"},
                             {2, "123"},
                             {3, "Remitente " + n},
                             {4, "Tel " + n},
                             {6, "Calle " + n},
                             {7, "Nro " + n},
                             {12, "Consig " + n},
                             {13, "CTel " + n},
                             {15, "Av " + n},
                             {16, "Apto " + n},
                             {21, 4.0 + i},
                             {22, i == 1 ? "" : "Desc " + n},
                             {23, 100.0 * i},
                             {24, "USD"},
                             {25, 10.0 * i},
                             {28, "Doc " + n},
                             {32, "TC" + n},
                             {31, "ISS" + n},
                             {30, "CARD" + n},
                             {35, i},
                             {29, i == 1 ? "" : "1990010" + n}});
    }
    // Both key columns are empty here, so the read ends at this row, which is workbook row 5.
    filas.push_back(Fila{{1, ""}, {2, ""}, {3, "stop"}});
    filas.push_back(Fila{{2, "999"}});  // after the first row without keys: never read, but said
    const ResultadoLectura r = leo(filas);

    EXPECT_EQ(r.filas, 3);
    // The one row counted is the keyed row after the stop; the "stop" text in column 3 of row 5
    // does not make it a data row.
    EXPECT_EQ(r.avisos, std::vector<std::string>{"La lectura se detuvo en la fila 5 (vacía); hay 1 filas con "
                                                 "datos después que no se leyeron"});
    ASSERT_EQ(guias_.Count(), 1);
    const TGuia& g = guia(0);
    EXPECT_EQ(g.Conocimiento, "KQZ123");
    // Bultos counts the guide's rows (3); BultosEmbarque is the last row's column 21, 4 + 3 = 7.
    EXPECT_EQ(g.Bultos, 3);
    EXPECT_EQ(g.BultosEmbarque, 7);
    // Worked proration: the last row's weight 30 is scaled by rows over shipment pieces, 30 × 3 /
    // 7 ≈ 12.857.
    EXPECT_DOUBLE_EQ(g.PesoBruto, 30.0 * 3 / 7);
    EXPECT_EQ(g.Valor, 300);
    EXPECT_EQ(g.RemitenteNombre, "Remitente 3");
    EXPECT_EQ(g.RemitenteTelefono, "Tel 3");
    EXPECT_EQ(g.RemitenteDireccion, "Calle 3 Nro 3");
    EXPECT_EQ(g.ConsignatarioNombre, "Consig 3");
    EXPECT_EQ(g.ConsignatarioTelefono, "CTel 3");
    EXPECT_EQ(g.ConsignatarioDireccion, "Av 3 Apto 3");
    EXPECT_EQ(g.NumeroCons, "Doc 3");
    EXPECT_EQ(g.Mercaderias, "Desc 2");  // the first non-empty description
    // Row 1's birth date is empty, so row 2's "19900102" is taken and row 3's is ignored.
    EXPECT_EQ(g.FechaNacimientoCons, "19900102");
    // None of these rows fills a column that supplies Descarga or TipoBulto, so both values come
    // from the reader itself.
    EXPECT_EQ(g.Descarga, "UY MVD");
    EXPECT_EQ(g.TipoBulto, "PCS");
    EXPECT_EQ(g.nombre_archivo, "");
    ASSERT_EQ(g.ListaMercaderias.Count(), 3);
    ASSERT_EQ(g.ListaPagos.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        // Each row with an identifier in column 35 adds a goods line, in row order. Its moneda
        // stays 0 even though column 24 says "USD".
        EXPECT_EQ(g.ListaMercaderias.get_item(i).idMercaderia, i + 1);
        EXPECT_EQ(g.ListaMercaderias.get_item(i).descripcion, i == 0 ? "" : "Desc " + n);
        EXPECT_EQ(g.ListaMercaderias.get_item(i).moneda, 0);
        EXPECT_EQ(g.ListaPagos.get_item(i).FormaPago, "TC" + n);
        EXPECT_EQ(g.ListaPagos.get_item(i).Emisor, "ISS" + n);
        // Card numbers are cut to four characters, so "CARD1" keeps "CARD".
        EXPECT_EQ(g.ListaPagos.get_item(i).Tarjeta, "CARD");
    }
}

// Each case: the rows of a workbook and what its first guide must hold.
struct Caso {
    // Case label, shown by SCOPED_TRACE when a check fails.
    const char* nombre;
    std::vector<Fila> filas;
    // Receives the guides left by this case's read, and runs only after it.
    std::function<void(const TGuias&)> verifico;
};

// Every case is read through the same fixture, one after another, each read replacing the guides
// and list of the case before.
TEST_P(LeoPlanillaTest, ColumnTreatment) {
    std::string enes201, tel51, largo;
    // Each "ñ" and "é" takes two bytes in UTF-8, so substr(0, 400) keeps 200 characters and
    // substr(0, 100) keeps 50. The cuts are checked in characters, not bytes.
    for (int i = 0; i < 201; ++i) enes201 += "ñ";
    for (int i = 0; i < 51; ++i) tel51 += "é";
    const std::string enes200 = enes201.substr(0, 400);
    const std::string tel50 = tel51.substr(0, 100);
    const auto g0 = [](const TGuias& g) -> const TGuia& { return g.Get_item(0); };

    const std::vector<Caso> casos = {
        {"key from column 1 when column 2 is empty",
         {Fila{{1, "123"}}, Fila{{1, "123"}, {2, ""}}, Fila{{1, "555"}, {2, "123"}}},
         [&](const TGuias& g) {
             // Column 1 supplies the key when column 2 is missing or empty. The third row's column
             // 2 "123" wins over its column 1 "555", so all three rows join one guide of 3 rows.
             ASSERT_EQ(g.Count(), 1);
             EXPECT_EQ(g0(g).Conocimiento, "KQZ123");
             EXPECT_EQ(g0(g).Bultos, 3);
         }},
        {"prefix added even when the key has it",
         {Fila{{2, "KQZ77"}}},
         [&](const TGuias& g) { EXPECT_EQ(g0(g).Conocimiento, "KQZKQZ77"); }},
        {"key trimmed, other cells keep their blanks",
         {Fila{{2, "  42 "},
               {3, " Ana  "},
               {4, " 099 "},
               {12, " Beto "},
               {22, " LIBROS "},
               {28, " 1-2 "},
               {6, "  Calle   8  "},
               {7, "  de   Julio "},
               {15, ""},
               {16, "  Solo  parte "}}},
         [&](const TGuias& g) {
             // Only the key is trimmed; the other single-column texts below keep their leading and
             // trailing blanks exactly.
             EXPECT_EQ(g0(g).Conocimiento, "KQZ42");
             EXPECT_EQ(g0(g).RemitenteNombre, " Ana  ");
             EXPECT_EQ(g0(g).RemitenteTelefono, " 099 ");
             EXPECT_EQ(g0(g).ConsignatarioNombre, " Beto ");
             EXPECT_EQ(g0(g).Mercaderias, " LIBROS ");
             EXPECT_EQ(g0(g).NumeroCons, " 1-2 ");
             // Addresses join two columns and collapse runs of blanks: "  Calle   8  " and "  de
             // Julio " become "Calle 8 de Julio". An empty column 15 leaves just "Solo parte".
             EXPECT_EQ(g0(g).RemitenteDireccion, "Calle 8 de Julio");
             EXPECT_EQ(g0(g).ConsignatarioDireccion, "Solo parte");
         }},
        {"bill numbers differ by case and trailing text",
         {Fila{{2, "abc"}}, Fila{{2, "ABC"}}, Fila{{2, "abc"}}},
         [&](const TGuias& g) {
             // Keys compare case-sensitively, so "abc" and "ABC" are two guides. The two "abc"
             // rows join although not adjacent, giving the first guide 2 rows; guides keep
             // first-seen order.
             ASSERT_EQ(g.Count(), 2);
             EXPECT_EQ(g.Get_item(0).Bultos, 2);
             EXPECT_EQ(g.Get_item(1).Conocimiento, "KQZABC");
         }},
        {"consignee from column 14 only when column 12 is empty",
         {Fila{{2, "1"}, {12, ""}, {14, "Segundo"}}, Fila{{2, "2"}, {12, " "}, {14, "Segundo"}}},
         [&](const TGuias& g) {
             // A blank " " in column 12 counts as filled, so column 14 is used only by the first
             // guide.
             EXPECT_EQ(g.Get_item(0).ConsignatarioNombre, "Segundo");
             EXPECT_EQ(g.Get_item(1).ConsignatarioNombre, " ");
         }},
        {"cuts count characters",
         {Fila{{2, "1"},
               {3, enes201},
               {12, enes201},
               {22, enes201},
               {4, tel51},
               {13, tel51},
               {6, enes201},
               {15, enes201},
               {32, "TC"},
               {31, "ÁÉÍÓÚ"},
               {30, "ñandú"},
               {35, 1}}},
         [&](const TGuias& g) {
             const TGuia& x = g0(g);
             EXPECT_EQ(x.RemitenteNombre, enes200);
             EXPECT_EQ(x.ConsignatarioNombre, enes200);
             EXPECT_EQ(x.Mercaderias, enes200);
             EXPECT_EQ(x.ListaMercaderias.get_item(0).descripcion, enes200);
             EXPECT_EQ(x.RemitenteTelefono, tel50);
             EXPECT_EQ(x.ConsignatarioTelefono, tel50);
             EXPECT_EQ(x.RemitenteDireccion, enes200);  // the joining blank falls past the cut
             EXPECT_EQ(x.ConsignatarioDireccion, enes200);
             // Issuer and card are cut to four characters, counted as characters: "ÁÉÍÓÚ" keeps
             // "ÁÉÍÓ" and "ñandú" keeps "ñand".
             EXPECT_EQ(x.ListaPagos.get_item(0).Emisor, "ÁÉÍÓ");
             EXPECT_EQ(x.ListaPagos.get_item(0).Tarjeta, "ñand");
         }},
        {"place of loading",
         {Fila{{2, "1"}, {9, "US"}, {11, "MIA"}}, Fila{{2, "2"}, {9, "US"}}, Fila{{2, "3"}, {11, "GRU"}}},
         [&](const TGuias& g) {
             // Country and place are joined with one blank. The test expects "AR EZE" when only a
             // country is given and a leading blank when only a place is given.
             EXPECT_EQ(g.Get_item(0).Embarque, "US MIA");
             EXPECT_EQ(g.Get_item(1).Embarque, "AR EZE");
             EXPECT_EQ(g.Get_item(2).Embarque, " GRU");
         }},
        {"document kind",
         {Fila{{2, "1"}, {27, "c"}}, Fila{{2, "2"}, {27, "o"}}, Fila{{2, "3"}, {27, ""}},
          Fila{{2, "4"}, {27, " C"}}, Fila{{2, "5"}, {27, "C"}}, Fila{{2, "5"}, {27, "X"}},
          Fila{{2, "6"}, {27, "O"}}, Fila{{2, "6"}, {27, ""}}},
         [&](const TGuias& g) {
             // Traced per guide: "c"→2, "o"→0, ""→4, " C"→0. Guide 5's later "X" keeps the 2 from
             // "C", and guide 6's later empty cell gives 4, so an empty kind is a value of its
             // own, not an unknown one.
             const int want[] = {2, 0, 4, 0, 2, 4};  // an unknown kind leaves the field as it was
             for (int i = 0; i < 6; ++i) EXPECT_EQ(g.Get_item(i).CodDocCons, want[i]) << i;
         }},
        {"goods lines only for identifiers of 1 or more",
         {Fila{{2, "1"}, {35, 0}}, Fila{{2, "1"}}, Fila{{2, "1"}, {35, "abc"}}, Fila{{2, "1"}, {35, "-3"}},
          Fila{{2, "1"}, {35, " 7 "}}, Fila{{2, "1"}, {35, 2.0}}},
         [&](const TGuias& g) {
             // The identifiers 0, missing, "abc" and "-3" add no line; " 7 " as text and 2.0 as a
             // number do, in row order.
             ASSERT_EQ(g0(g).ListaMercaderias.Count(), 2);
             EXPECT_EQ(g0(g).ListaMercaderias.get_item(0).idMercaderia, 7);
             EXPECT_EQ(g0(g).ListaMercaderias.get_item(1).idMercaderia, 2);
         }},
        {"payment lines only with a payment form",
         {Fila{{2, "1"}, {31, "VISA"}, {30, "1234"}}, Fila{{2, "1"}, {32, " "}, {31, "MAST"}}},
         [&](const TGuias& g) {
             // The first row has issuer and card but no column 32, so it adds no payment. A blank
             // form " " counts, and without column 30 its card is empty.
             ASSERT_EQ(g0(g).ListaPagos.Count(), 1);
             EXPECT_EQ(g0(g).ListaPagos.get_item(0).FormaPago, " ");
             EXPECT_EQ(g0(g).ListaPagos.get_item(0).Emisor, "MAST");
             EXPECT_EQ(g0(g).ListaPagos.get_item(0).Tarjeta, "");
         }},
        {"weights as text",
         {Fila{{2, "1"}, {21, 1}, {25, "12.5"}}, Fila{{2, "2"}, {21, 1}, {25, "-"}},
          Fila{{2, "3"}, {21, 1}, {25, " 3 "}}, Fila{{2, "4"}, {21, "1"}, {25, " 7e1"}}},
         [&](const TGuias& g) {
             // Each guide has one row and one shipment piece, so proration leaves the parsed
             // weight as is: "-" reads as 0 and " 7e1" as 70. The piece count may itself be text
             // ("1").
             const double want[] = {12.5, 0, 3, 70};
             for (int i = 0; i < 4; ++i) EXPECT_EQ(g.Get_item(i).PesoBruto, want[i]) << i;
         }},
        {"proration by the guide's rows",
         {envio("1", 5, 10, 1), envio("1", 5, 10, 1), envio("2", 5, 10, 1), envio("2", 5, 10, 1),
          envio("2", 5, 10, 1), envio("3", 3, 9, 1), envio("3", 3, 9, 1), envio("3", 3, 9, 1),
          envio("4", 2, 0, 1)},
         [&](const TGuias& g) {
             // Traced: guide 1 is 10 × 2/5 = 4, guide 2 is 10 × 3/5 = 6, guide 3 is 9 × 3/3 = 9,
             // and a zero weight stays 0.
             const double want[] = {4, 6, 9, 0};
             for (int i = 0; i < 4; ++i) EXPECT_EQ(g.Get_item(i).PesoBruto, want[i]) << i;
         }},
        {"date of birth from the first row that has one, dates as yyyyMMdd",
         {Fila{{2, "1"}}, Fila{{2, "1"}, {29, Cell::date(1985, 3, 9)}}, Fila{{2, "1"}, {29, "otra"}}},
         [&](const TGuias& g) { EXPECT_EQ(g0(g).FechaNacimientoCons, "19850309"); }},
        {"numbers in general form",
         {Fila{{2, 123456789012.0}, {3, 0.1 + 0.2}, {21, 1}, {23, 1234.5}}},
         [&](const TGuias& g) {
             // A number cell is written in general form: 123456789012 without an exponent, and 0.1
             // + 0.2 as "0.3", not its full binary expansion.
             EXPECT_EQ(g0(g).Conocimiento, "KQZ123456789012");
             EXPECT_EQ(g0(g).RemitenteNombre, "0.3");
             EXPECT_EQ(g0(g).Valor, 1234.5);
         }},
        {"row 2 without keys gives no guides",
         {Fila{{3, "sin clave"}}, Fila{{2, "1"}}},
         [&](const TGuias& g) { EXPECT_EQ(g.Count(), 0); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        leo(c.filas);
        c.verifico(guias_);
        // Every guide gets exactly one list row, whatever the case.
        EXPECT_EQ(lista_.count(), guias_.Count());
    }
}

TEST_P(LeoPlanillaTest, LookupsThroughTheSharedCatalogs) {
    leo({Fila{{2, "1"}, {9, "US"}, {24, "USD"}, {36, "F"}}, Fila{{2, "2"}, {9, "CN"}, {24, "usd"}, {36, "f"}},
         Fila{{2, "3"}, {9, "ZZ"}, {24, "USD "}, {36, "Q"}}, Fila{{2, "4"}, {9, " US"}, {24, "XXX"}},
         Fila{{2, "1"}, {9, "US"}, {24, "USD"}}});
    ASSERT_EQ(guias_.Count(), 4);
    // Expected codes are read straight from the provisioned catalogs, so the test does not depend
    // on their values. The country "ZZ" and " US" with a leading blank match no ISO code and give
    // 0.
    const std::string us = db_->scalar("select codpais from pais_iso_cod where pais='US'");
    const std::string cn = db_->scalar("select codpais from pais_iso_cod where pais='CN'");
    const std::string usd = db_->scalar("select codigo from MONEDAS where CodExterno='USD'");
    const std::string f = db_->scalar("select codigo from TIPO_ENVIOS where codigoDNA='F'");
    ASSERT_FALSE(us.empty());
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(guia(0).Pais, std::stoi(us));
    EXPECT_EQ(guia(1).Pais, std::stoi(cn));
    EXPECT_EQ(guia(2).Pais, 0);
    EXPECT_EQ(guia(3).Pais, 0);
    EXPECT_EQ(guia(0).moneda, std::stoi(usd));
    EXPECT_EQ(guia(1).moneda, 0);  // exact comparison: case and trailing blanks count
    EXPECT_EQ(guia(2).moneda, 0);
    EXPECT_EQ(guia(3).moneda, 0);
    EXPECT_EQ(guia(0).TipoEnvio, std::stoi(f));  // a later row without a letter keeps it
    // The lowercase letter "f" does not match the catalog's "F", and this row has no value, so no
    // type is found.
    EXPECT_EQ(guia(1).TipoEnvio, -1);
    EXPECT_EQ(guia(2).TipoEnvio, -1);  // an unknown letter is not classified by value
}

// The provisioned shipment types: ingreso 8 (value up to 200), 11 (up to 2000 and 20 kg), 12 (any); egreso 5
// (up to 2000) and 6 (any); all valid from 2000 on.
TEST_P(LeoPlanillaTest, ClassificationByManifestTypeDateValueAndProratedWeight) {
    // Each case reads a single-row workbook. Its weight is prorated by 1 row over column 21's
    // pieces before the type is chosen, so "prorated weight decides" sees 30 × 1/2 = 15 kg, which
    // is within 20.
    const struct {
        const char* nombre;
        int tipo;
        TDateTime fecha;
        Fila fila;
        int want;
    } casos[] = {
        {"small value", kIngreso, 0, envio("1", 1, 6, 130), 8},
        {"value at the upper bound", kIngreso, 0, envio("1", 1, 6, 200), 8},
        {"weight within 20 kg", kIngreso, 0, envio("1", 1, 20, 700), 11},
        {"prorated weight decides", kIngreso, 0, envio("1", 2, 30, 700), 11},
        {"heavy", kIngreso, 0, envio("1", 1, 30, 700), 12},
        {"no weight: value alone", kIngreso, 0, envio("1", 1, 0, 700), 11},
        {"egreso", kEgreso, 0, envio("1", 1, 6, 130), 5},
        {"egreso large", kEgreso, 0, envio("1", 1, 6, 5000), 6},
        {"date before every type", kIngreso, EncodeDate(1999, 6, 1), envio("1", 1, 6, 130), -1},
        {"date given", kIngreso, EncodeDate(2024, 2, 29), envio("1", 1, 6, 130), 8},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The manifest type and date from the case reach the reader through Lectura.
        leo({c.fila}, c.tipo, c.fecha);
        ASSERT_EQ(guias_.Count(), 1);
        EXPECT_EQ(guia(0).TipoEnvio, c.want);
    }
}

TEST_P(LeoPlanillaTest, GuidesWithoutShipmentPiecesKeepTheirWeightAndAreNamed) {
    // A shipment of 0 pieces, or a piece count of "n/a", leaves the weight as written and names
    // the guide. Guide "1" appears on two rows but is named once; guide "2" is prorated 8 × 1/2 =
    // 4.
    const ResultadoLectura r = leo({envio("1", 0, 7, 1), envio("2", 2, 8, 1),
                                    Fila{{2, "3"}, {21, "n/a"}, {25, 9}}, envio("1", 0, 7, 1)});
    EXPECT_EQ(r.sinProrratear, (std::vector<std::string>{"KQZ1", "KQZ3"}));
    EXPECT_EQ(guia(0).PesoBruto, 7);
    EXPECT_EQ(guia(1).PesoBruto, 4);
    EXPECT_EQ(guia(2).PesoBruto, 9);
}

TEST_P(LeoPlanillaTest, ProgressCountsRowsWhileColumnOneIsFilled) {
    const std::string path = dir_.file("p.xlsx");
    // Column 1 is filled on rows 1 and 2 only, so the announced total is 2. The steps run on to
    // all 4 keyed rows, "paso 3/2" and "paso 4/2" included, and end with "fin 4/2".
    ASSERT_TRUE(fixture::writeXlsx(path, hoja({Fila{{1, "A"}, {2, "1"}}, Fila{{1, "A"}, {2, "1"}},
                                               Fila{{2, "2"}}, Fila{{1, "A"}, {2, "3"}}})));
    test::AvanceDePrueba avance;
    Lectura l;
    l.avance = &avance;
    // Lectura carries the progress object; it is not owned by the read.
    const ResultadoLectura r = leo_planilla(*compartidos_, path, l, guias_, lista_, status_);
    EXPECT_EQ(r.filas, 4);
    EXPECT_FALSE(r.detenida);
    EXPECT_EQ(avance.llamadas, (std::vector<std::string>{"inicio 2", "paso 1/2", "paso 2/2", "paso 3/2",
                                                         "paso 4/2", "fin 4/2"}));
    // The status left after a read that found guides.
    EXPECT_EQ(status_, "Procesando Guias...");
}

TEST_P(LeoPlanillaTest, ListHasOneCheckedRowPerGuideInFirstSeenOrder) {
    // The stale row is cleared by the read, so only rows for this workbook's guides remain.
    lista_.add().caption = "stale";
    Lectura l;
    // Numeric columns of the list go through this formatter, which here shows each value times 100
    // in angle brackets.
    l.formato = [](double v) { return "<" + std::to_string(static_cast<long long>(v * 100)) + ">"; };
    const std::string path = dir_.file("l.xlsx");
    ASSERT_TRUE(fixture::writeXlsx(
        path, hoja({Fila{{2, "20"}, {3, "Rem"}, {12, "Con"}, {22, "Libros"}, {21, 4}, {25, 1234.5}},
                    Fila{{2, "10"}, {3, "R2"}, {14, "C2"}, {21, 1}, {25, 2}},
                    Fila{{2, "20"}, {3, "Rem B"}, {12, "Con B"}, {22, "Otro"}, {21, 4}, {25, 1234.5}}})));
    leo_planilla(*compartidos_, path, l, guias_, lista_, status_);
    ASSERT_EQ(lista_.count(), 2);
    EXPECT_EQ(lista_.updateDepth, 0);
    const ListRow& a = lista_.rows[0];
    EXPECT_EQ(a.caption, "KQZ20");
    // Names come from the last row of KQZ20 and the goods from its first description. "<200>" is
    // its 2 rows, and "<61725>" is 1234.5 × 2/4 = 617.25, its prorated weight.
    EXPECT_EQ(a.subItems, (std::vector<std::string>{"Rem B", "Con B", "Libros", "<200>", "<61725>"}));
    EXPECT_TRUE(a.checked);
    // data holds the guide's index in guias_, 0 for KQZ20 and 1 for KQZ10.
    EXPECT_EQ(a.data, 0);
    EXPECT_EQ(lista_.rows[1].caption, "KQZ10");
    EXPECT_EQ(lista_.rows[1].subItems[3], "<100>");
    EXPECT_EQ(lista_.rows[1].data, 1);

    // The command line's form, whatever the locale.
    listo_guias(guias_, lista_);
    // Relisting without a formatter writes two decimals with a point.
    EXPECT_EQ(lista_.rows[0].subItems[3], "2.00");
    EXPECT_EQ(lista_.rows[0].subItems[4], "617.25");
}

// A number cell that holds more than a number, or a number that comes out infinite, is a finding of its own
// guide, naming row, column and text: that guide is listed unchecked and cannot be checked; the others are
// read as usual.
TEST_P(LeoPlanillaTest, ACellThatHoldsMoreThanANumberIsAFindingOfItsOwnGuide) {
    // Each keyed row is a guide of its own, workbook rows 2 to 10. KQZ80 reads two valid numbers,
    // but 1e300 × 1 / 1e-300 overflows to infinity, so its finding names no row.
    leo({envio("10", 1, 5, 10), Fila{{2, "20"}, {21, 1}, {25, "kg 3"}, {23, "130 USD"}},
         Fila{{2, "30"}, {21, "2 cajas"}, {25, 2}, {35, "1.5"}}, Fila{{2, "40"}, {21, 1}, {23, "1e999"}},
         Fila{{2, "50"}, {21, 1}, {25, "0x10"}}, Fila{{2, "60"}, {21, 1}, {25, "45.5abc"}},
         Fila{{2, "70"}, {21, 1}, {23, "-inf"}}, Fila{{2, "80"}, {21, 1e-300}, {25, 1e300}},
         envio("90", 1, 7, 20)});
    ASSERT_EQ(guias_.Count(), 9);
    const std::vector<std::vector<std::string>> errores = {
        {},
        {"fila 3, columna W (valor): «130 USD» no es un número",
         "fila 3, columna Y (peso): «kg 3» no es un número"},
        {"fila 4, columna AI (línea de mercadería): «1.5» no es un número",
         "fila 4, columna U (bultos del embarque): «2 cajas» no es un número"},
        {"fila 5, columna W (valor): «1e999» no es un número"},
        {"fila 6, columna Y (peso): «0x10» no es un número"},
        {"fila 7, columna Y (peso): «45.5abc» no es un número"},
        {"fila 8, columna W (valor): «-inf» no es un número"},
        {"el peso (columna Y, prorrateado con los bultos del embarque de la columna U) no da un número "
         "finito"},
        {},
    };
    ASSERT_EQ(lista_.count(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(guia(i).Conocimiento);
        // Each guide's findings are listed in the order the reader makes them, which is not column
        // order (W before Y, AI before U).
        EXPECT_EQ(guia(i).errores, errores[static_cast<size_t>(i)]);
        const ListRow& row = lista_.rows[static_cast<size_t>(i)];
        EXPECT_EQ(row.checked, errores[static_cast<size_t>(i)].empty());
        EXPECT_EQ(row.checkable, errores[static_cast<size_t>(i)].empty());
    }
    // The list row's note joins the guide's findings with newlines.
    EXPECT_EQ(lista_.rows[1].note, errores[1][0] + "\n" + errores[1][1]);
    // A finding in another guide does not touch this one; KQZ90 keeps its 7 kg.
    EXPECT_EQ(guia(8).PesoBruto, 7);

    // With a limit of 2 guides, all findings of the first two are printed, each line prefixed by
    // its key. The other 5 of the 7 are only counted.
    EXPECT_EQ(mensaje_guias_con_errores(guias_, 2),
              "7 guías tienen datos que no se pueden leer y no se pueden importar hasta que se corrija la "
              "planilla y se vuelva a leer:\n"
              "  KQZ20: fila 3, columna W (valor): «130 USD» no es un número\n"
              "  KQZ20: fila 3, columna Y (peso): «kg 3» no es un número\n"
              "  KQZ30: fila 4, columna AI (línea de mercadería): «1.5» no es un número\n"
              "  KQZ30: fila 4, columna U (bultos del embarque): «2 cajas» no es un número\n"
              "  y 5 guías más.");
    // No guide with findings gives an empty message.
    EXPECT_EQ(mensaje_guias_con_errores(TGuias()), "");
}

// Numbers as clerks write them, in text cells of a workbook: decimal comma with or without thousands, and
// decimal point with thousands commas. A lone separator followed by three digits is a decimal separator,
// whichever it is: "1.234" is what a number cell of 1.234 reads as, and "1,234" is a decimal comma.
TEST_P(LeoPlanillaTest, NumbersWrittenWithADecimalCommaOrThousandsReadAsWritten) {
    const struct {
        const char* texto;
        double valor;
    } casos[] = {{"12,5", 12.5},       {"0,75", 0.75},       {"1.471,37", 1471.37},
                 {"1,234.50", 1234.5}, {"-2.000.000", -2e6}, {"1,234,567", 1234567},
                 {"1,234", 1.234},     {"1.234", 1.234},     {" 3,25 ", 3.25}};
    std::vector<Fila> filas;
    // Each text goes to both value and weight with 1 piece on 1 row, so the prorated weight must
    // equal the value read.
    for (std::size_t i = 0; i < std::size(casos); ++i)
        filas.push_back(Fila{{2, std::to_string(i)}, {21, "1"}, {23, casos[i].texto}, {25, casos[i].texto}});
    leo(filas);
    ASSERT_EQ(guias_.Count(), static_cast<int>(std::size(casos)));
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const TGuia& g = guia(static_cast<int>(i));
        EXPECT_EQ(g.Valor, casos[i].valor) << casos[i].texto;
        EXPECT_EQ(g.PesoBruto, casos[i].valor) << casos[i].texto;
        EXPECT_TRUE(g.errores.empty()) << casos[i].texto;
    }
}

// Rows with a key after the row where the read stopped are said, and so is every text cut to its column's
// length (the guide keeps the cut text, and only what it keeps is told).
TEST_P(LeoPlanillaTest, RowsLeftBehindAndTextsCutAreWarnedOf) {
    // The 230- and 231-character texts exceed the 200-character columns, and the 60-digit phone
    // exceeds 50.
    std::string largo(230, 'n'), tel(60, '9');
    const ResultadoLectura r =
        leo({Fila{{2, "1"}, {3, largo}, {22, largo}, {35, 1}},
             Fila{{2, "1"}, {3, "corto"}, {13, tel}, {22, largo}, {35, 2}},  // the last row's name is whole
             Fila{{2, "2"}, {6, std::string(150, 'a')}, {7, std::string(80, 'b')}, {14, "ñ" + largo}},
             Fila{{3, "totales"}, {25, 99}}, Fila{{2, "3"}}, Fila{}, Fila{{1, "4"}}, Fila{{25, 5}}});
    EXPECT_EQ(guias_.Count(), 2);
    EXPECT_EQ(
        r.avisos,
        (std::vector<std::string>{
            "La lectura se detuvo en la fila 5 (vacía); hay 2 filas con datos después que no se leyeron",
            "Guía KQZ1, fila 3, columna M (teléfono del consignatario): el texto tiene 60 caracteres; se "
            "toman los primeros 50",
            "Guía KQZ1, fila 2, columna V (mercadería): el texto tiene 230 caracteres; se toman los "
            "primeros 200",
            "Guía KQZ2, fila 4, columnas F y G (dirección del remitente): el texto tiene 231 caracteres; "
            "se toman los primeros 200",
            "Guía KQZ2, fila 4, columna L o N (nombre del consignatario): el texto tiene 231 caracteres; "
            "se toman los primeros 200",
        }));
    // Row 2's long name is not warned of because the guide keeps row 3's "corto", just as row 3's
    // long goods text is not warned of because the guide keeps row 2's.
    EXPECT_EQ(guia(0).RemitenteNombre, "corto");
    EXPECT_EQ(guia(0).ConsignatarioTelefono, tel.substr(0, 50));
    // 150 + 1 joining blank + 49 = 200 characters, so the cut falls inside column 7's text.
    EXPECT_EQ(guia(1).RemitenteDireccion, std::string(150, 'a') + " " + std::string(49, 'b'));

    // A workbook that ends at its last guide, or has only a totals row after it, warns of nothing.
    EXPECT_EQ(leo({envio("5", 1, 1, 1)}).avisos, std::vector<std::string>{});
    // The totals row has no key, so nothing after the last guide holds data with a key.
    EXPECT_EQ(leo({envio("5", 1, 1, 1), Fila{}, Fila{{3, "Total"}, {25, 1}}}).avisos,
              std::vector<std::string>{});
}

// A semicolon CSV saved by a decimal-comma spreadsheet: weights and values as written, to the last decimal.
TEST_P(LeoPlanillaTest, DecimalCommaCsvNumbersReadAsWritten) {
    const std::string path = dir_.file("coma.csv");
    // Builds one CSV line of 36 fields joined by ";". Indexes are zero-based, so c[1] is column 2
    // (key), c[20] pieces, c[22] value, c[24] weight and c[34] the goods identifier.
    const auto fila = [](const char* clave, const char* bultos, const char* valor, const char* peso) {
        std::vector<std::string> c(36);
        c[1] = clave, c[20] = bultos, c[22] = valor, c[24] = peso, c[34] = "1";
        std::string s;
        for (std::size_t i = 0; i < c.size(); ++i) s += (i ? ";" : "") + c[i];
        return s + "\r\n";
    };
    // The first line of 35 separators is the 36-field heading row, read past like a workbook's
    // title row.
    std::ofstream(path, std::ios::binary) << std::string(35, ';') << "\r\n"
                                          << fila("1", "1", "1.234,56", "6,24") << fila("2", "2", "10", "0,5")
                                          << fila("2", "2", "10", "0,5") << fila("3", "1", "99,9", "1.250");
    Lectura l;
    leo_planilla(*compartidos_, path, l, guias_, lista_, status_);
    ASSERT_EQ(guias_.Count(), 3);
    EXPECT_EQ(guia(0).PesoBruto, 6.24);
    EXPECT_EQ(guia(0).Valor, 1234.56);
    EXPECT_EQ(guia(1).PesoBruto, 0.5);  // two rows of a 2-piece shipment of 0.5 kg
    // Unlike a workbook text cell "1.234", which reads as 1.234, this file's "1.250" is expected
    // as 1250, while "99,9" reads as 99.9.
    EXPECT_EQ(guia(2).PesoBruto, 1250);
    EXPECT_EQ(guia(2).Valor, 99.9);
}

// A workbook whose first data row has no key holds no guide: the list is emptied and the status says so.
TEST_P(LeoPlanillaTest, AWorkbookWithoutGuidesSaysSoInTheStatus) {
    // A first read that finds a guide, so the next read has something to empty.
    leo({envio("1", 1, 5, 10)});
    status_ = "antes";
    // Row 2 lacks a key, so the keyed row after it is never read.
    leo({Fila{{3, "Remitente sin guía"}, {25, 3}}, envio("2", 1, 6, 20)});
    EXPECT_EQ(guias_.Count(), 0);
    EXPECT_EQ(lista_.count(), 0);
    EXPECT_EQ(status_, "La planilla no tiene guías");
}

// A failed read leaves the previous guides, list and status exactly as they were, and no update open.
TEST_P(LeoPlanillaTest, AFailedReadKeepsThePreviousRead) {
    leo({envio("1", 1, 5, 10), envio("2", 1, 6, 20)});
    ASSERT_EQ(guias_.Count(), 2);
    status_ = "antes";
    // The address of the first guide is kept so every later check can prove the guides were not
    // rebuilt by a failed read.
    const TGuia* first = &guia(0);

    const auto igual = [&](const char* como) {
        SCOPED_TRACE(como);
        ASSERT_EQ(guias_.Count(), 2);
        EXPECT_EQ(&guia(0), first);
        EXPECT_EQ(guia(1).Conocimiento, "KQZ2");
        // A re-prorated guide would show 6 × 1/1 again, but a changed container would change the
        // address above, so both are checked.
        EXPECT_EQ(guia(1).PesoBruto, 6);  // prorated once, not again
        ASSERT_EQ(lista_.count(), 2);
        EXPECT_EQ(lista_.rows[1].caption, "KQZ2");
        EXPECT_EQ(lista_.updateDepth, 0);
        EXPECT_EQ(status_, "antes");
    };

    // Not a workbook; a truncated zip.
    const std::string roto = dir_.file("roto.xlsx");
    // The bytes open like a zip archive but hold no workbook, so opening fails before any row.
    std::ofstream(roto) << "PK\x03\x04 esto no es una planilla";
    Lectura l;
    EXPECT_THROW(leo_planilla(*compartidos_, roto, l, guias_, lista_, status_), WorkbookError);
    igual("broken workbook");
    EXPECT_THROW(leo_planilla(*compartidos_, dir_.file("no-existe.xlsx"), l, guias_, lista_, status_),
                 WorkbookError);
    igual("missing file");

    // A failure half-way through the rows.
    struct Falla : Avance {
        int calls = 0;
        bool paso(int filas, int) override {
            ++calls;
            if (filas == 2) throw std::runtime_error("fallo");
            return true;
        }
    } falla;
    l.avance = &falla;
    const std::string bueno = dir_.file("bueno.xlsx");
    ASSERT_TRUE(
        fixture::writeXlsx(bueno, hoja({envio("7", 1, 1, 1), envio("8", 1, 1, 1), envio("9", 1, 1, 1)})));
    EXPECT_THROW(leo_planilla(*compartidos_, bueno, l, guias_, lista_, status_), std::runtime_error);
    // The read goes no further than the throwing call.
    EXPECT_EQ(falla.calls, 2);
    igual("failure in the progress callback");

    // Stopped by the caller (the user closes the window): before the first row, or after the second.
    for (const int paro : {0, 2}) {
        test::AvanceDePrueba avance(paro);
        l.avance = &avance;
        const ResultadoLectura r = leo_planilla(*compartidos_, bueno, l, guias_, lista_, status_);
        // A stopped read returns normally with detenida set but, like a throw, keeps the previous
        // guides, list and status.
        EXPECT_TRUE(r.detenida);
        EXPECT_EQ(r.filas, paro);
        EXPECT_EQ(avance.llamadas.back(), "fin " + std::to_string(paro) + "/0");  // column 1 is empty
        igual(paro == 0 ? "stopped at the start" : "stopped after two rows");
    }

    // A lookup that fails: the ISO-code table is gone.
    l.avance = nullptr;
    // Dropping the table makes the country lookup throw mid-read; the DatabaseError reaches the
    // caller with the previous read intact.
    db_->exec("DROP TABLE pais_iso_cod");
    EXPECT_THROW(leo_planilla(*compartidos_, bueno, l, guias_, lista_, status_), DatabaseError);
    igual("failed country lookup");
}

// Runs every LeoPlanillaTest case once per engine, named by the engine's label.
INSTANTIATE_TEST_SUITE_P(Motores, LeoPlanillaTest, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

// Only the two tables Compartidos reads are made. Building it creates MONEDAS with 25 rows and an
// empty PAISESR, and it keeps the connection it was given rather than a copy.
TEST(Compartidos, CreatedOnAnEmptyDatabaseTheCatalogsSetUpTheirTables) {
    test::TestDatabase db(test::Engine::SQLite);
    test::creo_tablas(db, {"OPER", "VISTASCONOC"});  // read, never made, by the shared objects
    Compartidos c(db.conn());
    EXPECT_EQ(db.scalar("select count(*) from MONEDAS"), "25");
    EXPECT_EQ(db.scalar("select count(*) from PAISESR"), "0");
    EXPECT_EQ(&c.db(), &db.conn());
}

TEST(Compartidos, WithoutTheConfigurationTablesTheRestIsMadeAndALaterLoadIsTriedAgain) {
    // The variable is saved, pointed at an empty temporary directory for the block, and restored
    // after it, so the rest of the process sees its old value.
    const char* antes = std::getenv("XDG_CONFIG_HOME");
    const std::string guardado = antes ? antes : "";
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    {
        test::TestDatabase db(test::Engine::SQLite);
        test::creo_tablas(db, {"OPER", "VISTASCONOC"});
        Compartidos c(db.conn());  // no configuration tables: the import's objects are made all the same
        // Without configuration tables, construction still succeeds, keeps a warning and throws
        // from configuracion() until a load works.
        EXPECT_NE(c.aviso_configuracion().find("No se pudo leer la configuración"), std::string::npos);
        EXPECT_THROW(c.configuracion(), DatabaseError);
        test::provisiono(db);
        db.exec("update CONFIGURACION set prefijo='KQZ', agrega_prefijo=1");
        // The configuration has not been loaded yet, so a new bill's number starts empty even
        // though the prefix is now in the table.
        c.conocimiento().inicializo();
        EXPECT_EQ(c.conocimiento().numero, "");
        // This call retries the load, which now succeeds. It clears the warning and returns the
        // same object on later calls.
        T_configuracion& conf = c.configuracion();
        EXPECT_EQ(conf.prefijo, "KQZ");
        EXPECT_EQ(c.aviso_configuracion(), "");
        EXPECT_EQ(&c.configuracion(), &conf);
        c.conocimiento().inicializo();  // a new bill's number now starts with the broker's prefix
        EXPECT_EQ(c.conocimiento().numero, "KQZ");
    }
    if (antes)
        setenv("XDG_CONFIG_HOME", guardado.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace kalma
