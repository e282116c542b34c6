/*
 * Fills a guide collection with fixed test guides, the way the workbook reader would leave them.
 * Each guide is described by a positional Datos aggregate. agrego adds it to the collection and
 * copies the fields in, setting the same discharge airport and package type on every guide.
 * mercaderia and pago then append goods and payment lines to the guide agrego returned.
 */
#include "support/GuiasDePrueba.h"

#include <string>

namespace kalma::test {
namespace {

// The callers use positional brace lists, so this field order is what maps each value. After the
// two phone-and-address groups come the document code and number, goods text, country, loading
// point, packages, gross weight, value, currency, shipment type and birth date.
struct Datos {
    const char* numero;
    const char *remNombre, *remDir, *remTel, *conNombre, *conDir, *conTel;
    int codDoc;
    const char *numDoc, *mercaderias;
    int pais;
    const char* embarque;
    double bultos, peso, valor;
    int moneda, tipoEnvio;
    const char* nacimiento;
};

// The guide's package count also becomes its loaded package count. The returned reference is the
// guide held in `guias`, so lines added to it stay with that guide.
TGuia& agrego(TGuias& guias, const Datos& d) {
    TGuia& g = guias.Agrego(d.numero);
    g.RemitenteNombre = d.remNombre;
    g.RemitenteDireccion = d.remDir;
    g.RemitenteTelefono = d.remTel;
    g.ConsignatarioNombre = d.conNombre;
    g.ConsignatarioDireccion = d.conDir;
    g.ConsignatarioTelefono = d.conTel;
    g.CodDocCons = d.codDoc;
    g.NumeroCons = d.numDoc;
    g.Mercaderias = d.mercaderias;
    g.Pais = d.pais;
    g.Embarque = d.embarque;
    g.Descarga = "UY MVD";
    g.TipoBulto = "PCS";
    g.Bultos = d.bultos;
    g.BultosEmbarque = d.bultos;
    g.PesoBruto = d.peso;
    g.Valor = d.valor;
    g.moneda = d.moneda;
    g.TipoEnvio = d.tipoEnvio;
    g.FechaNacimientoCons = d.nacimiento;
    return g;
}

void mercaderia(TGuia& g, int id, const char* descripcion) {
    TMercaderia& m = g.ListaMercaderias.add();
    m.idMercaderia = id;
    m.descripcion = descripcion;
}

void pago(TGuia& g, const char* forma, const char* emisor, const char* tarjeta) {
    TPago& p = g.ListaPagos.add();
    p.FormaPago = forma;
    p.Emisor = emisor;
    p.Tarjeta = tarjeta;
}

}  // namespace

CamposManifiesto campos_de_prueba() {
    CamposManifiesto c;
    c.numero = "UX 1234";
    c.fecha = EncodeDate(2024, 3, 15);
    c.master = "369-1234 5675";
    c.tipo = 0;
    c.transportista = "210000000019";
    c.partida = "US MIA";
    c.destino = "UY MVD";
    return c;
}

void guias_de_prueba(TGuias& guias, bool conFalla) {
    // Trace: 2 packages, weight 4, value 1234.5, currency 2225, shipment type 3, birth date
    // "19800101"; the names carry an accent and an apostrophe, and the second goods line has
    // double quotes.
    TGuia& g1 = agrego(guias, {"KQZ1001", "Amazon.com Services", "410 Terry Ave N Seattle", "1-206-266-1000",
                               "José O'Neil", "Av. 18 de Julio 1234 apto 5", "099 123 456", 2, "1.234.567-8",
                               "Libros de cocina", 840, "US MIA", 2, 4, 1234.5, 2225, 3, "19800101"});
    mercaderia(g1, 7, "Libros de cocina");
    mercaderia(g1, 12345, "Libro \"infantil\"");
    pago(g1, "TC", "VISA", "4111");
    // No goods or payment lines, an empty document number and birth date, and shipment type -1.
    agrego(guias,
           {"KQZ1002", "Nike Inc", "One Bowerman Dr", "503-671-6453", "Ana Pérez", "Bvar. Artigas 1100",
            "2707 0000", 4, "", "Zapatillas", 840, "US MIA", 1, 1.5, 89.99, 2225, -1, ""});
    // The weight 12.345 has three decimals, and the guide has two payment lines, the second of
    // which `conFalla` changes.
    TGuia& g3 = agrego(guias, {"KQZ1003", "Shenzhen Parts Co", "Nanshan District", "86-755", "Lucía Núñez",
                               "Rambla República de México 5500", "098 765 432", 0, "AB123456", "Repuestos",
                               156, "CN PVG", 3, 12.345, 45, 2225, 2, "19751231"});
    mercaderia(g3, 1, "Repuestos de moto");
    mercaderia(g3, 2, "Filtro de aceite");
    mercaderia(g3, 3, "Bujías");
    pago(g3, "TC", "MAST", "5500");
    pago(g3, conFalla ? "FALLA" : "EF", "", "");
    // The only guide in a currency other than 2225, here 978.
    TGuia& g4 = agrego(
        guias, {"KQZ1004", "Sephora", "Champs-Élysées 70", "33 1 53", "Martín D'Alessandro", "Colonia 1012",
                "2900 1234", 2, "4.444.444-4", "Perfume", 250, "FR CDG", 1, 0.8, 150, 978, 5, ""});
    mercaderia(g4, 42, "Perfume 100 ml");
    pago(g4, "TD", "OCA", "5894");
}

void guias_generadas(TGuias& guias, int n) {
    for (int i = 0; i < n; ++i) {
        // Numbers run from KQZ200000, e.g. i=5 gives KQZ200005.
        const std::string num = "KQZ" + std::to_string(200000 + i);
        TGuia& g =
            agrego(guias, {num.c_str(), "Remitente S.A.", "Calle 1 número 23", "555-0100",
                           "Consignatario Núñez", "Av. Italia 2020", "099 000 000", 2, "1.111.111-1", "Ropa",
                           840, "US MIA", 2, 3.25 + i % 7, 45.5 + i % 100, 2225, 1, "19900101"});
        // Goods identifiers cycle through 1..40 and 2..41, e.g. i=39 gives 40 and 41.
        mercaderia(g, 1 + i % 40, "Camiseta de algodón");
        mercaderia(g, 2 + i % 40, "Pantalón d'été");
        pago(g, "TC", "VISA", "4111");
    }
}

}  // namespace kalma::test
