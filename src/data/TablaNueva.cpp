/*
 * Answers whether a table exists by probing it, and creates a table from its statements at most
 * once, inside a transaction and under a named lock. The table is either built directly or built
 * under a work name and then renamed.
 */
#include "data/TablaNueva.h"

#include "data/DatabaseError.h"
#include "data/Dialect.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"

namespace kalma {

bool existe_tabla(DBConn& db, const std::string& tabla) {
    TImpQuery q(&db, true);
    try {
        // The where 1=0 probe returns no rows, so all that matters is whether the name resolves;
        // any error other than a missing object reaches the caller.
        q.Abro({"select * from " + tabla + " where 1=0"});
    } catch (const DatabaseError& e) {
        q.Close();
        if (!e.isMissingObject()) throw;
        return false;
    }
    q.Close();
    return true;
}

std::string nombre_en_obra(const std::string& tabla) {
    return tabla + "_en_obra";
}

bool creo_tabla_entera(DBConn& db, const std::string& tabla, const SentenciasDeTabla& sentencias) {
    TImpQuery q(&db, true);
    Transaction tr(db, "crear la tabla " + tabla);
    try {
        db.TakeLock("tabla " + tabla);
    } catch (const DatabaseError&) {
        throw DatabaseError("Otra estación está creando la tabla " + tabla +
                            " y no terminó en un minuto; vuelva a intentarlo en unos momentos");
    }
    // Another workstation may have made it while this one waited.
    if (existe_tabla(db, tabla)) {
        tr.commit();
        return false;
    }
    if (q.dialect().transactionalSchemaChanges()) {
        for (const auto& s : sentencias(tabla)) q.Ejecuto({s});
    } else {
        const std::string obra = nombre_en_obra(tabla);
        // Drops whatever an earlier killed run left under the work name before building again.
        q.Ejecuto({"drop table if exists " + obra});
        try {
            for (const auto& s : sentencias(obra)) q.Ejecuto({s});
            q.Ejecuto({"alter table " + obra + " rename to " + tabla});
        } catch (const DatabaseError&) {
            try {
                q.Ejecuto({"drop table if exists " + obra});
            } catch (const DatabaseError&) {
                // The next run drops it before building.
            }
            // The original error is rethrown whether or not the cleanup drop succeeded.
            throw;
        }
    }
    q.Close();
    tr.commit();
    return true;
}

}  // namespace kalma
