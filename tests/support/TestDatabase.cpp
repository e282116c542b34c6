/*
 * Provides throwaway test databases on SQLite, PostgreSQL or MariaDB, and temporary folders that
 * are removed at the end of their scope. Server databases are limited to a number of slots set in
 * the environment. Each slot is claimed with an exclusive file lock, held until the database
 * object is destroyed, so tests running in parallel never share one. After connecting, the
 * constructor empties the slot's schema or database. exec, scalar and rows run SQL through
 * TImpQuery on that connection.
 */
#include "support/TestDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "data/TImpQuery.h"

namespace kalma::test {
namespace {

int slots(Engine e) {
    if (e == Engine::SQLite) return 0;
    // An unset or non-numeric variable gives 0 slots, which marks that engine unavailable.
    const char* v = std::getenv(e == Engine::PostgreSQL ? "KALMA_TEST_PG_SLOTS" : "KALMA_TEST_MY_SLOTS");
    return v ? std::atoi(v) : 0;
}

std::string lockDir() {
    // Lock files live here, so every test process that shares KALMA_TEST_DIR contends for the same
    // slots.
    const char* d = std::getenv("KALMA_TEST_DIR");
    return d ? d : "/tmp";
}

}  // namespace

std::string engineLabel(Engine e) {
    switch (e) {
        case Engine::SQLite:
            return "SQLite";
        case Engine::PostgreSQL:
            return "PostgreSQL";
        case Engine::MariaDB:
            return "MariaDB";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

bool available(Engine e) {
    return e == Engine::SQLite || slots(e) > 0;
}

std::vector<Engine> engines() {
    // SQLite is always first; the server engines follow only when they have slots.
    std::vector<Engine> v{Engine::SQLite};
    for (Engine e : {Engine::PostgreSQL, Engine::MariaDB})
        if (available(e)) v.push_back(e);
    return v;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kalma-t.XXXXXX").string();
    // mkdtemp replaces XXXXXX in place and creates the folder; the error_code in the destructor
    // keeps removal failures from throwing.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TestDatabase::TestDatabase(Engine e, TDBAccess kind) : engine_(e), db_(std::make_unique<DBConn>()) {
    // The file is made unique with mkstemp in the service folder and then renamed with ".db"
    // added. serviceAlias_ keeps the name before the rename, without the folder or the extension.
    // Because kind becomes BDAdo, the connection made here opens the file directly.
    if (e == Engine::SQLite && kind == BdWebData) {
        const char* service = std::getenv("KALMA_TEST_SERVICIO_DIR");
        if (!service) throw std::runtime_error("servicio de datos de prueba no disponible");
        std::string tmpl = std::string(service) + "/KALMAXXXXXX";
        const int fd = mkstemp(tmpl.data());
        if (fd < 0) throw std::runtime_error("mkstemp");
        ::close(fd);
        serviceAlias_ = tmpl.substr(tmpl.rfind('/') + 1);
        file_ = tmpl + ".db";
        std::filesystem::rename(tmpl, file_);
        alias_ = "KALMA_SQLITE";
        kind = BDAdo;
    } else if (e == Engine::SQLite) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kalma-db.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        dir_ = tmpl;
        file_ = dir_ + "/courier.db";
        alias_ = "KALMA_SQLITE";
        // Connecting makes no file: an empty one is an empty database.
        if (FILE* f = std::fopen(file_.c_str(), "w")) std::fclose(f);
    } else {
        const int n = slots(e);
        if (n <= 0) throw std::runtime_error(engineLabel(e) + " de prueba no disponible");
        const bool pg = e == Engine::PostgreSQL;
        // Take a free slot, looking again every few milliseconds while all are busy. Never block on one
        // slot: a test that holds a slot and opens a second database would then wait on itself, or on
        // another such test waiting for it.
        while (lockFd_ < 0) {
            for (int i = 1; i <= n && lockFd_ < 0; ++i) {
                const std::string path =
                    lockDir() + (pg ? "/pgslot-" : "/myslot-") + std::to_string(i) + ".lock";
                int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
                // Any failure to open a lock file throws, even when other slots might be free.
                if (fd < 0) throw std::runtime_error("pgslot lock");
                // LOCK_NB makes a busy slot fail at once. Holding lockFd_ keeps the slot for this
                // object's lifetime, e.g. with 3 slots and 1 and 2 held elsewhere, this takes 3
                // and the alias KALMA_PG3.
                if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    lockFd_ = fd;
                    alias_ = (pg ? "KALMA_PG" : "KALMA_MY") + std::to_string(i);
                    slot_ = i;
                } else {
                    ::close(fd);
                }
            }
            if (lockFd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!db_->Connect(parameters(kind)))
        throw std::runtime_error("No se conecto a la base de prueba " + alias_);
    // A slot's database keeps what the previous test left, so it is wiped first. MariaDB gets
    // kalma<slot> with a binary no-pad collation, so comparisons are byte by byte and trailing
    // spaces count.
    if (e == Engine::PostgreSQL) {
        exec("DROP SCHEMA IF EXISTS public CASCADE");
        exec("CREATE SCHEMA public");
    } else if (e == Engine::MariaDB) {
        const std::string name = "kalma" + std::to_string(slot_);
        exec("DROP DATABASE IF EXISTS " + name);
        exec("CREATE DATABASE " + name + " CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin");
        exec("USE " + name);
    }
}

TestDatabase::~TestDatabase() {
    // The connection is closed before the lock is released, so no other test gets the slot while
    // this connection is still open.
    db_.reset();
    if (lockFd_ >= 0) ::close(lockFd_);
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    if (!serviceAlias_.empty()) {
        std::error_code ec;
        std::filesystem::remove(file_, ec);
    }
}

// Returns the first column of the first row as text; no rows gives "", which looks the same as an
// empty value.
std::string scalar(DBConn& db, const std::string& sql) {
    TImpQuery q(&db);
    q.SQL().Add(sql);
    q.Open();
    if (q.Eof()) return {};
    std::vector<std::string> names;
    q.GetFieldNames(names);
    return q.FieldByName(names.at(0)).AsString();
}

TDBParameters TestDatabase::parameters(TDBAccess kind) const {
    TDBParameters p;
    p.Alias = alias_;
    p.Tipo = kind;
    // Taken only when asked for BdWebData: the service alias and the service credentials from the
    // environment, without a path.
    if (kind == BdWebData) {
        p.Alias = serviceAlias_;
        if (const char* u = std::getenv("KALMA_TEST_SERVICIO_USER")) p.Username = u;
        if (const char* pw = std::getenv("KALMA_TEST_SERVICIO_PASSWORD")) p.Password = pw;
        return p;
    }
    if (engine_ == Engine::SQLite) p.Path = file_;
    if (engine_ == Engine::PostgreSQL) {
        if (const char* pw = std::getenv("KALMA_TEST_PG_PASSWORD")) p.Password = pw;
    } else if (engine_ == Engine::MariaDB) {
        if (const char* pw = std::getenv("KALMA_TEST_MY_PASSWORD")) p.Password = pw;
    }
    return p;
}

void TestDatabase::exec(const std::string& sql) {
    TImpQuery q(db_.get());
    q.SQL().Add(sql);
    q.ExecSQL();
}

std::string TestDatabase::scalar(const std::string& sql) {
    return test::scalar(*db_, sql);
}

// Each row becomes its column values joined by '|', in field order, so a value that itself holds
// '|' cannot be told apart.
std::vector<std::string> TestDatabase::rows(const std::string& sql) {
    TImpQuery q(db_.get());
    q.SQL().Add(sql);
    q.Open();
    std::vector<std::string> names, out;
    q.GetFieldNames(names);
    for (; !q.Eof(); q.Next()) {
        std::string line;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) line += "|";
            line += q.FieldByName(names[i]).AsString();
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace kalma::test
