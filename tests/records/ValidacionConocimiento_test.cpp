// The checks of a stored bill before it is sent, on real SQLite, PostgreSQL and MariaDB databases: each
// check tripped alone by a bill that is otherwise complete, the configurable switches read from VALIDACIONES,
// the result and the list of findings.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "records/Configuracion.h"
#include "records/Conocimiento.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

// A bill that trips no check: every field the checks read filled, no declaration, no payment lines.
void completo(T_conocimiento& c) {
    // One fixture object serves every case, so inicializo first clears whatever the previous case
    // left in fields that are not set below.
    c.inicializo();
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
    c.TipoBulto = "PCS";
    c.Bultos = 1;
    c.Descripcion = "Libros";
    c.TipoEnvio = 11;
    c.MonedaFOB = 840;
    c.ValorFOB = 30.3;
    // Two purchases is below the limit; the "tres compras" case shows that 3 trips it.
    c.cantEncomiendas = 2;
    // With TipoEnvio 11 the cedula check does not apply. With TipoEnvio 8 a validoFecha of 0 gives
    // a warning and 1 clears it.
    c.validoFecha = 0;
}

// A finding's text and severity. The defaulted == lets whole vectors be compared, and operator<<
// prints them when a comparison fails.
struct Hallazgo {
    std::string texto;
    int estado;
    bool operator==(const Hallazgo&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Hallazgo& h) {
    return os << "{" << h.texto << ", " << h.estado << "}";
}

std::vector<Hallazgo> hallazgos(const T_conocimiento& c) {
    std::vector<Hallazgo> v;
    // Copies the findings in the record's order, so the comparisons also check the order of the
    // checks.
    for (const auto& e : c.errores) v.push_back({e.texto_error, e.estado});
    return v;
}

class Validacion : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
        // Members are destroyed in reverse order: c first, then conf, then the database. The
        // pointer handed to c therefore never outlives the configuration or the connection.
        conf = std::make_unique<T_configuracion>(&t->conn());
        c = std::make_unique<T_conocimiento>(&t->conn(), false);
        c->seteo_configuracion(conf.get());
    }
    // Stores the bill as filled and validates it as loaded back, of a manifest of kind `tipo`.
    int guardo_y_valido(int tipo, bool envio) {
        // The purchase count is taken before salvo and written with seteoCantidadEncomiendas once
        // the id exists. The check then sees it only through cargo.
        const int compras = c->cantEncomiendas;
        c->salvo();
        const int id = c->id;
        c->seteoCantidadEncomiendas(id, compras);
        // Clearing before cargo means the validation sees only what was stored, not what is still
        // in memory.
        c->inicializo();
        EXPECT_TRUE(c->cargo(id));
        // tipo is set after loading so cargo cannot overwrite it. The case names call 0 entry and
        // 1 exit.
        c->tipo = tipo;
        return c->errores_conoc(envio);
    }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<T_configuracion> conf;
    std::unique_ptr<T_conocimiento> c;
};

