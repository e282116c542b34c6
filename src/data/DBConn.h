#pragma once
// The one connection to the courier database, over one of several client layers (access kinds).
// Every kind that opens a local connection reaches the data source through ODBC, each with its own
// settings; the engine behind the data source decides how literals are written into SQL.
#include <memory>
#include <string>
#include <vector>

namespace kalma {

namespace odbc {
class Connection;
}
class Dialect;
class TDBRequest;

enum TDBAccess {
    BDAdo = 0,
    BDSqlConn = 1,
    BDFireDac = 2,
    BDParadox = 3,
    BDBDE = 4,
    BDUnDefined = 5,
    BdWebData = 6
};

struct TDBParameters {
    std::string Alias;
    std::string Username;
    std::string Password;
    TDBAccess Tipo = BDAdo;
    std::string Server;
    std::string Path;
    bool UniDirectional = false;
};

class DBConn {
  public:
    DBConn();
    ~DBConn();
    DBConn(const DBConn&) = delete;
    DBConn& operator=(const DBConn&) = delete;

    bool Connect(const TDBParameters& Parameters, const std::string& dbName = "");
    // Why the last Connect answered false, in Spanish followed by the driver's own text; empty when it
    // connected or when no connection was tried.
    const std::string& ConnectError() const { return connectError_; }
    void GetTableNames(std::vector<std::string>& l);
    // Closes the connection of the current kind; raises DatabaseError when the driver refuses.
    void DeConnect();
    bool IsConnected() const;

    // Transactions on the start-up (ADO) kind; other kinds do nothing (a Transaction refuses them).
    bool CanHoldTransaction() const;
    void BeginTransaction();
    void EndTransaction();
    void RollbackTransaction();
    bool InTransaction() const { return inTransaction_; }

    // A named lock between connections (workstations): waits while another connection holds `name`, then
    // holds it until the transaction in course ends, or the next one when none is open (committed or
    // rolled back). Engines whose transactions already keep writers apart take none. Throws
    // DatabaseError when the lock could not be had within the wait (a minute unless set otherwise); its
    // message tells what the other workstation is doing: `tarea` ("guardando en …"), or "modificando
    // <name>" when none is given. A lock this connection already holds is not asked for again.
    void TakeLock(const std::string& name, const std::string& tarea = {});
    // The last key handed out under the named lock `name` while this connection holds it (0 when none
    // was): while the lock is held nobody else hands one out, so the next is the last plus one. Forgotten
    // with the lock.
    int LastKey(const std::string& name) const;
    void SetLastKey(const std::string& name, int key);
    void SetLockWait(int seconds) { lockWait_ = seconds; }

    const std::string& _usuario() const { return Usuario; }

    // The ODBC connection of each kind (null until that kind connected once) and of the kind in effect.
    odbc::Connection* ADODB() const { return adb_.get(); }
    odbc::Connection* SQLDB() const { return sdb_.get(); }
    odbc::Connection* FDCDB() const { return fdb_.get(); }
    odbc::Connection* current() const;
    // Grows each time a connection is opened, so query objects know to renew their statements.
    unsigned generation() const { return generation_; }

    // Sets up, once per process, what every connection shares: the driver manager's environment and the
    // character set it converts texts with. Call it before starting threads that may connect or read the
    // locale; connecting does it anyway.
    static void PrepareProcess();

    // Engine name of a data source: user data sources first, then the system ones.
    static std::string DetectEngine(const std::string& alias);
    // Engine name for a driver description, by the detection table (last match wins).
    static std::string EngineForDriver(const std::string& driverDescription);

    // Engine behind the connection, as Connect found it ("SQLITE", "POSTGRESQL", "MYSQL", ...; empty when
    // not recognised), and the dialect that writes SQL for it and tells its errors apart.
    const std::string& TipoMotor() const { return tipoMotor_; }
    const Dialect& dialect() const;

    // The request object of the remote kind (BdWebData), made by its first Connect; null before.
    TDBRequest* WebRequest() const { return web_.get(); }

    std::string Usuario;
    std::string Password;
    std::string Alias;
    int version = 0;
    TDBAccess tipo = BDFireDac;
    bool UniDirectional = false;
    std::string Host;
    // Name given to the connection (dbName, or "_" + alias) and the ODBC connection string last used.
    std::string Name;
    std::string ConnectionString;

  private:
    bool open(std::unique_ptr<odbc::Connection>& slot, const std::string& cs);
    bool connectWeb(const TDBParameters& p);
    void releaseLocks() noexcept;
    std::unique_ptr<odbc::Connection> adb_, sdb_, fdb_;
    std::unique_ptr<TDBRequest> web_;
    std::string tipoMotor_;
    bool webConnected_ = false;
    bool inTransaction_ = false;
    unsigned generation_ = 0;
    std::string connectError_;
    std::vector<std::string> locks_;                     // named locks held until the transaction ends
    std::vector<std::pair<std::string, int>> lastKeys_;  // keys handed out under them
    int lockWait_ = 60;  // seconds TakeLock waits for a lock another connection holds
};

// Quotes a value for an ODBC connection string when it holds characters that would end or change it.
std::string OdbcConnValue(const std::string& v);

}  // namespace kalma
