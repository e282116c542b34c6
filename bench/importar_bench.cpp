// Storing guides: the import run over 5,000 generated guides (two goods lines and one payment line each)
// into SQLite and PostgreSQL, in guides per second, against a floor: the very statements the run sent,
// captured with the SQLite driver's trace, replayed by the engine's own client (sqlite3, psql) in the
// same transactions.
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

#include "app/core/Guias.h"
#include "app/core/ImportoGuias.h"
#include "data/DBConn.h"
#include "data/TImpQuery.h"

namespace fs = std::filesystem;
using namespace kalma;

namespace {

// The four tables the run writes, as the courier database provisions them, with their indexes.
const char* const kEsquema[] = {
    "CREATE TABLE MANIFIESTOS (id integer NOT NULL PRIMARY KEY, tipo_transporte integer, tipo_manif integer, "
    "numero_manif varchar(100), recinto varchar(10), fecha varchar(8), transportista varchar(100), "
    "partida varchar(100), destino varchar(100), observacion varchar(250), numerado integer, estado integer, "
    "operacion varchar(10), archivado integer)",
    "CREATE INDEX MANIFIESTOSX01 ON MANIFIESTOS (numero_manif, fecha)",
    "CREATE TABLE CONOCIMIENTOS (id integer NOT NULL, manifiesto integer, numero varchar(100), "
    "nombrecons varchar(250), CodDocCons integer, NumeroCons varchar(100), DireccionConsig varchar(250), "
    "TelefonoCons varchar(100), MailConsig varchar(250), Numerado integer, estado integer, NumeroDNA "
    "integer, "
    "Pais integer, embarque varchar(100), descarga varchar(100), master varchar(100), operacion varchar(10), "
    "tipo_registro varchar(10), NombreRemitente varchar(250), DirRemitente varchar(250), "
    "TelRemitente varchar(100), opera integer, PesoBruto double precision, TipoBulto varchar(10), "
    "Bultos double precision, Descripcion varchar(250), sust_peli varchar(100), dnamaster integer, "
    "MonedaFOB integer, ValorFOB double precision, MonedaFlete integer, TipoEnvio integer, "
    "ValorFlete double precision, obsequio integer, noexpresa integer, pagoConfirmado integer, "
    "MailAgente varchar(250), TipoDocRemitente integer, DocumentoRemitente varchar(100), "
    "fechaNacimientoCons varchar(50), validoFecha integer, padre integer, cantEncomiendas integer)",
    "CREATE UNIQUE INDEX CONOCIMIENTOSX01 ON CONOCIMIENTOS (id)",
    "CREATE INDEX CONOCIMIENTOSX02 ON CONOCIMIENTOS (manifiesto, numero)",
    "CREATE INDEX CONOCIMIENTOSX03 ON CONOCIMIENTOS (numero)",
    "CREATE INDEX CONOCIMIENTOSX04 ON CONOCIMIENTOS (padre)",
    "CREATE INDEX CONOCIMIENTOSX05 ON CONOCIMIENTOS (NumeroCons)",
    "CREATE TABLE CONOC_MERCADERIAS (idCono integer, orden integer, IdMercaderia varchar(20), "
    "descripcion varchar(200), tipo_registro varchar(10), estado integer, numerado integer, moneda integer, "
    "uc integer, valor double precision, cantidad integer)",
    "CREATE INDEX CONOC_MERCADERIASX01 ON CONOC_MERCADERIAS (idCono, orden)",
    "CREATE INDEX CONOC_MERCADERIASX02 ON CONOC_MERCADERIAS (IdMercaderia)",
    "CREATE TABLE CONOC_PAGOS (idCono integer, orden integer, formaPago varchar(100), emisor varchar(20), "
    "tarjeta varchar(20), tipo_registro varchar(10), estado integer, numerado integer)",
    "CREATE INDEX CONOC_PAGOSX01 ON CONOC_PAGOS (idCono, orden)",
};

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

void creo_esquema(DBConn& db) {
    for (const char* s : kEsquema) ejecuto(db, s);
}

void genero_guias(TGuias& guias, int n) {
    for (int i = 0; i < n; ++i) {
        TGuia& g = guias.Agrego("KQZ" + std::to_string(4820000000LL + i));
        g.RemitenteNombre = "Amazon.com Services LLC";
        g.RemitenteDireccion = "410 Terry Ave N Seattle";
        g.RemitenteTelefono = "+1 206 266 1000";
        g.ConsignatarioNombre = i % 3 ? "José Rodríguez" : "María O'Neil";
        g.ConsignatarioDireccion = "Av. 18 de Julio 1234 apto 5";
        g.ConsignatarioTelefono = "099 123 456";
        g.CodDocCons = 2;
        g.NumeroCons = std::to_string(10000000 + i);
        g.Mercaderias = "Auriculares inalámbricos";
        g.Pais = 840;
        g.Embarque = "US MIA";
        g.Descarga = "UY MVD";
        g.TipoBulto = "PCS";
        g.Bultos = 2;
        g.BultosEmbarque = 2;
        g.PesoBruto = 1.25 + i % 17;
        g.Valor = 19.99 + i % 400;
        g.moneda = 840;
        g.TipoEnvio = 8;
        g.FechaNacimientoCons = "19850412";
        for (int l = 1; l <= 2; ++l) {
            TMercaderia& m = g.ListaMercaderias.add();
            m.idMercaderia = l;
            m.descripcion = l == 1 ? "Auriculares inalámbricos" : "Funda de celular";
        }
        TPago& p = g.ListaPagos.add();
        p.FormaPago = "TC";
        p.Emisor = "VISA";
        p.Tarjeta = "4111";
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

double importo(DBConn& db, int n) {
    TGuias guias;
    genero_guias(guias, n);
    TImpQuery cons(&db, true);
    const std::vector<bool> todas(static_cast<size_t>(n), true);
    return segundos([&] {
        const auto r = importo_guias(cons, guias, todas, campos());
        if (r.guardadas != n) throw std::runtime_error("importacion incompleta");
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
            if (!(sinPragmas && sentencia.rfind("PRAGMA ", 0) == 0)) out += sentencia;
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

bool conecto_sqlite(DBConn& db, const fs::path& archivo) {
    TDBParameters p;
    p.Alias = "KALMA_BENCH";
    p.Path = archivo.string();
    return db.Connect(p);
}

void base_sqlite_nueva(const fs::path& archivo) {
    DBConn db;
    if (!conecto_sqlite(db, archivo)) throw std::runtime_error("sin SQLite");
    ejecuto(db, "PRAGMA journal_mode=WAL");
    creo_esquema(db);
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

void base_pg_nueva(int slot) {
    DBConn db;
    if (!db.Connect(parametros_pg(slot))) throw std::runtime_error("sin PostgreSQL");
    ejecuto(db, "DROP SCHEMA IF EXISTS public CASCADE");
    ejecuto(db, "CREATE SCHEMA public");
    creo_esquema(db);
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
        // The statements of one run, captured on a scratch database.
        base_sqlite_nueva(dir / "traza.db");
        {
            DBConn db;
            TDBParameters p;
            p.Alias = "KALMA_BENCH_TRAZA";
            if (!db.Connect(p)) throw std::runtime_error("sin la fuente de datos de traza");
            importo(db, n);
        }
        {
            std::ofstream(dir / "piso_sqlite.sql") << guion_de_traza(traza, false);
            // The SQLite driver has only the narrow interface: the driver manager hands it Latin-1, and so
            // does its trace. psqlODBC sends the same texts as UTF-8.
            std::ofstream(dir / "piso_pg.sql") << "\\set ON_ERROR_STOP 1\n"
                                               << latin1_a_utf8(guion_de_traza(traza, true));
        }

        double nuestro, piso;
        {
            base_sqlite_nueva(dir / "kalma.db");
            DBConn db;
            conecto_sqlite(db, dir / "kalma.db");
            nuestro = importo(db, n);
            std::printf("SQLite: journal %s, synchronous %s (el piso usa los PRAGMA del driver)\n",
                        valor(db, "PRAGMA journal_mode").c_str(), valor(db, "PRAGMA synchronous").c_str());
        }
        base_sqlite_nueva(dir / "piso.db");
        piso = segundos([&] {
            corro("sqlite3 -bail " + (dir / "piso.db").string() + " < " + (dir / "piso_sqlite.sql").string() +
                  " > /dev/null");
        });
        informo("SQLite", n, nuestro, piso);

        PgSlot slot;
        if (!tomo_slot(slot)) {
            std::printf("PostgreSQL: sin servidor de prueba (source el entorno de ./test)\n");
        } else {
            base_pg_nueva(slot.n);
            {
                DBConn db;
                db.Connect(parametros_pg(slot.n));
                nuestro = importo(db, n);
                std::printf("PostgreSQL %s: fsync %s, synchronous_commit %s\n",
                            valor(db, "show server_version").c_str(), valor(db, "show fsync").c_str(),
                            valor(db, "show synchronous_commit").c_str());
            }
            base_pg_nueva(slot.n);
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
