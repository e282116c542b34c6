// Storing guides: a generated courier workbook of 5,000 guides (two rows each, so two goods lines, and one
// payment line) is read as kalma importar reads it, then the import run stores it into a courier database
// made as kalma base crear makes it, on SQLite and on PostgreSQL, in guides per second. The floor is the
// very statements the run sent, captured with the SQLite driver's trace and replayed by the engine's own
// client (sqlite3, psql) in the same transactions.
//
// Usage: importar_bench [GUIAS]. PostgreSQL is measured when the test servers' variables are set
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
#include <sstream>
#include <string>
#include <vector>

#include "app/core/BaseCourier.h"
#include "app/core/BaseSqlite.h"
#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "app/core/LeoPlanilla.h"
#include "data/DBConn.h"
#include "data/TImpQuery.h"
#include "services/Models.h"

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

double segundos(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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

void informo(const char* motor, int n, double nuestro, double piso) {
    std::printf(
        "%-11s %6d guias  kalma %7.2f s (%7.0f guias/s)  piso %7.2f s (%7.0f guias/s)  kalma/piso %.2f\n",
        motor, n, nuestro, n / nuestro, piso, n / piso, nuestro / piso);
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

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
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
        genero_planilla(dir / "planilla.csv", n);

        // The read, on the database that is then measured.
        TGuias guias;
        double nuestro, piso;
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
        {
            DBConn hecha;
            base_sqlite_nueva(hecha, dir / "traza.db");
        }
        {
            DBConn db;
            TDBParameters p;
            p.Alias = "KALMA_BENCH_TRAZA";
            if (!db.Connect(p)) throw std::runtime_error("sin la fuente de datos de traza");
            importo(db, guias);
        }
        std::ofstream(dir / "piso_sqlite.sql") << guion_de_traza(traza, false);
        // The SQLite driver has only the narrow interface: the driver manager hands it Latin-1, and so
        // does its trace. psqlODBC sends the same texts as UTF-8.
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
                nuestro = importo(db, guias);
                std::printf("PostgreSQL %s: fsync %s, synchronous_commit %s\n",
                            valor(db, "show server_version").c_str(), valor(db, "show fsync").c_str(),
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
