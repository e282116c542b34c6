/*
 * Checks a guide list before import: each guide is validated as an import-side bill record, its
 * bill number is looked up in stored manifests in batches, and totals are summed per currency.
 * reviso_guias and muestro_totales both work on ListModel rows whose data field is the guide's
 * index in TGuias; rows whose index falls outside the collection are skipped everywhere.
 * guias_repetidas and the text functions build the confirmation asked before storing guides
 * another manifest already holds.
 */
#include "app/core/RevisoGuias.h"

#include <algorithm>

#include "app/core/Compartidos.h"
#include "app/core/Guias.h"
#include "data/TImpQuery.h"
#include "records/ConocImport.h"
#include "records/Manifiesto.h"
#include "services/DateTime.h"
#include "services/Models.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// Numbers asked for in one statement: enough to keep the statements few on a large manifest, few enough
// for every engine's limits on a statement's length.
constexpr std::size_t kPorConsulta = 400;

// plural(1, "guía", "guías") gives "1 guía" and plural(3, ...) gives "3 guías"; zero takes the
// plural form.
std::string plural(long n, const char* uno, const char* varios) {
    return std::to_string(n) + " " + (n == 1 ? uno : varios);
}

}  // namespace

std::string texto_manifiesto(const ManifiestoDeGuia& m) {
    // When the formatted date comes back empty the " del " part is left out, leaving the number
    // and id.
    const std::string fecha = formateo_yyyymmdd(m.fecha, "dd/MM/yyyy");
    return m.numero + (fecha.empty() ? "" : " del " + fecha) + " (id " + std::to_string(m.id) + ")";
}

std::map<std::string, std::vector<ManifiestoDeGuia>> manifiestos_de_guias(
    DBConn& db, const std::vector<std::string>& numeros, int excluido) {
    std::map<std::string, std::vector<ManifiestoDeGuia>> r;
    TImpQuery q(&db, true);
    // Numbers go in slices of kPorConsulta, one statement each: 950 numbers make slices 0-399,
    // 400-799 and 800-949. An empty list runs no statement and answers an empty map.
    for (std::size_t desde = 0; desde < numeros.size(); desde += kPorConsulta) {
        std::string lista;
        const std::size_t hasta = std::min(numeros.size(), desde + kPorConsulta);
        for (std::size_t i = desde; i < hasta; ++i)
            lista += (i == desde ? "" : ",") + q.StrQuoted(numeros[i], true, false);
        std::vector<std::string> sql{"select c.numero, m.id, m.numero_manif, m.fecha, m.tipo_manif",
                                     "from CONOCIMIENTOS c inner join MANIFIESTOS m on m.id=c.manifiesto",
                                     "where c.numero in (" + lista + ")"};
        // An excluido of 0 adds no condition, so every holding manifest is returned.
        if (excluido != 0) sql.push_back("and c.manifiesto<>" + std::to_string(excluido));
        // Sorting by number, then manifest id, puts repeated rows of one manifest side by side,
        // which the back() test below relies on, and leaves each list in ascending id.
        sql.push_back("order by c.numero, m.id");
        q.Abro(sql);
        for (; !q.Eof(); q.Next()) {
            ManifiestoDeGuia m;
            m.id = q.FieldByName("id").AsInteger();
            m.numero = q.FieldByName("numero_manif").AsString();
            m.fecha = q.FieldByName("fecha").AsString();
            m.tipo = q.FieldByName("tipo_manif").AsInteger();
            auto& v = r[q.FieldByName("numero").AsString()];
            // A manifest holding the number twice is named once.
            if (v.empty() || v.back().id != m.id) v.push_back(std::move(m));
        }
        q.Close();
    }
    return r;
}

void reviso_guias(Compartidos& compartidos, const TGuias& guias, int tipo, const std::string& master,
                  ListModel& lista) {
    T_conocImport c(&compartidos.db());
    const std::string sinConfiguracion = compartidos.aviso_configuracion();
    // The configuration is handed over only when the shared object reports no warning about it;
    // otherwise the record checks without it.
    if (sinConfiguracion.empty()) c.seteo_configuracion(&compartidos.configuracion());
    c.seteo_fuente_dex(compartidos.fuente_dex());

    std::vector<std::string> numeros;
    numeros.reserve(lista.rows.size());
    for (const ListRow& fila : lista.rows)
        if (fila.data >= 0 && fila.data < guias.Count())
            numeros.push_back(guias.Get_item(static_cast<int>(fila.data)).Conocimiento);
    const auto guardadas = manifiestos_de_guias(compartidos.db(), numeros);

    EnActualizacion update(lista);
    for (ListRow& fila : lista.rows) {
        if (fila.data < 0 || fila.data >= guias.Count()) continue;
        const TGuia& g = guias.Get_item(static_cast<int>(fila.data));
        std::string nota;
        if (!g.errores.empty()) {
            // What the read could not take already keeps the guide out; its note says so.
            fila.imageIndex = kGuiaConErrores;
            nota = fila.note;
        } else {
            // Reset before each guide, since one record serves the whole list.
            c.inicializo();
            g.como_conocimiento(c, 0, master);
            g.como_lineas(c.mercaderias, c.pagos);
            c.tipo = tipo;
            // The check's result becomes the icon; each finding adds a line, "Error: " for state 1
            // and "Aviso: " for any other.
            fila.imageIndex = c.errores_conoc(false);
            for (const T_error_conoc& e : c.errores)
                nota += (nota.empty() ? "" : "\n") + std::string(e.estado == 1 ? "Error: " : "Aviso: ") +
                        e.texto_error;
            // Only an error unchecks the row; warnings leave the clerk's choice as it was.
            if (fila.imageIndex == kGuiaConErrores) fila.checked = false;
        }
        // A number held by several manifests still gets one note line, listing them
        // comma-separated.
        if (auto it = guardadas.find(g.Conocimiento); it != guardadas.end()) {
            fila.stateIndex = kGuiaYaGuardada;
            std::string en;
            for (const ManifiestoDeGuia& m : it->second) en += (en.empty() ? "" : ", ") + texto_manifiesto(m);
            nota += (nota.empty() ? "" : "\n") + std::string("Ya guardada en el manifiesto ") + en;
        }
        // The note is replaced whole: only rows with read errors keep their earlier text.
        fila.note = std::move(nota);
    }
}

