// The lists of export declarations: by creation day and state, with customs work pending, to associate
// with bags, the consignees of a sender, and the declarations of one goods type.
#include "catalogs/Clientes.h"
#include "catalogs/Monedas.h"
#include "catalogs/Uc.h"
#include "data/ListaDesdeConsulta.h"
#include "data/TImpQuery.h"
#include "records/Dex.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

std::string n(long v) {
    return std::to_string(v);
}

// The word shown for a pending operation; an empty one counts as a release.
std::string palabra_operacion(const std::string& oper) {
    // Only the three codes A, B and L have a word; any other text, the empty one included, gives
    // an empty word. `cargo_listaDNA` turns an empty operation into "L" before asking, and that is
    // how it shows as a release.
    if (oper == "A") return "Alta";
    if (oper == "B") return "Baja";
    if (oper == "L") return "Liberacion";
    return {};
}

// "columna contains texto", the text taken literally: its "%" and "_" are no wildcards, and a backslash is
// no escape (PostgreSQL and MariaDB would take it for one).
std::string contiene(const TImpQuery& q, const std::string& columna, const std::string& texto) {
    // Every '!', '%' and '_' gets a '!' before it, and '!' is declared the escape, so each stands
    // for itself. The leading and trailing '%' match the text anywhere. Example: "A_1" becomes
    // "%A!_1%", which matches "XA_12" but not "XAB12".
    std::string patron = "%";
    for (char c : texto) {
        if (c == '!' || c == '%' || c == '_') patron += '!';
        patron += c;
    }
    // Only the pattern goes through StrQuoted; the column name is pasted into the statement as
    // given.
    return columna + " like " + q.StrQuoted(patron + "%") + " escape '!'";
}

}  // namespace

// The day bounds are compared as "yyyyMMdd" texts, which sort like the days they hold, and both
// ends are inclusive. All rows are copied into `filas` inside the block, so the ListaDesdeConsulta
// guard and the query's use end before any row reaches the list.
void T_DEX::cargo_lista(ListModel& lista, const std::string& desde, const std::string& hasta, int est,
                        const std::string& guia) {
    struct Fila {
        Reg reg;
        std::string nombre;
        int remitente;
    };
    std::vector<Fila> filas;
    {
        TImpQuery& q = *consListado;
        ListaDesdeConsulta guarda(lista, q);
        lista.clear();
        std::vector<std::string> lineas{"select * from DEX00001",
                                        "where fechacreado >= " + q.StrQuoted(desde),
                                        "and fechacreado <= " + q.StrQuoted(hasta)};
        switch (est) {
            case 1:
                lineas.push_back("and DeclaracionNumero = 0");
                break;
            case 2:
                lineas.push_back("and ((DeclaracionNumero > 0) and (estado<>9))");
                break;
            case 3:
                lineas.push_back("and estado = 9");
                break;
            default:
                break;
        }
        // An empty guide adds no condition, so every guide matches.
        if (!guia.empty()) lineas.push_back("and " + contiene(q, "numeroguia", guia));
        lineas.push_back("order by codigo desc");
        q.Abro(lineas);
        for (; !q.Eof(); q.Next()) {
            Fila f;
            f.reg.codigo = q.FieldByName("codigo").AsInteger();
            f.reg.Numero = q.FieldByName("declaracionnumero").AsInteger();
            f.reg.Ano = q.FieldByName("declaracionano").AsInteger();
            f.reg.Guia = q.FieldByName("numeroguia").AsString();
            f.reg.canal = q.FieldByName("canal").AsString();
            f.nombre = q.FieldByName("nombre").AsString();
            f.remitente = q.FieldByName("remitente").AsInteger();
            filas.push_back(std::move(f));
        }
    }
    // The senders' names are asked once the list's own query is closed.
    EnActualizacion actualizacion(lista);
    // Each Reg is moved into `adjunto` only after its number, guide and channel have been copied
    // into the sub-items. A declaration not yet numbered shows "0" as its number.
    for (auto& f : filas) {
        ListRow& r = lista.add();
        r.caption = f.nombre;
        r.subItems = {n(f.reg.Numero), clientes().DoyNombrePorCodigo(f.remitente), f.reg.Guia, f.reg.canal};
        r.adjunto = std::move(f.reg);
    }
}

// Only codes are read here; each declaration is then loaded whole through `cargo`, so the public
// fields, goods and bags are replaced row by row. With the descending order, the oldest
// declaration listed is what stays loaded. When `codEstado` is 0 and `oper` is neither 1 nor 2, no
// where clause is added and every declaration is listed.
void T_DEX::cargo_listaDNA(ListModel& lista, int oper, int codEstado) {
    EnActualizacion actualizacion(lista);
    lista.clear();
    std::vector<std::string> lineas{"select codigo from DEX00001"};
    if (codEstado != 0) {
        lineas.push_back("where estado = " + n(codEstado));
    } else if (oper == 1) {
        // A pending registration or cancellation here is any operation other than empty and "L". A
        // code other than A or B would list too, with an empty word.
        lineas.push_back("where operacion<>" + consListado->StrQuoted(""));
        lineas.push_back("and operacion<>" + consListado->StrQuoted("L"));
    } else if (oper == 2) {
        lineas.push_back("where declaracionnumero>0");
        lineas.push_back("and ((estado=0) or (estado=9))");
        lineas.push_back("and canal=" + consListado->StrQuoted(""));
    }
    lineas.push_back("order by codigo desc");
    for (int c : codigos(lineas)) {
        if (!cargo(c)) continue;  // deleted meanwhile
        std::string operacion = recorto(Operacion);
        // An empty operation is shown and given its icon as a release, so `estado_del_envio` sees
        // "L" and gives icon 1 when the declaration has no bags.
        if (operacion.empty()) operacion = "L";
        ListRow& r = lista.add();
        r.caption = Nombre;
        r.subItems = {n(DeclaracionNumero), clientes().DoyNombrePorCodigo(Remitente),
                      palabra_operacion(operacion), ""};
        r.imageIndex = estado_del_envio(operacion);
        // Unlike the rows of `cargo_lista`, the Reg here leaves the channel empty.
        r.adjunto = Reg{codigo, DeclaracionNumero, DeclaracionAno, NumeroGuia, {}};
    }
}

