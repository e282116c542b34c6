// Storing guides as bills of a manifest, through the bill record's writer: the columns of the bill that the
// import owns, then its goods and payment lines. One guide is stored whole or not at all, so a failure
// never leaves a bill without the lines it had.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/core/Guias.h"
#include "data/TImpQuery.h"
#include "records/Conocimiento.h"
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

void TGuia::Salvo(int idManif, const std::string& Master, TImpQuery& Cons) {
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
    escribo_conocimiento(Cons, d, &columnas_guia(), true, [&](int idConoc, TImpQuery& q) {
        mercaderias.reemplazo(idConoc, q, &columnas_mercaderias());
        pagos.reemplazo(idConoc, q, &columnas_pagos());
    });
    id = d.id;
}

}  // namespace kalma
