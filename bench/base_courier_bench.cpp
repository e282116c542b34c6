// Finding bills, their lines and manifests in a provisioned courier database that holds 200,000 bills
// (200 manifests of 1,000 bills, two goods lines each), through the query object as the program does.
// SQLite always (a temporary file); PostgreSQL when KALMA_BENCH_DSN names a data source of it (the
// bills are added once and kept there).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/core/BaseCourier.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "support/Motores.h"

namespace {

using namespace kalma;

constexpr int kGuias = 200000;
constexpr int kPorManifiesto = 1000;

// Bill i gets number KQZ followed by 1000000+i, so i=0 gives KQZ1000000 and i=199999 gives
// KQZ1199999; the benchmarks rebuild the same numbers to look bills up.
std::string numero(int i) {
    return "KQZ" + std::to_string(1000000 + i);
}
std::string fecha(int manif) {
    // The month is manif%12+1, padded with a zero for months 1 to 9: manifest 3 gives 20240415 and
    // manifest 11 gives 20241215, always on the 15th.
    return "2024" + std::string(manif % 12 < 9 ? "0" : "") + std::to_string(manif % 12 + 1) + "15";
}

// Answers the first column of the first row as text, or an empty string when there is no row, and
// closes the query so it can be reused.
std::string uno(TImpQuery& q, const std::string& sql) {
    q.Abro({sql});
    std::string v = q.Eof() ? std::string() : q.FieldByName(q.FieldDefs().at(0).Name).AsString();
    q.Close();
    return v;
}

void lleno(DBConn& db) {
    provisiono_base(db);
    TImpQuery q(&db, true);
    // A database that already holds all the bills is not filled again, which is what keeps the
    // PostgreSQL data between runs.
    if (std::stoi(uno(q, "select count(*) from CONOCIMIENTOS")) >= kGuias) return;
    const int manifiestos = kGuias / kPorManifiesto;
    // All manifests, bills and lines go in under one transaction, committed only after the last
    // batch.
    Transaction t(db);
    for (int m = 1; m <= manifiestos; ++m)
        q.Ejecuto(
            {"insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,estado) "
             "values (" +
             std::to_string(m) + ",4,0,'UX" + std::to_string(1000 + m % 50) + "','2081','" + fecha(m) +
             "',2)"});
    // Each statement inserts 500 bills or their 1,000 lines, so 400 pairs of statements fill the
    // 200,000 bills.
    for (int base = 0; base < kGuias; base += 500) {
        std::string guias =
            "insert into CONOCIMIENTOS (id,manifiesto,numero,nombrecons,pesobruto,estado) values ";
        std::string lineas =
            "insert into CONOC_MERCADERIAS (idcono,orden,idmercaderia,descripcion,estado) values ";
        for (int i = base; i < base + 500; ++i) {
            const std::string id = std::to_string(i + 1);
            // Bill i gets id i+1 and manifest i/1000+1, so i=1500 is id 1501 in manifest 2.
            guias += (i > base ? "," : "") + std::string("(") + id + "," +
                     std::to_string(i / kPorManifiesto + 1) + ",'" + numero(i) + "','CONSIGNATARIO " + id +
                     "',1.5,9)";
            // Every bill gets exactly two goods lines, orden 1 and 2, which BM_LineasDeUnaGuia
            // expects to count.
            lineas += (i > base ? "," : "") + std::string("(") + id + ",1,'0007','ROPA',9),(" + id +
                      ",2,'0012','LIBROS',9)";
        }
        q.Ejecuto({guias});
        q.Ejecuto({lineas});
    }
    t.commit();
}

struct Base {
    std::unique_ptr<DBConn> db;
    std::unique_ptr<TImpQuery> q;
};

void BM_GuiaPorManifiestoYNumero(benchmark::State& state, Base* b) {
    int i = 0;
    for (auto _ : state) {
        // Stepping by 7919, which shares no factor with 200000, visits every bill before repeating
        // and spreads the lookups over the manifests; the first is i=7919, manifest 8, expected id
        // 7920.
        i = (i + 7919) % kGuias;
        const std::string id =
            uno(*b->q, "select id from conocimientos\nwhere manifiesto=" +
                           std::to_string(i / kPorManifiesto + 1) + "\nand numero='" + numero(i) + "'");
        // The id must be i+1, the id lleno gave that bill.
        if (id != std::to_string(i + 1)) state.SkipWithError("guia no encontrada");
    }
}

void BM_GuiaPorNumero(benchmark::State& state, Base* b) {
    int i = 0;
    for (auto _ : state) {
        i = (i + 7919) % kGuias;
        if (uno(*b->q, "select id from CONOCIMIENTOS\nwhere numero='" + numero(i) + "'").empty())
            state.SkipWithError("guia no encontrada");
    }
}

void BM_LineasDeUnaGuia(benchmark::State& state, Base* b) {
    int i = 0;
    for (auto _ : state) {
        i = (i + 7919) % kGuias;
        b->q->Abro(
            {"Select * from CONOC_MERCADERIAS", "Where idCono = " + std::to_string(i + 1), "Order By Orden"});
        int n = 0;
        for (; !b->q->Eof(); b->q->Next()) ++n;
        if (n != 2) state.SkipWithError("lineas");
    }
}

void BM_ManifiestoDeLaImportacion(benchmark::State& state, Base* b) {
    int m = 0;
    for (auto _ : state) {
        // m cycles through 1 to 200, one manifest per iteration.
        m = m % (kGuias / kPorManifiesto) + 1;
        const std::string id = uno(
            *b->q,
            "select id from manifiestos\nwhere tipo_transporte=4\nand tipo_manif=0\nand numero_manif='UX" +
                std::to_string(1000 + m % 50) + "'\nand recinto='2081'\nand fecha='" + fecha(m) + "'");
        if (id.empty()) state.SkipWithError("manifiesto");
    }
}

// Registers the four lookups under the engine's name, reported in microseconds.
void registro(const std::string& motor, Base* b) {
    benchmark::RegisterBenchmark(("GuiaPorManifiestoYNumero/" + motor).c_str(), BM_GuiaPorManifiestoYNumero,
                                 b)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("GuiaPorNumero/" + motor).c_str(), BM_GuiaPorNumero, b)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("LineasDeUnaGuia/" + motor).c_str(), BM_LineasDeUnaGuia, b)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("ManifiestoDeLaImportacion/" + motor).c_str(), BM_ManifiestoDeLaImportacion,
                                 b)
        ->Unit(benchmark::kMicrosecond);
}

void preparo(Base& b) {
    lleno(*b.db);
    // The benchmarks share this one query object on the filled database.
    b.q = std::make_unique<TImpQuery>(b.db.get(), true);
}

}  // namespace

int main(int argc, char** argv) {
    return kalma::bench::corro_en_motores<Base>(argc, argv, "kalma-bench-", preparo, registro);
}
