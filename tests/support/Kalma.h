#pragma once
// The kalma program of this build as a test runs it: with an environment of the test's choosing (the
// user's folders and data-source list in a temporary folder, or the test process's own), waiting for its
// end and keeping its exit code, standard output and standard error.
#include <sys/types.h>
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <string>

#include "support/TestDatabase.h"

namespace kalma::test {

// What a run said. The code is -1 when the program did not end by itself within the time, or crashed.
struct Salida {
    int codigo = -1;
    std::string out, err;
};

// The kalma program of this build.
QString programaKalma();

// The test process's environment with the user's folders in `dir`: HOME (home), XDG_DATA_HOME (datos),
// XDG_CONFIG_HOME (config) and, with `odbcPropio`, the data-source list ODBCINI (odbc.ini); without it the
// data sources are those of the test servers.
QProcessEnvironment entornoEn(const TempDir& dir, bool odbcPropio = true);

class Kalma {
  public:
    Kalma() = default;
    explicit Kalma(QProcessEnvironment entorno) : env(std::move(entorno)) {}

    // Runs kalma with `args`, `entrada` on its standard input (closed after it).
    Salida operator()(const QStringList& args, const QByteArray& entrada = {}) const;
    // The same for another program, e.g. a script that runs kalma.
    Salida corro(const QString& programa, const QStringList& args, const QByteArray& entrada = {}) const;
    // Starts kalma and returns at once; the caller waits for it.
    void arranco(QProcess& p, const QStringList& args) const;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString carpeta;      // the working folder; empty: the test process's own
    int espera = 120000;  // milliseconds a run may take
};

// Holds the running program `pid` still (SIGSTOP) each time it looks with `mira`, and lets it go on
// (SIGCONT) for `entre` between looks, so that what `mira` sees cannot change while it looks. Answers true
// as soon as `mira` does, with the program still held (the caller sends its signal, then SIGCONT); false
// when the program ended first or `limite` passed.
bool retengo_cuando(pid_t pid, const std::function<bool()>& mira, std::chrono::milliseconds limite,
                    std::chrono::microseconds entre);

// A courier database made by `kalma base crear` on the engine of `t`, as a broker makes it: on SQLite the
// file of `t` under the data source `aliasSqlite`, which base crear adds to the data-source list of
// `kalma` (ODBCINI is set to one in `dir`); on a server the data source of `t`.
struct BaseCreada {
    QString alias;
    Salida salida;  // what base crear said
};
BaseCreada creoBase(Kalma& kalma, const TestDatabase& t, const TempDir& dir, const QString& aliasSqlite);

}  // namespace kalma::test
