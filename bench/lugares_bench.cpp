// The lookups an import asks per row of a large manifest, through the catalogs, on a provisioned courier
// database: places resolved from the forms they arrive in (known codes with and without a blank, bare
// location codes, codes met for the first time, names, unknown codes), and currency, country, commercial
// unit and weight unit lookups. Kept answers against a statement per call. SQLite always (a temporary
// file); PostgreSQL when KALMA_BENCH_DSN names a data source of it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/BaseCourier.h"
#include "catalogs/CouPesos.h"
#include "catalogs/Lugares.h"
#include "catalogs/Monedas.h"
#include "catalogs/Paises.h"
#include "catalogs/Uc.h"
#include "data/TImpQuery.h"
#include "support/Motores.h"

namespace {

using namespace kalma;

constexpr int kFilas = 100000;

struct Base {
    std::unique_ptr<DBConn> db;
    std::vector<std::string> textos;            // the place texts of one manifest
    std::vector<std::string> textosAlternados;  // the same, places in two outside forms
};

// A realistic mix for one courier's manifest: places come as canonical codes or in the courier's own
// outside form (the code without its blank, or the bare location code for some places), each place always
// in the same outside form; every place is a new code at its first row (REF_LUGAR starts empty); some rows
// bring a place name, a few an unknown code. `alternadas` instead gives each place two outside forms in
// turn, which makes each row learn its reference again (a place keeps one outside reference).
std::vector<std::string> textos_de_lugares(DBConn& db, bool alternadas) {
    TImpQuery q(&db, true);
    q.Abro({"select pais, lugar, nombre from LUGARES where lugar<>'000' order by pais, lugar"});
    std::vector<std::string> codigos, externos, otros, nombres;
    for (; !q.Eof(); q.Next()) {
        const std::string p = q.FieldByName("pais").AsString(), l = q.FieldByName("lugar").AsString();
        codigos.push_back(p + " " + l);
        externos.push_back(codigos.size() % 3 == 0 ? l : p + l);
        otros.push_back(p + l + "1");
        nombres.push_back(q.FieldByName("nombre").AsString());
    }
    q.Close();
    std::vector<std::string> v;
    v.reserve(kFilas);
    for (int i = 0; i < kFilas; ++i) {
        // Places drawn with a fixed generator.
        const auto k = static_cast<size_t>((static_cast<unsigned>(i) * 2654435761u) >> 8);
        switch (i % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                v.push_back(codigos[k % codigos.size()]);
                break;
            case 5:
            case 6:
            case 7:
                v.push_back(alternadas && i % 2 ? otros[k % otros.size()] : externos[k % externos.size()]);
                break;
            case 8:
                v.push_back(nombres[k % nombres.size()]);
                break;
            default:
                v.push_back("ZZ Q" + std::to_string(i % 50));
        }
    }
    return v;
}

// One manifest's place texts through one catalog, on a REF_LUGAR that has learned nothing yet.
void BM_ResueloLugares(benchmark::State& state, Base* b) {
    const bool enMemoria = state.range(0) != 0;
    const bool alternadas = state.range(1) != 0;
    const int filas = enMemoria && !alternadas ? kFilas : kFilas / 50;
    const std::vector<std::string>& textos = alternadas ? b->textosAlternados : b->textos;
    for (auto _ : state) {
        state.PauseTiming();
        TImpQuery q(b->db.get(), true);
        q.Ejecuto({"delete from REF_LUGAR"});
        q.Close();
        T_lugares lugares(b->db.get(), b->db.get());
        state.ResumeTiming();
        size_t hallados = 0;
        for (int i = 0; i < filas; ++i) {
            if (!enMemoria) lugares.olvido();
            hallados += lugares.doy_cod_lugar(textos[static_cast<size_t>(i)]).size();
        }
        benchmark::DoNotOptimize(hallados);
        state.counters["hallados"] = static_cast<double>(hallados);
    }
    state.counters["busquedas/s"] = benchmark::Counter(
        static_cast<double>(filas) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Per row: the currency by its external code, the country by its ISO code, a commercial unit by name and
// by code, and a weight with its unit in kilograms (five lookups).
void BM_BuscoMonedaPaisUnidad(benchmark::State& state, Base* b) {
    const bool enMemoria = state.range(0) != 0;
    const int filas = enMemoria ? kFilas : kFilas / 50;
    static const std::vector<std::string> monedas{"USD", "EUR", "UYU", "BRL", "ARS", "XXX", "GBP", "CNY"};
    static const std::vector<std::string> isos{"US", "CN", "DE", "GB", "ES", "AR", "BR", "XX", "UY", "JP"};
    static const std::vector<std::string> unidades{"UNIDADES", "KILOGRAMOS", "PARES", "CAJAS", "LITROS"};
    static const std::vector<std::string> pesos{"2.5 LB", "1,2 KG", "500 G", "3 OZ", "7", "1.5 XX"};
    Tmonedas m(b->db.get(), false);
    TPaises p(b->db.get());
    TUc uc(b->db.get(), false);
    T_cou_pesos w(b->db.get());
    for (auto _ : state) {
        double suma = 0;
        for (int i = 0; i < filas; ++i) {
            const auto k = static_cast<size_t>(i);
            if (!enMemoria) {
                p.olvido_iso();
                w.olvido();
            }
            suma += m.doy_codigo_por_externo(monedas[k % monedas.size()]);
            suma += p.doy_codigo_por_Codigo_Pais_ISO(isos[k % isos.size()]);
            suma += uc.doy_codigo(unidades[k % unidades.size()]);
            suma += static_cast<double>(uc.doy_nombre(static_cast<int>(k % 12)).size());
            suma += w.transformo_peso(pesos[k % pesos.size()]);
        }
        benchmark::DoNotOptimize(suma);
    }
    state.counters["busquedas/s"] =
        benchmark::Counter(5.0 * static_cast<double>(filas) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void registro(const std::string& motor, Base* b) {
    benchmark::RegisterBenchmark(("Lugares/" + motor).c_str(), BM_ResueloLugares, b)
        ->ArgNames({"en_memoria", "alternadas"})
        ->Args({1, 0})
        ->Args({0, 0})
        ->Args({1, 1})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark(("MonedaPaisUnidad/" + motor).c_str(), BM_BuscoMonedaPaisUnidad, b)
        ->ArgName("en_memoria")
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

void preparo(Base& b) {
    provisiono_base(*b.db);
    b.textos = textos_de_lugares(*b.db, false);
    b.textosAlternados = textos_de_lugares(*b.db, true);
}

}  // namespace

int main(int argc, char** argv) {
    return kalma::bench::corro_en_motores<Base>(argc, argv, "kalma-bench-lug-", preparo, registro);
}
