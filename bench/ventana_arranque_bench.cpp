// Start-up to the window ready on a courier database of 200,000 bills (20 manifests of 10,000, each bill
// with one goods line): every shared object of the courier library made in its order with its schema work
// and catalogs loaded, then the main window with its manifest fields filled. Each object's share of the
// time is given as a counter (ms per start) named by its place in the order, to show where the time goes.
// SQLite always (a temporary file); the engine of KALMA_BENCH_DSN when it is set (the bills are added once
// and kept there). Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/core/BaseCourier.h"
#include "app/core/Compartidos.h"
#include "app/gui/TForm1.h"
#include "catalogs/Consultas.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "support/Motores.h"

namespace {

using namespace kalma;
using Reloj = std::chrono::steady_clock;

constexpr int kGuias = 200000;
constexpr int kPorManifiesto = 10000;
constexpr int kPrimerManifiesto = 7001;  // apart from what other benchmarks keep in a shared database
constexpr int kTanda = 500;

void lleno(DBConn& db) {
    provisiono_base(db);
    TImpQuery q(&db, true);
    const std::string enRango = "manifiesto>=" + std::to_string(kPrimerManifiesto) + " and manifiesto<" +
                                std::to_string(kPrimerManifiesto + kGuias / kPorManifiesto);
    if (consultas::enteros(q, {"select count(*) as n from CONOCIMIENTOS where " + enRango}, "n").at(0) >=
        kGuias)
        return;
    const int primero = consultas::enteros(q, {"select max(id) as n from CONOCIMIENTOS"}, "n").at(0) + 1;
    Transaction t(db);
    for (int m = 0; m < kGuias / kPorManifiesto; ++m)
        q.Ejecuto(
            {"insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,estado,"
             "transportista,partida,destino) values (" +
             std::to_string(kPrimerManifiesto + m) + ",4," + std::to_string(m % 2) + ",'UX" +
             std::to_string(7000 + m) + "','2081','202403" + (m < 9 ? "0" : "") + std::to_string(m + 1) +
             "',2,'210000000019','US MIA','UY MVD')"});
    for (int base = 0; base < kGuias; base += kTanda) {
        std::string guias =
            "insert into CONOCIMIENTOS "
            "(id,manifiesto,numero,nombrecons,CodDocCons,NumeroCons,DireccionConsig,"
            "Pais,embarque,descarga,master,NombreRemitente,DirRemitente,PesoBruto,TipoBulto,Bultos,"
            "Descripcion,"
            "TipoEnvio,MonedaFOB,ValorFOB,estado) values ";
        std::string mercaderias =
            "insert into CONOC_MERCADERIAS (idCono,orden,IdMercaderia,descripcion,moneda,uc,valor,cantidad,"
            "estado) values ";
        for (int i = base; i < base + kTanda; ++i) {
            const std::string id = std::to_string(primero + i), coma = i > base ? "," : "";
            guias += coma + "(" + id + "," + std::to_string(kPrimerManifiesto + i / kPorManifiesto) +
                     ",'KQZ" + std::to_string(5820000000LL + i) +
                     "','José Rodríguez',2,'12345678','Av. 18 de Julio 1234',858,'US MIA','UY MVD',"
                     "'369-1234 5675','Amazon.com Services LLC','410 Terry Ave N',1.25,'PCS',1,'Auriculares',"
                     "11,840,19.99,9)";
            mercaderias += coma + "(" + id + ",1,'0007','ROPA',840,1,19.99,1,9)";
        }
        q.Ejecuto({guias});
        q.Ejecuto({mercaderias});
    }
    t.commit();
}

struct Base {
    std::unique_ptr<DBConn> db;
};

// The shared objects, then the window over them; the window is not shown (its first paint is the
// platform's), but its fields are filled as at every start.
void BM_ArranqueHastaLaVentana(benchmark::State& state, Base* b) {
    std::vector<double> porObjeto(Compartidos::kObjetos + 1, 0.0);
    for (auto _ : state) {
        int anterior = 0;
        Reloj::time_point desde = Reloj::now();
        const auto anoto = [&](int orden, const std::string&) {
            const Reloj::time_point ahora = Reloj::now();
            if (anterior)
                porObjeto[static_cast<size_t>(anterior)] +=
                    std::chrono::duration<double, std::milli>(ahora - desde).count();
            anterior = orden;
            desde = ahora;
        };
        Compartidos compartidos(*b->db, anoto);
        const Reloj::time_point hechos = Reloj::now();
        porObjeto[static_cast<size_t>(anterior)] +=
            std::chrono::duration<double, std::milli>(hechos - desde).count();  // the last one and the wiring
        TForm1 form(compartidos);
        benchmark::DoNotOptimize(&form);
        porObjeto[0] += std::chrono::duration<double, std::milli>(Reloj::now() - hechos).count();
    }
    for (int i = 1; i <= Compartidos::kObjetos; ++i)
        state.counters["ms" + std::string(i < 10 ? "0" : "") + std::to_string(i)] =
            benchmark::Counter(porObjeto[static_cast<size_t>(i)], benchmark::Counter::kAvgIterations);
    state.counters["msVentana"] = benchmark::Counter(porObjeto[0], benchmark::Counter::kAvgIterations);
}

void registro(const std::string& motor, Base* b) {
    benchmark::RegisterBenchmark(("ArranqueHastaLaVentana/" + motor).c_str(), BM_ArranqueHastaLaVentana, b)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
}

void preparo(Base& b) {
    lleno(*b.db);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qargc = 1;
    QApplication app(qargc, argv);
    return kalma::bench::corro_en_motores<Base>(argc, argv, "kalma-arranque-", preparo, registro);
}
