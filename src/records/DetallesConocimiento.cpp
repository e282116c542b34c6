#include "records/DetallesConocimiento.h"

#include <memory>

#include "catalogs/Paises.h"
#include "data/TImpQuery.h"

namespace kalma {
namespace {

std::string n(long v) {
    return std::to_string(v);
}
std::string uno_cero(bool b) {
    return b ? "1" : "0";
}

// Opens the statement on a forward-only query object of its own and hands every row to `fila`.
template <class F>
void leo(DBConn* db, const std::vector<std::string>& lineas, F fila) {
    TImpQuery q(db, true);
    q.Abro(lineas);
    for (; !q.Eof(); q.Next()) fila(q);
    q.Close();
}

void ejecuto(DBConn* db, const std::vector<std::string>& lineas) {
    TImpQuery q(db, true);
    q.Ejecuto(lineas);
    q.Close();
}

// Walks the whole list and answers the last line that matches, or null.
template <class L, class P>
auto ultimo(L& lista, P coincide) -> decltype(&lista.get_item(0)) {
    decltype(&lista.get_item(0)) hallado = nullptr;
    for (auto& item : lista)
        if (coincide(item)) hallado = &item;
    return hallado;
}

}  // namespace

// ---- tariff lines ----

void T_partidas::cargo(int idConoc) {
    Clear();
    leo(db_, {"Select * from PARTIDAS_ARANC", "Where idConoc=" + n(idConoc), "Order By Orden"},
        [&](TImpQuery& q) {
            T_item_partidas& p = add();
            p.partida = q.FieldByName("partida").AsString();
            p.pais_origen = q.FieldByName("origen").AsInteger();
            p.operacion = q.FieldByName("operacion").AsString();
            p.numerado = q.FieldByName("numerado").AsInteger() > 0;
            p.estado = q.FieldByName("estado").AsInteger();
        });
}

void T_partidas::salvo(int idConoc, TImpQuery& cons) {
    cons.Close();
    int i = 0;
    for (const T_item_partidas& p : *this) {
        cons.Ejecuto({"Insert into PARTIDAS_ARANC values(", n(idConoc) + ",", n(++i) + ",",
                      cons.StrQuoted(p.partida) + ",", n(p.pais_origen) + ",",
                      cons.StrQuoted(p.operacion) + ",", uno_cero(p.numerado) + ",", n(p.estado) + ")"});
        cons.Close();
    }
}

void T_partidas::cargo_lista(ListModel& lista, const TPaises& paises) const {
    lista.beginUpdate();
    lista.clear();
    for (const T_item_partidas& p : *this) {
        ListRow& fila = lista.add();
        fila.caption = p.partida;
        fila.subItems.push_back(paises.doy_nombre(p.pais_origen));
        fila.imageIndex = p.estado;
    }
    lista.endUpdate();
}

void T_partidas::salvo_lista(const ListModel& lista, const TPaises& paises) {
    T_partidas editadas(db_);
    for (const ListRow& fila : lista.rows) {
        T_item_partidas& p = editadas.add();
        p.partida = fila.caption;
        p.pais_origen = paises.doy_codigo(fila.subItems.empty() ? std::string() : fila.subItems[0]);
        p.operacion = "A";
    }
    for (T_item_partidas& p : *this) p.operacion = "B";
    for (T_item_partidas& p : *this)
        for (T_item_partidas& e : editadas)
            if (p.partida == e.partida && p.pais_origen == e.pais_origen) p.operacion = e.operacion = "M";
    for (const T_item_partidas& e : editadas) {
        if (e.operacion != "A") continue;
        T_item_partidas& p = add();
        p.partida = e.partida;
        p.pais_origen = e.pais_origen;
        p.operacion = "A";
        p.numerado = false;
        p.estado = 9;
    }
    for (int i = 0; i < Count();) {
        T_item_partidas& p = get_item(i);
        if (p.operacion == "B" && !p.numerado) {
            Delete(i);
            continue;
        }
        if (p.operacion == "B") p.estado = 9;
        ++i;
    }
}

// ---- goods lines ----

void T_mercaderias::cargo(int idConoc) {
    Clear();
    leo(db_, {"Select * from CONOC_MERCADERIAS", "Where idCono = " + n(idConoc), "Order By Orden"},
        [&](TImpQuery& q) {
            T_mercaderia& m = add();
            m.conocimiento = q.FieldByName("idCono").AsInteger();
            m.orden = q.FieldByName("orden").AsInteger();
            m.tipoDeMercaderia = q.FieldByName("IdMercaderia").AsString();
            m.descripcion = q.FieldByName("descripcion").AsString();
            m.moneda = q.FieldByName("moneda").AsInteger();
            m.uc = q.FieldByName("uc").AsInteger();
            m.valor = q.FieldByName("valor").AsFloat();
            m.cantidad = q.FieldByName("cantidad").AsInteger();
            m.tipo_registro = q.FieldByName("tipo_registro").AsString();
            m.estado = q.FieldByName("estado").AsInteger();
            m.numerado = q.FieldByName("numerado").AsInteger() == 1;
        });
}

void T_mercaderias::salvo(int idConoc, TImpQuery& cons) {
    cons.Close();
    int i = 0;
    for (T_mercaderia& m : *this) {
        // Cut to what the column holds, so that a re-save keeps what was stored.
        m.descripcion = primeros_caracteres(m.descripcion, kAnchoDescripcionMercaderia);
        cons.Ejecuto({"Insert into CONOC_MERCADERIAS values(", n(idConoc) + ",", n(++i) + ",",
                      cons.StrQuoted(m.tipoDeMercaderia) + ",", cons.StrQuoted(m.descripcion) + ",",
                      cons.StrQuoted(m.tipo_registro) + ",", n(m.estado) + ",", uno_cero(m.numerado) + ",",
                      n(m.moneda) + ",", n(m.uc) + ",", TImpQuery::FloatToStr(m.valor) + ",",
                      n(m.cantidad) + ")"});
        cons.Close();
    }
}

void T_mercaderias::cambio_operacion(int cod, int estado, int numerado) {
    ejecuto(db_, {"update CONOC_MERCADERIAS", "set estado = " + n(estado), ", numerado = " + n(numerado),
                  "where idCono = " + n(cod)});
}

T_mercaderia* T_mercaderias::get_merca(const std::string& cod) {
    return ultimo(*this, [&](const T_mercaderia& m) { return m.tipoDeMercaderia == cod; });
}

// ---- payment lines ----

void T_pagos::cargo(int idConoc) {
    Clear();
    leo(db_, {"Select * from CONOC_PAGOS", "Where idCono = " + n(idConoc), "Order By Orden"},
        [&](TImpQuery& q) {
            T_pago& p = add();
            p.conocimiento = q.FieldByName("idCono").AsInteger();
            p.orden = q.FieldByName("orden").AsInteger();
            p.formaDePago = q.FieldByName("formaPago").AsString();
            p.emisor = q.FieldByName("emisor").AsString();
            p.tarjeta = q.FieldByName("tarjeta").AsString();
            p.tipo_registro = q.FieldByName("tipo_registro").AsString();
            p.estado = q.FieldByName("estado").AsInteger();
            p.numerado = q.FieldByName("numerado").AsInteger() == 1;
        });
}

void T_pagos::salvo(int idConoc, TImpQuery& cons) {
    cons.Close();
    int i = 0;
    for (const T_pago& p : *this) {
        cons.Ejecuto({"Insert into CONOC_PAGOS values(", n(idConoc) + ",", n(++i) + ",",
                      cons.StrQuoted(p.formaDePago) + ",", cons.StrQuoted(p.emisor) + ",",
                      cons.StrQuoted(p.tarjeta) + ",", cons.StrQuoted(p.tipo_registro) + ",",
                      n(p.estado) + ",", uno_cero(p.numerado) + ")"});
        cons.Close();
    }
}

void T_pagos::cambio_operacion(int cod, int estado, int numerado) {
    ejecuto(db_, {"update CONOC_PAGOS", "set estado = " + n(estado), ", numerado = " + n(numerado),
                  "where idCono = " + n(cod)});
}

T_pago* T_pagos::get_Pago(const std::string& tipo, const std::string& emisor, const std::string& digitos) {
    return ultimo(*this, [&](const T_pago& p) {
        return p.formaDePago == tipo && p.emisor == emisor && p.tarjeta == digitos;
    });
}

bool T_pagos::existe(const std::string& tipo, const std::string& emisor, const std::string& digitos) {
    return get_Pago(tipo, emisor, digitos) != nullptr;
}

// ---- linked documents ----

void T_asociaciones::cargo(int idConoc) {
    Clear();
    leo(db_, {"select * from CONOC_ASOC where idCono=" + n(idConoc), "order by orden"}, [&](TImpQuery& q) {
        T_asociacion& a = add();
        a.tipo_doc = q.FieldByName("tipo_doc").AsInteger();
        a.cantidad = q.FieldByName("cantidad").AsFloat();
        a.numero_doc = q.FieldByName("num_doc").AsString();
        a.aduana = q.FieldByName("aduana").AsInteger();
        a.ano_prese = q.FieldByName("ano").AsInteger();
        a.nume_serie = q.FieldByName("serie").AsInteger();
        a.estado = q.FieldByName("estado").AsInteger();
        a.numerado = q.FieldByName("numerado").AsInteger() == 1;
        a.operacion = q.FieldByName("operacion").AsString();
    });
}

void T_asociaciones::salvo(int idConoc, TImpQuery& cons) {
    cons.Close();
    int i = 0;
    for (const T_asociacion& a : *this) {
        cons.Ejecuto({"Insert into CONOC_ASOC (idcono,orden) values(", n(idConoc) + ",", n(i) + ")"});
        cons.Ejecuto({"update CONOC_ASOC set ", "tipo_doc=" + n(a.tipo_doc) + ",",
                      "cantidad=" + TImpQuery::FloatToStr(a.cantidad) + ",",
                      "num_doc=" + cons.StrQuoted(a.numero_doc) + ",", "aduana=" + n(a.aduana) + ",",
                      "ano=" + n(a.ano_prese) + ",", "serie=" + n(a.nume_serie) + ",",
                      "estado=" + n(a.estado) + ",", "numerado=" + uno_cero(a.numerado) + ",",
                      "operacion=" + cons.StrQuoted(a.operacion), "where idcono=" + n(idConoc),
                      "and orden=" + n(i)});
        cons.Close();
        ++i;
    }
}

void T_asociaciones::cambio_operacion(int cod, int estado, const std::string& operacion) {
    TImpQuery q(db_, true);
    q.Ejecuto({"update CONOC_ASOC", "set estado = " + n(estado),
               "where operacion = " + q.StrQuoted(operacion), "and idCono = " + n(cod)});
    q.Close();
}

// ---- image records ----

void T_imagenes::cargo(int idConoc) {
    Clear();
    leo(db_, {"Select * from CONOC_IMAGENES", "Where idCono = " + n(idConoc), "Order By secuencial"},
        [&](TImpQuery& q) {
            T_imagen& i = add();
            i.idConoc = q.FieldByName("idCono").AsInteger();
            i.secuencial = q.FieldByName("secuencial").AsInteger();
            i.numero = q.FieldByName("numero").AsInteger();
            i.tipo_registro = q.FieldByName("tipo_registro").AsString();
            i.estado = q.FieldByName("estado").AsInteger();
            i.numerado = q.FieldByName("numerado").AsInteger() == 1;
        });
}

void T_imagenes::salvo(int idConoc, TImpQuery& cons) {
    cons.Close();
    for (const T_imagen& i : *this) {
        cons.Ejecuto({"Insert into CONOC_IMAGENES values(", n(idConoc) + ",", n(i.secuencial) + ",",
                      n(i.numero) + ",", cons.StrQuoted(i.tipo_registro) + ",", n(i.estado) + ",",
                      uno_cero(i.numerado) + ")"});
        cons.Close();
    }
}

void T_imagenes::cambio_operacion(int cod, int estado, int numerado, TImpQuery& Cons) {
    Cons.Ejecuto({"update CONOC_IMAGENES", "set estado = " + n(estado), ", numerado = " + n(numerado),
                  "where idCono = " + n(cod)});
}

T_imagen* T_imagenes::get_imagen(int secuencial, int imagen) {
    return ultimo(*this, [&](const T_imagen& i) { return i.secuencial == secuencial && i.numero == imagen; });
}

bool T_imagenes::existe(int secuencial, int imagen) {
    return get_imagen(secuencial, imagen) != nullptr;
}

// ---- permit lines ----

void T_vuces::cargo(int idConoc) {
    Clear();
    leo(db_, {"Select * from CONOC_VUCE", "Where idCono = " + n(idConoc)}, [&](TImpQuery& q) {
        T_vuce& v = add();
        v.idConoc = q.FieldByName("idCono").AsInteger();
        v.codigo = q.FieldByName("codigo").AsString();
        v.numero = q.FieldByName("numero").AsString();
        v.linea = q.FieldByName("linea").AsInteger();
        v.cantidad = q.FieldByName("cantidad").AsFloat();
        v.valor = q.FieldByName("valor").AsFloat();
        v.peso = q.FieldByName("peso").AsFloat();
        v.tipo_registro = q.FieldByName("tipo_registro").AsString();
        v.estado = q.FieldByName("estado").AsInteger();
        v.numerado = q.FieldByName("numerado").AsInteger() == 1;
    });
}

void T_vuces::salvo(int idConoc, TImpQuery& cons) {
    cons.Close();
    for (const T_vuce& v : *this) {
        cons.Ejecuto({"Insert into CONOC_VUCE values(", n(idConoc) + ",", cons.StrQuoted(v.codigo) + ",",
                      cons.StrQuoted(v.numero) + ",", n(v.linea) + ",",
                      TImpQuery::FloatToStr(v.cantidad) + ",", TImpQuery::FloatToStr(v.valor) + ",",
                      TImpQuery::FloatToStr(v.peso) + ",", cons.StrQuoted(v.tipo_registro) + ",",
                      n(v.estado) + ",", uno_cero(v.numerado) + ")"});
        cons.Close();
    }
}

void T_vuces::cambio_operacion(int cod, int estado, int numerado) {
    ejecuto(db_, {"update CONOC_VUCE", "set estado = " + n(estado), ", numerado = " + n(numerado),
                  "where idCono = " + n(cod)});
}

T_vuce* T_vuces::get_vuce(const std::string& codigo, const std::string& numero, int linea) {
    return ultimo(
        *this, [&](const T_vuce& v) { return v.codigo == codigo && v.numero == numero && v.linea == linea; });
}

bool T_vuces::existe(const std::string& codigo, const std::string& numero, int linea) {
    return get_vuce(codigo, numero, linea) != nullptr;
}

}  // namespace kalma
