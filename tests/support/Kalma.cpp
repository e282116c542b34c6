/*
 * Runs the kalma program of this build, or another program, as a child process. It uses the Kalma
 * object's environment, working folder and time limit, and collects the exit code and both output
 * streams. retengo_cuando pauses a running child with job-control signals so a test can inspect
 * its state at a still moment. creoBase runs "base crear" through a Kalma object, which on SQLite
 * first points that object's ODBCINI at the test folder.
 */
#include "support/Kalma.h"

#include <signal.h>
#include <fstream>
#include <thread>

namespace kalma::test {

QString programaKalma() {
    // KALMA_BUILD_DIR is joined to "/kalma" at compile time as adjacent string literals.
    return QStringLiteral(KALMA_BUILD_DIR "/kalma");
}

QProcessEnvironment entornoEn(const TempDir& dir, bool odbcPropio) {
    // Starts from the test process's environment, so variables not replaced here, such as PATH and
    // the test-server settings, reach the program.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(dir.file("home")));
    env.insert("XDG_DATA_HOME", QString::fromStdString(dir.file("datos")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
    if (odbcPropio) env.insert("ODBCINI", QString::fromStdString(dir.file("odbc.ini")));
    return env;
}

Salida Kalma::operator()(const QStringList& args, const QByteArray& entrada) const {
    return corro(programaKalma(), args, entrada);
}

Salida Kalma::corro(const QString& programa, const QStringList& args, const QByteArray& entrada) const {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!carpeta.isEmpty()) p.setWorkingDirectory(carpeta);
    p.start(programa, args);
    if (!entrada.isEmpty()) p.write(entrada);
    // Closing the write channel gives the child end-of-file, even when there is no input.
    p.closeWriteChannel();
    // A run that times out or crashes gets code -1, but its output so far is still read and
    // returned.
    const bool termino = p.waitForFinished(espera) && p.exitStatus() == QProcess::NormalExit;
    return {termino ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

void Kalma::arranco(QProcess& p, const QStringList& args) const {
    p.setProcessEnvironment(env);
    if (!carpeta.isEmpty()) p.setWorkingDirectory(carpeta);
    // Unlike corro there is no wait and no input; the caller's QProcess owns the running program.
    p.start(programaKalma(), args);
}

namespace {

// The state letter of process `pid` in /proc: 'T' stopped, 'Z' ended and not yet waited for, '?' gone.
char estado(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    std::getline(stat, linea);
    // The command name sits in parentheses and may itself contain spaces or ')', so the state
    // letter is taken two characters after the last ')'; e.g. "42 (a b) T 1" gives 'T'. An
    // unreadable file gives an empty line and so '?'.
    const size_t fin = linea.rfind(')');
    return fin == std::string::npos || fin + 2 >= linea.size() ? '?' : linea[fin + 2];
}

}  // namespace

bool retengo_cuando(pid_t pid, const std::function<bool()>& mira, std::chrono::milliseconds limite,
                    std::chrono::microseconds entre) {
    using Reloj = std::chrono::steady_clock;
    const auto hasta = Reloj::now() + limite;
    while (Reloj::now() < hasta) {
        // A failed kill means the process can no longer be signalled, usually because it has gone.
        if (::kill(pid, SIGSTOP) != 0) return false;
        char e;
        // SIGSTOP takes effect asynchronously, so this waits until /proc reports the process
        // stopped, ended or gone, or until the deadline.
        while ((e = estado(pid)) != 'T' && e != 'Z' && e != '?' && Reloj::now() < hasta)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Ended or gone, or still running at the deadline: it is let go and the answer is false.
        if (e != 'T') {
            ::kill(pid, SIGCONT);
            return false;
        }
        // The process stays stopped on a true answer; it is the caller's job to send SIGCONT.
        if (mira()) return true;
        ::kill(pid, SIGCONT);
        std::this_thread::sleep_for(entre);
    }
    return false;
}

BaseCreada creoBase(Kalma& kalma, const TestDatabase& t, const TempDir& dir, const QString& aliasSqlite) {
    QStringList crear{"base", "crear", "--alias"};
    BaseCreada b;
    if (t.engine() == Engine::SQLite) {
        // Changing kalma.env means later runs with the same Kalma object see the data source that
        // base crear adds.
        kalma.env.insert("ODBCINI", QString::fromStdString(dir.file("odbc.ini")));
        b.alias = aliasSqlite;
        crear << b.alias << "--archivo" << QString::fromStdString(t.file());
    } else {
        b.alias = QString::fromStdString(t.alias());
        crear << b.alias;
    }
    b.salida = kalma(crear);
    return b;
}

}  // namespace kalma::test
