/*
 * Builds the browser's list, combo and dialog models from stored manifests and bills, and runs the
 * manifest changes, all through the shared Compartidos connection. The manifest record is created
 * on first use and kept; the dialog's bill record is created with the object. Loading a manifest's
 * bills also validates them and joins the results to rows by bill id.
 */
#include "app/core/NavegadorManifiestos.h"

#include "app/core/Compartidos.h"
#include "data/DatabaseError.h"
#include "data/TImpQuery.h"
#include "records/ConocImport.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "records/DetallesConocimiento.h"
#include "records/ListasConocimientos.h"
#include "records/Manifiesto.h"

namespace kalma {
namespace {

// One list per kind of line: a column per field shown, a row per line.
template <class C, class T>
void lleno_lineas(ListModel& lista, const C& lineas, const Tabla<T>& tabla) {
    // Both columns and rows are rebuilt from scratch, so nothing of a previously shown bill
    // remains; the guard object lives for the whole rebuild.
    EnActualizacion enActualizacion(lista);
    lista.columns.clear();
    lista.clear();
    // Hidden columns get no header; every column is 100 wide, and integer and real columns get the
    // third field set.
    for (const Columna<T>& c : tabla.columnas())
        if (!c.es(kOculta))
            lista.columns.push_back(
                {c.nombre, 100, c.tipo == TipoColumna::Entero || c.tipo == TipoColumna::Real});
    for (const T& linea : lineas) {
        auto& fila = lista.add();
        const auto valores = tabla.muestro(linea);
        // The first shown value becomes the caption and each later one a sub-item, so values A, B,
        // C show as A with sub-items B and C.
        for (size_t k = 0; k < valores.size(); ++k)
            if (k == 0)
                fila.caption = valores[k].texto;
            else
                fila.subItems.push_back(valores[k].texto);
    }
}

}  // namespace

// 0 and -1 (bills without a manifest) fail the first test, and ids from 999996 up fail the second;
// 5 is a manifest, 999997 is not.
bool es_manifiesto(int id) {
    return id > 0 && id < kPrimeraFilaFija;
}

NavegadorManifiestos::NavegadorManifiestos(Compartidos& compartidos)
    : compartidos_(compartidos), ficha_(std::make_unique<T_conocimiento>(&compartidos.db(), false)) {}

NavegadorManifiestos::~NavegadorManifiestos() = default;

void NavegadorManifiestos::cargo_manifiestos(ListModel& lista, int tipo, bool archivados) {
    if (archivados)
        manifiesto().cargo_lista_arch(false, lista, tipo);
    else
        manifiesto().cargo_listview(lista, tipo);
}

void NavegadorManifiestos::cargo_conocimientos(ListModel& lista, StatusBarModel& barra, ProgressBar& progreso,
                                               std::vector<int>& resultados, int idManif, int tipo,
                                               const Orden& orden) {
    TImpQuery q(&compartidos_.db(), true);
    listas::cargo_listview(q, compartidos_.vistas(), lista, idManif, -1, -1, orden.master, 0, &barra,
                           orden.columna, orden.ascendente, orden.agrupadas, progreso, "");

    // The checks as the bills will be sent: with the broker's switches and the export declarations.
    try {
        // The result is discarded; a database failure is swallowed so the checks below still run.
        compartidos_.configuracion();
    } catch (const DatabaseError&) {
        // Told at start-up; the configurable checks stay off.
    }
    compartidos_.dex();
    const auto hallados =
        valido_conocimientos(compartidos_.db(), compartidos_.conocimiento(), idManif, tipo, true);
    // Every row starts at 0; a row whose state index has no entry in the results keeps 0 and its
    // existing tip.
    resultados.assign(static_cast<size_t>(lista.count()), 0);
    for (int i = 0; i < lista.count(); ++i) {
        ListRow& fila = lista.rows[static_cast<size_t>(i)];
        const auto it = hallados.find(fila.stateIndex);
        if (it == hallados.end()) continue;
        resultados[static_cast<size_t>(i)] = it->second.resultado;
        fila.note = it->second.hallazgos;
    }
}

int NavegadorManifiestos::cuento_conocimientos(int idManif) {
    // Only the id column is read, with the selection built once for all calls; the count is the
    // number of rows returned.
    static const Seleccion soloId = tabla_conocimientos().seleccion({"id"});
    return static_cast<int>(manifiesto().conocimientos(idManif, soloId).size());
}

void NavegadorManifiestos::archivo(int idManif, bool archivar) {
    manifiesto().marco_archivado(archivar, idManif);
}

void NavegadorManifiestos::borro(int idManif, bool conGuias) {
    if (conGuias)
        manifiesto().bajo_con_conocimientos(idManif);
    else
        manifiesto().bajo(idManif);
}

std::filesystem::path NavegadorManifiestos::escribo_xml(int idManif, const std::filesystem::path& salida) {
    // The clerk chose the file, and agreed to replace it when it was there.
    return escribo_xml_manifiesto(compartidos_.manifs(), idManif, salida, true);
}

T_manifiesto& NavegadorManifiestos::manifiesto() {
    // Created on first use and reused afterwards, on the shared connection.
    if (!manifiesto_) manifiesto_ = std::make_unique<T_manifiesto>(&compartidos_.db());
    return *manifiesto_;
}

void NavegadorManifiestos::cargo_masters(ComboModel& masters, int idManif) {
    TImpQuery q(&compartidos_.db(), true);
    listas::cargo_combo_master(q, idManif, masters, true);
}

bool NavegadorManifiestos::cargo_ficha(int id, FichaConocimiento& ficha) {
    T_conocimiento& c = *ficha_;
    if (!c.cargo(id)) return false;
    ficha.id = c.id;
    ficha.numero = c.numero;
    ficha.campos = tabla_conocimientos().muestro(c);
    lleno_lineas(ficha.mercaderias, c.mercaderias, tabla_mercaderias());
    lleno_lineas(ficha.pagos, c.pagos, tabla_pagos());
    return true;
}

}  // namespace kalma
