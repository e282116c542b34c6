#include "app/core/ImportoGuias.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "app/core/Guias.h"
#include "app/core/LargoTextos.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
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

// Takes the lock of manifest `idManif`'s bills inside the caller's transaction and makes sure the manifest
// is still stored: one deleted from another workstation since the run began (the delete holds the same
// lock) gets no more bills, which would point at a manifest that no longer exists; making it again is the
// clerk's to decide, by importing once more.
void compruebo_manifiesto(TImpQuery& Cons, int idManif, const std::string& numero) {
    Cons.Database->TakeLock(candado_conocimientos(idManif), kGuardandoManifiesto);
    Cons.Abro({"select id from MANIFIESTOS", "where id=" + std::to_string(idManif)});
    const bool esta = !Cons.Eof();
    Cons.Close();
    if (!esta)
        throw DatabaseError("El manifiesto " + numero + " (id " + std::to_string(idManif) +
                            ") se borró en otra estación mientras se importaba: no se guardan más guías en "
                            "él. Importe de nuevo para volver a crearlo con sus guías");
}

// Makes the guides at `indices` forget the bill id they remember from an earlier run when that bill is no
// longer stored (deleted with its manifest from another workstation, say): rewriting it would store
// nothing while counting the guide as stored. Such a guide is stored as one without id is.
void olvido_conocimientos_borrados(TImpQuery& Cons, TGuias& guias, const std::vector<int>& indices) {
    std::string lista;
    for (int i : indices)
        if (const int id = guias.Get_item(i).id; id != 0)
            lista += (lista.empty() ? "" : ",") + std::to_string(id);
    if (lista.empty()) return;
    std::unordered_set<int> guardados;
    Cons.Abro({"select id from CONOCIMIENTOS", "where id in (" + lista + ")"});
    for (; !Cons.Eof(); Cons.Next()) guardados.insert(Cons.FieldByName("id").AsInteger());
    Cons.Close();
    for (int i : indices)
        if (TGuia& g = guias.Get_item(i); g.id != 0 && !guardados.count(g.id)) g.id = 0;
}

// Guides stored in one transaction: fewer transactions, while the locks they hold keep another
// workstation waiting only a moment.
constexpr size_t kGuiasPorTransaccion = 100;

