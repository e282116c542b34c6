// The imported bills and the manifests of an import: the imported bill on real SQLite, PostgreSQL and MariaDB
// databases (its checks against the bill record's, its save, load and deletion), the collections, their
// list views, and their XML read back by a real XML parser.
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "catalogs/Monedas.h"
#include "catalogs/TipoEnvio.h"
#include "catalogs/TiposDocumento.h"
#include "catalogs/Transportista.h"
#include "catalogs/Uc.h"
#include "data/TImpQuery.h"
#include "records/Configuracion.h"
#include "records/ConocImport.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "records/Manifiesto.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

// A bill that trips no check.
FilaConocimiento completa() {
    // Each case below starts from this row and changes only what it tests. Manifest 4 and number
    // KQZ0001 matter elsewhere: ListaDeImportacion and CargoDiceSiLoEncontroYBajaBorraTodo look
    // the stored bill up by exactly that manifest and number.
    FilaConocimiento c;
    c.manifiesto = 4;
    c.numero = "KQZ0001";
    c.NombreCons = "Ana O'Neil";
    c.CodDocCons = 2;
    c.NumeroCons = "12345672";
    c.DireccionConsig = "Av. Italia 1234";
    c.Pais = 858;
    c.embarque = "US MIA";
    c.descarga = "UY MVD";
    c.master = "369-1234 5675";
    c.NombreRemitente = "Shop Inc.";
    c.DirRemitente = "1 Main St";
    c.PesoBruto = 1.25;
    c.Bultos = 1;
    c.Descripcion = "Libros";
    c.TipoEnvio = 11;
    c.MonedaFOB = 840;
    c.ValorFOB = 30.3;
    return c;
}

// Reduces the findings to (text, state) pairs in their order, so a whole list of findings compares
// with one EXPECT_EQ; the cases below expect states 1 and 2.
std::vector<std::pair<std::string, int>> hallazgos(const T_errores_conoc& e) {
    std::vector<std::pair<std::string, int>> v;
    for (const auto& x : e) v.emplace_back(x.texto_error, x.estado);
    return v;
}

// An XML document read back by a real parser: every element's text by its path ("XML/item/numero"), in
// document order, and the NUM attribute of every element that has one. Fails the test when the document is
// not well-formed.
struct XmlLeido {
    // Each element's path and gathered text, appended when the element closes, so a child comes
    // before its parent here.
    std::vector<std::pair<std::string, std::string>> textos;
    // Each NUM attribute with its element's path, appended when the element opens, so here a
    // parent comes before its children.
    std::vector<std::pair<std::string, std::string>> nums;
    // Every text at exactly this path, in document order. An absent path gives an empty vector, so
    // tests index [0] only where the element must be present.
    std::vector<std::string> de(const std::string& ruta) const {
        std::vector<std::string> v;
        for (const auto& [r, t] : textos)
            if (r == ruta) v.push_back(t);
        return v;
    }
    // Like de, for the NUM attributes.
    std::vector<std::string> nums_de(const std::string& ruta) const {
        std::vector<std::string> v;
        for (const auto& [r, t] : nums)
            if (r == ruta) v.push_back(t);
        return v;
    }
};

// Keeps a stack of open element names and joins it with "/" to get a path. Text is gathered
// between tags and recorded when an element closes.
XmlLeido leo_xml(const std::string& documento) {
    XmlLeido leido;
    QXmlStreamReader r(QByteArray::fromStdString(documento));
    // Names of the elements open at this point, outermost first.
    std::vector<std::string> pila;
    std::string texto;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            pila.push_back(r.name().toString().toStdString());
            // Opening an element drops any text gathered before it. A parent's recorded text is
            // therefore only what follows its last child.
            texto.clear();
            if (r.attributes().hasAttribute("NUM")) {
                std::string ruta;
                // The path includes the element just pushed, e.g. "XML/item" for an item directly
                // under the root.
                for (const auto& p : pila) ruta += (ruta.empty() ? "" : "/") + p;
                leido.nums.emplace_back(ruta, r.attributes().value("NUM").toString().toStdString());
            }
        } else if (r.isCharacters()) {
            // Appended, not assigned, because the reader can report one element's text in several
            // pieces.
            texto += r.text().toString().toStdString();
        } else if (r.isEndElement()) {
            std::string ruta;
            for (const auto& p : pila) ruta += (ruta.empty() ? "" : "/") + p;
            // The stack still holds the closing element here, so its own path is recorded before
            // it is popped.
            leido.textos.emplace_back(ruta, texto);
            texto.clear();
            pila.pop_back();
        }
    }
    // EXPECT rather than ASSERT: the test goes on with whatever was read, and the failure shows
    // the parser's message, the line and the whole document.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << " en la linea " << r.lineNumber() << "\n"
                               << documento;
    return leido;
}

// Ends every line with "\n", the last one too. This is the document as the XML reader sees it.
std::string junto(const std::vector<std::string>& lineas) {
    std::string s;
    for (const auto& l : lineas) s += l + "\n";
    return s;
}

