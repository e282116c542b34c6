// Saving and loading bills through the bill record: 1,000 new bills of 5 goods lines and 2 payment lines
// each are saved, then each one is loaded and saved again, into a courier database made as kalma base crear
// makes it, on SQLite and on PostgreSQL. The floor is the very statements the record sent, captured with the
// SQLite driver's trace and replayed by the engine's own client (sqlite3, psql) in the same transactions.
//
// Usage: conocimientos_bench [GUIAS]. PostgreSQL is measured when the test servers' variables are set
// (source the file that ./test or scripts/test-servers.sh exports); it uses one of their databases.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/BaseCourier.h"
#include "app/core/BaseSqlite.h"
#include "data/DBConn.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"

namespace fs = std::filesystem;
using namespace kalma;

namespace {

void ejecuto(DBConn& db, const std::string& sql) {
    TImpQuery q(&db);
    q.SQL().Add(sql);
    q.ExecSQL();
}

std::string valor(DBConn& db, const std::string& sql) {
    TImpQuery q(&db);
    q.SQL().Add(sql);
    q.Open();
    return q.Eof() ? std::string() : q.FieldByName(q.FieldDefs().at(0).Name).AsString();
}

double segundos(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void corro(const std::string& comando) {
    if (std::system(comando.c_str()) != 0) throw std::runtime_error("fallo: " + comando);
}

// The statements of a driver trace, in order. Each ran statement is written out followed by a "-- took"
// line; when it comes right after its "-- sqlite3_prepare_v2:" comment, the lines between hold the rest of
// that comment and then the statement itself, which is therefore the last half of them.
std::string guion_de_traza(const fs::path& traza, bool sinPragmas) {
    std::ifstream in(traza);
    std::vector<std::string> bloque;
    std::string linea, out;
    bool trasPreparar = false;
    while (std::getline(in, linea)) {
        if (linea.rfind("-- ", 0) != 0) {
            bloque.push_back(linea);
            continue;
        }
        if (linea.rfind("-- took", 0) == 0 && !bloque.empty()) {
            const size_t desde = trasPreparar ? bloque.size() / 2 : 0;
            std::string sentencia;
            for (size_t i = desde; i < bloque.size(); ++i) sentencia += bloque[i] + "\n";
            if (sinPragmas && sentencia.rfind("PRAGMA ", 0) == 0) sentencia.clear();
            // The SQLite driver takes its write lock up front; PostgreSQL has no such form.
            if (sinPragmas && sentencia.rfind("BEGIN IMMEDIATE", 0) == 0) sentencia = "BEGIN;\n";
            out += sentencia;
        }
        trasPreparar = linea.rfind("-- sqlite3_prepare_v2:", 0) == 0;
        bloque.clear();
    }
    return out;
}

std::string latin1_a_utf8(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A new embedded courier database, as kalma base crear makes it (WAL journal), left connected on `db`.
void base_sqlite_nueva(DBConn& db, const fs::path& archivo) {
    if (!abro_sqlite(db, "KALMA_BENCH", archivo.string())) throw std::runtime_error("sin SQLite");
    provisiono_base(db);
}

// The PostgreSQL test database of the highest free slot, held with the same lock the tests use.
struct PgSlot {
    int fd = -1;
    int n = 0;
    ~PgSlot() {
        if (fd >= 0) ::close(fd);
    }
};

bool tomo_slot(PgSlot& s) {
    const char* slots = std::getenv("KALMA_TEST_PG_SLOTS");
    const char* dir = std::getenv("KALMA_TEST_DIR");
    if (!slots || !dir) return false;
    for (int i = std::atoi(slots); i >= 1; --i) {
        const std::string path = std::string(dir) + "/pgslot-" + std::to_string(i) + ".lock";
        int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            s.fd = fd;
            s.n = i;
            return true;
        }
        ::close(fd);
    }
    return false;
}

TDBParameters parametros_pg(int slot) {
    TDBParameters p;
    p.Alias = "KALMA_PG" + std::to_string(slot);
    if (const char* pw = std::getenv("KALMA_TEST_PG_PASSWORD")) p.Password = pw;
    return p;
}

void base_pg_nueva(DBConn& db, int slot) {
    if (!db.Connect(parametros_pg(slot))) throw std::runtime_error("sin PostgreSQL");
    ejecuto(db, "DROP SCHEMA IF EXISTS public CASCADE");
    ejecuto(db, "CREATE SCHEMA public");
    provisiono_base(db);
}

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
    char plantilla[] = "/tmp/kalma-bench.XXXXXX";
    if (!mkdtemp(plantilla)) return 1;
    const fs::path dir = plantilla;

    // A data source that traces every statement the SQLite driver runs; the user's own ones stay visible.
    const fs::path ini = dir / "odbc.ini", traza = dir / "traza.sql";
    {
        std::ofstream out(ini);
        if (const char* previo = std::getenv("ODBCINI")) out << std::ifstream(previo).rdbuf() << "\n";
        out << "[KALMA_BENCH_TRAZA]\nDriver=SQLite3\nDatabase=" << (dir / "traza.db").string()
            << "\nTimeout=10000\nTracefile=" << traza.string() << "\n";
    }
    setenv("ODBCINI", ini.c_str(), 1);

    try {
        double nuestro, piso;
        {
            DBConn db;
            base_sqlite_nueva(db, dir / "kalma.db");
            const auto [alta, regrabo] = corro_guias(db, n);
            nuestro = alta + regrabo;
            std::printf("SQLite: alta %.2f s, carga y regrabacion %.2f s; journal %s, synchronous %s\n", alta,
                        regrabo, valor(db, "PRAGMA journal_mode").c_str(),
                        valor(db, "PRAGMA synchronous").c_str());
        }
        {
            DBConn hecha;
            base_sqlite_nueva(hecha, dir / "traza.db");
        }
        {
            DBConn db;
            TDBParameters p;
            p.Alias = "KALMA_BENCH_TRAZA";
            if (!db.Connect(p)) throw std::runtime_error("sin la fuente de datos de traza");
            corro_guias(db, n);
        }
        std::ofstream(dir / "piso_sqlite.sql") << guion_de_traza(traza, false);
        std::ofstream(dir / "piso_pg.sql") << "\\set ON_ERROR_STOP 1\n"
                                           << latin1_a_utf8(guion_de_traza(traza, true));
        {
            DBConn hecha;
            base_sqlite_nueva(hecha, dir / "piso.db");
        }
        piso = segundos([&] {
            corro("sqlite3 -bail " + (dir / "piso.db").string() + " < " + (dir / "piso_sqlite.sql").string() +
                  " > /dev/null");
        });
        informo("SQLite", n, nuestro, piso);

        PgSlot slot;
        if (!tomo_slot(slot)) {
            std::printf("PostgreSQL: sin servidor de prueba (source el entorno de ./test)\n");
        } else {
            {
                DBConn db;
                base_pg_nueva(db, slot.n);
                const auto [alta, regrabo] = corro_guias(db, n);
                nuestro = alta + regrabo;
                std::printf(
                    "PostgreSQL %s: alta %.2f s, carga y regrabacion %.2f s; fsync %s, synchronous_commit "
                    "%s\n",
                    valor(db, "show server_version").c_str(), alta, regrabo, valor(db, "show fsync").c_str(),
                    valor(db, "show synchronous_commit").c_str());
            }
            {
                DBConn hecha;
                base_pg_nueva(hecha, slot.n);
            }
            const std::string psql =
                std::string("PGPASSWORD=\"$KALMA_TEST_PG_PASSWORD\" psql -X -q -h 127.0.0.1 ") +
                "-p \"$KALMA_TEST_PG_PORT\" -U sysdba -d kalma" + std::to_string(slot.n) + " -f " +
                (dir / "piso_pg.sql").string() + " -o /dev/null";
            piso = segundos([&] { corro(psql); });
            informo("PostgreSQL", n, nuestro, piso);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        if (!std::getenv("KALMA_BENCH_CONSERVAR")) fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
