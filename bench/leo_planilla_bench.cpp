// Where the time of one manifest read goes: connecting and creating the shared catalogs, opening the
// workbook, gathering its rows into guides (lookups, proration, classification), filling the list, and the
// whole leo_planilla as the window runs it. Usage: leo_planilla_bench planilla [alias] [--tipo 0|1]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/Arranque.h"
#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/LectorGuias.h"
#include "app/core/LeoPlanilla.h"
#include "catalogs/Monedas.h"
#include "catalogs/Paises.h"
#include "catalogs/TipoEnvio.h"
#include "services/Models.h"
#include "workbook/Workbook.h"

using namespace kalma;
using Clock = std::chrono::steady_clock;

static double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s planilla [alias]\n", argv[0]);
        return 2;
    }
    const std::string alias = argc > 2 ? argv[2] : kAliasPorDefecto;
    try {
        const auto t0 = Clock::now();
        DBConn db;
        if (!conecto_base(db, alias)) {
            std::fprintf(stderr, "%s\n", kNoSeConecto);
            return 1;
        }
        Compartidos c(db);
        const auto t1 = Clock::now();
        const auto hoja = Workbook::open(argv[1]);
        const auto t2 = Clock::now();
        // The same lookups leo_planilla hands in, without its per-read memo, to show what the memo saves.
        BusquedasLectura b;
        b.pais = [&](const std::string& s) { return c.paises().doy_codigo_por_Codigo_Pais_ISO(s); };
        b.moneda = [&](const std::string& s) { return c.monedas().doy_codigo_por_externo(s); };
        b.letra = [&](const std::string& s) { return c.tipo_envio().doyCodigoPorLetra(s); };
        b.clasifico = [&](double v, double p) { return c.tipo_envio().tipo_envio(v, kIngreso, p, Date()); };
        TGuias guias;
        const ResultadoLectura r = leo_guias(*hoja, b, {}, guias);
        const auto t3 = Clock::now();
        ListModel lista;
        listo_guias(guias, lista);
        const auto t4 = Clock::now();
        TGuias otras;
        ListModel otraLista;
        std::string status;
        leo_planilla(c, argv[1], Lectura{}, otras, otraLista, status);
        const auto t5 = Clock::now();
        std::printf(
            "rows %d guides %d unprorated %zu\nconnect + shared catalogs %.1f ms\nopen workbook %.1f ms\n"
            "rows into guides %.1f ms\nlist %.1f ms\nleo_planilla whole %.1f ms\n",
            r.filas, guias.Count(), r.sinProrratear.size(), ms(t0, t1), ms(t1, t2), ms(t2, t3), ms(t3, t4),
            ms(t4, t5));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
