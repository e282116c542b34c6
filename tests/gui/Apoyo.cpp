#include "Apoyo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/core/BaseCourier.h"
#include "support/XlsxFixture.h"

namespace kalma::test {

BaseProvista::BaseProvista() : t_(std::make_unique<TestDatabase>(Engine::SQLite)) {
    provisiono_base(t_->conn());
}

void escribo_planilla(const std::string& path, const std::vector<FilaPlanilla>& filas) {
    fixture::Rows rows;
    std::vector<fixture::Cell> cabezal;
    for (int c = 1; c <= 36; ++c) cabezal.emplace_back("C" + std::to_string(c));
    rows.push_back(cabezal);
    for (const auto& f : filas) {
        std::vector<fixture::Cell> r(36);
        auto col = [&](int c) -> fixture::Cell& { return r[static_cast<size_t>(c - 1)]; };
        if (!f.clave.empty()) col(1) = col(2) = f.clave;
        col(3) = f.remitente;
        // What the checks before importing ask of every guide, so the guides are listed checked.
        col(6) = "1 Main St";
        col(15) = "Av. Italia 1234";
        col(28) = "12345678";
        col(9) = "US";
        col(11) = "MIA";
        col(12) = f.consignatario;
        col(21) = f.bultosEmbarque;
        col(22) = f.mercaderia;
        col(23) = f.valor;
        col(24) = "USD";
        col(25) = f.pesoTexto.empty() ? fixture::Cell(f.peso) : fixture::Cell(f.pesoTexto);
        col(35) = 1;
        if (!f.formaPago.empty()) {
            col(30) = "4111";
            col(31) = "VISA";
            col(32) = f.formaPago;
        }
        rows.push_back(r);
    }
    ASSERT_TRUE(fixture::writeXlsx(path, rows));
}

void registro_dsn(const std::string& alias, const std::string& archivo, int esperaMs) {
    // One user ini per test process, kept beside the process's other temporary files; the data sources
    // already configured (the PostgreSQL test ones) are carried over.
    struct Ini {
        TempDir dir;
        std::string path = dir.file("odbc.ini");
        Ini() {
            std::ofstream out(path);
            if (const char* actual = std::getenv("ODBCINI")) out << std::ifstream(actual).rdbuf();
            setenv("ODBCINI", path.c_str(), 1);
        }
    };
    static const Ini ini;
    std::ofstream out(ini.path, std::ios::app);
    out << "\n[" << alias << "]\nDriver=SQLite3\nDatabase=" << archivo << "\nTimeout=" << esperaMs << "\n";
}

}  // namespace kalma::test
