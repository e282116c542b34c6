#pragma once
// What the manifest browser shows and does, without window code: the stored manifests of a direction, live
// or archived; the bills of one manifest with the configured list columns, their totals and each bill's
// check results; one bill with its lines; and archiving, restoring, deleting a manifest and writing its
// XML. The window shows these models and asks the clerk before each change.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/Tabla.h"
#include "records/ValidacionManifiesto.h"
#include "services/Models.h"

namespace kalma {

class Compartidos;
class T_conocimiento;
class T_manifiesto;

// The first row of the live list stands for the bills without a manifest: its id is 0 for entry, -1 for
// exit. Further fixed rows carry ids from this one up.
inline constexpr int kPrimeraFilaFija = 999996;

// True for an id that names a stored manifest (not the bills without one, nor a fixed row).
bool es_manifiesto(int id);

// One bill as its dialog shows it: its fields (name and text) and its goods and payment lines, each list
// with a column per field.
struct FichaConocimiento {
    int id = 0;
    std::string numero;
    std::vector<ValorMostrado> campos;
    ListModel mercaderias;
    ListModel pagos;
};

class NavegadorManifiestos {
  public:
    // `compartidos` (and its connection) outlive this object.
    explicit NavegadorManifiestos(Compartidos& compartidos);
    ~NavegadorManifiestos();
    NavegadorManifiestos(const NavegadorManifiestos&) = delete;
    NavegadorManifiestos& operator=(const NavegadorManifiestos&) = delete;

    // The manifests of direction `tipo` (0 entry, 1 exit). Live: the bills without a manifest first, then
    // one row per manifest, newest first: caption the number, the date as a sub-item, icon the state,
    // state index the id. Archived: one row per archived manifest, oldest first: caption the direction,
    // number and stored date as sub-items, state index the id.
    void cargo_manifiestos(ListModel& lista, int tipo, bool archivados);

    // How the bills of a manifest are listed: sorted by the shown column at `columna` (0-based; by number
    // when there is none), ascending or not; only those of `master` ("-- Todos --" or empty: all;
    // "-- Sin Asignar --": those without one); grouped bills (state 10) only with `agrupadas`.
    struct Orden {
        int columna = 0;
        bool ascendente = true;
        std::string master;
        bool agrupadas = false;
    };
    // The bills of manifest `idManif` (of direction `tipo`) with the configured list columns, state index
    // the bill id; the totals in panel 1 of `barra`; each row's tip the findings of its checks. `resultados`
    // gets each row's check result (0 nothing, 1 an error, 2 warnings only), row by row.
    void cargo_conocimientos(ListModel& lista, StatusBarModel& barra, ProgressBar& progreso,
                             std::vector<int>& resultados, int idManif, int tipo, const Orden& orden);
    // The masters of manifest `idManif` after "-- Sin Asignar --" and "-- Todos --"; the entry with the
    // combo's text stays chosen, else "-- Todos --".
    void cargo_masters(ComboModel& masters, int idManif);

    // The bill with id `id` with its lines; false when it is no longer stored.
    bool cargo_ficha(int id, FichaConocimiento& ficha);

    // The number of bills of manifest `idManif`.
    int cuento_conocimientos(int idManif);
    // Archives (or restores) manifest `idManif`.
    void archivo(int idManif, bool archivar);
    // Deletes manifest `idManif`: its bills are detached (they stay, without manifest), or deleted with it
    // when `conGuias`, each whole.
    void borro(int idManif, bool conGuias);
    // Writes the manifest's XML to `salida`; answers the path written.
    std::filesystem::path escribo_xml(int idManif, const std::filesystem::path& salida);

  private:
    T_manifiesto& manifiesto();

    Compartidos& compartidos_;
    std::unique_ptr<T_manifiesto> manifiesto_;
    std::unique_ptr<T_conocimiento> ficha_;  // the bill the dialog shows
};

}  // namespace kalma
