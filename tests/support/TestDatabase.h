#pragma once
// Real databases for the tests: a fresh SQLite file, or a PostgreSQL or MariaDB database of the throwaway
// servers that ./test starts (one per slot, held with a file lock while a test program uses it).
#include <memory>
#include <string>
#include <vector>

#include "data/DBConn.h"

namespace kalma::test {

enum class Engine { SQLite, PostgreSQL, MariaDB };

std::string engineLabel(Engine e);

// Engines the suite can reach: SQLite always, PostgreSQL and MariaDB when ./test started their servers.
std::vector<Engine> engines();
bool available(Engine e);

class TestDatabase {
  public:
    // A connected, empty database. The connection uses the given access kind. With BdWebData (SQLite
    // only) the file is a database of the reference data service that ./test runs, reached by the alias
    // the service knows it by, while the test's own connection opens the file directly.
    explicit TestDatabase(Engine e, TDBAccess kind = BDAdo);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    DBConn& conn() { return *db_; }
    Engine engine() const { return engine_; }
    // Parameters that reach this very database (for a second connection or another process).
    TDBParameters parameters(TDBAccess kind = BDAdo) const;
    // Alias of the data source (the SQLite one reaches the file through `Path`).
    const std::string& alias() const { return alias_; }
    const std::string& file() const { return file_; }
    // Runs a statement directly, for setting up and checking.
    void exec(const std::string& sql);
    // First column of the first row as text ("" when no row).
    std::string scalar(const std::string& sql);
    // Every row, columns joined by "|".
    std::vector<std::string> rows(const std::string& sql);

  private:
    Engine engine_;
    std::string alias_;
    std::string file_;
    std::string dir_;
    std::string serviceAlias_;  // the alias at the remote data service, when the file is one of its own
    int lockFd_ = -1;
    int slot_ = 0;
    std::unique_ptr<DBConn> db_;
};

// First column of the first row that `sql` gives on `db`, as text ("" when no row).
std::string scalar(DBConn& db, const std::string& sql);

// A temporary folder removed at the end of the scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace kalma::test
