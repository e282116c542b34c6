/*
 * Creates the tables the import writes to, using only the columns it needs.
 */
#include "support/TablasImportacion.h"

namespace kalma::test {

// Each statement runs on its own. The date column is varchar(8), sized for yyyyMMdd text. The
// index on CONOCIMIENTOS covers (manifiesto, numero). Goods and payment lines are keyed by
// (idCono, orden), so two lines of one guide need different orden values. The issuer and card
// columns hold 4 characters, the length of the fixtures' values such as "4111".
void creo_tablas_importacion(TestDatabase& t) {
    t.exec(
        "create table MANIFIESTOS (id integer not null primary key, tipo_transporte integer, "
        "tipo_manif integer, numero_manif varchar(30), recinto varchar(10), fecha varchar(8), "
        "transportista varchar(20), partida varchar(12), destino varchar(12), observacion varchar(250), "
        "numerado integer, estado integer, operacion varchar(5), archivado integer)");
    t.exec(
        "create table CONOCIMIENTOS (id integer not null primary key, manifiesto integer, numero "
        "varchar(50), "
        "nombrecons varchar(200), CodDocCons integer, NumeroCons varchar(50), DireccionConsig varchar(250), "
        "TelefonoCons varchar(50), Pais integer, embarque varchar(10), descarga varchar(10), master "
        "varchar(50), "
        "tipo_registro varchar(5), NombreRemitente varchar(200), DirRemitente varchar(200), "
        "TelRemitente varchar(50), opera integer, PesoBruto double precision, TipoBulto varchar(10), "
        "Bultos double precision, Descripcion varchar(200), MonedaFOB integer, ValorFOB double precision, "
        "TipoEnvio integer, estado integer, fechaNacimientoCons varchar(20))");
    t.exec("create index CONOCIMIENTOSX02 on CONOCIMIENTOS (manifiesto, numero)");
    t.exec(
        "create table CONOC_MERCADERIAS (idCono integer not null, orden integer not null, "
        "IdMercaderia varchar(20), descripcion varchar(200), tipo_registro varchar(5), estado integer, "
        "numerado integer, moneda integer, uc integer, valor double precision, cantidad integer, "
        "primary key (idCono, orden))");
    t.exec(
        "create table CONOC_PAGOS (idCono integer not null, orden integer not null, formaPago varchar(20), "
        "emisor varchar(4), tarjeta varchar(4), tipo_registro varchar(5), estado integer, numerado integer, "
        "primary key (idCono, orden))");
}

}  // namespace kalma::test
