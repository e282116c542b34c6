/*
 * Holds one database connection reached through one of several access kinds: an ODBC connection
 * per local kind (adb_, sdb_, fdb_) or a TDBRequest for the remote kind, with tipo choosing which
 * one current() returns. Connect finds the engine from the data source's driver, builds the
 * connection string and opens the chosen slot through open(). open() resets the session state and
 * increases generation_ when it succeeds. TakeLock adds names to locks_, and lastKeys_ follows
 * those locks. EndTransaction and RollbackTransaction release both, and only the ADO kind holds
 * real transactions.
 */
#include "data/DBConn.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "data/DBSettings.h"
#include "data/DatabaseError.h"
#include "data/Dialect.h"
#include "data/Odbc.h"
#include "data/TDBRequest.h"
#include "services/Utilidades.h"
#include "services/XmlLector.h"

namespace kalma {

// A value counts as plain when it has no ';', '{', '}' or '=' and no space at either end. Any
// other value is wrapped in braces with each '}' doubled, so "a;b}" becomes "{a;b}}}".
std::string OdbcConnValue(const std::string& v) {
    const bool plain = v.find_first_of(";{}=") == std::string::npos &&
                       (v.empty() || (!std::isspace(static_cast<unsigned char>(v.front())) &&
                                      !std::isspace(static_cast<unsigned char>(v.back()))));
    if (plain) return v;
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// The remote kind's address comes from the settings, with their default when none is set.
DBConn::DBConn() : Host(remoteDataServiceEndpoint()) {}

DBConn::~DBConn() {
    // Close the connections explicitly so an open transaction is rolled back, never left half done.
    for (auto* c : {sdb_.get(), adb_.get(), fdb_.get()})
        if (c) c->closeQuietly();
}

std::string DBConn::EngineForDriver(const std::string& driverDescription) {
    return Dialect::engineForDriver(driverDescription);
}

const Dialect& DBConn::dialect() const {
    return Dialect::forEngine(tipoMotor_);
}

std::string DBConn::DetectEngine(const std::string& alias) {
    // An empty alias gives an empty engine without asking the driver manager.
    if (alias.empty()) return {};
    const std::string driver = odbc::dataSourceDriver(mayusculas_ascii(alias));
    return driver.empty() ? std::string() : EngineForDriver(driver);
}

bool DBConn::open(std::unique_ptr<odbc::Connection>& slot, const std::string& cs) {
    if (!slot) slot = std::make_unique<odbc::Connection>();
    const Dialect& expected = dialect();
    // The string is recorded even when the open below fails.
    ConnectionString = cs;
    inTransaction_ = false;
    locks_.clear();  // they went with the session
    lastKeys_.clear();
    connectError_.clear();
    try {
        // When the engine is still unknown, this opens with the dialect of the empty name, which
        // writes no date or boolean literals.
        slot->open(ConnectionString, &expected);
        // A driver the data source's description did not name (an unregistered library, say) still
        // says which engine it reaches once connected; the connection then takes that engine's options.
        if (tipoMotor_.empty()) {
            if (const Dialect* found = Dialect::forDbms(slot->dbmsName())) {
                tipoMotor_ = found->engine();
                if (!found->connectionOptions().empty()) {
                    ConnectionString = cs + found->connectionOptions();
                    // This reopens the same slot with the engine's options appended, so cs is the
                    // base and the options are never added twice.
                    slot->open(ConnectionString, found);
                }
            }
        }
        // Only a successful open increases the counter, so a failed attempt does not make query
        // objects renew their statements.
        ++generation_;
        return true;
    } catch (const DatabaseError& e) {
        connectError_ = e.what();
        // This closes the slot after a failure, so IsConnected reports false instead of leaving a
        // half-opened connection.
        slot->closeQuietly();
        return false;
    }
}

bool DBConn::Connect(const TDBParameters& Parameters, const std::string& dbName) {
    // The parameters are copied so defaults can be filled in without changing the caller's.
    TDBParameters p = Parameters;
    connectError_.clear();
    tipo = p.Tipo;
    // Paradox takes its engine name directly, while every other kind asks the driver of the
    // alias's data source.
    tipoMotor_ = p.Tipo == BDParadox ? std::string(Dialect::paradox().engine()) : DetectEngine(p.Alias);
    Alias = p.Alias;
    Usuario = p.Username;
    Password = p.Password;
    if (Usuario.empty()) Usuario = p.Username = "sysdba";
    // The default password can itself be empty, and credentials() then omits PWD.
    if (Password.empty()) Password = p.Password = defaultDatabasePassword();
    UniDirectional = p.UniDirectional;
    // For example, alias "CORREO" with no dbName gives the name "_CORREO".
    Name = dbName.empty() ? "_" + p.Alias : dbName;

    // An empty password leaves the data source's own stored one in effect.
    auto credentials = [&] {
        std::string s = "UID=" + OdbcConnValue(p.Username) + ";";
        if (!p.Password.empty()) s += "PWD=" + OdbcConnValue(p.Password) + ";";
        return s;
    };
    auto dataSource = [&] {
        return "DSN=" + OdbcConnValue(p.Alias) + ";" + credentials() + dialect().connectionOptions();
    };
    // A database file is of the embedded engine whatever the alias names: that is the engine reached.
    auto sqliteFile = [&] {
        // This sets tipoMotor_ before dialect() runs below and before open() reads it, so both the
        // options and the expected dialect are the file engine's.
        tipoMotor_ = Dialect::ofDatabaseFile().engine();
        return "DRIVER=SQLite3;Database=" + OdbcConnValue(p.Path) + ";Timeout=10000;" +
               dialect().connectionOptions();
    };
    // No data source has an empty name: the driver manager would take the first driver it knows and
    // that driver whatever it makes of the connection string (an SQLite file named after it).
    if (p.Alias.empty() && (p.Path.empty() || p.Tipo == BDSqlConn) && p.Tipo != BdWebData) return false;

    switch (p.Tipo) {
        case BDSqlConn: {
            // Isolation read committed; the path is not used by this kind.
            if (!open(sdb_, dataSource())) return false;
            // Isolation is set only after a successful open, on the slot just opened.
            sdb_->setIsolation(odbc::Isolation::ReadCommitted);
            return true;
        }
        case BDAdo: {
            const std::string cs = p.Path.empty() ? dataSource() : sqliteFile();
            if (!open(adb_, cs)) return false;
            adb_->setIsolation(odbc::Isolation::ReadUncommitted);
            return true;
        }
        case BDFireDac: {
            const std::string cs = p.Path.empty() ? dataSource() : sqliteFile();
            return open(fdb_, cs);
        }
        case BdWebData:
            return connectWeb(p);
        case BDParadox:
        case BDBDE:
        // These kinds open nothing here, so Connect returns false.
        case BDUnDefined:
            break;
    }
    return false;
}

odbc::Connection* DBConn::current() const {
    // The web kind and the kinds without a connection return null.
    switch (tipo) {
        case BDAdo:
            return adb_.get();
        case BDSqlConn:
            return sdb_.get();
        case BDFireDac:
            return fdb_.get();
        default:
            return nullptr;
    }
}

bool DBConn::connectWeb(const TDBParameters& p) {
    // The flag is cleared first, so a failed reconnect reports the remote kind as disconnected.
    webConnected_ = false;
    try {
        if (!web_) web_ = std::make_unique<TDBRequest>();
        web_->Alias = p.Alias;
        web_->UserName = p.Username;
        web_->Password = p.Password;
        web_->Host = Host;
        // The Query is cleared so that the text of an earlier request does not go with DbConnect.
        web_->Query.clear();
        const auto reply = web_->Run(DbConnect);
        // A nonzero error code in the reply is a refusal, and replyFailure's text becomes the
        // reason.
        if (const int error = replyError(reply.get())) {
            connectError_ = replyFailure(reply.get(), error).what();
            return false;
        }
    } catch (const std::exception& e) {
        // The transport, the request or the reply failed: told like a refused connection of the other kinds.
        connectError_ = e.what();
        return false;
    }
    webConnected_ = true;
    ++generation_;
    return true;
}

bool DBConn::IsConnected() const {
    if (tipo == BdWebData) return webConnected_;
    const odbc::Connection* c = current();
    return c && c->isOpen();
}

// State is cleared before the close, so it stays reset even when the close raises. Locks are
// forgotten without running their unlock statements.
void DBConn::DeConnect() {
    webConnected_ = false;
    inTransaction_ = false;
    locks_.clear();
    lastKeys_.clear();
    if (auto* c = current()) c->close();
}

void DBConn::PrepareProcess() {
    odbc::environment();
}

void DBConn::GetTableNames(std::vector<std::string>& l) {
    odbc::Connection* c = current();
    // Without an open connection the list is left as it is. Names are always appended to l and
    // never replace what it already holds.
    if (!c || !c->isOpen()) return;
    odbc::Statement st(*c);
    // The direct-access kind lists tables, views and synonyms; the others plain tables only.
    st.tables(tipo == BDFireDac ? "TABLE,VIEW,SYNONYM" : "TABLE",
              c->dialect().tablesOfEveryDatabase() ? c->currentCatalog() : std::string());
    // Column 2 is the third column of the driver's table list. Rows whose name is null are
    // skipped.
    while (st.fetch())
        if (auto name = st.get(2)) l.push_back(std::move(*name));
}

void DBConn::TakeLock(const std::string& name, const std::string& tarea) {
    odbc::Connection* c = current();
    if (!c || !c->isOpen()) throw DatabaseError("No hay conexion abierta con la base de datos");
    // Asking for a 0-second statement only checks whether the engine uses locks at all.
    if (c->dialect().lockStatement(name, 0).empty()) return;
    // A lock already in locks_ returns at once, so locks do not nest.
    if (std::find(locks_.begin(), locks_.end(), name) != locks_.end()) return;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(lockWait_);
    for (;;) {
        // duration_cast truncates, so 59.9 s left is passed as 59. A negative value is passed as 0
        // by the clamp below.
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - Clock::now()).count();
        bool held = false;
        {
            // The statement lives in its own block so it is closed before sleeping, throwing or
            // retrying.
            odbc::Statement st(*c);
            st.execute(c->dialect().lockStatement(name, static_cast<int>(std::max<long long>(left, 0))));
            held = st.fetch() && st.get(0).value_or("") == "1";
            st.closeCursor();
        }
        if (held) break;
        // An engine that answers at once is retried every 100 ms until the deadline. With the
        // default 60 s, the message says "un minuto".
        if (Clock::now() >= end) {
            const std::string what = tarea.empty() ? "modificando " + name : tarea;
            const std::string time = lockWait_ == 60  ? "un minuto"
                                     : lockWait_ == 1 ? "un segundo"
                                                      : std::to_string(lockWait_) + " segundos";
            throw DatabaseError("Otra estación está " + what + " y no terminó en " + time +
                                "; vuelva a intentarlo en unos momentos");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The name is recorded only once the lock is held, so a timeout leaves locks_ unchanged.
    locks_.push_back(name);
}

int DBConn::LastKey(const std::string& name) const {
    // This is a linear search, and an unknown name gives 0, so the first key handed out becomes 1.
    for (const auto& [n, k] : lastKeys_)
        if (n == name) return k;
    return 0;
}

void DBConn::SetLastKey(const std::string& name, int key) {
    // An existing entry is replaced, so each name appears at most once.
    for (auto& [n, k] : lastKeys_)
        if (n == name) {
            k = key;
            return;
        }
    lastKeys_.emplace_back(name, key);
}

// This is noexcept because End and Rollback call it inside their catch blocks before rethrowing.
void DBConn::releaseLocks() noexcept {
    odbc::Connection* c = current();
    for (const auto& name : locks_) {
        // Once the connection is gone, the remaining locks are not tried.
        if (!c || !c->isOpen()) break;
        try {
            odbc::Statement st(*c);
            st.execute(c->dialect().unlockStatement(name));
            st.closeCursor();
        } catch (...) {
            // A session that cannot run the release has lost its locks with it.
        }
    }
    // Both lists are emptied whatever happened to each release.
    locks_.clear();
    lastKeys_.clear();
}

bool DBConn::CanHoldTransaction() const {
    return tipo == BDAdo && adb_ && adb_->isOpen();
}

void DBConn::BeginTransaction() {
    // A nested Begin is ignored, and so is a Begin on the other kinds.
    if (!CanHoldTransaction() || inTransaction_) return;
    adb_->beginTransaction();
    inTransaction_ = true;
}

// Locks are let go once the work they kept apart is committed or undone, never before.
void DBConn::EndTransaction() {
    // With no transaction open, this only releases locks, so locks taken outside a transaction
    // last until this call.
    if (tipo != BDAdo || !adb_ || !inTransaction_) {
        releaseLocks();
        return;
    }
    // The flag is cleared before the commit, so a failing commit never leaves inTransaction_ set.
    inTransaction_ = false;
    try {
        adb_->commitTransaction();
    } catch (...) {
        releaseLocks();
        throw;
    }
    releaseLocks();
}

void DBConn::RollbackTransaction() {
    if (tipo != BDAdo || !adb_ || !inTransaction_) {
        releaseLocks();
        return;
    }
    inTransaction_ = false;
    try {
        adb_->rollbackTransaction();
    } catch (...) {
        releaseLocks();
        throw;
    }
    releaseLocks();
}

}  // namespace kalma
