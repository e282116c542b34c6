// Saving and loading bills through the bill record: 1,000 new bills of 5 goods lines and 2 payment lines
// each are saved, then each one is loaded and saved again, into a courier database made as kalma base crear
// makes it, on SQLite and on PostgreSQL. The floor is the very statements the record sent, captured with the
// SQLite driver's trace and replayed by the engine's own client (sqlite3, psql) in the same transactions.
//
// Usage: conocimientos_bench [GUIAS]. PostgreSQL is measured when the test servers' variables are set
// (source the file that ./test or scripts/test-servers.sh exports); it uses one of their databases.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/DBConn.h"
#include "records/Conocimiento.h"
#include "support/PisoDeTraza.h"

namespace fs = std::filesystem;
using namespace kalma;
using namespace kalma::bench;

namespace {

void lleno(T_conocimiento& c, int i) {
    c.inicializo();
    c.manifiesto = 1;
    c.numero = "KQZ" + std::to_string(4820000000LL + i);
    c.NombreCons = i % 3 ? "José Rodríguez" : "María O'Neil";
    c.CodDocCons = 2;
    c.NumeroCons = std::to_string(10000000 + i);
    c.DireccionConsig = "Av. 18 de Julio 1234 apto 5";
    c.TelefonoCons = "099 123 456";
    c.estado = 9;
    c.Pais = 840;
    c.embarque = "US MIA";
    c.descarga = "UY MVD";
    c.master = "369-1234 5675";
    c.NombreRemitente = "Amazon.com Services LLC";
    c.DirRemitente = "410 Terry Ave N";
    c.TelRemitente = "+1 206 266 1000";
    c.PesoBruto = 1.25 + i % 17;
    c.Bultos = 5;
    c.Descripcion = "Auriculares inalámbricos";
    c.TipoEnvio = 11;
    c.MonedaFOB = 2225;
    c.ValorFOB = 19.99 + i % 170;
    c.fechaNacimientoCons = "19850412";
    for (int k = 1; k <= 5; ++k) {
        T_mercaderia& m = c.mercaderias.add();
        m.tipoDeMercaderia = "000" + std::to_string(k);
        m.descripcion = k % 2 ? "Auriculares inalámbricos" : "Funda de celular";
        m.moneda = 2225;
        m.uc = 1;
        m.valor = 3.99 * k;
        m.cantidad = k;
        m.tipo_registro = "A";
        m.estado = 9;
    }
    for (int k = 1; k <= 2; ++k) {
        T_pago& p = c.pagos.add();
        p.formaDePago = "TC";
        p.emisor = k == 1 ? "VISA" : "MASTER";
        p.tarjeta = "4111";
        p.tipo_registro = "A";
        p.estado = 9;
    }
}

// Saves `n` new bills, then loads and saves each one again; answers the seconds of each half.
std::pair<double, double> corro_guias(DBConn& db, int n) {
    T_conocimiento c(&db, false);
    std::vector<int> ids;
    const double alta = segundos([&] {
        for (int i = 0; i < n; ++i) {
            lleno(c, i);
            c.salvo();
            ids.push_back(c.id);
        }
    });
    const double regrabo = segundos([&] {
        for (int id : ids) {
            if (!c.cargo(id)) throw std::runtime_error("guia perdida");
            c.salvo();
        }
    });
    return {alta, regrabo};
}

void informo(const char* motor, int n, double nuestro, double piso) {
    std::printf(
        "%-11s %5d guias guardadas, cargadas y regrabadas  kalma %6.2f s  piso %6.2f s  kalma/piso %.2f\n",
        motor, n, nuestro, piso, nuestro / piso);
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    return en_carpeta_con_traza([&](const fs::path& dir) {
        double nuestro;
        {
            DBConn db;
            base_sqlite_nueva(db, dir / "kalma.db");
            const auto [alta, regrabo] = corro_guias(db, n);
            nuestro = alta + regrabo;
            std::printf("SQLite: alta %.2f s, carga y regrabacion %.2f s; journal %s, synchronous %s\n", alta,
                        regrabo, valor(db, "PRAGMA journal_mode").c_str(),
                        valor(db, "PRAGMA synchronous").c_str());
        }
        capturo_piso(dir, [&](DBConn& db) { corro_guias(db, n); });
        informo("SQLite", n, nuestro, piso_sqlite(dir));

        con_slot_pg([&](int slot) {
            {
                DBConn db;
                base_pg_nueva(db, slot);
                const auto [alta, regrabo] = corro_guias(db, n);
                nuestro = alta + regrabo;
                std::printf(
                    "PostgreSQL %s: alta %.2f s, carga y regrabacion %.2f s; fsync %s, synchronous_commit "
                    "%s\n",
                    valor(db, "show server_version").c_str(), alta, regrabo, valor(db, "show fsync").c_str(),
                    valor(db, "show synchronous_commit").c_str());
            }
            informo("PostgreSQL", n, nuestro, piso_pg(dir, slot));
        });
    });
}
