#include "app/core/LectorGuias.h"

#include <cctype>

#include "app/core/Guias.h"
#include "app/core/TextoCelda.h"
#include "services/Utilidades.h"
#include "workbook/Workbook.h"

namespace kalma {

namespace {

// Columns of the courier's layout (A = 1).
enum Columna {
    kClaveBis = 1,
    kClave = 2,
    kRemitente = 3,
    kRemitenteTel = 4,
    kRemitenteDir1 = 6,
    kRemitenteDir2 = 7,
    kPais = 9,
    kLugarCarga = 11,
    kConsignatario = 12,
    kConsignatarioTel = 13,
    kConsignatarioBis = 14,
    kConsignatarioDir1 = 15,
    kConsignatarioDir2 = 16,
    kBultosEmbarque = 21,
    kDescripcion = 22,
    kValor = 23,
    kMoneda = 24,
    kPeso = 25,
    kTipoDoc = 27,
    kDocumento = 28,
    kNacimiento = 29,
    kTarjeta = 30,
    kEmisor = 31,
    kFormaPago = 32,
    kIdMercaderia = 35,
    kLetraEnvio = 36,
};

constexpr const char* kPrefijo = "KQZ";
constexpr const char* kEmbarquePorDefecto = "AR EZE";
constexpr const char* kDescarga = "UY MVD";
constexpr const char* kTipoBulto = "PCS";

// The key of a row: column 2 trimmed, or column 1 trimmed when that is empty.
std::string clave(const Workbook& hoja, int fila) {
    std::string k = recorto(hoja.cell(fila, kClave));
    if (k.empty()) k = recorto(hoja.cell(fila, kClaveBis));
    return k;
}

// Two address parts joined by one blank, blank-collapsed, cut to 200 characters.
std::string direccion(const Workbook& hoja, int fila, int c1, int c2) {
    std::string joined = hoja.cell(fila, c1);
    joined += ' ';
    joined += hoja.cellView(fila, c2);
    return primeros_caracteres(quito_blancos_dobles(joined), 200);
}

std::string mayusculas(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// One data row into its guide, the columns read in the layout's order.
void leo_fila(const Workbook& hoja, int fila, const std::string& key, const BusquedasLectura& b,
              TGuias& guias) {
    TGuia& g = guias.Agrego(kPrefijo + key);
    g.nombre_archivo.clear();
    g.Conocimiento = kPrefijo + key;

    std::string remitente = primeros_caracteres(hoja.cellView(fila, kRemitente), 200);
    std::string remitenteDir = direccion(hoja, fila, kRemitenteDir1, kRemitenteDir2);
    std::string remitenteTel = primeros_caracteres(hoja.cellView(fila, kRemitenteTel), 50);
    std::string_view nombre = hoja.cellView(fila, kConsignatario);
    if (nombre.empty()) nombre = hoja.cellView(fila, kConsignatarioBis);
    std::string consignatario = primeros_caracteres(nombre, 200);
    std::string consignatarioDir = direccion(hoja, fila, kConsignatarioDir1, kConsignatarioDir2);
    std::string consignatarioTel = primeros_caracteres(hoja.cellView(fila, kConsignatarioTel), 50);
    std::string descripcion = primeros_caracteres(hoja.cellView(fila, kDescripcion), 200);
    const std::string pais = hoja.cell(fila, kPais);
    const std::string_view lugar = hoja.cellView(fila, kLugarCarga);
    std::string embarque = kEmbarquePorDefecto;
    if (!lugar.empty()) {
        embarque = pais;
        embarque += ' ';
        embarque += lugar;
    }
    const double bultosEmbarque = numero_celda(hoja.cellView(fila, kBultosEmbarque));
    const double peso = numero_celda(hoja.cellView(fila, kPeso));
    const std::string moneda = hoja.cell(fila, kMoneda);
    const double valor = numero_celda(hoja.cellView(fila, kValor));
    const std::string_view documento = hoja.cellView(fila, kDocumento);
    const std::string tipoDoc = mayusculas(hoja.cellView(fila, kTipoDoc));
    const std::int32_t idMercaderia = entero_celda(hoja.cellView(fila, kIdMercaderia));
    const std::string_view formaPago = hoja.cellView(fila, kFormaPago);
    const std::string_view letra = hoja.cellView(fila, kLetraEnvio);

    g.Pais = b.pais(pais);
    g.Embarque = std::move(embarque);
    g.moneda = b.moneda(moneda);
    g.Valor = valor;
    g.NumeroCons = documento;
    if (tipoDoc == "C")
        g.CodDocCons = 2;
    else if (tipoDoc == "O")
        g.CodDocCons = 0;
    else if (tipoDoc.empty())
        g.CodDocCons = 4;

    if (idMercaderia >= 1) {
        TMercaderia& m = g.ListaMercaderias.add();
        m.idMercaderia = idMercaderia;
        m.descripcion = descripcion;
    }
    if (!formaPago.empty()) {
        TPago& p = g.ListaPagos.add();
        p.FormaPago = formaPago;
        p.Emisor = primeros_caracteres(hoja.cellView(fila, kEmisor), 4);
        p.Tarjeta = primeros_caracteres(hoja.cellView(fila, kTarjeta), 4);
    }
    if (g.FechaNacimientoCons.empty()) g.FechaNacimientoCons = hoja.cellView(fila, kNacimiento);
    if (!letra.empty()) g.TipoEnvio = b.letra(std::string(letra));

    g.RemitenteNombre = std::move(remitente);
    g.RemitenteDireccion = std::move(remitenteDir);
    g.RemitenteTelefono = std::move(remitenteTel);
    g.ConsignatarioNombre = std::move(consignatario);
    g.ConsignatarioDireccion = std::move(consignatarioDir);
    g.ConsignatarioTelefono = std::move(consignatarioTel);
    if (g.Mercaderias.empty()) g.Mercaderias = std::move(descripcion);

    g.Bultos += 1;
    g.BultosEmbarque = bultosEmbarque;
    g.PesoBruto = peso;
    g.Descarga = kDescarga;
    g.TipoBulto = kTipoBulto;
}

}  // namespace

ResultadoLectura leo_guias(const Workbook& hoja, const BusquedasLectura& busquedas,
                           const ProgresoLectura& progreso, TGuias& guias) {
    ResultadoLectura r;
    // The progress total counts rows while column 1 holds something, as the courier fills it on every row.
    int total = 0;
    while (!hoja.cellView(2 + total, kClaveBis).empty()) ++total;
    if (progreso) progreso(0, total);

    int fila = 2;
    for (std::string key = clave(hoja, fila); !key.empty(); key = clave(hoja, fila)) {
        leo_fila(hoja, fila, key, busquedas, guias);
        ++fila;
        ++r.filas;
        if (progreso) progreso(r.filas, total);
    }

    r.sinProrratear = guias.prorrateo_pesos();
    for (TGuia& g : guias)
        if (g.TipoEnvio == 0) g.TipoEnvio = busquedas.clasifico(g.Valor, g.PesoBruto);
    return r;
}

}  // namespace kalma
