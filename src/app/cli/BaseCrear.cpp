// kalma base crear: makes (or completes) the courier database: an SQLite file registered as the data
// source, or the database behind an existing data source.
#include <filesystem>
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/core/Arranque.h"
#include "app/core/BaseCourier.h"
#include "app/core/BaseSqlite.h"
#include "data/DatabaseError.h"
#include "data/Dialect.h"
#include "services/Errors.h"

namespace kalma::cli {
namespace {

// Joins the names with ", " between them, so {"a", "b"} gives "a, b" and an empty list gives an
// empty string.
std::string unidos(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
}

// Prints what was done; answers whether anything changed.
bool informo(const InformeBase& i) {
    // Each kind of change is printed only when there is some, with its count first, so an
    // untouched base prints nothing here.
    if (!i.tablasCreadas.empty())
        std::cout << "Tablas creadas (" << i.tablasCreadas.size() << "): " << unidos(i.tablasCreadas) << "\n";
    if (!i.columnasAgregadas.empty())
        std::cout << "Columnas agregadas (" << i.columnasAgregadas.size()
                  << "): " << unidos(i.columnasAgregadas) << "\n";
    if (!i.indicesCreados.empty())
        std::cout << "Índices creados (" << i.indicesCreados.size() << "): " << unidos(i.indicesCreados)
                  << "\n";
    if (i.filasInsertadas > 0)
        std::cout << "Filas de datos de referencia insertadas: " << i.filasInsertadas << "\n";
    if (i.filasCompletadas > 0)
        std::cout << "Filas completadas en columnas nuevas: " << i.filasCompletadas << "\n";
    // Warnings go to standard error, so standard output carries only the report of what was done.
    for (const auto& a : i.avisos) std::cerr << "Aviso: " << a << "\n";
    // The answer comes from the report's own sinCambios, not from which lines were printed above.
    return !i.sinCambios();
}

// The closing line chosen by whether the schema, the data, or the data-source entry changed.
void final(bool cambios) {
    std::cout << (cambios ? "La base Courier está lista." : "La base ya estaba completa: no se cambió nada.")
              << "\n";
}

// With registro false the file is made or completed but the data-source entry is not touched. That
// case is a data source that already names this file and only the file is missing.
int base_sqlite(const std::string& alias, const std::string& archivo, bool registro = true) {
    const std::string previo = driver_del_dsn(alias);
    // An existing alias whose dialect does not keep its database in a file is refused with kUso
    // before any file is opened or made. An existing SQLite alias may be pointed at the new file.
    if (registro && !previo.empty() && !Dialect::forDriver(previo).databaseIsFile()) {
        std::cerr << "El origen de datos " << alias << " ya existe con el driver " << previo
                  << "; no se reemplaza por una base SQLite.\n";
        return kUso;
    }
    std::cout << "Base SQLite: " << archivo << "\n";
    DBConn db;
    if (!abro_sqlite(db, alias, archivo)) {
        std::cerr << "No se pudo abrir ni crear la base SQLite " << archivo << "\n";
        return kSinBase;
    }
    // The report is taken and the connection closed before the entry is written. cambios starts
    // from the report, and only a Creado or Reemplazado registration raises it; SinCambios leaves
    // it as it is.
    bool cambios = informo(provisiono_base(db));
    db.DeConnect();
    if (registro) switch (registro_dsn_sqlite(alias, archivo)) {
            case EstadoDsn::Creado:
                std::cout << "Origen de datos " << alias << " registrado (SQLite3, " << archivo << ").\n";
                cambios = true;
                break;
            case EstadoDsn::Reemplazado:
                std::cout << "Origen de datos " << alias << " reemplazado (SQLite3, " << archivo << ").\n";
                cambios = true;
                break;
            case EstadoDsn::SinCambios:
                std::cout << "Origen de datos " << alias << " ya registrado para esta base.\n";
                break;
        }
    final(cambios);
    return kOk;
}

// Three paths: an explicit --archivo, no data source under the alias (the default SQLite file), or
// an existing data source, which is connected to and provisioned in place.
int baseCrear(const QStringList& args) {
    Opciones parser(
        "base crear",
        "Crea o completa la base Courier: con --archivo, una base SQLite registrada como origen de "
        "datos; sin --archivo, la base del origen de datos (o la base SQLite por defecto cuando el "
        "origen de datos no existe).");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("archivo", "Archivo de la base SQLite a crear o completar.", "RUTA"));
    // When parsing already settles the command, its exit code is returned and nothing else runs.
    if (const auto salida = parser.analizo(args)) return *salida;
    const std::string alias = parser.alias();
    // Nothing is made for a name that the data-source list cannot hold.
    if (const std::string mal = reviso_nombre_dsn(alias); !mal.empty()) {
        std::cerr << mal << "\n";
        return kUso;
    }
    try {
        if (parser.isSet("archivo")) {
            const std::string ruta = parser.value("archivo").toStdString();
            if (ruta.empty()) {
                std::cerr << "Falta la ruta del archivo de la base.\n";
                return kUso;
            }
            // The path is made absolute and normalized, so what gets registered does not depend on
            // the working directory. For example, datos/../c.db run from /home/u becomes
            // /home/u/c.db.
            return base_sqlite(alias, std::filesystem::absolute(ruta).lexically_normal().string());
        }
        const std::string driver = driver_del_dsn(alias);
        if (driver.empty()) return base_sqlite(alias, archivo_base_por_defecto());
        // An SQLite data source whose file is missing: the file is made where it says, the entry stays.
        if (Dialect::forDriver(driver).databaseIsFile()) {
            const std::string archivo = archivo_del_dsn(alias);
            std::error_code ec;
            // This error_code overload of exists does not throw; when the check fails it answers
            // false, so the file is made. An entry with no file name falls through to connecting.
            if (!archivo.empty() && !std::filesystem::exists(archivo, ec))
                return base_sqlite(alias, archivo, false);
        }
        // Any other data source, or an SQLite one whose file exists, is connected through the
        // alias and completed where it is.
        DBConn db;
        if (!conecto_alias(db, alias)) {
            std::cerr << kNoSeConecto << " (origen de datos " << alias << ")\n";
            if (!db.ConnectError().empty()) std::cerr << db.ConnectError() << "\n";
            return kSinBase;
        }
        std::cout << "Origen de datos " << alias << " ("
                  << (db.TipoMotor().empty() ? "motor desconocido" : db.TipoMotor()) << ")\n";
        final(informo(provisiono_base(db)));
        return kOk;
    } catch (const DatabaseError& e) {
        std::cerr << "Falló una sentencia en la base: " << e.what() << "\n";
        return kFalloBase;
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
}

// The static object adds the command to comandos() during static initialization, before main()
// looks it up by name.
Registro registro({"base crear", "Crea o completa la base Courier y su origen de datos", baseCrear});

}  // namespace
}  // namespace kalma::cli
