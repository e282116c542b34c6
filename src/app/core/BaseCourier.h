#pragma once
// The courier database a new broker starts with: the tables the program expects to find made, their
// indexes and the reference data, brought onto a connected database (SQLite, PostgreSQL, MariaDB).
// Only what is missing is made: tables, columns and indexes are added, never dropped or rewritten;
// reference rows go into the tables made in the same run.
#include <string>
#include <vector>

#include "app/core/EsquemaSql.h"
#include "data/DBConn.h"
#include "data/Dialect.h"

namespace kalma {

struct InformeBase {
    std::vector<std::string> tablasCreadas;      // with their reference rows
    std::vector<std::string> columnasAgregadas;  // "TABLA.columna"
    std::vector<std::string> indicesCreados;
    int filasInsertadas = 0;          // reference rows inserted
    int filasCompletadas = 0;         // rows whose new columns got their reference values
    std::vector<std::string> avisos;  // things the broker should know; nothing was changed for them

    bool sinCambios() const {
        return tablasCreadas.empty() && columnasAgregadas.empty() && indicesCreados.empty() &&
               filasInsertadas == 0 && filasCompletadas == 0;
    }
};

// Brings the database behind `db` to the courier schema. Each table is made whole with its indexes and
// its reference rows, or not at all; a run that was cut short is finished by the next. Throws DatabaseError
// when a statement fails.
InformeBase provisiono_base(DBConn& db);

// A schema statement as the engine of the dialect `motor` takes it: the column types as it spells them
// and its table options (on MariaDB the binary no-pad collation, `timestamp` written `datetime`); a
// statement the engine takes as written is kept as written.
std::string adapto_a_motor(const std::string& sentencia, const Dialect& motor);
// The same for a table read from the schema, made under the name `nombre`.
std::string adapto_a_motor(const TablaSql& t, const std::string& nombre, const Dialect& motor);

// The names of the tables of the schema, in creation order.
std::vector<std::string> tablas_del_esquema();

}  // namespace kalma
