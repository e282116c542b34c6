/*
 * Builds and times the replay floor for the benches. en_carpeta_con_traza makes a temporary folder
 * and points ODBCINI at an odbc.ini there that adds a tracing SQLite data source. Inside it,
 * capturo_piso runs the program's work through that source and turns the driver's trace into one
 * script for sqlite3 and one for psql; piso_sqlite and piso_pg then time those clients replaying
 * the scripts into newly provisioned databases, so they must run after capturo_piso in the same
 * folder. con_slot_pg holds a PostgreSQL slot's file lock while its body runs.
 */
#include "support/PisoDeTraza.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "app/core/BaseCourier.h"
#include "app/core/BaseSqlite.h"
#include "data/TImpQuery.h"

namespace fs = std::filesystem;

namespace kalma::bench {

namespace {

// Any nonzero status from std::system, including a failure to start the shell, becomes an
// exception, so a failed replay aborts the timing instead of being measured.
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
        // Any line that is not a trace comment joins the current block.
        if (linea.rfind("-- ", 0) != 0) {
            bloque.push_back(linea);
            continue;
        }
        // A "-- took" line closes the statement; an empty block adds nothing.
        if (linea.rfind("-- took", 0) == 0 && !bloque.empty()) {
            const size_t desde = trasPreparar ? bloque.size() / 2 : 0;
            std::string sentencia;
            for (size_t i = desde; i < bloque.size(); ++i) sentencia += bloque[i] + "\n";
            if (sinPragmas && sentencia.rfind("PRAGMA ", 0) == 0) sentencia.clear();
            // The SQLite driver takes its write lock up front; PostgreSQL has no such form.
            if (sinPragmas && sentencia.rfind("BEGIN IMMEDIATE", 0) == 0) sentencia = "BEGIN;\n";
            out += sentencia;
        }
        // Every comment line, "-- took" included, starts a new block, so the halving applies only
        // when the prepare comment is the comment line just before.
        trasPreparar = linea.rfind("-- sqlite3_prepare_v2:", 0) == 0;
        bloque.clear();
    }
    return out;
}

// Each byte from 0x80 up becomes two bytes: 0xE9 gives 0xC3 0xA9.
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

TDBParameters parametros_pg(int slot) {
    TDBParameters p;
    p.Alias = "KALMA_PG" + std::to_string(slot);
    if (const char* pw = std::getenv("KALMA_TEST_PG_PASSWORD")) p.Password = pw;
    return p;
}

struct PgSlot {
    int fd = -1;
    int n = 0;
    ~PgSlot() {
        if (fd >= 0) ::close(fd);
    }
};

// Tries slots from the highest down to 1, taking the first whose lock file can be locked without
// waiting; with KALMA_TEST_PG_SLOTS=3 and slot 3 held, slot 2 is taken. A value atoi reads as 0 or
// less tries none.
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

}  // namespace

void ejecuto(DBConn& db, const std::string& sql) {
    TImpQuery q(&db);
    q.SQL().Add(sql);
    q.ExecSQL();
}

// Reads the first column by its name from the field definitions.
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

void base_sqlite_nueva(DBConn& db, const fs::path& archivo) {
    if (!abro_sqlite(db, "KALMA_BENCH", archivo.string())) throw std::runtime_error("sin SQLite");
    provisiono_base(db);
}

void base_pg_nueva(DBConn& db, int slot) {
    if (!db.Connect(parametros_pg(slot))) throw std::runtime_error("sin PostgreSQL");
    // Removes every object in the slot's public schema before provisioning.
    ejecuto(db, "DROP SCHEMA IF EXISTS public CASCADE");
    ejecuto(db, "CREATE SCHEMA public");
    provisiono_base(db);
}

int en_carpeta_con_traza(const std::function<void(const fs::path& dir)>& cuerpo) {
    char plantilla[] = "/tmp/kalma-bench.XXXXXX";
    if (!mkdtemp(plantilla)) return 1;
    const fs::path dir = plantilla;
    {
        std::ofstream out(dir / "odbc.ini");
        // Copies the user's existing ini first, so their data sources stay defined alongside the
        // tracing one.
        if (const char* previo = std::getenv("ODBCINI")) out << std::ifstream(previo).rdbuf() << "\n";
        out << "[KALMA_BENCH_TRAZA]\nDriver=SQLite3\nDatabase=" << (dir / "traza.db").string()
            << "\nTimeout=10000\nTracefile=" << (dir / "traza.sql").string() << "\n";
    }
    setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
    try {
        cuerpo(dir);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        // On failure the folder and its trace survive only when KALMA_BENCH_CONSERVAR is set.
        if (!std::getenv("KALMA_BENCH_CONSERVAR")) fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}

void capturo_piso(const fs::path& dir, const std::function<void(DBConn& db)>& corrida) {
    {
        // Provisions through abro_sqlite on a separate connection, closed by this scope, so the
        // trace holds only what corrida runs.
        DBConn hecha;
        base_sqlite_nueva(hecha, dir / "traza.db");
    }
    {
        DBConn db;
        TDBParameters p;
        p.Alias = "KALMA_BENCH_TRAZA";
        if (!db.Connect(p)) throw std::runtime_error("sin la fuente de datos de traza");
        corrida(db);
    }
    std::ofstream(dir / "piso_sqlite.sql") << guion_de_traza(dir / "traza.sql", false);
    // The SQLite driver has only the narrow interface: the driver manager hands it Latin-1, and so does its
    // trace. psqlODBC sends the same texts as UTF-8.
    std::ofstream(dir / "piso_pg.sql") << "\\set ON_ERROR_STOP 1\n"
                                       << latin1_a_utf8(guion_de_traza(dir / "traza.sql", true));
}

double piso_sqlite(const fs::path& dir) {
    {
        DBConn hecha;
        base_sqlite_nueva(hecha, dir / "piso.db");
    }
    return segundos([&] {
        // -bail makes sqlite3 stop at the first error; only the replay is timed, not the
        // provisioning above it.
        corro("sqlite3 -bail " + (dir / "piso.db").string() + " < " + (dir / "piso_sqlite.sql").string() +
              " > /dev/null");
    });
}

double piso_pg(const fs::path& dir, int slot) {
    {
        DBConn hecha;
        base_pg_nueva(hecha, slot);
    }
    // The shell expands the password and port from the environment when psql starts; the database
    // is kalma followed by the slot number.
    const std::string psql = std::string("PGPASSWORD=\"$KALMA_TEST_PG_PASSWORD\" psql -X -q -h 127.0.0.1 ") +
                             "-p \"$KALMA_TEST_PG_PORT\" -U sysdba -d kalma" + std::to_string(slot) + " -f " +
                             (dir / "piso_pg.sql").string() + " -o /dev/null";
    return segundos([&] { corro(psql); });
}

void con_slot_pg(const std::function<void(int slot)>& cuerpo) {
    PgSlot slot;
    if (!tomo_slot(slot)) {
        std::printf("PostgreSQL: sin servidor de prueba (source el entorno de ./test)\n");
        return;
    }
    // The slot's lock stays held until cuerpo returns and PgSlot closes the descriptor.
    cuerpo(slot.n);
}

}  // namespace kalma::bench
