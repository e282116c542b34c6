#pragma once
// The engines a Google Benchmark program over a provisioned courier database runs on: SQLite always (a
// temporary file), and the data source KALMA_BENCH_DSN names when it is set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/DBConn.h"

namespace kalma::bench {

// The SQLite database `archivo` (made with its folder when missing) open under alias BENCH; nullptr, with
// a message on standard error, when it cannot be made.
std::unique_ptr<DBConn> abro_sqlite_bench(const std::filesystem::path& archivo);
// A connection to the data source `dsn`; nullptr, with a message on standard error, when it cannot be had.
std::unique_ptr<DBConn> conecto_bench(const char* dsn);
// The folder of the SQLite file: `nombre` and the process id, under the temporary folder.
std::filesystem::path carpeta_bench(const std::string& nombre);

// Runs the benchmarks the command line asks for, on each engine. `Base` holds the connection (`db`) and
// whatever the benchmarks need besides; `preparo` readies it once its connection is open, and `registro`
// registers the benchmarks of one engine, named after it, on it. The SQLite file lives in
// carpeta_bench(`carpeta`), removed at the end. Answers the program's exit code.
template <class Base>
int corro_en_motores(int argc, char** argv, const std::string& carpeta, void (*preparo)(Base&),
                     void (*registro)(const std::string& motor, Base* b)) {
    const std::filesystem::path dir = carpeta_bench(carpeta);
    auto sqlite = std::make_unique<Base>(), otro = std::make_unique<Base>();
    sqlite->db = abro_sqlite_bench(dir / "courier.db");
    if (!sqlite->db) return 1;
    preparo(*sqlite);
    registro("SQLite", sqlite.get());
    if (const char* dsn = std::getenv("KALMA_BENCH_DSN")) {
        otro->db = conecto_bench(dsn);
        if (!otro->db) return 1;
        preparo(*otro);
        registro(otro->db->TipoMotor(), otro.get());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // What each engine holds goes before its connection, and the connection before its file.
    sqlite.reset();
    otro.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}

}  // namespace kalma::bench
