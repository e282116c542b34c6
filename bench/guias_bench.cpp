// Gathering workbook rows into guides: 20,000 bills, three rows each, in workbook order.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core/Guias.h"

namespace {

void BM_AgregoRows(benchmark::State& state) {
    const int bills = static_cast<int>(state.range(0));
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(bills) * 3);
    // Three consecutive rows share each bill number (row/3), so 20,000 bills give 60,000 rows in
    // workbook order.
    for (int row = 0; row < bills * 3; ++row) keys.push_back("KQZ" + std::to_string(1000000 + row / 3));
    for (auto _ : state) {
        // A fresh collection each iteration, so every pass gathers all rows from empty.
        kalma::TGuias guias;
        for (const auto& k : keys) guias.Agrego(k).Bultos += 1;
        guias.prorrateo_pesos();
        benchmark::DoNotOptimize(guias.Count());
    }
    // Items counted are rows, not bills.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_AgregoRows)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
