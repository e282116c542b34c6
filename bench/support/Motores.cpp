/*
 * Opens the connections that corro_en_motores hands to each engine's benchmarks: a SQLite file
 * under alias BENCH, or a data source by its alias. Each answers nullptr after printing a message
 * when it fails.
 */
#include "support/Motores.h"

#include <unistd.h>

#include <iostream>

#include "app/core/BaseSqlite.h"

namespace kalma::bench {

std::unique_ptr<DBConn> abro_sqlite_bench(const std::filesystem::path& archivo) {
    auto db = std::make_unique<DBConn>();
    if (!abro_sqlite(*db, "BENCH", archivo.string())) {
        std::cerr << "No se pudo crear la base SQLite\n";
        return nullptr;
    }
    return db;
}

std::unique_ptr<DBConn> conecto_bench(const char* dsn) {
    auto db = std::make_unique<DBConn>();
    TDBParameters p;
    p.Alias = dsn;
    if (!db->Connect(p)) {
        std::cerr << "No se conecto a " << dsn << "\n";
        return nullptr;
    }
    return db;
}

std::filesystem::path carpeta_bench(const std::string& nombre) {
    // The process id keeps two runs from sharing, and removing, the same folder.
    return std::filesystem::temp_directory_path() / (nombre + std::to_string(::getpid()));
}

}  // namespace kalma::bench
