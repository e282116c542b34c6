/*
 * Tests the places catalog T_lugares on every engine. Each test builds a LUGARES table of
 * countries (the rows with lugar '000') and of places, then checks how the catalog turns free text
 * into a "country place" code. As it resolves text, the catalog learns references into REF_LUGAR,
 * and the tests check the answer and also the REF_LUGAR rows left behind. Several checks repeat a
 * lookup on a second catalog over the same connection, so the answer must come from the database
 * and not from the first catalog's memory. REF_LUGAR is made by CrearTablas, unless a case creates
 * it with its own widths or constraints.
 */
#include "catalogs/Lugares.h"

#include <gtest/gtest.h>

#include <QString>
#include <set>

#include "app/core/BaseCourier.h"
#include "data/DatabaseError.h"
#include "support/TestDatabase.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// A few countries and places; Brazil also has a location MVD. REF_LUGAR as the catalog makes it, unless
// the case gives its own statement.
void creoLugares(TestDatabase& t, const std::string& refLugar = "") {
    // Only country rows carry CodPais and codigo. Place rows leave both null.
    t.exec(
        "create table LUGARES (pais varchar(2), lugar varchar(3), nombre varchar(100), CodPais integer, "
        "codigo integer)");
    // BR and ZZ have no '000' row, so their places have no country. Later cases rely on this for
    // "Desconocido", for names without a country and for a country code of 0.
    const char* filas[] = {
        "'UY','000','URUGUAY',858,858",          "'UY','MVD','MONTEVIDEO',null,null",
        "'UY','PDP','PUNTA DEL ESTE',null,null", "'AR','000','ARGENTINA',32,32",
        "'AR','EZE','EZEIZA',null,null",         "'BR','MVD','MVD DE BRASIL',null,null",
        "'ZZ','ABC','SIN PAIS',null,null",
    };
    for (const char* f : filas)
        t.exec(std::string("insert into LUGARES (pais,lugar,nombre,CodPais,codigo) values (") + f + ")");
    // An empty statement lets the catalog create REF_LUGAR. Any other statement replaces that
    // step, so a case can narrow a column or add a check constraint.
    if (refLugar.empty())
        T_lugares(&t.conn(), &t.conn()).CrearTablas();
    else
        t.exec(refLugar);
}

// Each row arrives as "codigo|lugar|nombre". A set makes the comparison ignore row order.
std::set<std::string> referencias(TestDatabase& t) {
    const auto v = t.rows("select codigo, lugar, nombre from REF_LUGAR");
    return {v.begin(), v.end()};
}

// Every test gets a fresh database for the engine it is instantiated with. The catalog is built
// only after the tables exist.
class Lugares : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        creoLugares(*t);
        l = std::make_unique<T_lugares>(&t->conn(), &t->conn());
    }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<T_lugares> l;
};

}  // namespace

