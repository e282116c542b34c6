// The catalog calls the workbook reader makes per guide (country by ISO code, shipment type by letter,
// classification by value, weight, direction and date), on a provisioned courier database: kept answers
// against a statement per call. SQLite always (a temporary file); PostgreSQL when KALMA_BENCH_DSN names a
// data source of it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/BaseCourier.h"
#include "catalogs/Paises.h"
#include "catalogs/TipoEnvio.h"
#include "support/Motores.h"

namespace {

using namespace kalma;

constexpr int kGuias = 20000;
const std::vector<std::string> kIso{"US", "CN", "DE", "GB", "ES", "AR", "BR", "FR", "IT", "JP", "XX", "MX"};
const std::vector<std::string> kLetras{"I", "F", "B", "", "Z"};

struct Base {
    std::unique_ptr<DBConn> db;
    std::unique_ptr<TPaises> paises;
    std::unique_ptr<T_tipo_envio> tipos;
};

double valor(int i) {
    return (i * 37 % 300000) / 100.0;
}
double peso(int i) {
    return (i * 13 % 40000) / 1000.0;
}

// One workbook's worth of guides: country, letter, and the classification of those without a letter.
void BM_GuiasDeUnaPlanilla(benchmark::State& state, Base* b) {
    const bool cache = state.range(0) != 0;
    b->tipos->seteo_cache(cache);
    const TDateTime hoy = Date();
    for (auto _ : state) {
        b->paises->olvido_iso();
        b->tipos->olvido_cache();
        long suma = 0;
        for (int i = 0; i < kGuias; ++i) {
            suma += b->paises->doy_codigo_por_Codigo_Pais_ISO(kIso[static_cast<size_t>(i) % kIso.size()]);
            int t = b->tipos->doyCodigoPorLetra(kLetras[static_cast<size_t>(i) % kLetras.size()]);
            if (t == -1) t = b->tipos->tipo_envio(valor(i), i % 2, peso(i), hoy);
            suma += t;
        }
        benchmark::DoNotOptimize(suma);
    }
    state.counters["guias/s"] = benchmark::Counter(
        static_cast<double>(kGuias) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Clasificacion(benchmark::State& state, Base* b) {
    b->tipos->seteo_cache(state.range(0) != 0);
    const TDateTime hoy = Date();
    int i = 0;
    for (auto _ : state) {
        ++i;
        benchmark::DoNotOptimize(b->tipos->tipo_envio(valor(i), i % 2, peso(i), hoy));
    }
}

void registro(const std::string& motor, Base* b) {
    benchmark::RegisterBenchmark(("GuiasDePlanilla/" + motor).c_str(), BM_GuiasDeUnaPlanilla, b)
        ->ArgName("en_memoria")
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Clasificacion/" + motor).c_str(), BM_Clasificacion, b)
        ->ArgName("en_memoria")
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMicrosecond);
}

void preparo(Base& b) {
    provisiono_base(*b.db);
    b.paises = std::make_unique<TPaises>(b.db.get());
    b.tipos = std::make_unique<T_tipo_envio>(b.db.get());
}

}  // namespace

int main(int argc, char** argv) {
    return kalma::bench::corro_en_motores<Base>(argc, argv, "kalma-bench-cat-", preparo, registro);
}
