#pragma once
// The courier database schema and reference data, embedded at build time from schema/*.sql, and the
// small reader that splits those files into statements and takes apart the three kinds they hold.
#include <string>
#include <vector>

namespace kalma {

struct ArchivoSql {
    const char* nombre;  // path under schema/, e.g. "esquema.sql" or "datos/PAISES.sql"
    const char* texto;
};

// Every embedded file, sorted by name.
const std::vector<ArchivoSql>& archivos_sql();
// The text of one embedded file; empty when there is none of that name.
std::string texto_sql(const std::string& nombre);

// The statements of an SQL text: split at ";" outside quotes, "--" comments dropped, trimmed.
std::vector<std::string> sentencias_sql(const std::string& texto);
// The values of the "-- clave: a,b" line of a seed file (the columns that identify a row).
std::vector<std::string> clave_de_datos(const std::string& texto);
// The values of the "-- completar: a,b" line of a seed file: the columns by which a shipped row is looked
// for in a table that already exists; a row that no existing row matches in any of them is added.
std::vector<std::string> completar_de_datos(const std::string& texto);

struct ColumnaSql {
    std::string nombre;
    std::string tipo;  // the rest of its definition, e.g. "varchar(8)" or "integer NOT NULL PRIMARY KEY"
};

struct TablaSql {
    std::string nombre;
    std::vector<ColumnaSql> columnas;
    std::string sentencia;
};

struct IndiceSql {
    std::string nombre;
    std::string tabla;
    std::string sentencia;
};

// One row of a seed file: "INSERT INTO t (a,b) VALUES (1,'x');".
struct FilaSql {
    std::string tabla;
    std::vector<std::string> columnas;
    std::vector<std::string> valores;  // SQL literals as written (numbers, quoted texts, NULL)
    std::string sentencia;
};

// Each answers false when the statement is not of its kind.
bool leo_tabla(const std::string& sentencia, TablaSql& tabla);
bool leo_indice(const std::string& sentencia, IndiceSql& indice);
bool leo_fila(const std::string& sentencia, FilaSql& fila);

}  // namespace kalma