// Each step runs on what the steps before it learned.
TEST_P(Lugares, ResolvesEveryOutsideFormAndLearnsOneOutsideReferencePerPlace) {
    // Each step gives the text asked, the code expected and the whole REF_LUGAR contents
    // afterwards. A place keeps its self-reference (code equal to place) and at most one outside
    // reference. For example, " UY  MVD" is stored cut to " UY  M" and takes the place of "UYMVD",
    // while "UY MVD|UY MVD|MONTEVIDEO" stays.
    const struct {
        const char* texto;
        const char* codigo;
        std::set<std::string> despues;
    } pasos[] = {
        {"", "", {}},
        {"UY MVD", "UY MVD", {"UY MVD|UY MVD|MONTEVIDEO"}},
        {"UYMVD", "UY MVD", {"UY MVD|UY MVD|MONTEVIDEO", "UYMVD|UY MVD|MONTEVIDEO"}},
        // A code of another place leaves the first one's reference alone.
        {"AREZE",
         "AR EZE",
         {"UY MVD|UY MVD|MONTEVIDEO", "UYMVD|UY MVD|MONTEVIDEO", "AREZE|AR EZE|EZEIZA",
          "AR EZE|AR EZE|EZEIZA"}},
        // A new outside code of a place replaces its earlier one.
        {"PDP",
         "UY PDP",
         {"UY MVD|UY MVD|MONTEVIDEO", "UYMVD|UY MVD|MONTEVIDEO", "AREZE|AR EZE|EZEIZA",
          "AR EZE|AR EZE|EZEIZA", "PDP|UY PDP|PUNTA DEL ESTE", "UY PDP|UY PDP|PUNTA DEL ESTE"}},
        {" UY  MVD",
         "UY MVD",
         {" UY  M|UY MVD|MONTEVIDEO", "UY MVD|UY MVD|MONTEVIDEO", "AREZE|AR EZE|EZEIZA",
          "AR EZE|AR EZE|EZEIZA", "PDP|UY PDP|PUNTA DEL ESTE", "UY PDP|UY PDP|PUNTA DEL ESTE"}},
        // Anything after the fifth character is ignored; an unknown place records nothing.
        {"AREZEXYZ",
         "AR EZE",
         {" UY  M|UY MVD|MONTEVIDEO", "UY MVD|UY MVD|MONTEVIDEO", "AREZEX|AR EZE|EZEIZA",
          "AR EZE|AR EZE|EZEIZA", "PDP|UY PDP|PUNTA DEL ESTE", "UY PDP|UY PDP|PUNTA DEL ESTE"}},
        {"UY XXX",
         "",
         {" UY  M|UY MVD|MONTEVIDEO", "UY MVD|UY MVD|MONTEVIDEO", "AREZEX|AR EZE|EZEIZA",
          "AR EZE|AR EZE|EZEIZA", "PDP|UY PDP|PUNTA DEL ESTE", "UY PDP|UY PDP|PUNTA DEL ESTE"}},
        {"QQQ",
         "",
         {" UY  M|UY MVD|MONTEVIDEO", "UY MVD|UY MVD|MONTEVIDEO", "AREZEX|AR EZE|EZEIZA",
          "AR EZE|AR EZE|EZEIZA", "PDP|UY PDP|PUNTA DEL ESTE", "UY PDP|UY PDP|PUNTA DEL ESTE"}},
    };
    // The contents must be the same after the fresh catalog asks again. So the fresh catalog finds
    // the learned reference and does not record or rewrite anything.
    for (const auto& p : pasos) {
        EXPECT_EQ(l->doy_cod_lugar(p.texto), p.codigo) << "[" << p.texto << "]";
        EXPECT_EQ(referencias(*t), p.despues) << "[" << p.texto << "]";
        // A second catalog, which has nothing in memory, answers the same from the database.
        EXPECT_EQ(T_lugares(&t->conn(), &t->conn()).doy_cod_lugar(p.texto), p.codigo)
            << "[" << p.texto << "]";
        EXPECT_EQ(referencias(*t), p.despues) << "[" << p.texto << "] otra vez";
    }
}

// A bare place code is looked up only in the given country, so EZE asked in UY is not found.
TEST_P(Lugares, ABareCodeIsSoughtInTheCountryAsked) {
    EXPECT_EQ(l->doy_cod_lugar("MVD", "BR"), "BR MVD");
    EXPECT_EQ(l->doy_cod_lugar("MVD", "UY"), "UY MVD");
    EXPECT_EQ(l->doy_cod_lugar("EZE", "UY"), "");
    // A reference learned for another country is not an answer there.
    EXPECT_EQ(l->doy_cod_lugar("MVD", "BR"), "BR MVD");
    // An empty country searches every country by name. A country's own '000' row, such as URUGUAY,
    // is never answered as a place.
    EXPECT_EQ(l->doy_iso_de_lugar_por_nombre("MONTEVIDEO", ""), "UY MVD");
    EXPECT_EQ(l->doy_iso_de_lugar_por_nombre("MONTEVIDEO", "AR"), "");
    EXPECT_EQ(l->doy_iso_de_lugar_por_nombre("URUGUAY", ""), "");
}

// A reference longer than its column is kept cut to it; the same text is then found, not learned again
// (which would replace the name that the reference holds).
TEST_P(Lugares, AReferenceCutToItsColumnIsFoundAgain) {
    // Dashes keep the text from resolving. The blank in "UYMVD 1" does not.
    EXPECT_EQ(l->doy_cod_lugar("UY-MVD-1"), "");
    EXPECT_EQ(l->doy_cod_lugar("UYMVD 1"), "UY MVD");
    // The outside reference is the only row whose code differs from its place. Its code is "UYMVD
    // 1" cut to six characters.
    EXPECT_EQ(t->scalar("select codigo from REF_LUGAR where codigo<>lugar"), "UYMVD ");
    // The marked name lets the check below tell a found row from a row learned again, because
    // learning again would rewrite the name.
    t->exec("update REF_LUGAR set nombre='MARCA' where codigo='UYMVD '");
    T_lugares otro(&t->conn(), &t->conn());
    EXPECT_EQ(otro.doy_cod_lugar("UYMVD 1"), "UY MVD");
    EXPECT_EQ(t->scalar("select nombre from REF_LUGAR where codigo='UYMVD '"), "MARCA");
}

