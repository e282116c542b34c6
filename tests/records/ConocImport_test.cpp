// The imported bill held in memory before it is stored, on real SQLite, PostgreSQL and MariaDB databases:
// its checks against the bill record's, its save, load and lookups.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "records/Configuracion.h"
#include "records/ConocImport.h"
#include "records/Conocimiento.h"
#include "support/Provision.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Engine;
using test::TestDatabase;

// A bill that trips no check.
FilaConocimiento completa() {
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

std::vector<std::pair<std::string, int>> hallazgos(const T_errores_conoc& e) {
    std::vector<std::pair<std::string, int>> v;
    for (const auto& x : e) v.emplace_back(x.texto_error, x.estado);
    return v;
}

class ConocImport : public ::testing::TestWithParam<Engine> {
  protected:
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
        const char* nombre;
        std::function<void(FilaConocimiento&)> cambio;
        int tipo;
        bool envio;
        std::vector<std::pair<std::string, int>> esperado;
        bool conDex = false;
        const char* tarjeta = nullptr;
    };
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
    const FuenteDex dex = [](const std::string& numero) -> std::optional<DexDeLaGuia> {
        if (numero != "KQZ0001") return std::nullopt;
        return DexDeLaGuia{{10, 20.29}, 1.25};
    };
    T_conocimiento registro(&t->conn(), false);
    registro.seteo_configuracion(conf.get());
    T_conocImport import(&t->conn());
    import.seteo_configuracion(conf.get());
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        FilaConocimiento fila = completa();
        caso.cambio(fila);
        registro.inicializo();
        import.inicializo();
        static_cast<FilaConocimiento&>(registro) = fila;
        static_cast<FilaConocimiento&>(import) = fila;
        registro.tipo = import.tipo = caso.tipo;
        registro.seteo_fuente_dex(caso.conDex ? dex : FuenteDex{});
        import.seteo_fuente_dex(caso.conDex ? dex : FuenteDex{});
        if (caso.tarjeta) {
            for (T_pagos* p : {&registro.pagos, &import.pagos}) {
                auto& pago = p->add();
                pago.emisor = "VISA";
                pago.tarjeta = caso.tarjeta;
            }
        }
        const int esperado = caso.esperado.empty() ? 0 : caso.esperado[0].second;
        EXPECT_EQ(registro.errores_conoc(caso.envio), esperado);
        EXPECT_EQ(import.errores_conoc(caso.envio), esperado);
        EXPECT_EQ(hallazgos(registro.errores), caso.esperado);
        EXPECT_EQ(hallazgos(import.errores), caso.esperado);
    }
    // The findings in one line, as the import's list shows them in a tooltip.
    EXPECT_EQ(import.errores.doyErrores(), "La cedula no fue validada");
    ListModel lista;
    import.cargo_lista_errores(lista);
    ASSERT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.rows[0].imageIndex, 2);
}

TEST_P(ConocImport, ReinicioYLimpiezaDeMarcas) {
    T_conocImport c(&t->conn());
    static_cast<FilaConocimiento&>(c) = completa();
    c.Descripcion = "<b>Libros</b> & <i>discos</i>";
    c.orden = 7;
    c.pagos.add().emisor = "VISA";
    c.elimino_caracteres_xml();
    EXPECT_EQ(c.Descripcion, "bLibros/b & idiscos/i");
    EXPECT_EQ(T_conocImport::saco_mayor_y_menor("<a>"), "a");
    c.inicializo();
    EXPECT_EQ(c.orden, 0);
    EXPECT_EQ(c.numero, "");
    EXPECT_EQ(c.tipo_registro, "A");
    EXPECT_EQ(c.pagos.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Motores, ConocImport, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
