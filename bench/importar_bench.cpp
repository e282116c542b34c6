// Storing guides: a generated courier workbook of 5,000 guides (two rows each, so two goods lines, and one
// payment line) is read as kalma importar reads it, then the import run stores it into a courier database
// made as kalma base crear makes it, on SQLite and on PostgreSQL, in guides per second. The floor is the
// very statements the run sent, captured with the SQLite driver's trace and replayed by the engine's own
// client (sqlite3, psql) in the same transactions.
//
// Usage: importar_bench [GUIAS]. PostgreSQL is measured when the test servers' variables are set
// (source the file that ./test or scripts/test-servers.sh exports); it uses one of their databases.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "app/core/LeoPlanilla.h"
#include "data/DBConn.h"
#include "data/TImpQuery.h"
#include "services/Models.h"
#include "support/PisoDeTraza.h"

namespace fs = std::filesystem;
using namespace kalma;
using namespace kalma::bench;

namespace {

// The courier's layout: 36 columns, one row per piece; two pieces per guide, each with its goods-line
// identifier, the payment on the first one.
void genero_planilla(const fs::path& archivo, int n) {
    std::ofstream out(archivo);
    out << "AWB";
    for (int c = 2; c <= 36; ++c) out << ",C" << c;
    out << "\n";
    for (int i = 0; i < n; ++i) {
        const std::string clave = std::to_string(4820000000LL + i);
        for (int p = 1; p <= 2; ++p) {
            std::vector<std::string> c(37);
            c[1] = c[2] = clave;
            c[3] = "Amazon.com Services LLC";
            c[4] = "+1 206 266 1000";
            c[6] = "410 Terry Ave N";
            c[7] = "Seattle";
            c[9] = "US";
            c[11] = "MIA";
            c[12] = i % 3 ? "José Rodríguez" : "María O'Neil";
            c[13] = "099 123 456";
            c[15] = "Av. 18 de Julio 1234";
            c[16] = "apto 5";
            c[21] = "2";
            c[22] = p == 1 ? "Auriculares inalámbricos" : "Funda de celular";
            c[23] = std::to_string(19 + i % 170) + ".99";
            c[24] = "USD";
            c[25] = std::to_string(1 + i % 17) + ".25";
            c[27] = "C";
            c[28] = std::to_string(10000000 + i);
            c[29] = "19850412";
            c[35] = std::to_string(p);
            c[36] = "F";
            if (p == 1) {
                c[30] = "4111111111111111";
                c[31] = "VISA";
                c[32] = "TC";
            }
            for (int k = 1; k <= 36; ++k) {
                if (k > 1) out << ',';
                const bool comillas = c[k].find_first_of(",\"") != std::string::npos;
                out << (comillas ? "\"" + c[k] + "\"" : c[k]);
            }
            out << "\n";
        }
    }
}

CamposManifiesto campos() {
    CamposManifiesto c;
    c.numero = "UX 1234";
    c.fecha = EncodeDate(2024, 3, 15);
    c.master = "369-1234 5675";
    c.transportista = "210000000019";
    c.partida = "US MIA";
    c.destino = "UY MVD";
    return c;
}

// Stores the guides as new bills (their ids forgotten first, as after a fresh read).
double importo(DBConn& db, TGuias& guias) {
    for (TGuia& g : guias) g.id = 0;
    TImpQuery cons(&db, true);
    const std::vector<bool> todas(static_cast<size_t>(guias.Count()), true);
    return segundos([&] {
        const auto r = importo_guias(cons, guias, todas, campos());
        if (r.guardadas != guias.Count()) throw std::runtime_error("importacion incompleta");
    });
}

void informo(const char* motor, int n, double nuestro, double piso) {
    std::printf(
        "%-11s %6d guias  kalma %7.2f s (%7.0f guias/s)  piso %7.2f s (%7.0f guias/s)  kalma/piso %.2f\n",
        motor, n, nuestro, n / nuestro, piso, n / piso, nuestro / piso);
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    return en_carpeta_con_traza([&](const fs::path& dir) {
        genero_planilla(dir / "planilla.csv", n);

        // The read, on the database that is then measured.
        TGuias guias;
        double nuestro;
        {
            DBConn db;
            base_sqlite_nueva(db, dir / "kalma.db");
            Compartidos compartidos(db);
            ListModel lista;
            std::string status;
            Lectura lectura;
            lectura.fecha = EncodeDate(2024, 3, 15);
            const double lectura_s = segundos([&] {
                leo_planilla(compartidos, (dir / "planilla.csv").string(), lectura, guias, lista, status);
            });
            if (guias.Count() != n) throw std::runtime_error("la lectura no dio las guias esperadas");
            std::printf("Lectura de la planilla (%d filas, csv): %.2f s\n", 2 * n, lectura_s);
            nuestro = importo(db, guias);
            std::printf("SQLite: journal %s, synchronous %s (el piso usa los PRAGMA del driver)\n",
                        valor(db, "PRAGMA journal_mode").c_str(), valor(db, "PRAGMA synchronous").c_str());
        }

        // The statements of one run, captured on a scratch database.
        capturo_piso(dir, [&](DBConn& db) { importo(db, guias); });
        informo("SQLite", n, nuestro, piso_sqlite(dir));

        con_slot_pg([&](int slot) {
            {
                DBConn db;
                base_pg_nueva(db, slot);
                nuestro = importo(db, guias);
                std::printf("PostgreSQL %s: fsync %s, synchronous_commit %s\n",
                            valor(db, "show server_version").c_str(), valor(db, "show fsync").c_str(),
                            valor(db, "show synchronous_commit").c_str());
            }
            informo("PostgreSQL", n, nuestro, piso_pg(dir, slot));
        });
    });
}
