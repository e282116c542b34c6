// The checks of a whole manifest's bills at once, on real SQLite, PostgreSQL and MariaDB databases: each bill
// gets the findings the bill record's own check gives it loaded alone, with its own payment lines only, for
// the manifest's direction; bills of other manifests are left out.
#include "records/ValidacionManifiesto.h"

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

class ValidacionManifiesto : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        t = std::make_unique<TestDatabase>(GetParam());
        test::provisiono(*t);
        conf = std::make_unique<T_configuracion>(&t->conn());
        c = std::make_unique<T_conocimiento>(&t->conn(), false);
        c->seteo_configuracion(conf.get());
    }
    // Stores a bill of manifest `manif` that trips no check but what `cambio` does; answers its id.
    int guardo(int manif, const std::string& numero,
               const std::function<void(T_conocimiento&)>& cambio = {}) {
        c->inicializo();
        c->manifiesto = manif;
        c->numero = numero;
        c->NombreCons = "Ana O'Neil";
        c->CodDocCons = 2;
        c->NumeroCons = "12345672";
        c->DireccionConsig = "Av. Italia 1234";
        c->Pais = 858;
        c->embarque = "US MIA";
        c->descarga = "UY MVD";
        c->master = "369-1234 5675";
        c->NombreRemitente = "Shop Inc.";
        c->DirRemitente = "1 Main St";
        c->PesoBruto = 1.25;
        c->Bultos = 1;
        c->Descripcion = "Libros";
        c->TipoEnvio = 11;
        c->MonedaFOB = 840;
        c->ValorFOB = 30.3;
        T_pago& p = c->pagos.add();
        p.formaDePago = "TC";
        p.emisor = "VISA";
        p.tarjeta = "4321";
        if (cambio) cambio(*c);
        c->salvo();
        return c->id;
    }
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<T_configuracion> conf;
    std::unique_ptr<T_conocimiento> c;
};

TEST_P(ValidacionManifiesto, CadaGuiaConSusPropiasLineasYLaDireccionDelManifiesto) {
    const int bien = guardo(4, "KQZ1");
    const int tarjeta = guardo(4, "KQZ2", [](T_conocimiento& b) { b.pagos.get_item(0).tarjeta = "12"; });
    const int sinDireccion = guardo(4, "KQZ3", [](T_conocimiento& b) { b.DireccionConsig.clear(); });
    guardo(4, "KQZ4", [](T_conocimiento& b) { b.master.clear(); });  // a warning, when the broker asks
    guardo(5, "KQZ5", [](T_conocimiento& b) { b.NumeroCons.clear(); });

    T_conocimiento registro(&t->conn(), false);
    registro.seteo_configuracion(conf.get());
    for (const int tipo : {0, 1}) {
        const auto r = valido_conocimientos(t->conn(), registro, 4, tipo, true);
        ASSERT_EQ(r.size(), 4u) << "tipo " << tipo;
        EXPECT_EQ(r.at(bien).resultado, 0);
        EXPECT_EQ(r.at(bien).hallazgos, "");
        EXPECT_EQ(r.at(tarjeta).resultado, 1);
        EXPECT_EQ(r.at(tarjeta).hallazgos, "Numero de tarjeta Invalida");
        // An entry bill needs its consignee's address; an exit one does not.
        EXPECT_EQ(r.at(sinDireccion).resultado, tipo == 0 ? 1 : 0);
        // Each finding the record gives the bill loaded alone, one a line.
        for (const auto& [id, hallado] : r) {
            ASSERT_TRUE(c->cargo(id));
            c->tipo = tipo;
            EXPECT_EQ(hallado.resultado, c->errores_conoc(true)) << c->numero;
            std::string textos;
            for (const auto& e : c->errores) textos += (textos.empty() ? "" : "\n") + e.texto_error;
            EXPECT_EQ(hallado.hallazgos, textos) << c->numero;
        }
    }
    // A manifest without bills, and the bills without one.
    EXPECT_TRUE(valido_conocimientos(t->conn(), registro, 99, 0, true).empty());
    EXPECT_TRUE(valido_conocimientos(t->conn(), registro, 0, 0, true).empty());
}

INSTANTIATE_TEST_SUITE_P(Motores, ValidacionManifiesto, ::testing::ValuesIn(test::engines()),
                         [](const auto& info) { return test::engineLabel(info.param); });

}  // namespace
}  // namespace kalma