// The bag condition is checked in code after `cargo` has loaded each candidate with its bags. The
// record is left holding the last declaration loaded, even one skipped for having bags. A channel
// comparing at or below a single space, the empty one included, counts as none. The row's Reg
// carries only the code.
void T_DEX::cargo_lista_para_asociar(ListModel& lista) {
    EnActualizacion actualizacion(lista);
    lista.clear();
    for (int c : codigos({"select codigo from DEX00001", "where canal<=" + consListado->StrQuoted(" "),
                          "and declaracionnumero>0", "order by codigo desc"})) {
        if (!cargo(c) || Sacas.Count() > 0) continue;
        ListRow& r = lista.add();
        r.caption = Nombre;
        r.subItems = {n(DeclaracionNumero), clientes().DoyNombrePorCodigo(Remitente), NumeroGuia};
        r.adjunto = Reg{codigo, 0, 0, {}, {}};
    }
}

void T_DEX::cargo_lista_destinatarios(int remitente, ComboModel& nombredest) {
    // The typed text is saved before `clear` wipes it and is restored last, so the user's entry
    // survives the reload. When it is not among the stored names it is appended, so `itemIndex`
    // points at it. An empty text is never appended.
    const std::string escrito = nombredest.text;
    nombredest.clear();
    TImpQuery& q = *consListado;
    q.Abro({"select distinct(destinatarionombre) from DEX00001", "where remitente=" + n(remitente),
            "order by destinatarionombre"});
    // The value is read through the name the result reports for its only field, whatever label the
    // engine gives the distinct column.
    for (; !q.Eof(); q.Next()) nombredest.add(q.FieldByName(q.FieldDefs()[0].Name).AsString());
    q.Close();
    if (!escrito.empty() && nombredest.indexOf(escrito) < 0) nombredest.add(escrito);
    nombredest.itemIndex = nombredest.indexOf(escrito);
    nombredest.text = escrito;
}

// The match is on the name alone, across every sender, and the first row the engine returns for it
// is used. When no row matches, both outputs keep what the caller passed in.
void T_DEX::cargo_datos_destinatario(const std::string& nombre, std::string& direccion,
                                     std::string& telefono) {
    TImpQuery& q = *consListado;
    q.Abro({"select * from DEX00001", "where destinatarionombre=" + q.StrQuoted(nombre)});
    if (!q.Eof()) {
        direccion = q.FieldByName("destinatariodireccion").AsString();
        telefono = q.FieldByName("destinatariotelefono").AsString();
    }
    q.Close();
}

// The join gives one row per goods line of that type, so a declaration with two such lines shows
// twice. Rows are copied out before the unit and currency names are looked up.
void T_DEX::cargoDexSegunMercaderia(ListModel& lista, const std::string& codigoMercaderia) {
    struct Fila {
        std::string nombre, guia;
        int unidad, moneda;
        double cantidad, valor;
    };
    std::vector<Fila> filas;
    {
        TImpQuery& q = *consListado;
        ListaDesdeConsulta guarda(lista, q);
        lista.clear();
        q.Abro({"select c.nombre, c.numeroguia, l.*", "from DEX00001 c, DEX00002 l",
                "where c.codigo = l.codigo", "and l.tipomercaderia = " + q.StrQuoted(codigoMercaderia)});
        for (; !q.Eof(); q.Next())
            filas.push_back({q.FieldByName("nombre").AsString(), q.FieldByName("numeroguia").AsString(),
                             q.FieldByName("unidad").AsInteger(), q.FieldByName("moneda").AsInteger(),
                             q.FieldByName("cantidad").AsFloat(), q.FieldByName("valor").AsFloat()});
    }
    // Catalogs not given through `seteo_catalogos` are made here once and kept in the owned
    // members, so later calls reuse them.
    if (!unidades_) {
        if (!unidadesPropias_) unidadesPropias_ = std::make_unique<TUc>(db_, false);
        unidades_ = unidadesPropias_.get();
    }
    if (!monedas_) {
        if (!monedasPropias_) monedasPropias_ = std::make_unique<Tmonedas>(db_, false);
        monedas_ = monedasPropias_.get();
    }
    EnActualizacion actualizacion(lista);
    for (const auto& f : filas) {
        ListRow& r = lista.add();
        r.caption = f.nombre;
        r.subItems = {f.guia, unidades_->doy_nombre(f.unidad), TImpQuery::FloatToStr(f.cantidad),
                      monedas_->doy_nombre(f.moneda), TImpQuery::FloatToStr(f.valor)};
    }
}

}  // namespace kalma
