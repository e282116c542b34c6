// Storing guides as bills of a manifest: the bill row, then its goods and payment lines. One guide is
// stored whole or not at all, so a failure never leaves a bill without the lines it had.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/core/EnTransaccion.h"
#include "app/core/Guias.h"
#include "data/TImpQuery.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// Weight, pieces and value: exactly three decimals with "." whatever the locale; large numbers in full.
// Infinity or NaN would be written as a word the database reads as something else, or refuses.
std::string tres_decimales(double v, const char* campo) {
    if (!std::isfinite(v))
        throw DatabaseError(std::string("La guía tiene un ") + campo +
                            " que no es un número finito: no se guarda");
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    return std::string(buf, r.ptr);
}

// The goods-line identifier: at least four digits, zero-padded on the left (7 is 0007).
std::string identificador(std::int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", n);
    return blancos_a_ceros(buf);
}

DBConn& base_de(TImpQuery& q) {
    if (!q.Database) throw DatabaseError("La consulta no tiene base de datos");
    return *q.Database;
}

}  // namespace

void TMercaderias::Salvo(TImpQuery& cons, int id) const {
    const std::string idcono = std::to_string(id);
    en_transaccion(base_de(cons), [&] {
        cons.Ejecuto({"delete from conoc_mercaderias", "where idcono=" + idcono});
        int p = 0;
        for (const TMercaderia& m : *this) {
            const std::string orden = std::to_string(++p);
            cons.Ejecuto(
                {"insert into conoc_mercaderias (idcono,orden) values (", idcono + ",", orden + ")"});
            cons.Ejecuto({"update conoc_mercaderias set",
                          "descripcion=" + cons.StrQuoted(m.descripcion) + ",", "estado=9,", "numerado=0,",
                          "moneda=" + std::to_string(m.moneda) + ",",
                          "uc=" + std::to_string(m.UnidadComercial) + ",",
                          "valor=" + TImpQuery::FloatToStr(m.valor) + ",",
                          "cantidad=" + TImpQuery::FloatToStr(m.cantidad) + ",",
                          "idmercaderia=" + cons.StrQuoted(identificador(m.idMercaderia)),
                          "where idcono=" + idcono, "and orden=" + orden});
        }
    });
}

void TPagos::Salvo(TImpQuery& cons, int id) const {
    const std::string idcono = std::to_string(id);
    en_transaccion(base_de(cons), [&] {
        cons.Ejecuto({"delete from conoc_pagos", "where idcono=" + idcono});
        int p = 0;
        for (const TPago& pago : *this) {
            const std::string orden = std::to_string(++p);
            cons.Ejecuto({"insert into conoc_pagos (idcono,orden) values (", idcono + ",", orden + ")"});
            cons.Ejecuto({"update conoc_pagos set", "formapago=" + cons.StrQuoted(pago.FormaPago) + ",",
                          "estado=9,", "numerado=0,", "emisor=" + cons.StrQuoted(pago.Emisor) + ",",
                          "tarjeta=" + cons.StrQuoted(pago.Tarjeta), "where idcono=" + idcono,
                          "and orden=" + orden});
        }
    });
}

void TGuia::Salvo(int idManif, const std::string& Master, TImpQuery& Cons) {
    // An id taken or found inside a transaction that is then rolled back must not be remembered: the next
    // run would rewrite a row that does not exist.
    const std::int32_t idAntes = id;
    try {
        en_transaccion(base_de(Cons), [&] {
            if (id == 0) {
                // Another workstation storing the same manifest must find this bill, not make a second.
                base_de(Cons).TakeLock("conocimientos." + std::to_string(idManif), kGuardandoManifiesto);
                Cons.Abro({"select id from conocimientos", "where manifiesto=" + std::to_string(idManif),
                           "and numero=" + Cons.StrQuoted(Conocimiento)});
                id = Cons.Eof() ? 0 : Cons.FieldByName("id").AsInteger();
                Cons.Close();
                if (id == 0) id = Cons.ProximoCodigo("conocimientos", 0, "id");
            }
            Cons.Ejecuto({"update conocimientos set ",
                          "numero=" + Cons.StrQuoted(Conocimiento) + ",",
                          "nombrecons=" + Cons.StrQuoted(ConsignatarioNombre) + ",",
                          "direccionconsig=" + Cons.StrQuoted(ConsignatarioDireccion) + ",",
                          "telefonocons=" + Cons.StrQuoted(ConsignatarioTelefono) + ",",
                          "descripcion=" + Cons.StrQuoted(Mercaderias) + ",",
                          "pais=" + std::to_string(Pais) + ",",
                          "embarque=" + Cons.StrQuoted(Embarque) + ",",
                          "descarga=" + Cons.StrQuoted(Descarga) + ",",
                          "master=" + Cons.StrQuoted(Master) + ",",
                          "tipo_registro=" + Cons.StrQuoted("A") + ",",
                          "nombreremitente=" + Cons.StrQuoted(RemitenteNombre) + ",",
                          "dirremitente=" + Cons.StrQuoted(RemitenteDireccion) + ",",
                          "telremitente=" + Cons.StrQuoted(RemitenteTelefono) + ",",
                          "opera=0,",
                          "pesobruto=" + tres_decimales(PesoBruto, "peso") + ",",
                          "tipobulto=" + Cons.StrQuoted(TipoBulto) + ",",
                          "bultos=" + tres_decimales(Bultos, "número de bultos") + ",",
                          "valorfob=" + tres_decimales(Valor, "valor") + ",",
                          "monedafob=" + std::to_string(moneda) + ",",
                          "tipoenvio=" + std::to_string(TipoEnvio) + ",",
                          "estado=9,",
                          "CodDocCons=" + std::to_string(CodDocCons) + ",",
                          "NumeroCons=" + Cons.StrQuoted(NumeroCons) + ",",
                          "FechaNacimientoCons=" + Cons.StrQuoted(FechaNacimientoCons) + ",",
                          "manifiesto=" + std::to_string(idManif),
                          "where id=" + std::to_string(id)});
            ListaMercaderias.Salvo(Cons, id);
            ListaPagos.Salvo(Cons, id);
        });
    } catch (...) {
        id = idAntes;
        throw;
    }
}

}  // namespace kalma