// The removal of the place's other reference and the insert of the new one go together.
TEST_P(Lugares, LearningAReferenceIsOneTransaction) {
    // This database's REF_LUGAR forbids the code 'UYMVD'. Inserting that reference therefore fails
    // after the old reference of the place has been removed.
    TestDatabase otra(GetParam());
    creoLugares(otra,
                "create table REF_LUGAR (codigo varchar(6), lugar varchar(6), nombre varchar(100), "
                "check (codigo <> 'UYMVD'))");
    T_lugares lugares(&otra.conn(), &otra.conn());
    // "MVD" resolves to UY, because BR MVD is not its country's... it leaves the self-reference
    // and the outside reference MVD, two rows in all.
    EXPECT_EQ(lugares.doy_cod_lugar("MVD"), "UY MVD");
    EXPECT_THROW(lugares.doy_cod_lugar("UYMVD"), DatabaseError);
    // The MVD row survives the failed insert, so its removal was rolled back together with it.
    EXPECT_EQ(otra.scalar("select lugar from REF_LUGAR where codigo='MVD'"), "UY MVD");
    EXPECT_THROW(lugares.alta_referencia("UYMVD", "UY MVD", "MONTEVIDEO"), DatabaseError);
    // Only the self-reference and MVD remain after the direct call also fails.
    EXPECT_EQ(otra.scalar("select count(*) from REF_LUGAR"), "2");
}

// A database whose REF_LUGAR keeps names of 40 characters still learns places with longer names.
TEST_P(Lugares, ANameWiderThanTheReferenceColumnIsCut) {
    TestDatabase otra(GetParam());
    // Here the name column holds 40 characters. The Punta del Este name is set to 54 characters
    // below.
    creoLugares(otra, "create table REF_LUGAR (codigo varchar(6), lugar varchar(6), nombre varchar(40))");
    const std::string largo = "ISLAS GEORGIAS DEL SUR Y SANDWICH DEL SUR (TERRITORIO)";
    otra.exec("update LUGARES set nombre='" + largo + "' where pais='UY' and lugar='PDP'");
    T_lugares lugares(&otra.conn(), &otra.conn());
    EXPECT_EQ(lugares.doy_cod_lugar("UYPDP"), "UY PDP");
    // The learned name is the first 40 characters of the longer name. The name is plain ASCII, so
    // bytes and characters agree.
    EXPECT_EQ(otra.scalar("select nombre from REF_LUGAR where codigo='UYPDP'"), largo.substr(0, 40));
}