// The bills of manifest `idManif` already stored for the guides pendientes[desde, hasta) that have no id
// yet, by number, read under the manifest's lock that the caller took in its transaction
// (compruebo_manifiesto), so that another workstation cannot store one of them meanwhile. Nothing when a
// stored number is not exactly one of the guides' (a database that compares numbers loosely): then each guide
// looks its bill up itself.
std::optional<std::unordered_map<std::string, int>> busco_conocimientos(TImpQuery& Cons, TGuias& guias,
                                                                        const std::vector<int>& pendientes,
                                                                        size_t desde, size_t hasta,
                                                                        int idManif) {
    std::unordered_map<std::string, int> halladas;
    std::unordered_set<std::string> numeros;
    std::string lista;
    for (size_t k = desde; k < hasta; ++k) {
        const TGuia& g = guias.Get_item(pendientes[k]);
        if (g.id != 0 || !numeros.insert(g.Conocimiento).second) continue;
        lista += (lista.empty() ? "" : ",") + Cons.StrQuoted(g.Conocimiento);
    }
    if (lista.empty()) return halladas;
    Cons.Abro({"select id, numero from CONOCIMIENTOS", "where manifiesto=" + std::to_string(idManif),
               "and numero in (" + lista + ")"});
    bool exactas = true;
    for (; !Cons.Eof(); Cons.Next()) {
        const std::string numero = Cons.FieldByName("numero").AsString();
        if (!numeros.count(numero)) exactas = false;
        // The first row of a number, as a lookup of that number alone takes it.
        halladas.emplace(numero, Cons.FieldByName("id").AsInteger());
    }
    Cons.Close();
    if (!exactas) return std::nullopt;
    return halladas;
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
    std::vector<int> pendientes;
    for (int i = 0; i < guias.Count(); ++i)
        if (marcadas[static_cast<size_t>(i)]) pendientes.push_back(i);
    // Each guide alone, in its own transaction: the run's way when the connection cannot hold one
    // transaction for several, and the retry of a group that failed, so that the failure is told of the
    // guide that caused it, with every guide before it stored.
    DBConn& db = *Cons.Database;
    auto una = [&](int i) {
        TGuia& g = guias.Get_item(i);
        const int idAntes = g.id;
        try {
            if (db.CanHoldTransaction() || db.InTransaction()) {
                Transaction tr(db, "guardar la guía");
                compruebo_manifiesto(Cons, r.idManif, campos.numero);
                olvido_conocimientos_borrados(Cons, guias, {i});
                g.Salvo(r.idManif, campos.master, Cons);
                tr.commit();
            } else {
                g.Salvo(r.idManif, campos.master, Cons);
            }
        } catch (const DatabaseError& e) {
            g.id = idAntes;
            FalloGuia fallo(e, g.Conocimiento, i, r.idManif, r.guardadas);
            fallo.enManifiesto = cuento_conocimientos(Cons, r.idManif);
            throw fallo;
        }
        ++r.guardadas;
        r.guias.push_back({g.Conocimiento, g.id});
    };
    const bool enGrupos = db.CanHoldTransaction() && !db.InTransaction();
    for (size_t desde = 0; desde < pendientes.size();) {
        const size_t hasta = std::min(pendientes.size(), desde + (enGrupos ? kGuiasPorTransaccion : 1));
        if (!enGrupos) {
            una(pendientes[desde]);
            desde = hasta;
            if (avance && !avance->paso(r.guardadas, r.marcadas)) break;
            continue;
        }
        // Several guides in one transaction, each still whole or absent: a kill or a failure undoes the
        // group, and a failure then stores the group again guide by guide.
        const int guardadasAntes = r.guardadas;
        std::vector<int> idsAntes;
        size_t fin = desde;
        bool parar = false, espera = false, enGuia = false;
        try {
            Transaction tr(db, "guardar las guías");
            compruebo_manifiesto(Cons, r.idManif, campos.numero);
            olvido_conocimientos_borrados(
                Cons, guias,
                std::vector<int>(pendientes.begin() + static_cast<std::ptrdiff_t>(desde),
                                 pendientes.begin() + static_cast<std::ptrdiff_t>(hasta)));
            auto halladas = busco_conocimientos(Cons, guias, pendientes, desde, hasta, r.idManif);
            LineasDelGrupo lineas;
            while (fin < hasta) {
                TGuia& g = guias.Get_item(pendientes[fin]);
                idsAntes.push_back(g.id);
                const bool buscar = !halladas;
                if (halladas && g.id == 0)
                    if (auto h = halladas->find(g.Conocimiento); h != halladas->end()) g.id = h->second;
                enGuia = true;
                g.Salvo(r.idManif, campos.master, Cons, buscar, &lineas);
                enGuia = false;
                if (halladas) halladas->emplace(g.Conocimiento, g.id);
                ++r.guardadas;
                r.guias.push_back({g.Conocimiento, g.id});
                ++fin;
                if (!avance) continue;
                if (!avance->paso_sin_espera(r.guardadas, r.marcadas)) {
                    parar = true;
                    break;
                }
                // A pause must not keep the group's locks from other workstations: the group ends first,
                // and the run waits after it.
                if (avance->en_pausa()) {
                    espera = true;
                    break;
                }
            }
            lineas.escribo(Cons);
            tr.commit();
        } catch (...) {
            // Nothing of the group stayed: its guides are as they were before it.
            for (size_t k = 0; k < idsAntes.size(); ++k)
                guias.Get_item(pendientes[desde + k]).id = idsAntes[k];
            r.guias.resize(r.guias.size() - static_cast<size_t>(r.guardadas - guardadasAntes));
            r.guardadas = guardadasAntes;
            // A database failure is told of its guide below; anything else goes on up as it is.
            try {
                throw;
            } catch (const DatabaseError&) {
            }
            // Up to the guide that failed (the first when the group failed before any), or every guide
            // the group stored when writing their lines or the commit failed.
            if (enGuia || fin == desde) ++fin;
            for (size_t k = desde; k < fin; ++k) una(pendientes[k]);
        }
        desde = fin;
        if (espera && !avance->paso(r.guardadas, r.marcadas)) parar = true;
        if (parar) break;
    }
    r.detenida = r.guardadas < r.marcadas;
    if (avance) avance->fin(r.guardadas, r.marcadas);
    return r;
}

}  // namespace kalma