TEST_P(Validacion, CadaControlSoloConSuTextoYGravedad) {
    // Unless a case says otherwise it validates an entry bill (tipo 0) without sending.
    struct Caso {
        const char* nombre;
        std::function<void(T_conocimiento&)> cambio;
        std::vector<Hallazgo> esperado;
        int tipo = 0;
        bool envio = false;
    };
    // Builds a change that adds one card payment line with the given issuer and card number.
    const auto pago = [](const std::string& emisor, const std::string& tarjeta) {
        return [=](T_conocimiento& c) {
            auto& p = c.pagos.add();
            p.formaDePago = "TC";
            p.emisor = emisor;
            p.tarjeta = tarjeta;
        };
    };
    // The manifest is checked only when sending. A missing master is severity 2 and the other
    // findings here are 1. Consignee and sender addresses are required by direction: the
    // consignee's on entry only, the sender's on exit only.
    const std::vector<Caso> casos = {
        {"completo", [](T_conocimiento&) {}, {}},
        {"completo para el envio", [](T_conocimiento&) {}, {}, 0, true},
        {"sin manifiesto al enviar",
         [](T_conocimiento& c) { c.manifiesto = 0; },
         {{"Manifiesto no valido", 1}},
         0,
         true},
        {"sin manifiesto sin enviar", [](T_conocimiento& c) { c.manifiesto = 0; }, {}},
        {"sin numero", [](T_conocimiento& c) { c.numero.clear(); }, {{"Numero de Guia invalida", 1}}},
        {"nombre sin documento",
         [](T_conocimiento& c) {
             // The name stays, so only the document number check trips.
             c.NumeroCons.clear();
             c.CodDocCons = 0;
         },
         {{"Numero de documento consignatario invalido", 1}}},
        {"sin nombre ni tipo de documento",
         [](T_conocimiento& c) {
             // With neither a name nor a document kind, a single combined consignee finding
             // appears.
             c.NombreCons.clear();
             c.CodDocCons = 0;
         },
         {{"Consignatario invalido - O se declara Nombre o tipo y Nro de Documento", 1}}},
        {"sin nombre con cedula y numero", [](T_conocimiento& c) { c.NombreCons.clear(); }, {}},
        {"sin direccion del consignatario al ingreso",
         [](T_conocimiento& c) { c.DireccionConsig.clear(); },
         {{"Direccion del Consignatario Invalida", 1}}},
        {"sin direccion del consignatario al egreso",
         [](T_conocimiento& c) { c.DireccionConsig.clear(); },
         {},
         1},
        {"sin pais", [](T_conocimiento& c) { c.Pais = 0; }, {{"Pais de la Guia Invalido", 1}}},
        {"sin descarga", [](T_conocimiento& c) { c.descarga.clear(); }, {{"Puerto de Descarga Invalido", 1}}},
        {"sin embarque", [](T_conocimiento& c) { c.embarque.clear(); }, {{"Puerto de Embarque Invalido", 1}}},
        {"sin remitente",
         [](T_conocimiento& c) { c.NombreRemitente.clear(); },
         {{"Nombre del Remitente Invalido", 1}}},
        {"sin direccion del remitente al egreso",
         [](T_conocimiento& c) { c.DirRemitente.clear(); },
         {{"Nombre del Remitente Invalido", 1}},
         1},
        {"sin direccion del remitente al ingreso", [](T_conocimiento& c) { c.DirRemitente.clear(); }, {}},
        {"peso cero", [](T_conocimiento& c) { c.PesoBruto = 0; }, {{"Peso bruto Incorrecto", 1}}},
        {"peso negativo", [](T_conocimiento& c) { c.PesoBruto = -0.5; }, {{"Peso bruto Incorrecto", 1}}},
        {"sin tipo de bulto",
         [](T_conocimiento& c) { c.TipoBulto.clear(); },
         {{"Tipo de Bulto Invalido", 1}}},
        {"sin bultos", [](T_conocimiento& c) { c.Bultos = 0; }, {{"Cantidad de Bultos Invalida", 1}}},
        {"sin master", [](T_conocimiento& c) { c.master.clear(); }, {{"Guia sin Nro de Master", 2}}},
        {"sin descripcion",
         [](T_conocimiento& c) { c.Descripcion.clear(); },
         {{"Descripcion de la mercaderia Invalida", 1}}},
        {"sin moneda", [](T_conocimiento& c) { c.MonedaFOB = 0; }, {{"Moneda Invalida", 1}}},
        {"tres compras",
         [](T_conocimiento& c) { c.cantEncomiendas = 3; },
         {{"Supera las 3 compras permitidas", 1}}},
        {"pago sin emisor", pago("", "1234"), {{"Emisor Invalida", 1}}},
        {"tarjeta de tres cifras", pago("VISA", "123"), {{"Numero de tarjeta Invalida", 1}}},
        {"tarjeta de cuatro cifras", pago("VISA", "1234"), {}},
        {"cedula sin validar en franquicia",
         [](T_conocimiento& c) { c.TipoEnvio = 8; },
         {{"La cedula no fue validada", 2}}},
        {"cedula validada en franquicia",
         [](T_conocimiento& c) {
             // The value 8 brings in the cedula check; validoFecha 1 satisfies it.
             c.TipoEnvio = 8;
             c.validoFecha = 1;
         },
         {}},
    };
    // Each case saves a new bill from the same reset object, so no case sees another's finding.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        completo(*c);
        caso.cambio(*c);
        const int resultado = guardo_y_valido(caso.tipo, caso.envio);
        EXPECT_EQ(hallazgos(*c), caso.esperado);
        // With at most one finding per case, the result is that finding's severity; the next test
        // shows that an error wins over a warning.
        EXPECT_EQ(resultado, caso.esperado.empty() ? 0 : caso.esperado[0].estado);
    }
}

