// Storing guides as bills of a manifest, through the bill record's writer: the columns of the bill that the
// import owns, then its goods and payment lines. One guide is stored whole or not at all, so a failure
// never leaves a bill without the lines it had.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "app/core/Guias.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"
#include "records/DetallesConocimiento.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// Weight, pieces and value are stored as written with exactly three decimals.
// Infinity or NaN would be written as a word the database reads as something else, or refuses.
double tres_decimales(double v, const char* campo) {
    if (!std::isfinite(v))
        throw DatabaseError(std::string("La guía tiene un ") + campo +
                            " que no es un número finito: no se guarda");
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    double redondeado = 0;
    std::from_chars(buf, r.ptr, redondeado);
    return redondeado;
}

// The goods-line identifier: at least four digits, zero-padded on the left (7 is 0007).
std::string identificador(std::int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", n);
    return blancos_a_ceros(buf);
}

// A goods line's quantity goes to an integer column: a whole number of units.
int unidades(double cantidad) {
    if (!std::isfinite(cantidad) || std::fabs(cantidad) > INT_MAX)
        throw DatabaseError("La guía tiene una cantidad que no es un número entero válido: no se guarda");
    return static_cast<int>(std::lround(cantidad));
}

// The columns of a bill and of its lines that the import writes; the others keep what they hold.
const Seleccion& columnas_guia() {
    static const Seleccion s = tabla_conocimientos().seleccion({"id",
                                                                "numero",
                                                                "nombrecons",
                                                                "DireccionConsig",
                                                                "TelefonoCons",
                                                                "Descripcion",
                                                                "Pais",
                                                                "embarque",
                                                                "descarga",
                                                                "master",
                                                                "tipo_registro",
                                                                "NombreRemitente",
                                                                "DirRemitente",
                                                                "TelRemitente",
                                                                "opera",
                                                                "PesoBruto",
                                                                "TipoBulto",
                                                                "Bultos",
                                                                "ValorFOB",
                                                                "MonedaFOB",
                                                                "TipoEnvio",
                                                                "estado",
                                                                "CodDocCons",
                                                                "NumeroCons",
                                                                "fechaNacimientoCons",
                                                                "manifiesto"});
    return s;
}

const Seleccion& columnas_mercaderias() {
    static const Seleccion s =
        tabla_mercaderias().seleccion({"idCono", "orden", "descripcion", "estado", "numerado", "moneda", "uc",
                                       "valor", "cantidad", "IdMercaderia"});
    return s;
}

const Seleccion& columnas_pagos() {
    static const Seleccion s =
        tabla_pagos().seleccion({"idCono", "orden", "formaPago", "estado", "numerado", "emisor", "tarjeta"});
    return s;
}

}  // namespace

void TGuia::como_conocimiento(FilaConocimiento& d, int idManif, const std::string& Master) const {
    d.id = id;
    d.numero = Conocimiento;
    d.NombreCons = ConsignatarioNombre;
    d.DireccionConsig = ConsignatarioDireccion;
    d.TelefonoCons = ConsignatarioTelefono;
    d.Descripcion = Mercaderias;
    d.Pais = Pais;
    d.embarque = Embarque;
    d.descarga = Descarga;
    d.master = Master;
    d.tipo_registro = "A";
    d.NombreRemitente = RemitenteNombre;
    d.DirRemitente = RemitenteDireccion;
    d.TelRemitente = RemitenteTelefono;
    d.opera = 0;
    d.PesoBruto = PesoBruto;
    d.TipoBulto = TipoBulto;
    d.Bultos = Bultos;
    d.ValorFOB = Valor;
    d.MonedaFOB = moneda;
    d.TipoEnvio = TipoEnvio;
    d.estado = 9;
    d.CodDocCons = CodDocCons;
    d.NumeroCons = NumeroCons;
    d.fechaNacimientoCons = FechaNacimientoCons;
    d.manifiesto = idManif;
}

void TGuia::como_lineas(T_mercaderias& mercaderias, T_pagos& pagos) const {
    mercaderias.Clear();
    for (const TMercaderia& m : ListaMercaderias) {
        T_mercaderia& l = mercaderias.add();
        l.tipoDeMercaderia = identificador(m.idMercaderia);
        l.descripcion = m.descripcion;
        l.moneda = m.moneda;
        l.uc = m.UnidadComercial;
        l.valor = m.valor;
        l.estado = 9;
        l.numerado = false;
    }
    pagos.Clear();
    for (const TPago& p : ListaPagos) {
        T_pago& l = pagos.add();
        l.formaDePago = p.FormaPago;
        l.emisor = p.Emisor;
        l.tarjeta = p.Tarjeta;
        l.estado = 9;
        l.numerado = false;
    }
}

