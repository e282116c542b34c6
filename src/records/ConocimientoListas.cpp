/*
 * Fills the bill lists, the master combo and the merchandise summaries from queries on
 * CONOCIMIENTOS and its joined tables, and totals weight, packages and values into status bar
 * panels. Each list function in kalma::listas takes its query, list model and catalogs as
 * arguments, builds its SQL as a vector of clauses and passes it to Abro, then reads rows until
 * Eof and calls Close. The T_conocimiento methods at the end pass the object's own queries, column
 * set and catalogs to these functions. cargoListaDeConocimientos needs a second query because it
 * runs a payment lookup for each row while the first query is still open.
 */
#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "catalogs/Monedas.h"
#include "catalogs/Uc.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "records/ListasConocimientos.h"
#include "services/Utilidades.h"
#include "workbook/CellText.h"

namespace kalma {
namespace listas {
namespace {

std::string n(long v) {
    return std::to_string(v);
}

// A stored yyyyMMdd date as the lists show it; the text as stored when it is no such date.
std::string fecha_lista(const std::string& yyyymmdd) {
    const std::string f = formateo_yyyymmdd(yyyymmdd, "dd/MM/yyyy");
    return f.empty() ? yyyymmdd : f;
}

}  // namespace

// Fixed notation, with a negative decimales treated as 0: 3.14159 with 2 gives "3.14". If the text
// does not fit the 512-byte buffer, to_chars reports an error and the result is an empty string.
std::string con_decimales(double v, int decimales) {
    char buf[512];
    const auto [fin, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimales < 0 ? 0 : decimales);
    return ec == std::errc() ? std::string(buf, fin) : std::string();
}

// campo_a_ordenar is a zero-based index into the shown columns, so 0 looks up the view whose
// posicion is 1. Without such a view, the result is also "numero".
std::string columna_de_orden(T_cou_vistas& vistas, int campo_a_ordenar) {
    const T_cou_vista* v = vistas.getvisible(campo_a_ordenar);
    // The configured name reaches the statement only as the bill table's own spelling of one of its
    // columns: anything else in VISTASCONOC sorts by number.
    const auto* c = v ? tabla_conocimientos().columna(v->campo) : nullptr;
    return c ? c->nombre : "numero";
}

// Fills the list with the bills of manifest manif, one row per bill. A row's stateIndex holds the
// bill id, adjunto holds the pair (packages, gross weight), and imageIndex holds the state. The
// status bar gets the totals, and a row whose number contains guia_sel takes the selection.
void cargo_listview(TImpQuery& cons, T_cou_vistas& vistas, ListModel& lista, int manif, int item_sel, int top,
                    const std::string& master, int tipo, StatusBarModel* barra, int campo_a_ordenar,
                    bool ascendente, bool ver_agrupadas, ProgressBar& barraProgreso,
                    const std::string& guia_sel) {
    const std::string campo = columna_de_orden(vistas, campo_a_ordenar);
    int encontrada = -1;
    int filas = 0;
    double bultos = 0, kilos = 0;
    {
        EnActualizacion enActualizacion(lista);
        vistas.seteo_listview(lista);
        lista.clear();
        lista.itemIndex = -1;
        lista.topIndex = -1;
        lista.focused = false;
        // The columns the list shows and those its rows need, each as the bill table spells it: fetching
        // every column of every row is most of a long list's time.
        std::vector<std::string> nombres{"id", "numero", "bultos", "pesobruto", "estado", "numerado"};
        for (int i = 0; i < vistas.count_visibles(); ++i)
            if (const T_cou_vista* v = vistas.getvisible(i))
                if (const auto* c = tabla_conocimientos().columna(v->campo))
                    if (std::none_of(nombres.begin(), nombres.end(),
                                     [&](const std::string& x) { return tabla::mismo_nombre(x, c->nombre); }))
                        nombres.emplace_back(c->nombre);
        std::string lista_sql;
        for (const auto& x : nombres) lista_sql += (lista_sql.empty() ? "" : ", ") + x;
        std::vector<std::string> sql{"select " + lista_sql + " from CONOCIMIENTOS",
                                     "where manifiesto=" + n(manif)};
        if (!master.empty() && master.find("-- ") == std::string::npos)
            sql.push_back("and master=" + cons.StrQuoted(master, true, false));
        if (master.find("-- S") != std::string::npos) sql.push_back("and master=" + cons.StrQuoted(""));
        if (tipo > 0) sql.push_back("and tipoenvio=" + n(tipo));
        // State 10 is left out unless ver_agrupadas is set.
        if (!ver_agrupadas) sql.push_back("and estado<>10");
        // For any other column, numero breaks ties, and numero stays ascending even when the main
        // column is descending.
        if (campo == "numero")
            sql.push_back(ascendente ? "order by numero" : "order by numero desc");
        else
            sql.push_back("order by " + campo + (ascendente ? ", numero" : " desc, numero"));
        cons.Abro(sql);
        barraProgreso.setPosition(0);
        const int total = cons.RecordCount();
        // Every field is looked up once; the rows are then read by position.
        const auto celdas = vistas.enlazo(cons);
        const int id = cons.FieldIndex("id"), numero = cons.FieldIndex("numero"),
                  cBultos = cons.FieldIndex("bultos"), cPeso = cons.FieldIndex("pesobruto"),
                  cEstado = cons.FieldIndex("estado"), numerado = cons.FieldIndex("numerado");
        for (; !cons.Eof(); cons.Next()) {
            ListRow& fila = lista.add();
            // Cell 0 becomes the caption and the rest become subItems.
            if (celdas.size() > 1) fila.subItems.reserve(celdas.size() - 1);
            for (size_t i = 0; i < celdas.size(); ++i) {
                std::string texto = vistas.texto_de(celdas[i], cons);
                if (i == 0)
                    fila.caption = std::move(texto);
                else
                    fila.subItems.push_back(std::move(texto));
            }
            fila.stateIndex = cons.Field(id).AsInteger();
            // Packages are read as an integer but summed as a double, so that they fit the pair in
            // adjunto.
            const double b = cons.Field(cBultos).AsInteger();
            const double p = cons.Field(cPeso).AsFloat();
            fila.adjunto = std::make_pair(b, p);
            const int estado = cons.Field(cEstado).AsInteger();
            // State 3 with numerado 0 shows image 0. Every other state shows its own number as the
            // image.
            fila.imageIndex = estado == 3 && cons.Field(numerado).AsInteger() == 0 ? 0 : estado;
            // The match is a substring of the bill number. When several rows match, the last one
            // read is selected.
            if (!guia_sel.empty() && cons.Field(numero).AsString().find(guia_sel) != std::string::npos)
                encontrada = filas;
            ++filas;
            avanzo_barra(filas, total, &barraProgreso);
            bultos += b;
            kilos += p;
        }
        cons.Close();
        barraProgreso.setPosition(0);
        // A requested selection past the end lands on the last row: item_sel 9 with 4 rows selects
        // row 3.
        if (item_sel >= 0 && lista.count() > 0) lista.itemIndex = std::min(item_sel, lista.count() - 1);
    }
    // topIndex is set only after the update scope has closed, and only when the index is within
    // the rows.
    if (top >= 0 && top < lista.count()) lista.topIndex = top;
    if (barra)
        barra->setPanel(1, filas == 0 ? "Manifiesto sin guias -"
                                      : "Guias: " + n(filas) + " Bultos: " + con_decimales(bultos, 2) +
                                            " Kilos: " + con_decimales(kilos, 3) + " -");
    // A bill found by guia_sel overrides item_sel and puts focus on the list.
    if (encontrada >= 0) {
        lista.itemIndex = encontrada;
        lista.focused = true;
    }
}

// Refills the combo with the distinct masters of manifest idmanif, and keeps the earlier choice
// when its text is still present.
void cargo_combo_master(TImpQuery& cons, int idmanif, ComboModel& master, bool todos) {
    const std::string antes = master.text;
    master.clear();
    if (todos) {
        // These two texts are the ones cargo_listview recognises by their "-- " and "-- S"
        // markers.
        master.add("-- Sin Asignar --");
        master.add("-- Todos --");
    }
    cons.Abro({"select distinct(master) from CONOCIMIENTOS", "where manifiesto=" + n(idmanif)});
    for (; !cons.Eof(); cons.Next()) {
        const std::string m = cons.FieldByName("master").AsString();
        // Masters that recorto leaves empty are skipped. The kept ones are added as read, without
        // recorto applied.
        if (!recorto(m).empty()) master.add(m);
    }
    cons.Close();
    const int i = master.indexOf(antes);
    master.itemIndex = i >= 0 ? i : master.count() >= 2 ? 1 : -1;
    master.text = master.itemIndex >= 0 ? master.items[static_cast<size_t>(master.itemIndex)].text : "";
}

void cargo_lista_de_numeros(TImpQuery& cons, ListModel& lista, int idManif) {
    EnActualizacion enActualizacion(lista);
    ListRow& todos = lista.add();
    todos.caption = "TODOS";
    todos.imageIndex = 0;
    cons.Abro({"select id, numero from CONOCIMIENTOS", "where manifiesto = " + n(idManif)});
    for (; !cons.Eof(); cons.Next()) {
        ListRow& fila = lista.add();
        fila.imageIndex = cons.FieldByName("id").AsInteger();
        fila.caption = cons.FieldByName("Numero").AsString();
    }
    cons.Close();
}

// Lists the bills of one shipping type whose manifest date lies between desde and hasta, both ends
// included, newest manifest first. Rows get nine subItems after the manifest number caption.
void cargoListaDeConocimientos(TImpQuery& cons, TImpQuery& cons1, ListModel& lista, int tipoEnvio,
                               const std::string& desde, const std::string& hasta, StatusBarModel* status) {
    double peso = 0, fob = 0, flete = 0;
    int filas = 0;
    {
        lista.clear();
        EnActualizacion enActualizacion(lista);
        cons.Abro({"select m.id as idM, c.id as idC, c.numero, c.nombreCons, c.numeroCons, c.pesoBruto",
                   ",c.valorFob, c.valorFlete, m.numero_manif, m.fecha, c.fechaNacimientoCons",
                   "FROM CONOCIMIENTOS c, MANIFIESTOS m", "where c.tipoEnvio=" + n(tipoEnvio),
                   "and m.fecha >= " + cons.StrQuoted(desde), "and m.fecha <= " + cons.StrQuoted(hasta),
                   "and m.id = c.manifiesto", "order by m.fecha desc"});
        for (; !cons.Eof(); cons.Next()) {
            ListRow& fila = lista.add();
            fila.caption = cons.FieldByName("numero_manif").AsString();
            const double p = cons.FieldByName("pesoBruto").AsFloat();
            const double v = cons.FieldByName("valorFob").AsFloat();
            const double f = cons.FieldByName("valorFlete").AsFloat();
            std::string pagos;
            // cons1 runs once per bill while cons still holds its rows, so the two queries must
            // not be the same object.
            cons1.Abro({"select formaPago, emisor, tarjeta", "from CONOC_PAGOS",
                        "where idCono = " + n(cons.FieldByName("idC").AsInteger())});
            for (; !cons1.Eof(); cons1.Next())
                pagos += (pagos.empty() ? "" : " | ") + cons1.FieldByName("formaPago").AsString() + " - " +
                         cons1.FieldByName("emisor").AsString() + " - " +
                         cons1.FieldByName("tarjeta").AsString();
            cons1.Close();
            fila.subItems = {fecha_lista(cons.FieldByName("fecha").AsString()),
                             cons.FieldByName("numero").AsString(),
                             cons.FieldByName("nombreCons").AsString(),
                             cons.FieldByName("numeroCons").AsString(),
                             fecha_lista(cons.FieldByName("fechaNacimientoCons").AsString()),
                             std::move(pagos),
                             generalNumber(p),
                             generalNumber(v),
                             generalNumber(f)};
            // stateIndex holds the bill id and data holds the manifest id.
            fila.stateIndex = cons.FieldByName("idC").AsInteger();
            fila.data = cons.FieldByName("idM").AsInteger();
            peso += p;
            fob += v;
            flete += f;
            ++filas;
        }
        cons.Close();
    }
    if (status) {
        // The panels hold the row count, then the sums of weight, FOB value and freight.
        status->setPanel(0, n(filas) + " Guias listadas");
        status->setPanel(1, "Suma de peso: " + generalNumber(peso));
        status->setPanel(2, "Suma de valor FOB: " + generalNumber(fob));
        status->setPanel(3, "Suma de valor Flete: " + generalNumber(flete));
    }
}

// Counts merchandise lines per merchandise type for bills of shipping type 8 on manifests dated
// between desde and hasta. The dates are compared as yyyyMMdd text. The result is one row per
// type, ordered by code.
void cantidadPorTiposDeMercaderia(TImpQuery& cons, ListModel& lista, int codigoManif, TDateTime desde,
                                  TDateTime hasta, const std::string& codigoMercaderia) {
    const std::string d = FormatDateTime("yyyyMMdd", desde), h = FormatDateTime("yyyyMMdd", hasta);
    EnActualizacion enActualizacion(lista);
    lista.clear();
    std::vector<std::string> sql{
        "select count(x.idMercaderia) as cantidad, x.idMercaderia, t.codigo, t.descripcion",
        "from MANIFIESTOS m, CONOCIMIENTOS c, CONOC_MERCADERIAS x, TIPOS_MERCADERIAS t",
        "where m.id = c.manifiesto",
        "and c.id = x.idcono",
        "and x.idMercaderia = t.codigo",
        "and c.tipoenvio = 8",
        "and m.fecha >= " + cons.StrQuoted(d),
        "and m.fecha <= " + cons.StrQuoted(h)};
    // The manifest asked for, and no other.
    if (codigoManif > 0) sql.push_back("and m.id = " + n(codigoManif));
    if (!codigoMercaderia.empty())
        sql.push_back("and t.codigo = " + cons.StrQuoted(codigoMercaderia, true, false));
    sql.push_back("group by x.idMercaderia, t.codigo, t.descripcion");
    sql.push_back("order by t.codigo");
    cons.Abro(sql);
    long total = 0;
    for (; !cons.Eof(); cons.Next()) {
        ListRow& fila = lista.add();
        fila.caption = cons.FieldByName("codigo").AsString();
        // The count is read as a large integer and narrowed to long before it is added to the
        // total.
        const long cantidad = static_cast<long>(cons.FieldByName("cantidad").AsLargeInt());
        fila.subItems = {cons.FieldByName("descripcion").AsString(), n(cantidad)};
        total += cantidad;
    }
    cons.Close();
    // The closing row has an empty caption and holds "TOTAL:" and the sum of all counts.
    ListRow& fin = lista.add();
    fin.subItems = {"TOTAL:", n(total)};
}

// Lists the merchandise lines of one bill when codigoConoc is above 0. Otherwise it lists the
// lines of every bill on manifest idManifiesto. Each row is checked and shows code, description,
// unit, quantity, currency sign and value.
void tiposDeMercaderiaEnConocimiento(TImpQuery& cons, TUc* uc, Tmonedas* monedas, ListModel& lista,
                                     int codigoConoc, int idManifiesto) {
    EnActualizacion enActualizacion(lista);
    lista.clear();
    cons.Abro({"select x.*", "from MANIFIESTOS m, CONOCIMIENTOS c, CONOC_MERCADERIAS x, TIPOS_MERCADERIAS t",
               "where c.id = x.idcono", "and x.idMercaderia = t.codigo", "and m.id = c.manifiesto",
               codigoConoc > 0 ? "and c.id = " + n(codigoConoc) : "and m.id = " + n(idManifiesto)});
    for (; !cons.Eof(); cons.Next()) {
        ListRow& fila = lista.add();
        fila.checked = true;
        fila.caption = cons.FieldByName("idMercaderia").AsString();
        fila.subItems = {
            cons.FieldByName("descripcion").AsString(),
            uc ? uc->doy_nombre(cons.FieldByName("uc").AsInteger()) : std::string(),
            n(cons.FieldByName("cantidad").AsInteger()),
            monedas ? monedas->doy_signo_codigo(cons.FieldByName("moneda").AsInteger()) : std::string(),
            generalNumber(cons.FieldByName("valor").AsFloat())};
    }
    cons.Close();
}

}  // namespace listas

void T_conocimiento::cargo_listview(ListModel& lista, int manif, int item_sel, int top,
                                    const std::string& master, int tipo, StatusBarModel* barra,
                                    int campo_a_ordenar, bool ascendente, bool ver_agrupadas,
                                    ProgressBar& barraProgreso, const std::string& guia_sel) {
    // The column set must be attached before the list is loaded, because both the SELECT and the
    // cells come from it.
    if (!vistas_) throw std::logic_error("La lista de conocimientos no tiene sus columnas (seteo_vistas)");
    listas::cargo_listview(*cons, *vistas_, lista, manif, item_sel, top, master, tipo, barra, campo_a_ordenar,
                           ascendente, ver_agrupadas, barraProgreso, guia_sel);
}

void T_conocimiento::cargo_combo_master(int idmanif, ComboModel& master, bool todos) {
    listas::cargo_combo_master(*cons, idmanif, master, todos);
}

void T_conocimiento::cargo_lista_de_numeros(ListModel& lista, int idManif) {
    listas::cargo_lista_de_numeros(*cons, lista, idManif);
}

void T_conocimiento::cargoListaDeConocimientos(ListModel& lista, int tipoEnvio, const std::string& desde,
                                               const std::string& hasta, StatusBarModel* status) {
    // cons1 serves as the per-bill payment query.
    listas::cargoListaDeConocimientos(*cons, *cons1, lista, tipoEnvio, desde, hasta, status);
}

void T_conocimiento::cantidadPorTiposDeMercaderia(ListModel& lista, int codigoManif, TDateTime desde,
                                                  TDateTime hasta, const std::string& codigoMercaderia) {
    listas::cantidadPorTiposDeMercaderia(*cons, lista, codigoManif, desde, hasta, codigoMercaderia);
}

void T_conocimiento::tiposDeMercaderiaEnConocimiento(ListModel& lista, int codigoConoc, int idManifiesto) {
    listas::tiposDeMercaderiaEnConocimiento(*cons, uc_, monedas_, lista, codigoConoc, idManifiesto);
}

}  // namespace kalma
