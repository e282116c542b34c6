#include "support/Kalma.h"

namespace kalma::test {

QString programaKalma() {
    return QStringLiteral(KALMA_BUILD_DIR "/kalma");
}

QProcessEnvironment entornoEn(const TempDir& dir, bool odbcPropio) {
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
    p.closeWriteChannel();
    const bool termino = p.waitForFinished(espera) && p.exitStatus() == QProcess::NormalExit;
    return {termino ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

void Kalma::arranco(QProcess& p, const QStringList& args) const {
    p.setProcessEnvironment(env);
    if (!carpeta.isEmpty()) p.setWorkingDirectory(carpeta);
    p.start(programaKalma(), args);
}

BaseCreada creoBase(Kalma& kalma, const TestDatabase& t, const TempDir& dir, const QString& aliasSqlite) {
    QStringList crear{"base", "crear", "--alias"};
    BaseCreada b;
    if (t.engine() == Engine::SQLite) {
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
