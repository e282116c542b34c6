#include "app/core/LeoPlanilla.h"

#include <unordered_map>
#include <utility>

#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "app/core/LectorGuias.h"
#include "catalogs/Monedas.h"
#include "catalogs/Paises.h"
#include "catalogs/TipoEnvio.h"
#include "services/Models.h"
#include "workbook/Workbook.h"

namespace kalma {

namespace {

// The catalogs do not change while a workbook is read (nothing in a read writes them), so each distinct
// code is looked up once per read: a courier workbook repeats a few codes over tens of thousands of rows.
class Memo {
  public:
    template <class F>
    int operator()(const std::string& key, F&& lookup) {
        // Neighbouring rows mostly repeat the code of the row before: that answer is kept at hand.
        if (last_ && last_->first == key) return last_->second;
        auto it = seen_.find(key);
        if (it == seen_.end()) it = seen_.emplace(key, lookup()).first;
        last_ = &*it;
        return it->second;
    }

  private:
    std::unordered_map<std::string, int> seen_;
    const std::pair<const std::string, int>* last_ = nullptr;  // nodes stay put while the map grows
};

}  // namespace

ListRow fila_de_guia(const TGuia& g, int i, const FormatoNumero& formato) {
    const auto fmt = [&formato](double v) { return formato ? formato(v) : formato_miles(v); };
    ListRow row;
    row.caption = g.Conocimiento;
    // Built in place: a braced list would copy every text twice.
    row.subItems.reserve(5);
    row.subItems.push_back(g.RemitenteNombre);
    row.subItems.push_back(g.ConsignatarioNombre);
    row.subItems.push_back(g.Mercaderias);
    row.subItems.push_back(fmt(g.Bultos));
    row.subItems.push_back(fmt(g.PesoBruto));
    // A guide with faults is listed unchecked, and stays so until the workbook is mended and read again.
    row.checked = row.checkable = g.errores.empty();
    for (const std::string& e : g.errores) row.note += (row.note.empty() ? "" : "\n") + e;
    row.data = i;
    return row;
}

void listo_guias(const TGuias& guias, ListModel& lista, const FormatoNumero& formato) {
    std::vector<ListRow> rows;
    rows.reserve(static_cast<std::size_t>(guias.Count()));
    int i = 0;
    for (const TGuia& g : guias) rows.push_back(fila_de_guia(g, i++, formato));
    EnActualizacion update(lista);
    lista.clear();
    lista.rows = std::move(rows);
}

ResultadoLectura leo_planilla(Compartidos& compartidos, const std::string& archivo, const Lectura& lectura,
                              TGuias& guias, ListModel& lista, std::string& status) {
    // An unreadable file stops here, before anything the caller shows has changed.
    return leo_planilla(compartidos, Workbook::open(archivo), lectura, guias, lista, status);
}

ResultadoLectura leo_planilla(Compartidos& compartidos, std::unique_ptr<Workbook> hoja,
                              const Lectura& lectura, TGuias& guias, ListModel& lista, std::string& status) {
    const std::string statusAnterior = status;
    TGuias nuevas;
    const ResultadoLectura r = leo_planilla(compartidos, std::move(hoja), lectura, nuevas, status);
    if (r.detenida) return r;
    try {
        listo_guias(nuevas, lista, lectura.formato);
    } catch (...) {
        status = statusAnterior;
        throw;
    }
    guias = std::move(nuevas);
    return r;
}

ResultadoLectura leo_planilla(Compartidos& compartidos, std::unique_ptr<Workbook> hoja,
                              const Lectura& lectura, TGuias& guias, std::string& status) {
    const std::string statusAnterior = status;
    status = kProcesandoGuias;
    try {
        const int tipo = lectura.tipo;
        const TDateTime fecha = lectura.fecha > 0 ? lectura.fecha : Date();
        // The catalogs keep what they read between calls; a new read sees the tables as they stand.
        compartidos.tipo_envio().olvido_cache();
        compartidos.paises().olvido_iso();
        Memo paises, monedas, letras;
        BusquedasLectura b;
        b.pais = [&](const std::string& iso) {
            return paises(iso, [&] { return compartidos.paises().doy_codigo_por_Codigo_Pais_ISO(iso); });
        };
        b.moneda = [&](const std::string& externo) {
            return monedas(externo, [&] { return compartidos.monedas().doy_codigo_por_externo(externo); });
        };
        b.letra = [&](const std::string& letra) {
            return letras(letra, [&] { return compartidos.tipo_envio().doyCodigoPorLetra(letra); });
        };
        b.clasifico = [&](double valor, double peso) {
            return compartidos.tipo_envio().tipo_envio(valor, tipo, peso, fecha);
        };

        TGuias nuevas;
        ResultadoLectura r = leo_guias_soltando(*hoja, b, lectura.avance, nuevas);
        hoja.reset();  // the workbook is let go before the list is filled, as the spreadsheet was closed
        if (r.detenida) {
            status = statusAnterior;
            return r;
        }
        if (nuevas.Count() == 0) status = kPlanillaSinGuias;
        guias = std::move(nuevas);
        return r;
    } catch (...) {
        status = statusAnterior;
        throw;
    }
}

}  // namespace kalma
