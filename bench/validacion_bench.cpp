// Validating every bill of a manifest of 10,000 bills (two goods lines and one payment line each) as the
// manifest's list of bills to send does: each bill loaded into the bill record with its lines and checked;
// and filling the bill list's rows of that manifest from the configured columns. The load alone is measured
// too, to show where the time goes; and the manifest record's list of bills to send, which checks them all
// from two reads. SQLite always (a temporary file); the engine of KALMA_BENCH_DSN when it
// is set (the bills are added once and kept there).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/BaseCourier.h"
#include "catalogs/Consultas.h"
#include "catalogs/Monedas.h"
#include "catalogs/Operaciones.h"
#include "catalogs/TipoDocDna.h"
#include "catalogs/TipoEnvio.h"
#include "catalogs/TiposDocumento.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "records/Configuracion.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "records/Manifiesto.h"
#include "support/Motores.h"

namespace {

using namespace kalma;

// Added in 20 batches of 500, each batch three multi-row inserts.
constexpr int kGuias = 10000;
constexpr int kManifiesto = 9001;  // apart from what other benchmarks keep in a shared database

// Adds nothing when the manifest already has at least kGuias bills, so a kept database is filled
// only once.
void lleno(DBConn& db) {
    provisiono_base(db);
    TImpQuery q(&db, true);
    if (consultas::enteros(
            q, {"select count(*) as n from CONOCIMIENTOS", "where manifiesto=" + std::to_string(kManifiesto)},
            "n")
            .at(0) >= kGuias)
        return;
    // New ids follow the table's highest: with a maximum of 41 the bills take 42 to 10041.
    const int primero = consultas::enteros(q, {"select max(id) as n from CONOCIMIENTOS"}, "n").at(0) + 1;
    // Every insert runs in one transaction, committed once after the last batch.
    Transaction t(db);
    q.Ejecuto(
        {"insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,estado) "
         "values (" +
         std::to_string(kManifiesto) + ",4,0,'UX9001','2081','20240315',2)"});
    for (int base = 0; base < kGuias; base += 500) {
        std::string guias =
            "insert into CONOCIMIENTOS "
            "(id,manifiesto,numero,nombrecons,CodDocCons,NumeroCons,DireccionConsig,"
            "Pais,embarque,descarga,master,NombreRemitente,DirRemitente,PesoBruto,TipoBulto,Bultos,"
            "Descripcion,"
            "TipoEnvio,MonedaFOB,ValorFOB,MonedaFlete,noexpresa,validoFecha,cantEncomiendas,estado) values ";
        std::string mercaderias =
            "insert into CONOC_MERCADERIAS "
            "(idCono,orden,IdMercaderia,descripcion,moneda,uc,valor,cantidad,estado) "
            "values ";
        std::string pagos = "insert into CONOC_PAGOS (idCono,orden,formaPago,emisor,tarjeta,estado) values ";
        for (int i = base; i < base + 500; ++i) {
            // The first row of a batch gets no leading comma.
            const std::string id = std::to_string(primero + i), coma = i > base ? "," : "";
            // The rows vary with i: every tenth has an empty master, one in three has TipoEnvio 8
            // instead of 11, and PesoBruto cycles 1.25 to 17.25; bill 0 gets an empty master, type
            // 8 and weight 1.25.
            guias += coma + "(" + id + "," + std::to_string(kManifiesto) + ",'KQZ" +
                     std::to_string(4820000000LL + i) + "','José Rodríguez',2,'" +
                     std::to_string(10000000 + i) + "','Av. 18 de Julio 1234',858,'US MIA','UY MVD'," +
                     (i % 10 ? "'369-1234 5675'" : "''") + ",'Amazon.com Services LLC','410 Terry Ave N'," +
                     std::to_string(1 + i % 17) + ".25,'PCS',1,'Auriculares'," + (i % 3 ? "11" : "8") +
                     ",840,19.99,0,0,0,1,9)";
            // Two goods lines per bill, ordered 1 and 2.
            mercaderias += coma + "(" + id + ",1,'0007','ROPA',840,1,9.99,1,9),(" + id +
                           ",2,'0012','LIBROS',840,1,10.00,2,9)";
            // Every seventh bill, i=0 among them, carries the two-digit card "41".
            pagos += coma + "(" + id + ",1,'TC','VISA','" + (i % 7 ? "4111" : "41") + "',9)";
        }
        q.Ejecuto({guias});
        q.Ejecuto({mercaderias});
        q.Ejecuto({pagos});
    }
    t.commit();
}

// Filled once by preparo and shared through a pointer by every benchmark registered for an engine;
// the records hold raw pointers into it, so it must outlive them.
struct Base {
    std::unique_ptr<DBConn> db;
    std::unique_ptr<T_conocimiento> conocimiento;
    std::unique_ptr<T_configuracion> configuracion;
    std::unique_ptr<T_tipo_envio> tiposEnvio;
    std::unique_ptr<Tmonedas> monedas;
    std::unique_ptr<T_tipos_documento> tiposDocumento;
    std::unique_ptr<T_cou_vistas> vistas;
    std::unique_ptr<T_operaciones> operaciones;
    std::unique_ptr<T_tipo_doc_dna> tiposDocDna;
    std::unique_ptr<T_manifiesto> manifiesto;
    std::unique_ptr<TImpQuery> q;
    // Ids in the order numero, id, as the bill list shows them.
    std::vector<int> ids;
};

// Loads every bill of the manifest into the bill record, and checks each one when `valido`.
void recorro(benchmark::State& state, Base* b, bool valido) {
    for (auto _ : state) {
        int conErrores = 0;
        for (int id : b->ids) {
            // SkipWithError marks the run failed, but the inner loop still goes through the
            // remaining ids.
            if (!b->conocimiento->cargo(id)) state.SkipWithError("guia perdida");
            // Each bill's check runs with tipo 0.
            b->conocimiento->tipo = 0;
            // Counts the bills whose check answers 1; DoNotOptimize keeps the count, and so the
            // checks, from being discarded.
            if (valido) conErrores += b->conocimiento->errores_conoc(true) == 1;
        }
        benchmark::DoNotOptimize(conErrores);
    }
    state.counters["guias"] = static_cast<double>(b->ids.size());
}

void BM_ValidoElManifiesto(benchmark::State& state, Base* b) {
    recorro(state, b, true);
}

void BM_SoloCargoElManifiesto(benchmark::State& state, Base* b) {
    recorro(state, b, false);
}

void BM_FilasDeLaVista(benchmark::State& state, Base* b) {
    for (auto _ : state) {
        b->q->Abro({"select * from CONOCIMIENTOS", "where manifiesto=" + std::to_string(kManifiesto),
                    "order by numero, id"});
        ListModel lista;
        b->vistas->cargo_filas(lista, *b->q);
        b->q->Close();
        // The row count must equal kGuias, or the run is marked failed.
        if (lista.count() != kGuias) state.SkipWithError("filas");
    }
}

void BM_ListaParaEnviar(benchmark::State& state, Base* b) {
    for (auto _ : state) {
        ListModel lista;
        b->manifiesto->muestro_conocimientos_a_enviar(lista, kManifiesto);
        if (lista.count() != kGuias) state.SkipWithError("filas");
    }
}

// The three per-bill benchmarks run exactly 3 iterations; FilasDeLaVista leaves the count to the
// library.
void registro(const std::string& motor, Base* b) {
    benchmark::RegisterBenchmark(("ValidoElManifiesto/" + motor).c_str(), BM_ValidoElManifiesto, b)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("SoloCargoElManifiesto/" + motor).c_str(), BM_SoloCargoElManifiesto, b)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("ListaParaEnviar/" + motor).c_str(), BM_ListaParaEnviar, b)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("FilasDeLaVista/" + motor).c_str(), BM_FilasDeLaVista, b)
        ->Unit(benchmark::kMillisecond);
}