TEST_P(Lugares, LookupsAnswerTheirNotFoundValues) {
    // Learning UYMVD first gives the lookups by reference something to find.
    l->doy_cod_lugar("UYMVD");
    // Starting from -1 proves that the call writes the count. MVD exists in UY and in BR, so
    // either code may come back.
    int ocurrencias = -1;
    const std::string porLugar = l->doy_iso_por_lugar("MVD", ocurrencias);
    EXPECT_EQ(ocurrencias, 2);
    EXPECT_TRUE(porLugar == "UY MVD" || porLugar == "BR MVD") << porLugar;
    // Not found leaves an empty code and resets the count to 0.
    EXPECT_EQ(l->doy_iso_por_lugar("XXX", ocurrencias), "");
    EXPECT_EQ(ocurrencias, 0);
    // The braced list runs its calls in order. So the doy_nombre call on LUGARES has already
    // recorded its self-reference when the check after the loop runs, and alta_referencia runs
    // before the lookup of ZABC. The place name is joined to its country's name, unless the
    // country has no '000' row. esta_lugar("UY PDP") is 0, so none of the earlier lookups of Punta
    // del Este recorded a reference.
    const struct {
        const char* que;
        std::string obtenido, esperado;
    } casos[] = {
        {"doy_nombre por referencia", l->doy_nombre("UY", "MVD"), "MONTEVIDEO"},
        {"doy_nombre de LUGARES", l->doy_nombre("AR", "EZE"), "EZEIZA"},
        {"doy_nombre ausente", l->doy_nombre("AR", "XXX"), ""},
        {"doy_nombre_por_codigo_ref", l->doy_nombre_por_codigo_ref("UYMVD"), "MONTEVIDEO - URUGUAY"},
        {"doy_nombre_por_codigo_ref sin pais",
         (l->alta_referencia("ZABC", "ZZ ABC", "SIN PAIS"), l->doy_nombre_por_codigo_ref("ZABC")),
         "SIN PAIS"},
        {"doy_nombre_por_codigo_ref ausente", l->doy_nombre_por_codigo_ref("NADA"), ""},
        {"doy_cod_por_nombre", l->doy_cod_por_nombre("URUGUAY", "PUNTA DEL ESTE"), "UY PDP"},
        {"doy_cod_por_nombre de otro pais", l->doy_cod_por_nombre("ARGENTINA", "MONTEVIDEO"), ""},
        {"doy_cod_externo", l->doy_cod_externo("URUGUAY", "MONTEVIDEO"), "UYMVD"},
        {"doy_cod_externo sin referencia", l->doy_cod_externo("URUGUAY", "PUNTA DEL ESTE"), "UY PDP"},
        {"doy_cod_pais", std::to_string(l->doy_cod_pais("uy MVD")), "858"},
        {"doy_cod_pais ausente", std::to_string(l->doy_cod_pais("BR")), "0"},
        {"doy_ISO_por_Codigo_pais", l->doy_ISO_por_Codigo_pais(32), "AR"},
        {"doy_ISO_por_Codigo_pais ausente", l->doy_ISO_por_Codigo_pais(76), ""},
        {"doyPaisPorNombre", l->doyPaisPorNombre("EZEIZA"), "AR"},
        {"doyPaisPorNombre con comilla", l->doyPaisPorNombre("O'HIGGINS"), ""},
        {"doy_iso_por_ciudad", l->doy_iso_por_ciudad("PUNTA DEL ESTE"), "UY PDP"},
        {"doy_iso_por_ciudad ausente", l->doy_iso_por_ciudad("ROMA"), ""},
        {"existe_iso", std::to_string(l->existe_iso("AR EZE")), "1"},
        {"existe_iso ausente", std::to_string(l->existe_iso("AR MVD")), "0"},
        {"nombre_del_pais", l->nombre_del_pais("AR"), "ARGENTINA"},
        {"nombre_del_pais sin fila 000", l->nombre_del_pais("BR"), "Desconocido"},
        {"esta_lugar", std::to_string(l->esta_lugar("UYMVD")), "1"},
        {"esta_lugar ausente", std::to_string(l->esta_lugar("UY PDP")), "0"},
        {"nombre_extendido", l->nombre_extendido("UY MVD"), "MONTEVIDEO"},
    };
    for (const auto& c : casos) EXPECT_EQ(c.obtenido, c.esperado) << c.que;
    // doy_nombre from LUGARES left the place's self-reference.
    EXPECT_EQ(t->scalar("select nombre from REF_LUGAR where codigo='AR EZE' and lugar='AR EZE'"), "EZEIZA");
    // Once the outside reference is removed, doy_cod_externo falls back to the plain code.
    l->eliminarReferencia("UY MVD", "MONTEVIDEO", "UYMVD");
    EXPECT_EQ(l->doy_cod_externo("URUGUAY", "MONTEVIDEO"), "UY MVD");
    // A text that names no place is found once it is recorded as a reference.
    EXPECT_EQ(l->doy_cod_lugar("NADA"), "");
    EXPECT_EQ(l->doy_cod_lugar("NADA"), "");
    l->alta_referencia("NADA", "UY PDP", "PUNTA DEL ESTE");
    EXPECT_EQ(l->doy_cod_lugar("NADA"), "UY PDP");
    // A reference removed is learned again from LUGARES.
    EXPECT_EQ(l->doy_cod_lugar("UYMVD"), "UY MVD");
    EXPECT_TRUE(l->esta_lugar("UYMVD"));
}

