#pragma once
// What the widget tests share: the error boxes recorded instead of shown, a provisioned SQLite courier
// database, and courier workbooks written for the test.
#include <memory>
#include <string>
#include <vector>

#include "services/Utilidades.h"
#include "support/TestDatabase.h"

namespace kalma::test {

// Records every error box the window would show; installed for the life of the object.
class Mensajes : public MensajeError {
  public:
    Mensajes() { seteo_mensaje_error(this); }
    ~Mensajes() override { seteo_mensaje_error(nullptr); }
    void muestro_error(const std::string& text) override { textos.push_back(text); }
    std::vector<std::string> textos;
};

// A fresh SQLite courier database with its schema and reference data.
class BaseProvista {
  public:
    BaseProvista();
    TestDatabase& t() { return *t_; }
    DBConn& conn() { return t_->conn(); }
    int cuento(const std::string& tabla) { return std::stoi(t_->scalar("select count(*) from " + tabla)); }

  private:
    std::unique_ptr<TestDatabase> t_;
};

// One workbook row of a guide, with the columns the list shows and the import stores.
struct FilaPlanilla {
    FilaPlanilla(std::string k, std::string rem, std::string cons, std::string merc, double bultosEmb = 1,
                 double kilos = 1, double val = 10, std::string pago = {})
        : clave(std::move(k)),
          remitente(std::move(rem)),
          consignatario(std::move(cons)),
          mercaderia(std::move(merc)),
          bultosEmbarque(bultosEmb),
          peso(kilos),
          valor(val),
          formaPago(std::move(pago)) {}
    std::string clave;  // column 2
    std::string remitente;
    std::string consignatario;
    std::string mercaderia;
    double bultosEmbarque = 1;
    double peso = 1;
    double valor = 10;
    std::string formaPago;  // column 32; empty adds no payment line
    std::string pesoTexto;  // column 25 as a text cell, in place of `peso` when not empty
};

// Writes a courier workbook (.xlsx, heading row then one row per entry) at `path`.
void escribo_planilla(const std::string& path, const std::vector<FilaPlanilla>& filas);

// A user DSN named `alias` for the SQLite file, in an ODBC user ini of this test process; a statement waits
// up to `esperaMs` for a lock another connection holds.
void registro_dsn(const std::string& alias, const std::string& archivo, int esperaMs = 10000);

}  // namespace kalma::test
