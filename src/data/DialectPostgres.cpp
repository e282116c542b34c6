// PostgreSQL: the shared database of several workstations, reached through psqlODBC.
#include "data/DialectEngines.h"

namespace kalma {
namespace {

const Dialect::Forms kPostgres = {"POSTGRESQL", "yyyy-MM-dd HH:nn:ss", "yyyy-MM-dd HH:nn:ss", false, "TRUE",
                                  "FALSE",      "DOUBLE PRECISION"};

class PostgresDialect : public Dialect {
  public:
    PostgresDialect() : Dialect(kPostgres) {}

    // A backslash in a literal stands for itself only while standard_conforming_strings is on; a
    // server, database or role may have it off, so the session turns it on. Texts travel as UTF-8.
    std::vector<std::string> sessionSetup() const override {
        return {"SET standard_conforming_strings = on", "SET client_encoding = 'UTF8'"};
    }

    bool transactionalSchemaChanges() const override { return true; }

    DbFailure failureOf(const std::vector<DiagRecord>& records) const override {
        for (const auto& r : records) {
            const std::string& s = r.sqlState;
            if (s == "57P01" || s == "57P02") return DbFailure::ConnectionLost;  // server shut down
            if (s == "57P03") return DbFailure::ServerDown;                      // starting or stopping
            if (s == "55P03" || s == "40P01") return DbFailure::Locked;          // lock timeout, deadlock
            if (s == "53100") return DbFailure::DiskFull;
            // psqlODBC reports every failed connection as 08001: when the server itself answered, with
            // its FATAL text, it was reached, and a refused login is told by that text (English or
            // Spanish, as the server speaks).
            if (s == "08001" && r.message.find("FATAL") != std::string::npos) {
                for (const char* login : {"password authentication failed", "autentificación password falló",
                                          "pg_hba.conf", "authentication failed"})
                    if (r.message.find(login) != std::string::npos) return DbFailure::WrongLogin;
                return DbFailure::Other;
            }
            if (r.nativeCode == 35) return DbFailure::ConnectionLost;  // psqlODBC: communication lost
        }
        return Dialect::failureOf(records);
    }

    // Advisory locks belong to the database; the name's hash is the key (two names that collide only
    // wait for each other). The try answers at once (the caller asks again until its time is up): a
    // waiting pg_advisory_lock has no bound of its own.
    std::string lockStatement(const std::string& name, int) const override {
        return "select case when pg_try_advisory_lock(hashtext(" + quote(name) + ")) then 1 else 0 end";
    }
    std::string unlockStatement(const std::string& name) const override {
        return "select pg_advisory_unlock(hashtext(" + quote(name) + "))";
    }

    std::string indexProbe(const std::string&, const std::string& index) const override {
        return "select indexname from pg_indexes where schemaname=current_schema() and "
               "upper(indexname)=upper(" +
               quote(index) + ")";
    }
};

}  // namespace

const Dialect& postgresDialect() {
    static const PostgresDialect d;
    return d;
}

}  // namespace kalma
