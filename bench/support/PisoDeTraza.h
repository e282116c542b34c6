#pragma once
// The floor a bench compares the program with: the very statements the program sent, captured with the
// SQLite driver's trace and replayed by the engine's own client (sqlite3, psql) in the same transactions.
// The program's run and the replays each start from a new courier database, as kalma base crear makes it.
#include <filesystem>
#include <functional>
#include <string>

#include "data/DBConn.h"

namespace kalma::bench {

// Runs one statement on `db`.
void ejecuto(DBConn& db, const std::string& sql);
// The first column of the first row `sql` answers; empty when it answers none.
std::string valor(DBConn& db, const std::string& sql);
// The seconds `f` takes.
double segundos(const std::function<void()>& f);

// A new embedded courier database, as kalma base crear makes it (WAL journal), left connected on `db`.
void base_sqlite_nueva(DBConn& db, const std::filesystem::path& archivo);
// The PostgreSQL test database `slot` emptied and provisioned as a new courier database, left connected.
void base_pg_nueva(DBConn& db, int slot);

// Runs `cuerpo` in a new folder under /tmp where the data source KALMA_BENCH_TRAZA traces every statement
// the SQLite driver runs (the user's own data sources stay visible), then removes the folder. Answers the
// program's exit code: 1 when the folder cannot be made or `cuerpo` throws (its message goes to standard
// error, and the folder is kept when KALMA_BENCH_CONSERVAR is set), 0 otherwise.
int en_carpeta_con_traza(const std::function<void(const std::filesystem::path& dir)>& cuerpo);

// Runs `corrida` on a new courier database of the tracing data source, and writes the floor's scripts
// for sqlite3 and psql into `dir` from what the driver traced.
void capturo_piso(const std::filesystem::path& dir, const std::function<void(DBConn& db)>& corrida);
// The seconds sqlite3 takes to replay the floor into a new courier database.
double piso_sqlite(const std::filesystem::path& dir);
// The seconds psql takes to replay the floor into a new courier database in the PostgreSQL test
// database `slot`.
double piso_pg(const std::filesystem::path& dir, int slot);

// Runs `cuerpo` with the PostgreSQL test database of the highest free slot, held with the same lock the
// tests use; says so instead when the test servers' variables are not set.
void con_slot_pg(const std::function<void(int slot)>& cuerpo);

}  // namespace kalma::bench