TEST_P(Validacion, ElOrdenDeLosControlesYElResultado) {
    completo(*c);
    c->numero.clear();
    c->master.clear();
    c->TipoEnvio = 8;
    // The first line has neither issuer nor a valid card, so it trips both payment checks. The
    // second has only a short card number, so it trips one.
    auto& p1 = c->pagos.add();
    p1.tarjeta = "12";
    auto& p2 = c->pagos.add();
    p2.emisor = "VISA";
    p2.tarjeta = "99";
    // Errors and warnings in check order, each payment line's two checks together; an error wins.
    EXPECT_EQ(guardo_y_valido(0, true), 1);
    EXPECT_EQ(hallazgos(*c), (std::vector<Hallazgo>{{"Numero de Guia invalida", 1},
                                                    {"Guia sin Nro de Master", 2},
                                                    {"Emisor Invalida", 1},
                                                    {"Numero de tarjeta Invalida", 1},
                                                    {"Numero de tarjeta Invalida", 1},
                                                    {"La cedula no fue validada", 2}}));
    // The row added first shows that cargo_lista_errores replaces the list's contents: the count
    // is 6, not 7.
    ListModel lista;
    lista.add().caption = "de antes";
    c->cargo_lista_errores(lista);
    ASSERT_EQ(lista.count(), 6);
    EXPECT_EQ(lista.rows[1].caption, "Guia sin Nro de Master");
    // imageIndex carries the severity. Rows 1 and 5 are the two warnings, master and cedula.
    EXPECT_EQ(lista.rows[1].imageIndex, 2);
    EXPECT_EQ(lista.rows[5].imageIndex, 2);
    // Filling leaves updateDepth at 0, so any update bracket it opens is closed.
    EXPECT_EQ(lista.updateDepth, 0);

    // The next validation starts afresh; without findings the list is left empty.
    completo(*c);
    // errores is emptied at the start of each validation, so nothing from the six earlier findings
    // remains.
    EXPECT_EQ(guardo_y_valido(0, true), 0);
    EXPECT_EQ(c->errores.Count(), 0);
    c->cargo_lista_errores(lista);
    EXPECT_EQ(lista.count(), 0);
}

TEST_P(Validacion, LosInterruptoresDeLaConfiguracion) {
    completo(*c);
    c->Pais = 0;
    c->embarque.clear();
    c->descarga.clear();
    c->master.clear();
    EXPECT_EQ(guardo_y_valido(0, false), 1);
    // Four findings: country, both ports and master.
    EXPECT_EQ(hallazgos(*c).size(), 4u);

    // With the checks of the country, the ports and the master switched off, nothing is found.
    t->exec("update VALIDACIONES set validar=0");
    conf->cargo();
    EXPECT_EQ(c->errores_conoc(false), 0);
    EXPECT_EQ(hallazgos(*c), std::vector<Hallazgo>{});

    // Only the master back on: the missing master alone, a warning.
    t->exec("update VALIDACIONES set validar=1 where campo='MASTER'");
    conf->cargo();
    // The only finding left is a warning, so the result is 2.
    EXPECT_EQ(c->errores_conoc(false), 2);
    EXPECT_EQ(hallazgos(*c), (std::vector<Hallazgo>{{"Guia sin Nro de Master", 2}}));
}

INSTANTIATE_TEST_SUITE_P(Motores, Validacion, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

TEST(ErroresConoc, TextosEnUnaLinea) {
    T_errores_conoc e;
    // With no findings the text is empty and the result is 0.
    EXPECT_EQ(e.doyErrores(), "");
    EXPECT_EQ(e.resultado(), 0);
    e.agrego("Peso bruto Incorrecto", 1);
    e.agrego("Guia sin Nro de Master", 2);
    // Texts are joined with a single space, in the order they were added.
    EXPECT_EQ(e.doyErrores(), "Peso bruto Incorrecto Guia sin Nro de Master");
    EXPECT_EQ(e.resultado(), 1);
    EXPECT_EQ(e.getitem(1).estado, 2);
}

}  // namespace
}  // namespace kalma
