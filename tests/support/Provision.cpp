/*
 * Turns test databases into courier databases, either fully or only the tables asked for, using
 * the same schema as the program.
 */
#include "support/Provision.h"

#include <algorithm>

#include "app/core/EsquemaSql.h"

namespace kalma::test {

InformeBase provisiono(TestDatabase& t) {
    return provisiono_base(t.conn());
}

}  // namespace kalma::test

namespace kalma::test {

// Only statements that leo_tabla reads as a table whose name matches exactly are run, adapted to
// this connection's dialect; index and other statements are skipped.
void creo_tablas(TestDatabase& t, const std::vector<std::string>& tablas) {
    for (const std::string& s : sentencias_sql(texto_sql("esquema.sql"))) {
        TablaSql tabla;
        if (leo_tabla(s, tabla) && std::find(tablas.begin(), tablas.end(), tabla.nombre) != tablas.end())
            t.exec(adapto_a_motor(tabla, tabla.nombre, t.conn().dialect()));
    }
}

}  // namespace kalma::test
