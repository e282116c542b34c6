// The bill lists and reports on the large courier database (support/BaseGrande.h: 200,000 bills, manifest 1
// with 10,000 of them), through the shared objects as the programs make them: a manifest of 10,000 bills
// listed into the list model with the configured columns, and the goods report over every bill. SQLite
// always; the data source KALMA_BENCH_DSN names as well when it is set.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/core/Compartidos.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "support/BaseGrande.h"
#include "support/Motores.h"

namespace {

using namespace kalma;
using namespace kalma::bench;

struct Base {
    std::unique_ptr<DBConn> db;
    std::unique_ptr<Compartidos> compartidos;
    BaseGrande datos;
};

void preparo(Base& b) {
    b.datos = lleno_base_grande(*b.db);
    b.compartidos = std::make_unique<Compartidos>(*b.db);
    b.compartidos->vistas();  // read once, as the first list of the window reads them
}

void BM_ListaDeUnManifiesto(benchmark::State& state, Base* b) {
    ProgressBar progreso;
    for (auto _ : state) {
        ListModel lista;
        StatusBarModel barra;
        b->compartidos->conocimiento().cargo_listview(lista, b->datos.manifiestoGrande, -1, -1, "", 0, &barra,
                                                      0, true, false, progreso, "");
        if (lista.count() < 9000) state.SkipWithError("lista incompleta");
        benchmark::DoNotOptimize(lista.rows.data());
    }
}

void BM_ListaOrdenadaPorPeso(benchmark::State& state, Base* b) {
    ProgressBar progreso;
    for (auto _ : state) {
        ListModel lista;
        b->compartidos->conocimiento().cargo_listview(lista, b->datos.manifiestoGrande, -1, -1, "", 0,
                                                      nullptr, 3, false, true, progreso, "KQZ1000500");
        if (lista.itemIndex < 0) state.SkipWithError("guia no encontrada");
    }
}

void BM_MercaderiasDeTodo(benchmark::State& state, Base* b) {
    for (auto _ : state) {
        ListModel lista;
        b->compartidos->conocimiento().cantidadPorTiposDeMercaderia(lista, 0, EncodeDate(1900, 1, 1),
                                                                    EncodeDate(9999, 12, 31), "");
        if (lista.count() < 2) state.SkipWithError("informe vacio");
    }
}

void BM_MercaderiasDeUnManifiesto(benchmark::State& state, Base* b) {
    for (auto _ : state) {
        ListModel lista;
        b->compartidos->conocimiento().cantidadPorTiposDeMercaderia(
            lista, b->datos.manifiestoGrande, EncodeDate(1900, 1, 1), EncodeDate(9999, 12, 31), "");
        if (lista.count() < 2) state.SkipWithError("informe vacio");
    }
}

void BM_EnviosDeUnMes(benchmark::State& state, Base* b) {
    for (auto _ : state) {
        ListModel lista;
        StatusBarModel barra;
        b->compartidos->conocimiento().cargoListaDeConocimientos(lista, 11, "20251201", "20251231", &barra);
        if (lista.count() == 0) state.SkipWithError("lista vacia");
    }
}

void registro(const std::string& motor, Base* b) {
    benchmark::RegisterBenchmark(("ListaDeUnManifiesto10000/" + motor).c_str(), BM_ListaDeUnManifiesto, b)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ListaOrdenadaPorPeso10000/" + motor).c_str(), BM_ListaOrdenadaPorPeso, b)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("MercaderiasDe200000/" + motor).c_str(), BM_MercaderiasDeTodo, b)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("MercaderiasDeUnManifiesto/" + motor).c_str(), BM_MercaderiasDeUnManifiesto,
                                 b)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("EnviosDeUnMes/" + motor).c_str(), BM_EnviosDeUnMes, b)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    return corro_en_motores<Base>(argc, argv, "kalma-listas-bench", preparo, registro);
}