TEST_P(Lugares, Fills) {
    // An empty combo has nothing selected. With exactly one item that item is selected, and with
    // three nothing is.
    ComboModel c;
    l->cargo_combo(c);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.itemIndex, -1);
    l->alta_referencia("", "UY MVD", "");
    l->cargo_combo(c);
    ASSERT_EQ(c.count(), 1);
    EXPECT_EQ(c.items[0].text, "UY MVD");
    EXPECT_EQ(c.itemIndex, 0);
    l->doy_cod_lugar("AREZE");
    l->cargo_combo(c);
    EXPECT_EQ(c.count(), 3);
    EXPECT_EQ(c.itemIndex, -1);

    // Each fill replaces what the combo held, so an unknown country leaves it empty. The country
    // list has UY and AR. The place list has the five non-country rows, BR MVD among them.
    l->cargo_lugar_por_pais("URUGUAY", c);
    ASSERT_EQ(c.count(), 2);
    EXPECT_EQ(c.items[0].text, "MONTEVIDEO");
    EXPECT_EQ(c.items[1].text, "PUNTA DEL ESTE");
    l->cargo_lugar_por_pais("NARNIA", c);
    EXPECT_EQ(c.count(), 0);
    l->cargo_paises(c);
    EXPECT_EQ(c.count(), 2);
    l->cargo_lugar(c);
    EXPECT_EQ(c.count(), 5);
    EXPECT_NE(c.indexOf("BR MVD"), -1);

    ListModel lista;
    // listoCodigoDescripcion appends: two calls give 14 rows from the 7 LUGARES rows, starting
    // with AR 000. Begin and end of update stay balanced.
    l->listoCodigoDescripcion(lista);
    l->listoCodigoDescripcion(lista);
    ASSERT_EQ(lista.count(), 14);
    EXPECT_EQ(lista.rows[0].caption, "AR 000");
    EXPECT_EQ(lista.rows[0].subItems, std::vector<std::string>{"ARGENTINA"});
    EXPECT_EQ(lista.updateDepth, 0);
    // cargoLugarPorPais replaces the list with UY's two places.
    l->cargoLugarPorPais("UY", lista);
    ASSERT_EQ(lista.count(), 2);
    // Of the three REF_LUGAR rows at this point, only AREZE is listed. Its caption is the place
    // name, followed by the place and the reference code.
    l->listoReferencias(lista);
    ASSERT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.rows[0].caption, "EZEIZA");
    EXPECT_EQ(lista.rows[0].subItems, (std::vector<std::string>{"AR EZE", "AREZE"}));

    l->cargo_lista_por_texto(" DE ", lista);  // two characters once trimmed: the list stays
    EXPECT_EQ(lista.count(), 1);
    // A match lists the place name, then its code, then its country name. BR has no country row,
    // so "MVD DE" shows "Desconocido".
    l->cargo_lista_por_texto("PUNTA", lista);
    ASSERT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.rows[0].caption, "PUNTA DEL ESTE");
    EXPECT_EQ(lista.rows[0].subItems, (std::vector<std::string>{"UY PDP", "URUGUAY"}));
    l->cargo_lista_por_texto("MVD DE", lista);
    ASSERT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.rows[0].subItems, (std::vector<std::string>{"BR MVD", "Desconocido"}));
}

TEST_P(Lugares, CreatingTheReferencesTwiceFails) {
    // SetUp has already created REF_LUGAR through CrearTablas, so a second creation throws.
    EXPECT_THROW(l->CrearTablas(), DatabaseError);
}

// On the database `kalma base crear` makes: every country, the longest names included, is named and
// learned whole.
TEST_P(Lugares, ProvisionedPlacesHoldTheirLongestNames) {
    // This runs on a fully provisioned database instead of the small table above.
    TestDatabase base(GetParam());
    provisiono_base(base.conn());
    T_lugares lugares(&base.conn(), &base.conn());
    std::vector<std::string> largos;
    for (const auto& fila : base.rows("select pais, nombre from LUGARES where lugar='000'"))
        if (QString::fromStdString(fila).size() > 43) largos.push_back(fila);
    ASSERT_GE(largos.size(), 3u);
    for (const auto& fila : largos) {
        const std::string pais = fila.substr(0, 2);
        // The name is read whole. Learning "XX000" resolves to "XX 000" and stores the whole name
        // in REF_LUGAR.
        EXPECT_EQ(lugares.doy_nombre(pais, "000"), fila.substr(3)) << fila;
        EXPECT_EQ(lugares.doy_cod_lugar(pais + "000"), pais + " 000");
        EXPECT_EQ(base.scalar("select nombre from REF_LUGAR where codigo='" + pais + "000'"), fila.substr(3));
    }
    EXPECT_EQ(lugares.doy_cod_lugar("UYMVD"), "UY MVD");
    EXPECT_EQ(lugares.doy_cod_pais("UY"), 858);
}

// The suite runs once per engine in engines(), and each run is named by engineLabel.
INSTANTIATE_TEST_SUITE_P(Motores, Lugares, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return engineLabel(info.param); });