// Binary mode keeps "\r\n" exactly as written, which the file tests compare byte for byte.
std::string leo_archivo(const std::filesystem::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The user's data folder of the test, in a temporary folder, for as long as it lives.
class CarpetaDeDatos {
  public:
    // Saves the current XDG_DATA_HOME and then points it at the temporary folder. Code that
    // resolves the user's data folder while this object lives therefore writes inside dir.
    CarpetaDeDatos() {
        const char* antes = std::getenv("XDG_DATA_HOME");
        if (antes) antes_ = antes;
        // Keeps "unset" apart from "set to empty", so the destructor can restore exactly the
        // earlier state.
        tenia_ = antes != nullptr;
        setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    }
    // Restores the earlier value, or removes the variable if there was none. The body runs before
    // dir is destroyed.
    ~CarpetaDeDatos() {
        if (tenia_)
            setenv("XDG_DATA_HOME", antes_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    // The application's folder under the redirected data home. The tests check that files land
    // here and that the folder appears only when something is written.
    std::filesystem::path datos() const { return std::filesystem::path(dir.path()) / "importacionKalma"; }
    // Declared before the private members, so it is built before the constructor body reads
    // dir.path().
    test::TempDir dir;

  private:
    std::string antes_;
    bool tenia_ = false;
};

// Each test runs once per database engine given by test::engines().
class ConocImport : public ::testing::TestWithParam<Engine> {
  protected:
    // A fresh, provisioned database for each test. The configuration record shares its connection
    // and is handed to the records through seteo_configuracion.
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
        conf = std::make_unique<T_configuracion>(&t->conn());
    }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<T_configuracion> conf;
};

TEST_P(ConocImport, ValidaComoElConocimiento) {
    // Each case is validated by both records, filled alike: the findings, their order and the result agree.
    struct Caso {
        // Shown by SCOPED_TRACE when an expectation fails.
        const char* nombre;
        // Applied to a fresh copy of completa() before it is loaded into both records.
        std::function<void(FilaConocimiento&)> cambio;
        // Set as tipo on both records.
        int tipo;
        // Passed as the argument of errores_conoc.
        bool envio;
        // The findings in order, as (text, state). An empty list means the row trips nothing.
        std::vector<std::pair<std::string, int>> esperado;
        // When true, both records get the dex source below; otherwise they get an empty FuenteDex.
        bool conDex = false;
        // When set, both records get one payment with this card number.
        const char* tarjeta = nullptr;
    };
    // "error y aviso" shows the order is kept: the state-1 finding comes first and the state-2
    // finding after it, and the first one decides the result.
    const std::vector<Caso> casos = {
        {"completa", [](FilaConocimiento&) {}, 0, true, {}},
        {"sin manifiesto al enviar",
         [](FilaConocimiento& c) { c.manifiesto = 0; },
         0,
         true,
         {{"Manifiesto no valido", 1}}},
        {"sin direccion al ingreso",
         [](FilaConocimiento& c) { c.DireccionConsig.clear(); },
         0,
         false,
         {{"Direccion del Consignatario Invalida", 1}}},
        {"sin direccion del remitente al egreso",
         [](FilaConocimiento& c) { c.DirRemitente.clear(); },
         1,
         false,
         {{"Nombre del Remitente Invalido", 1}}},
        {"error y aviso",
         [](FilaConocimiento& c) {
             // No master and no weight in the same row, so one case yields two findings with
             // different states.
             c.master.clear();
             c.PesoBruto = 0;
         },
         0,
         false,
         {{"Peso bruto Incorrecto", 1}, {"Guia sin Nro de Master", 2}}},
        {"declaracion que no coincide",
         [](FilaConocimiento& c) { c.DocumentoRemitente = " "; },
         0,
         false,
         {{"El valor del conocimiento difiere del valor del Dex", 1},
          {"Guia tiene DEX y le falta el documento del remitente.", 1}},
         true},
        {"tarjeta corta",
         [](FilaConocimiento&) {},
         0,
         false,
         {{"Numero de tarjeta Invalida", 1}},
         false,
         "123"},
        {"cedula sin validar",
         [](FilaConocimiento& c) { c.TipoEnvio = 8; },
         0,
         false,
         {{"La cedula no fue validada", 2}}},
    };
    // Yields a declaration only for the number completa() uses; any other number has none.
    const FuenteDex dex = [](const std::string& numero) -> std::optional<DexDeLaGuia> {
        if (numero != "KQZ0001") return std::nullopt;
        return DexDeLaGuia{{10, 20.29}, 1.25};
    };
    // Both records share the test's connection and configuration, so they validate against the
    // same catalogs.
    T_conocimiento registro(&t->conn(), false);
    registro.seteo_configuracion(conf.get());
    T_conocImport import(&t->conn());
    import.seteo_configuracion(conf.get());
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A fresh copy every time, so no change from an earlier case leaks into the next.
        FilaConocimiento fila = completa();
        caso.cambio(fila);
        // Resets both records before the row is copied in. Otherwise the payment added by the card
        // case would still be there in the cases after it; ReinicioYLimpiezaDeMarcas shows that
        // inicializo empties the import's payments.
        registro.inicializo();
        import.inicializo();
        // Assigning through the base reference replaces only the FilaConocimiento part. The
        // records' own wiring, such as the configuration set above, stays in place.
        static_cast<FilaConocimiento&>(registro) = fila;
        static_cast<FilaConocimiento&>(import) = fila;
        registro.tipo = import.tipo = caso.tipo;
        // An empty FuenteDex clears any source left by an earlier case.
        registro.seteo_fuente_dex(caso.conDex ? dex : FuenteDex{});
        import.seteo_fuente_dex(caso.conDex ? dex : FuenteDex{});
        if (caso.tarjeta) {
            // The same payment goes into both records, so they stay filled alike.
            for (T_pagos* p : {&registro.pagos, &import.pagos}) {
                auto& pago = p->add();
                pago.emisor = "VISA";
                pago.tarjeta = caso.tarjeta;
            }
        }
        // The result is the state of the first finding, or 0 when there is none. For example,
        // "error y aviso" gives 1 and "cedula sin validar" gives 2.
        const int esperado = caso.esperado.empty() ? 0 : caso.esperado[0].second;
        EXPECT_EQ(registro.errores_conoc(caso.envio), esperado);
        EXPECT_EQ(import.errores_conoc(caso.envio), esperado);
        // Compared after the call, because errores_conoc fills errores as it checks.
        EXPECT_EQ(hallazgos(registro.errores), caso.esperado);
        EXPECT_EQ(hallazgos(import.errores), caso.esperado);
    }
    // The findings in one line, as the import's list shows them in a tooltip.
    EXPECT_EQ(import.errores.doyErrores(), "La cedula no fue validada");
    // After the loop, errores holds only the last case's findings, "cedula sin validar".
    ListModel lista;
    import.cargo_lista_errores(lista);
    ASSERT_EQ(lista.count(), 1);
    // The row's icon is the finding's state, here 2.
    EXPECT_EQ(lista.rows[0].imageIndex, 2);
}

// Checks what inicializo resets and what the markup cleanup removes.
TEST_P(ConocImport, ReinicioYLimpiezaDeMarcas) {
    T_conocImport c(&t->conn());
    static_cast<FilaConocimiento&>(c) = completa();
    c.Descripcion = "<b>Libros</b> & <i>discos</i>";
    c.orden = 7;
    c.pagos.add().emisor = "VISA";
    // Removes only '<' and '>': the '&' survives, as the next line expects.
    c.elimino_caracteres_xml();
    EXPECT_EQ(c.Descripcion, "bLibros/b & idiscos/i");
    // Callable without a record, on any text.
    EXPECT_EQ(T_conocImport::saco_mayor_y_menor("<a>"), "a");
    // Resets the fields and empties the payments. tipo_registro goes back to "A", not to empty.
    c.inicializo();
    EXPECT_EQ(c.orden, 0);
    EXPECT_EQ(c.numero, "");
    EXPECT_EQ(c.tipo_registro, "A");
    EXPECT_EQ(c.pagos.Count(), 0);
}

// Covers a first save, a second save of the same bill, and failing saves of an existing and a new
// bill.
TEST_P(ConocImport, SalvoEnteroConClaveNuevaYSinArchivos) {
    CarpetaDeDatos carpeta;
    // Row 5 already exists, so the new bill's key follows it and comes out as 6.
    t->exec("insert into CONOCIMIENTOS (id, manifiesto, numero) values (5, 1, 'OTRA')");
    T_conocImport c(&t->conn());
    c.inicializo();
    static_cast<FilaConocimiento&>(c) = completa();
    c.MonedaFlete = 3;  // without shipment type: stored as 8, kept 0
    c.TipoEnvio = 0;
    c.partidas.add().partida = "4901.99";
    c.mercaderias.add().descripcion = "Libros";
    c.mercaderias.add().descripcion = "Discos";
    c.pagos.add().emisor = "VISA";
    TImpQuery cons(&t->conn(), true);
    // The result and the key are both checked: the record takes the new id.
    EXPECT_EQ(c.salvo(cons), 2);
    EXPECT_EQ(c.id, 6);
    EXPECT_EQ(c.TipoEnvio, 0);
    EXPECT_EQ(t->scalar("select TipoEnvio from CONOCIMIENTOS where id=6"), "8");
    // Both goods lines and the single tariff line are stored under the new key.
    EXPECT_EQ(t->scalar("select count(*) from CONOC_MERCADERIAS where idCono=6"), "2");
    EXPECT_EQ(t->scalar("select count(*) from PARTIDAS_ARANC where idConoc=6"), "1");
    // The consignee's data is written nowhere but in the database, and no folder is needed for the save.
    EXPECT_FALSE(std::filesystem::exists(carpeta.datos()));

    // A second save replaces the lines.
    c.mercaderias.Clear();
    // After the earlier Clear, the record holds just this one line, and the check below shows the
    // stored lines are replaced, not appended to.
    c.mercaderias.add().descripcion = "Revistas";
    c.salvo(cons);
    EXPECT_EQ(t->rows("select descripcion from CONOC_MERCADERIAS where idCono=6"),
              std::vector<std::string>{"Revistas"});

    // A save that fails half way (a linked document its table refuses) leaves the bill and all its lines
    // as they were, and a new bill without row nor id.
    t->exec("drop table CONOC_ASOC");
    // The bill's row and its goods lines change in the same failing save, so the checks below show
    // none of it stayed.
    c.Descripcion = "Cambiada";
    c.mercaderias.add().descripcion = "Nueva";
    c.Asoc.add().numero_doc = "D1";
    EXPECT_THROW(c.salvo(cons), DatabaseError);
    EXPECT_EQ(t->scalar("select Descripcion from CONOCIMIENTOS where id=6"), "Libros");
    EXPECT_EQ(t->rows("select descripcion from CONOC_MERCADERIAS where idCono=6"),
              std::vector<std::string>{"Revistas"});
    // The same failure on a bill that has no row yet.
    T_conocImport nueva(&t->conn());
    static_cast<FilaConocimiento&>(nueva) = completa();
    nueva.numero = "KQZ0002";
    nueva.mercaderias.add().descripcion = "Libros";
    nueva.Asoc.add().numero_doc = "D1";
    EXPECT_THROW(nueva.salvo(cons), DatabaseError);
    // The failed save puts the id back to 0 instead of keeping a key that was never committed.
    EXPECT_EQ(nueva.id, 0);
    // Only rows 5 and 6 remain: nothing from either failed save was kept.
    EXPECT_EQ(t->scalar("select count(*) from CONOCIMIENTOS"), "2");
    // The single line is "Revistas", from the second save.
    EXPECT_EQ(t->scalar("select count(*) from CONOC_MERCADERIAS"), "1");
}

// Covers loading with and without the markup cleanup, the lookups by number, and the deletion of a
// bill with all its lines.
TEST_P(ConocImport, CargoDiceSiLoEncontroYBajaBorraTodo) {
    T_conocImport c(&t->conn());
    static_cast<FilaConocimiento&>(c) = completa();
    c.Descripcion = "<b>Libros</b>";
    c.partidas.add().partida = "4901.99";
    c.mercaderias.add().descripcion = "Libros";
    c.pagos.add().emisor = "VISA";
    c.Asoc.add().numero_doc = "D1";
    TImpQuery cons(&t->conn(), true);
    c.salvo(cons);
    const int id = c.id;

    T_conocImport leida(&t->conn());
    // A marker value: a load that finds nothing must leave the record as it was.
    leida.numero = "sin cambios";
    // No bill has this id, so cargo returns false and nothing changes.
    EXPECT_FALSE(leida.cargo(id + 1));
    EXPECT_EQ(leida.numero, "sin cambios");
    ASSERT_TRUE(leida.cargo(id));
    EXPECT_EQ(leida.numero, "KQZ0001");
    // A plain load gives the text exactly as stored, markup included.
    EXPECT_EQ(leida.Descripcion, "<b>Libros</b>");
    EXPECT_EQ(leida.partidas.Count(), 1);
    EXPECT_EQ(leida.mercaderias.Count(), 1);
    EXPECT_EQ(leida.pagos.Count(), 1);
    EXPECT_EQ(leida.Asoc.Count(), 1);
    // With the second argument true, the text loses its '<' and '>' on loading.
    ASSERT_TRUE(leida.cargo(id, true));
    EXPECT_EQ(leida.Descripcion, "bLibros/b");
    EXPECT_EQ(leida.mercaderias.Count(), 1);  // loaded afresh, not added to

    // Lookups by number: in that manifest only.
    EXPECT_EQ(leida.doy_id_conoc(4, "KQZ0001"), id);
    EXPECT_EQ(leida.doy_id_conoc(5, "KQZ0001"), 0);
    EXPECT_EQ(leida.existe_conocimiento("KQZ0001", 4, 0), id);
    // The id passed in is left out of the search, so a bill never counts as its own duplicate.
    EXPECT_EQ(leida.existe_conocimiento("KQZ0001", 4, id), 0);
    // Here this is the stored bill's id plus one.
    EXPECT_EQ(leida.nuevo_numero(), id + 1);

    // Deletes the bill's row and its rows in each line table; the loop checks all five tables by
    // the bill's id.
    leida.baja(id);
    for (const char* tabla :
         {"CONOCIMIENTOS where id=", "PARTIDAS_ARANC where idConoc=", "CONOC_MERCADERIAS where idCono=",
          "CONOC_PAGOS where idCono=", "CONOC_ASOC where idCono="})
        EXPECT_EQ(t->scalar(std::string("select count(*) from ") + tabla + std::to_string(id)), "0") << tabla;
}

TEST_P(ConocImport, ManifiestosDeLaImportacion) {
    // The test's own carrier with prefix UX and a known RUC replaces the provisioned one, so the
    // carrier lookup below has exactly one match.
    t->exec("delete from TRANSPORTISTAS where prefijo='UX'");  // the broker's own UX carrier, not the
                                                               // starting one
    t->exec(
        "insert into TRANSPORTISTAS (nombre, ruc, prefijo) values ('AEROLINEA UX', '210000000019', 'UX')");
    // A declared manifest with the same number supplies the departure and arrival airports.
    t->exec(
        "insert into MANIFIESTOSDECLARADOS (numero, partida, destino, tipo) values ('UX 77', 'US MIA', "
        "'UY MVD', 0)");
    // A stored manifest with this number and date, whose id the import's item must take.
    T_manifiesto guardado(&t->conn());
    guardado.inicializar();
    guardado.numero_manif = "UX 77";
    guardado.arribo = EncodeDate(2024, 3, 15);
    guardado.tipo_manif = 0;
    guardado.salvo();
    T_transportista transportista(&t->conn());
    T_manifiesto compartido(&t->conn());
    Manifs manifs(&t->conn());
    // The catalogs doy_item uses to fill a new item's manifest.
    manifs.seteo_catalogos(&transportista, &compartido);

    // The item's manifest is filled from the stored row and the catalogs, as the checks below
    // show.
    ItemManif& a = manifs.doy_item("UX 77", EncodeDate(2024, 3, 15), -1);
    // Asked again for the same number and date, with type -1 or 0, the same item comes back and no
    // new one is added.
    EXPECT_EQ(&manifs.doy_item("UX 77", EncodeDate(2024, 3, 15), -1), &a);
    EXPECT_EQ(&manifs.doy_item("UX 77", EncodeDate(2024, 3, 15), 0), &a);
    const T_manifiesto& m = *a.manif;
    EXPECT_EQ(m.id, guardado.id);
    EXPECT_EQ(m.tipo_manif, 0);
    EXPECT_EQ(m.recinto, "2081");
    EXPECT_EQ(m.tipo_transp, 4);
    EXPECT_EQ(m.estado, 2);
    // Found through the carrier whose prefix starts the number "UX 77".
    EXPECT_EQ(m.RUCTransp, "210000000019");
    EXPECT_EQ(m.partida, "US MIA");
    EXPECT_EQ(m.destino, "UY MVD");

    // Another date, another direction: other manifests, not stored yet, without carrier or airports.
    ItemManif& b = manifs.doy_item("UX 77", EncodeDate(2024, 3, 16), -1);
    // No carrier or declared manifest matches "ZZ 1", so its RUC and airports stay empty.
    ItemManif& c = manifs.doy_item("ZZ 1", EncodeDate(2024, 3, 15), 1);
    EXPECT_NE(&b, &a);
    EXPECT_EQ(b.manif->id, 0);
    EXPECT_EQ(c.manif->tipo_manif, 1);
    EXPECT_EQ(c.manif->RUCTransp, "");
    EXPECT_EQ(c.manif->partida, "");
    // a, b and c; the repeated requests added nothing.
    EXPECT_EQ(manifs.Count(), 3);
    // getitem_porId reads the manifest's current id, so setting it directly is enough for the
    // lookup.
    c.manif->id = 99;
    EXPECT_EQ(manifs.getitem_porId(guardado.id), &a);
    EXPECT_EQ(manifs.getitem_porId(99), &c);
    EXPECT_EQ(manifs.getitem_porId(1234), nullptr);
    // Indexes are 0 to 2, so 3 is out of range and gives nullptr.
    EXPECT_EQ(manifs.getitem(3), nullptr);

    ListModel lista;
    // A row left from before; the count of 3 below shows cargo_lista clears the list first.
    lista.add();
    a.manif->master = "369-1234 5675";
    manifs.cargo_lista(lista);
    ASSERT_EQ(lista.count(), 3);
    EXPECT_EQ(lista.rows[0].caption, "UX 77");
    // Sub-items are the arrival date as dd/mm/yyyy and the manifest's master.
    EXPECT_EQ(lista.rows[0].subItems, (std::vector<std::string>{"15/03/2024", "369-1234 5675"}));
    // c was created with the 15 March date, like a.
    EXPECT_EQ(lista.rows[2].subItems[0], "15/03/2024");
}

// Checks each bill row's icon, check mark, columns, note and data, and the ids the listing
// resolves from the database.
TEST_P(ConocImport, ListaDeImportacion) {
    Manifs manifs(&t->conn());
    manifs.seteo_configuracion(conf.get());
    // Manifest id 4 matches completa(), so the bill stored below belongs to it.
    ItemManif& a = manifs.add();
    a.manif->numero_manif = "UX 77";
    a.manif->arribo = EncodeDate(2024, 3, 15);
    a.manif->id = 4;
    ItemManif& b = manifs.add();
    // b keeps no id and no date, so its rows show an empty date.
    b.manif->numero_manif = "UX 78";
    // A bill already stored in manifest 4 gets that bill's id.
    T_conocImport guardada(&t->conn());
    static_cast<FilaConocimiento&>(guardada) = completa();
    TImpQuery cons(&t->conn(), true);
    // Stored in manifest 4 as KQZ0001, the number the "ok" item also carries.
    guardada.salvo(cons);

    ItemConoc& ok = a.conocs.add();
    static_cast<FilaConocimiento&>(*ok.conoc) = completa();
    ok.conoc->tipo = 0;
    // Shown as the third sub-item of that bill's row.
    ok.archivo = "vuelo.xlsx";
    ItemConoc& aviso = a.conocs.add();
    static_cast<FilaConocimiento&>(*aviso.conoc) = completa();
    aviso.conoc->numero = "KQZ0002";
    // Only the master is missing: a state-2 finding.
    aviso.conoc->master.clear();
    ItemConoc& mal = b.conocs.add();
    static_cast<FilaConocimiento&>(*mal.conoc) = completa();
    mal.conoc->numero = "KQZ0003";
    // Weight 0 adds a state-1 finding before the missing master.
    mal.conoc->PesoBruto = 0;
    mal.conoc->master.clear();

    ListModel lista;
    // A row from before, which the listing must remove.
    lista.add();
    manifs.cargo_lista_importacion(lista);
    ASSERT_EQ(lista.count(), 3);
    // 0 means every begin of an update was matched by its end.
    EXPECT_EQ(lista.updateDepth, 0);
    struct Esperado {
        std::string numero;
        int icono;
        bool marcada;
        std::vector<std::string> sub;
        const ItemManif* manif;
        std::string nota;
    };
    // The icon is the first finding's state, or 0 with none. A row with a state-1 finding is left
    // unchecked. The note joins the findings with a space, and data holds the row's ItemManif
    // pointer.
    const Esperado esperado[] = {
        {"KQZ0001", 0, true, {"UX 77", "15/03/2024", "vuelo.xlsx"}, &a, ""},
        {"KQZ0002", 2, true, {"UX 77", "15/03/2024", ""}, &a, "Guia sin Nro de Master"},
        {"KQZ0003", 1, false, {"UX 78", "", ""}, &b, "Peso bruto Incorrecto Guia sin Nro de Master"},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ListRow& fila = lista.rows[i];
        EXPECT_EQ(fila.caption, esperado[i].numero);
        EXPECT_EQ(fila.imageIndex, esperado[i].icono);
        EXPECT_EQ(fila.checked, esperado[i].marcada);
        EXPECT_EQ(fila.subItems, esperado[i].sub);
        EXPECT_EQ(fila.data, reinterpret_cast<std::intptr_t>(esperado[i].manif));
        EXPECT_EQ(fila.note, esperado[i].nota);
    }
    // The listing also gave the item the id of the stored bill with the same manifest and number.
    // KQZ0002 has no stored row, so it stays 0.
    EXPECT_EQ(ok.conoc->id, guardada.id);
    EXPECT_EQ(aviso.conoc->id, 0);
}

// Each list is filled by both records with the same arguments, and the rows are compared.
TEST_P(ConocImport, ListasComoLasDelConocimiento) {
    // Two bills of a stored manifest with goods lines of a goods type the database knows, one of them
    // grouped; each list of the imported bill is the bill record's, row for row.
    T_manifiesto manifiesto(&t->conn());
    manifiesto.inicializar();
    manifiesto.numero_manif = "UX 77";
    manifiesto.arribo = EncodeDate(2024, 3, 15);
    // Saved first, so the bills below can point at its id.
    manifiesto.salvo();
    const int m = manifiesto.id;
    // Any goods type from the catalog will do; the assertion makes sure there is one.
    const std::string tipoMercaderia = t->scalar("select min(codigo) from TIPOS_MERCADERIAS");
    ASSERT_NE(tipoMercaderia, "");
    for (const char* numero : {"KQZ0001", "KQZ0002"}) {
        T_conocImport c(&t->conn());
        static_cast<FilaConocimiento&>(c) = completa();
        c.manifiesto = m;
        c.numero = numero;
        // Shipment type 8, because the count by goods type lists only type-8 bills, as
        // ConocimientoListas shows.
        c.TipoEnvio = 8;
        T_mercaderia& x = c.mercaderias.add();
        x.tipoDeMercaderia = tipoMercaderia;
        x.descripcion = "Libros";
        x.cantidad = 2;
        x.valor = 10.5;
        TImpQuery cons(&t->conn(), true);
        // Each bill gets its own query object.
        c.salvo(cons);
    }
    T_tipo_envio tiposEnvio(&t->conn());
    Tmonedas monedas(&t->conn(), false);
    T_tipos_documento tiposDocumento(&t->conn());
    TUc uc(&t->conn(), false);
    T_cou_vistas vistas(&t->conn());
    vistas.seteo_catalogos(&tiposEnvio, &monedas, &tiposDocumento);
    T_conocimiento registro(&t->conn(), false);
    T_conocImport import(&t->conn());
    ListModel sinColumnas;
    // Without seteo_vistas there are no columns, and the listing throws instead of filling the
    // list.
    EXPECT_THROW(import.cargo_listview(sinColumnas, m, -1, -1, "", 0, nullptr, 0, true, false, ""),
                 std::logic_error);
    for (auto* r : {&registro}) {
        r->seteo_vistas(&vistas);
        r->seteo_catalogos_listas(&uc, &monedas);
    }
    import.seteo_vistas(&vistas);
    import.seteo_catalogos_listas(&uc, &monedas);
    // Done through the bill record, which reads the same database as the import, so both see these
    // bills as grouped.
    registro.seteo_padre(registro.doy_id_conoc_por_manif(m, "KQZ0002", 0),
                         registro.doy_id_conoc_por_manif(m, "KQZ0001", 0));

    // Reduces each row to caption, icon, state and sub-items joined by '|', so the two lists
    // compare row by row.
    const auto filas = [](const ListModel& l) {
        std::vector<std::string> v;
        for (const ListRow& r : l.rows) {
            std::string f =
                r.caption + "|" + std::to_string(r.imageIndex) + "|" + std::to_string(r.stateIndex);
            for (const auto& x : r.subItems) f += "|" + x;
            v.push_back(f);
        }
        return v;
    };
    // Each entry fills one list from either record, chosen by imp. The bill record's listing takes
    // a progress bar, which the import's does not.
    const std::function<void(ListModel&, bool)> casos[] = {
        [&](ListModel& l, bool imp) {
            StatusBarModel barra;
            ProgressBar progreso;
            if (imp)
                import.cargo_listview(l, m, -1, -1, "", 0, &barra, 0, true, true, "0002");
            else
                registro.cargo_listview(l, m, -1, -1, "", 0, &barra, 0, true, true, progreso, "0002");
            // The status bar's second panel is added as a row, so the totals are compared as well.
            l.add().caption = barra.panel(1);
        },
        [&](ListModel& l, bool imp) {
            imp ? import.cargo_lista_de_numeros(l, m) : registro.cargo_lista_de_numeros(l, m);
        },
        [&](ListModel& l, bool imp) {
            // The end date is far in the future, so no bill falls outside the range.
            imp ? import.cantidadPorTiposDeMercaderia(l, m, 0, EncodeDate(2100, 1, 1), "")
                : registro.cantidadPorTiposDeMercaderia(l, m, 0, EncodeDate(2100, 1, 1), "");
        },
        [&](ListModel& l, bool imp) {
            imp ? import.tiposDeMercaderiaEnConocimiento(l, 0, m)
                : registro.tiposDeMercaderiaEnConocimiento(l, 0, m);
        },
    };
    int i = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(i++);
        ListModel a, b;
        caso(a, false);
        caso(b, true);
        // At least two rows, so an empty pair of lists cannot pass.
        EXPECT_GE(a.rows.size(), 2u);
        // The import's list must equal the bill record's.
        EXPECT_EQ(filas(b), filas(a));
    }
    ComboModel ca, cb;
    registro.cargo_combo_master(m, ca, true);
    import.cargo_combo_master(m, cb, true);
    ASSERT_EQ(cb.count(), ca.count());
    // The last entry is the master both bills carry from completa().
    EXPECT_EQ(cb.items.back().text, "369-1234 5675");
}