// lleno runs first so the bills exist; each catalog is made before the record that receives it
// through seteo_catalogos or seteo_configuracion.
void preparo(Base& b) {
    lleno(*b.db);
    DBConn* db = b.db.get();
    b.conocimiento = std::make_unique<T_conocimiento>(db, false);
    b.configuracion = std::make_unique<T_configuracion>(db);
    b.conocimiento->seteo_configuracion(b.configuracion.get());
    b.tiposEnvio = std::make_unique<T_tipo_envio>(db);
    b.monedas = std::make_unique<Tmonedas>(db, false);
    b.tiposDocumento = std::make_unique<T_tipos_documento>(db);
    b.vistas = std::make_unique<T_cou_vistas>(db);
    b.vistas->seteo_catalogos(b.tiposEnvio.get(), b.monedas.get(), b.tiposDocumento.get());
    b.operaciones = std::make_unique<T_operaciones>(db);
    b.tiposDocDna = std::make_unique<T_tipo_doc_dna>(db);
    b.manifiesto = std::make_unique<T_manifiesto>(db);
    b.manifiesto->seteo_catalogos(b.conocimiento.get(), b.operaciones.get(), b.tiposEnvio.get(),
                                  b.tiposDocDna.get());
    b.q = std::make_unique<TImpQuery>(db, true);
    // The ids come back in the same order the view's query uses.
    b.ids = consultas::enteros(*b.q,
                               {"select id from CONOCIMIENTOS",
                                "where manifiesto=" + std::to_string(kManifiesto), "order by numero, id"},
                               "id");
}

}  // namespace

int main(int argc, char** argv) {
    return kalma::bench::corro_en_motores<Base>(argc, argv, "kalma-validacion-", preparo, registro);
}