std::vector<GuiaRepetida> guias_repetidas(DBConn& db, const TGuias& guias, const std::vector<bool>& marcadas,
                                          const CamposManifiesto& campos) {
    T_manifiesto m(&db);
    // The manifest the import goes to; its id is left out of the search below.
    const int destino =
        m.doy_id_manif(4, campos.tipo, campos.numero, "2081", FormatDateTime("yyyyMMdd", campos.fecha));
    std::vector<std::string> numeros;
    // A guide counts as checked only when marcadas has a true entry for it; a shorter vector
    // leaves the remaining guides out.
    for (int i = 0; i < guias.Count(); ++i)
        if (static_cast<std::size_t>(i) < marcadas.size() && marcadas[static_cast<std::size_t>(i)])
            numeros.push_back(guias.Get_item(i).Conocimiento);
    if (numeros.empty()) return {};
    // Without a manifest of these fields every stored bill of the number is in another one.
    const auto otros = manifiestos_de_guias(db, numeros, destino);
    std::vector<GuiaRepetida> r;
    for (int i = 0; i < guias.Count(); ++i) {
        if (static_cast<std::size_t>(i) >= marcadas.size() || !marcadas[static_cast<std::size_t>(i)])
            continue;
        const TGuia& g = guias.Get_item(i);
        if (auto it = otros.find(g.Conocimiento); it != otros.end())
            r.push_back({i, g.Conocimiento, it->second});
    }
    return r;
}

std::string texto_repetidas(const std::vector<GuiaRepetida>& repetidas) {
    // Only the first ten are named; with 13 repeated guides the text ends with " y 3 otras".
    constexpr std::size_t kNombradas = 10;
    std::string s;
    for (std::size_t i = 0; i < repetidas.size() && i < kNombradas; ++i) {
        std::string en;
        for (const ManifiestoDeGuia& m : repetidas[i].manifiestos)
            en += (en.empty() ? "" : ", ") + texto_manifiesto(m);
        s += (i == 0 ? "" : ", ") + repetidas[i].Conocimiento + " (en " + en + ")";
    }
    if (repetidas.size() > kNombradas)
        s += " y " + plural(static_cast<long>(repetidas.size() - kNombradas), "otra", "otras");
    return s;
}

std::string pregunta_repetidas(const std::vector<GuiaRepetida>& repetidas, const std::string& numero) {
    // A single repeated guide gets the singular wording; any other count states the count first
    // and uses the plural.
    if (repetidas.size() == 1)
        return "La guía " + texto_repetidas(repetidas) +
               " ya está guardada en otro manifiesto.\n¿Guardarla también en el manifiesto " + numero + "?";
    return std::to_string(repetidas.size()) +
           " guías marcadas ya están guardadas en otro manifiesto: " + texto_repetidas(repetidas) +
           ".\n¿Guardarlas también en el manifiesto " + numero + "?";
}

TotalesGuias totales_guias(const TGuias& guias, const ListModel& lista, bool soloMarcadas) {
    TotalesGuias t;
    for (const ListRow& fila : lista.rows) {
        // Rows outside the collection are skipped, and with soloMarcadas so are unchecked rows;
        // values add up per currency code.
        if (fila.data < 0 || fila.data >= guias.Count() || (soloMarcadas && !fila.checked)) continue;
        const TGuia& g = guias.Get_item(static_cast<int>(fila.data));
        ++t.guias;
        t.bultos += g.Bultos;
        t.kilos += g.PesoBruto;
        t.valores[g.moneda] += g.Valor;
    }
    return t;
}

void muestro_totales(const TGuias& guias, const ListModel& lista, StatusBarModel& barra,
                     const std::function<std::string(int)>& moneda, const FormatoNumero& formato) {
    const auto fmt = [&formato](double v) { return formato ? formato(v) : formato_miles(v); };
    const auto texto = [&](const char* titulo, const TotalesGuias& t) {
        std::string s = std::string(titulo) + plural(t.guias, "guía", "guías") + ", " + fmt(t.bultos) +
                        " bultos, " + fmt(t.kilos) + " kg";
        std::string valor;
        for (const auto& [codigo, v] : t.valores) {
            // A currency with no name, or no moneda callback, shows its numeric code; with no
            // values at all the line reads the formatted 0.
            const std::string nombre = moneda ? moneda(codigo) : std::string();
            valor += (valor.empty() ? "" : " + ") + fmt(v) + " " +
                     (nombre.empty() ? std::to_string(codigo) : nombre);
        }
        return s + "\nvalor " + (valor.empty() ? fmt(0) : valor);
    };
    barra.setPanel(0, texto("Listadas: ", totales_guias(guias, lista, false)));
    barra.setPanel(1, texto("Marcadas: ", totales_guias(guias, lista, true)));
}

}  // namespace kalma
