#include "app/core/ImportoGuias.h"

#include <stdexcept>

#include "app/core/Guias.h"
#include "app/core/LargoTextos.h"
#include "data/TImpQuery.h"
#include "records/Manifiesto.h"

namespace kalma {
namespace {

// The bills a manifest holds, as the database says now; -1 when it cannot be asked. What the clerk is told
// stays after a failure is counted, never assumed: a rerun or an earlier run may have stored more.
int cuento_conocimientos(TImpQuery& Cons, int idManif) {
    try {
        Cons.Abro(
            {"select count(*) as cuantos from CONOCIMIENTOS", "where manifiesto=" + std::to_string(idManif)});
        const int n = Cons.FieldByName("cuantos").AsInteger();
        Cons.Close();
        return n;
    } catch (const DatabaseError&) {
        Cons.Close();
        return -1;
    }
}

}  // namespace

FalloGuia::FalloGuia(const DatabaseError& causa, std::string conocimiento, int indice_, int idManif_,
                     int guardadas_)
    : DatabaseError(causa.what(), causa.records()),
      Conocimiento(std::move(conocimiento)),
      indice(indice_),
      idManif(idManif_),
      guardadas(guardadas_) {}

int salvo_manifiesto(TImpQuery& Cons, const CamposManifiesto& c) {
    if (!Cons.Database) throw DatabaseError("La consulta no tiene base de datos");
    static const Seleccion kColumnas = tabla_manifiestos().seleccion(
        {"id", "tipo_transporte", "tipo_manif", "estado", "numero_manif", "recinto", "transportista",
         "partida", "destino", "operacion", "numerado", "archivado", "fecha"});
    T_manifiesto m(Cons.Database);
    como_manifiesto(c, m);
    return m.busco_o_creo(kColumnas);
}

ResultadoImportacion importo_guias(TImpQuery& Cons, TGuias& guias, const std::vector<bool>& marcadas,
                                   const CamposManifiesto& campos, Avance* avance) {
    if (marcadas.size() != static_cast<size_t>(guias.Count()))
        throw std::invalid_argument("importo_guias: una marca por guía");
    if (auto fallo = verifico_campos(campos)) throw CampoFaltante(*fallo);
    // Texts wider than their columns: one engine refuses them half way, another keeps them whole. They are
    // all named before anything is stored, so the clerk mends the workbook or unchecks those guides.
    if (auto largos = textos_largos(guias, marcadas, campos); !largos.empty()) {
        // Only what the clerk can mend is asked for: the workbook's texts, the manifest's fields, or both.
        bool deGuias = false, delManifiesto = false;
        for (const auto& t : largos) (t.Conocimiento.empty() ? delManifiesto : deGuias) = true;
        throw TextosLargos(std::move(largos),
                           !deGuias ? "Acorte los campos del manifiesto"
                           : delManifiesto
                               ? "Acorte los campos del manifiesto y corrija la planilla o desmarque "
                                 "esas guías"
                               : "Corrija la planilla o desmarque esas guías");
    }

    ResultadoImportacion r;
    for (bool m : marcadas) r.marcadas += m ? 1 : 0;
    if (avance && !avance->inicio(r.marcadas)) {
        r.detenida = r.marcadas > 0;
        avance->fin(0, r.marcadas);
        return r;
    }
    r.idManif = salvo_manifiesto(Cons, campos);
    for (int i = 0; i < guias.Count(); ++i) {
        if (!marcadas[static_cast<size_t>(i)]) continue;
        TGuia& g = guias.Get_item(i);
        try {
            g.Salvo(r.idManif, campos.master, Cons);
        } catch (const DatabaseError& e) {
            FalloGuia fallo(e, g.Conocimiento, i, r.idManif, r.guardadas);
            fallo.enManifiesto = cuento_conocimientos(Cons, r.idManif);
            throw fallo;
        }
        ++r.guardadas;
        r.guias.push_back({g.Conocimiento, g.id});
        if (avance && !avance->paso(r.guardadas, r.marcadas)) {
            r.detenida = r.guardadas < r.marcadas;
            break;
        }
    }
    if (avance) avance->fin(r.guardadas, r.marcadas);
    return r;
}

}  // namespace kalma