// One instance of each test above for each engine, named by its label.
INSTANTIATE_TEST_SUITE_P(Motores, ConocImport, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

TEST(Conocs, BuscaAgregaYRecortaNumeros) {
    // No connection: these collection methods work without the database.
    Conocs conocs(nullptr);
    // Only the text before '-' is kept as the number, and the item starts out as ok.
    ItemConoc& a = conocs.agrego("123-4567");
    EXPECT_EQ(a.conoc->numero, "123");
    EXPECT_TRUE(a.esta_ok);
    // Adding a number that is already there returns the existing item instead of a second one.
    EXPECT_EQ(&conocs.agrego("123"), &a);
    EXPECT_EQ(conocs.Count(), 1);

    ItemConoc& b = conocs.add();
    b.conoc->numero = " 55 ";
    b.conoc->manifiesto = 7;
    b.conoc->orden = 2;
    // The search trims the numbers it walks past, so b's number is changed even though "56" is not
    // found.
    EXPECT_FALSE(conocs.existe("56"));
    EXPECT_EQ(b.conoc->numero, "55");  // trimmed by the walk, and kept so
    EXPECT_TRUE(conocs.existe("55"));

    ItemConoc& c = conocs.add();
    c.conoc->numero = "55";
    c.conoc->manifiesto = 3;
    // Manifest 0 takes the first item with that number. Any other manifest must match exactly, so
    // 9 finds nothing.
    EXPECT_EQ(conocs.doy_item("55", 0), &b);
    EXPECT_EQ(conocs.doy_item("55", 3), &c);
    EXPECT_EQ(conocs.doy_item("55", 7), &b);
    EXPECT_EQ(conocs.doy_item("55", 9), nullptr);
    EXPECT_EQ(conocs.getitemPorNumero("55"), &b);
    // Searches by the bill's orden field, not by position in the list.
    EXPECT_EQ(conocs.getitemPorOrden(2), &b);
    EXPECT_EQ(conocs.getitemPorOrden(5), nullptr);
    // By position: 0 to 2 exist, and -1 and 3 give nullptr.
    EXPECT_EQ(conocs.getitem(0), &a);
    EXPECT_EQ(conocs.getitem(2), &c);
    EXPECT_EQ(conocs.getitem(3), nullptr);
    EXPECT_EQ(conocs.getitem(-1), nullptr);
}

TEST(Conocs, CopiarAgregaLineasYConservaIdYManifiesto) {
    // The copy source, with lines in every collection.
    T_conocImport origen(nullptr);
    static_cast<FilaConocimiento&>(origen) = completa();
    origen.id = 10;
    origen.manifiesto = 20;
    origen.CorreoRemitente = "ventas@shop.example";
    origen.partidas.add().partida = "4901.99";
    origen.Asoc.add().numero_doc = "D1";
    for (const char* d : {"Libros", "Discos"}) {
        T_mercaderia& m = origen.mercaderias.add();
        m.descripcion = d;
        m.valor = 12.5;
        m.numerado = true;
    }
    T_pago& p = origen.pagos.add();
    p.emisor = "VISA";
    p.tarjeta = "1234";
    p.orden = 1;

    // The target already has an id, a manifest and one goods line.
    ItemConoc item(nullptr);
    item.conoc->id = 1;
    item.conoc->manifiesto = 2;
    item.conoc->mercaderias.add().descripcion = "Ya estaba";
    // Copies the fields but keeps the target's id and manifest. Goods lines are appended after the
    // existing one, payments are copied, and tariff lines and linked documents are not.
    item.copiar(origen);
    const T_conocImport& c = *item.conoc;
    EXPECT_EQ(c.id, 1);
    EXPECT_EQ(c.manifiesto, 2);
    EXPECT_EQ(c.numero, "KQZ0001");
    EXPECT_EQ(c.PesoBruto, 1.25);
    EXPECT_EQ(c.CorreoRemitente, "ventas@shop.example");
    ASSERT_EQ(c.mercaderias.Count(), 3);
    EXPECT_EQ(c.mercaderias.get_item(0).descripcion, "Ya estaba");
    EXPECT_EQ(c.mercaderias.get_item(2).descripcion, "Discos");
    // Each copied line keeps its own fields, numerado included.
    EXPECT_TRUE(c.mercaderias.get_item(2).numerado);
    ASSERT_EQ(c.pagos.Count(), 1);
    EXPECT_EQ(c.pagos.get_item(0).tarjeta, "1234");
    EXPECT_EQ(c.partidas.Count(), 0);
    EXPECT_EQ(c.Asoc.Count(), 0);
}

// Texts no XML document may carry as they are: markup, references, quotes, control characters, a carriage
// return, bytes that are not UTF-8; and texts beyond ASCII.
TEST(XmlDeImportacion, ConocimientosBienFormadosConTextosHostiles) {
    Conocs conocs(nullptr);
    // The item's bill, filled below with texts no XML document may carry as they are.
    T_conocImport& c = *conocs.add().conoc;
    static_cast<FilaConocimiento&>(c) = completa();
    c.tipo = 0;
    // Markup, an entity, both kinds of quotes, a CDATA end and a comment start, which must all
    // come back unchanged after parsing.
    c.Descripcion = "<b>Libros</b> & \"discos\" 'x' ]]> <!-- &amp;";
    // Valid UTF-8 beyond ASCII, which must pass through unchanged.
    c.NombreCons = "Peña Ñandú \xF0\x9F\x98\x80 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    // Control characters mixed with carriage return, line feed and tab, which are allowed.
    c.DireccionConsig = std::string("Av. 18\x01 de Julio\r\n\x7F\tpiso\x0B 2");
    // Bytes that are not valid UTF-8.
    c.NombreRemitente = "Shop \xFF\xFEInc";
    c.PesoBruto = 1.25;
    // A large value, to show it is written in plain decimal.
    c.ValorFOB = 1234567.5;
    c.partidas.add().partida = "4901.99";
    c.partidas.add().partida = "8471<30>";
    // A second bill that is almost empty, to show the numbering and a computed weight.
    T_conocImport& d = *conocs.add().conoc;
    d.numero = "KQZ0002";
    // The sum is not exactly 0.3 in binary, yet it is written as "0.3".
    d.PesoBruto = 0.1 + 0.2;

    const std::vector<std::string> st = conocs.paso_xml();
    EXPECT_EQ(st.front(), "<XML>");
    // Items are numbered from 1 in a NUM attribute.
    EXPECT_EQ(st[1], "<item NUM=\"1\">");
    // Plain fields are written with a leading space before their value, while PesoBruto and
    // ValorFOB have none.
    EXPECT_EQ(st[2], "<manifiesto> 4</manifiesto>");
    EXPECT_EQ(st.back(), "</XML>");
    const XmlLeido x = leo_xml(junto(st));
    EXPECT_EQ(x.nums_de("XML/item"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(x.nums_de("XML/item/Partidas/ItemPartidas"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(x.de("XML/item/Partidas/ItemPartidas/Partida"),
              (std::vector<std::string>{" 4901.99", " 8471<30>"}));
    // What was escaped comes back exactly as the original text.
    EXPECT_EQ(x.de("XML/item/Descripcion")[0], c.Descripcion);
    EXPECT_EQ(x.de("XML/item/NombreCons")[0], c.NombreCons);
    // What XML cannot carry becomes U+FFFD, one for each character or stray byte; CR, LF and tab are kept.
    EXPECT_EQ(x.de("XML/item/DireccionConsig")[0], "Av. 18\xEF\xBF\xBD de Julio\r\n\x7F\tpiso\xEF\xBF\xBD 2");
    EXPECT_EQ(x.de("XML/item/NombreRemitente")[0], "Shop \xEF\xBF\xBD\xEF\xBF\xBDInc");
    EXPECT_EQ(x.de("XML/item/PesoBruto"), (std::vector<std::string>{"1.25", "0.3"}));
    EXPECT_EQ(x.de("XML/item/ValorFOB")[0], "1234567.5");
    EXPECT_EQ(x.de("XML/item/numero"), (std::vector<std::string>{" KQZ0001", " KQZ0002"}));
    // A bill with numerado unset writes 0.
    EXPECT_EQ(x.de("XML/item/Numerado")[0], "0");

    // After the clean-up for messages the markup characters are gone from the texts themselves.
    c.elimino_caracteres_xml();
    // Only '<' and '>' were removed; the '&', the quotes and the rest survive and are still
    // escaped correctly.
    EXPECT_EQ(leo_xml(junto(conocs.paso_xml())).de("XML/item/Descripcion")[0],
              "bLibros/b & \"discos\" 'x' ]] !-- &amp;");
}

TEST(XmlDeImportacion, CadaManifiestoConSusConocimientos) {
    Manifs manifs(nullptr);
    ItemManif& a = manifs.add();
    a.manif->id = 4;
    // Markup and '&' in manifest fields must come back unchanged.
    a.manif->numero_manif = "UX <77>";
    a.manif->arribo = EncodeDate(2024, 3, 5);
    a.manif->recinto = "2081";
    a.manif->observacion = "Frágil & urgente";
    a.conocs.add().conoc->numero = "A1";
    a.conocs.add().conoc->numero = "A2";
    ItemManif& b = manifs.add();
    b.manif->id = 5;
    b.conocs.add().conoc->numero = "B1";
    manifs.add();  // a manifest without bills

    const XmlLeido x = leo_xml(junto(manifs.paso_xml()));
    // The manifests are numbered 1 to 3 in order, the empty one included.
    EXPECT_EQ(x.nums_de("XML/ITEM"), (std::vector<std::string>{"1", "2", "3"}));
    // A manifest with no id writes 0.
    EXPECT_EQ(x.de("XML/ITEM/ID"), (std::vector<std::string>{"4", "5", "0"}));
    EXPECT_EQ(x.de("XML/ITEM/NUMERO_MANIF")[0], "UX <77>");
    EXPECT_EQ(x.de("XML/ITEM/OBSERVACION")[0], "Frágil & urgente");
    // The arrival date is written as yyyymmdd.
    EXPECT_EQ(x.de("XML/ITEM/ARRIBO")[0], "20240305");
    // Each manifest's bills inside it, numbered from 1 within the manifest.
    EXPECT_EQ(x.de("XML/ITEM/CONOCIMIENTOS/item/numero"), (std::vector<std::string>{" A1", " A2", " B1"}));
    EXPECT_EQ(x.nums_de("XML/ITEM/CONOCIMIENTOS/item"), (std::vector<std::string>{"1", "2", "1"}));
    // The empty manifest still has its CONOCIMIENTOS element, so there are three of them.
    EXPECT_EQ(x.de("XML/ITEM/CONOCIMIENTOS").size(), 3u);
}

TEST(XmlDeImportacion, NuncaReemplazaUnArchivoSinPedirlo) {
    // Redirects the data folder, so files written at the default place go into the temporary
    // folder.
    CarpetaDeDatos carpeta;
    const std::vector<std::string> uno{"<XML>", "<a>1</a>", "</XML>"};
    const std::vector<std::string> dos{"<XML>", "<a>2</a>", "</XML>"};
    // At the default place, a free name each time; the folder is made when missing.
    const auto p1 = escribo_xml(uno, std::nullopt, "conocimientos.xml");
    const auto p2 = escribo_xml(dos, std::nullopt, "conocimientos.xml");
    const auto p3 = escribo_xml(dos, std::nullopt, "manifiestos.xml");
    EXPECT_EQ(p1, carpeta.datos() / "conocimientos.xml");
    // The second file with the same name gets "-2" before the extension instead of replacing the
    // first.
    EXPECT_EQ(p2, carpeta.datos() / "conocimientos-2.xml");
    EXPECT_EQ(p3, carpeta.datos() / "manifiestos.xml");
    // Each line is ended by "\r\n".
    EXPECT_EQ(leo_archivo(p1), "<XML>\r\n<a>1</a>\r\n</XML>\r\n");
    EXPECT_EQ(leo_archivo(p2), "<XML>\r\n<a>2</a>\r\n</XML>\r\n");
    // Only the owner can read and write the file; no one else has any permission.
    EXPECT_EQ(std::filesystem::status(p1).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Where the user asks: an existing file is refused and left whole, unless replacing is asked for.
    const std::filesystem::path pedido = carpeta.dir.file("mio.xml");
    // A path the user asks for is used as given, and the default name is ignored.
    EXPECT_EQ(escribo_xml(uno, pedido, "x.xml"), pedido);
    // The file now exists, so writing again without the replace flag throws and leaves the file as
    // it was.
    EXPECT_THROW(escribo_xml(dos, pedido, "x.xml"), UsageError);
    EXPECT_EQ(leo_archivo(pedido), "<XML>\r\n<a>1</a>\r\n</XML>\r\n");
    // The fourth argument allows replacing the file.
    EXPECT_EQ(escribo_xml(dos, pedido, "x.xml", true), pedido);
    EXPECT_EQ(leo_archivo(pedido), "<XML>\r\n<a>2</a>\r\n</XML>\r\n");
    // A missing folder in a path the user asks for is not created: the call throws instead.
    EXPECT_THROW(escribo_xml(uno, carpeta.dir.file("no/existe.xml"), "x.xml"), UsageError);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(carpeta.dir.path()),
                            std::filesystem::directory_iterator()),
              2);  // the data folder and mio.xml: nothing left over
}

}  // namespace
}  // namespace kalma