void TGuia::Salvo(int idManif, const std::string& Master, TImpQuery& Cons, bool buscar,
                  LineasDelGrupo* grupo) {
    FilaConocimiento d;
    como_conocimiento(d, idManif, Master);
    d.PesoBruto = tres_decimales(PesoBruto, "peso");
    d.Bultos = tres_decimales(Bultos, "número de bultos");
    d.ValorFOB = tres_decimales(Valor, "valor");
    T_mercaderias mercaderias(Cons.Database);
    T_pagos pagos(Cons.Database);
    como_lineas(mercaderias, pagos);
    int i = 0;
    for (const TMercaderia& m : ListaMercaderias) mercaderias.get_item(i++).cantidad = unidades(m.cantidad);
    // A bill made now has no lines to replace.
    const bool nueva = id == 0 && !buscar;
    escribo_conocimiento(Cons, d, &columnas_guia(), buscar, [&](int idConoc, TImpQuery& q) {
        if (grupo) {
            grupo->anoto(idConoc, nueva, mercaderias, pagos);
            return;
        }
        mercaderias.reemplazo(idConoc, q, &columnas_mercaderias(), nueva);
        pagos.reemplazo(idConoc, q, &columnas_pagos(), nueva);
    });
    id = d.id;
}

struct LineasDelGrupo::Datos {
    struct DeUnConocimiento {
        std::vector<T_mercaderia> mercaderias;
        std::vector<T_pago> pagos;
    };
    std::vector<int> orden;  // bills in the order first met
    std::unordered_map<int, DeUnConocimiento> lineas;
    std::vector<int> guardados;  // bills that may have lines stored
};

LineasDelGrupo::LineasDelGrupo() : d_(std::make_unique<Datos>()) {}
LineasDelGrupo::~LineasDelGrupo() = default;

void LineasDelGrupo::anoto(int idConoc, bool nueva, const T_mercaderias& mercaderias, const T_pagos& pagos) {
    auto [it, primera] = d_->lineas.try_emplace(idConoc);
    if (primera) {
        d_->orden.push_back(idConoc);
        if (!nueva) d_->guardados.push_back(idConoc);
    }
    Datos::DeUnConocimiento& l = it->second;
    l.mercaderias.clear();
    for (const T_mercaderia& m : mercaderias) l.mercaderias.push_back(m);
    l.pagos.clear();
    for (const T_pago& p : pagos) l.pagos.push_back(p);
    // The keys the lines take as lines of that bill: their position, from 1.
    int i = 0;
    for (T_mercaderia& m : l.mercaderias) {
        m.conocimiento = idConoc;
        m.orden = ++i;
    }
    i = 0;
    for (T_pago& p : l.pagos) {
        p.conocimiento = idConoc;
        p.orden = ++i;
    }
}

namespace {

// Rows inserted by one statement at most: statements stay well within what every engine takes.
constexpr size_t kFilasPorInsert = 200;

// Inserts `filas` (the columns selected) with one statement for each kFilasPorInsert of them.
template <class R>
void inserto_varias(TImpQuery& q, const Tabla<R>& tabla, const Seleccion& columnas,
                    const std::vector<const R*>& filas) {
    for (size_t desde = 0; desde < filas.size(); desde += kFilasPorInsert) {
        std::vector<std::string> sentencia;
        for (size_t i = desde; i < std::min(filas.size(), desde + kFilasPorInsert); ++i) {
            // "insert into T (columns)", "values (...)": the first row's two lines, then each next row's
            // values.
            std::vector<std::string> una = tabla.insert(q, *filas[i], columnas);
            if (sentencia.empty())
                sentencia = std::move(una);
            else
                sentencia.back() += "," + una.back().substr(std::string_view("values ").size());
        }
        q.Ejecuto(sentencia);
        q.Close();
    }
}

}  // namespace

void LineasDelGrupo::escribo(TImpQuery& q) {
    if (!d_->guardados.empty()) {
        std::string ids;
        for (int id : d_->guardados) ids += (ids.empty() ? "" : ",") + std::to_string(id);
        for (const char* tabla : {"CONOC_MERCADERIAS", "CONOC_PAGOS"}) {
            q.Ejecuto({std::string("delete from ") + tabla, "where idCono in (" + ids + ")"});
            q.Close();
        }
    }
    std::vector<const T_mercaderia*> mercaderias;
    std::vector<const T_pago*> pagos;
    for (int id : d_->orden) {
        for (const T_mercaderia& m : d_->lineas[id].mercaderias) mercaderias.push_back(&m);
        for (const T_pago& p : d_->lineas[id].pagos) pagos.push_back(&p);
    }
    inserto_varias(q, tabla_mercaderias(), columnas_mercaderias(), mercaderias);
    inserto_varias(q, tabla_pagos(), columnas_pagos(), pagos);
    d_ = std::make_unique<Datos>();
}

}  // namespace kalma
