/*
 * Loads the bills of one manifest and their payment lines with two queries and groups the payments
 * by bill. It then runs each bill through the one record's errores_conoc, gathering its result and
 * finding texts by bill id.
 */
#include "records/ValidacionManifiesto.h"

#include <string>
#include <vector>

#include "data/TImpQuery.h"
#include "records/Conocimiento.h"

namespace kalma {

std::map<int, ResultadoValidacion> valido_conocimientos(DBConn& db, T_conocimiento& registro, int idManif,
                                                        int tipo, bool envio) {
    const std::string delManifiesto = "where manifiesto=" + std::to_string(idManif);
    TImpQuery q(&db, true);
    Coleccion<FilaConocimiento> filas;
    tabla_conocimientos().cargo_todas(q, {delManifiesto, "order by id"}, filas);
    Coleccion<T_pago> pagos;
    tabla_pagos().cargo_todas(
        q, {"where idCono in (select id from CONOCIMIENTOS " + delManifiesto + ")", "order by idCono, orden"},
        pagos);
    std::map<int, std::vector<const T_pago*>> pagosDe;
    // These pointers into pagos stay valid for the rest of the function, since pagos is not
    // changed after loading.
    for (const T_pago& p : pagos) pagosDe[p.conocimiento].push_back(&p);

    std::map<int, ResultadoValidacion> resultados;
    for (const FilaConocimiento& f : filas) {
        registro.inicializo();
        // Only the FilaConocimiento part of the record is overwritten; tipo and the payments are
        // set after it.
        static_cast<FilaConocimiento&>(registro) = f;
        registro.tipo = tipo;
        for (const T_pago* p : pagosDe[f.id]) registro.pagos.add() = *p;
        ResultadoValidacion& r = resultados[f.id];
        r.resultado = registro.errores_conoc(envio);
        for (const auto& e : registro.errores) {
            if (!r.hallazgos.empty()) r.hallazgos += "\n";
            r.hallazgos += e.texto_error;
        }
    }
    return resultados;
}

}  // namespace kalma
