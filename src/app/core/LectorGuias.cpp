#include "app/core/LectorGuias.h"

#include "app/core/Guias.h"
#include "app/core/TextoCelda.h"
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

// The cells of one row, by column (A = 1).
class Fila {
  public:
    Fila(const Workbook& hoja, int fila) { hoja.rowViews(fila, kLetraEnvio, celdas_); }
    std::string_view operator[](int columna) const { return celdas_[columna - 1]; }

  private:
    std::string_view celdas_[kLetraEnvio];
};

constexpr std::string_view kPrefijo = "KQZ";
constexpr std::string_view kEmbarquePorDefecto = "AR EZE";
constexpr std::string_view kDescarga = "UY MVD";
constexpr std::string_view kTipoBulto = "PCS";

// Trimmed as recorto trims (every byte up to the blank, controls included), without a copy.
std::string_view recortada(std::string_view t) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    return t;
}

// The key of a row: column 2 trimmed, or column 1 trimmed when that is empty.
std::string_view clave(const Fila& fila) {
    const std::string_view k = recortada(fila[kClave]);
    return k.empty() ? recortada(fila[kClaveBis]) : k;
}

void direccion(const Fila& fila, int c1, int c2, std::string& out) {
    junto_direccion(fila[c1], fila[c2], 200, out);
}

// The kind of identity document: "C" 2, "O" 0 (either case), an empty cell 4; other texts leave it.
void tipo_documento(std::string_view t, std::int32_t& CodDocCons) {
    if (t.empty())
        CodDocCons = 4;
    else if (t.size() == 1 && (t[0] == 'C' || t[0] == 'c'))
        CodDocCons = 2;
    else if (t.size() == 1 && (t[0] == 'O' || t[0] == 'o'))
        CodDocCons = 0;
}

// One data row into its guide. Texts are assigned into the guide's own strings, so the later rows of a
// guide reuse their storage: a large manifest is tens of thousands of rows.
void leo_fila(const Fila& fila, const std::string& conocimiento, const BusquedasLectura& b, TGuias& guias) {
    TGuia& g = guias.Agrego(conocimiento);
    g.nombre_archivo.clear();
    // Agrego answers the guide with this very number; the assignment only matters to a guide just made.
    if (g.Conocimiento != conocimiento) g.Conocimiento = conocimiento;

    const std::string_view descripcion = corte(fila[kDescripcion], 200);
    const std::string_view pais = fila[kPais];
    const std::string_view lugar = fila[kLugarCarga];

    g.Pais = b.pais(std::string(pais));
    if (lugar.empty()) {
        g.Embarque.assign(kEmbarquePorDefecto);
    } else {
        g.Embarque.assign(pais);
        g.Embarque += ' ';
        g.Embarque += lugar;
    }
    g.moneda = b.moneda(std::string(fila[kMoneda]));
    g.Valor = numero_celda(fila[kValor]);
    g.NumeroCons.assign(fila[kDocumento]);
    tipo_documento(fila[kTipoDoc], g.CodDocCons);

    if (const std::int32_t id = entero_celda(fila[kIdMercaderia]); id >= 1) {
        TMercaderia& m = g.ListaMercaderias.add();
        m.idMercaderia = id;
        m.descripcion.assign(descripcion);
    }
    if (const std::string_view forma = fila[kFormaPago]; !forma.empty()) {
        TPago& p = g.ListaPagos.add();
        p.FormaPago.assign(forma);
        p.Emisor.assign(corte(fila[kEmisor], 4));
        p.Tarjeta.assign(corte(fila[kTarjeta], 4));
    }
    if (g.FechaNacimientoCons.empty()) g.FechaNacimientoCons.assign(fila[kNacimiento]);
    if (const std::string_view letra = fila[kLetraEnvio]; !letra.empty())
        g.TipoEnvio = b.letra(std::string(letra));

    // Names, addresses and telephones: the guide's last row decides.
    g.RemitenteNombre.assign(corte(fila[kRemitente], 200));
    direccion(fila, kRemitenteDir1, kRemitenteDir2, g.RemitenteDireccion);
    g.RemitenteTelefono.assign(corte(fila[kRemitenteTel], 50));
    std::string_view nombre = fila[kConsignatario];
    if (nombre.empty()) nombre = fila[kConsignatarioBis];
    g.ConsignatarioNombre.assign(corte(nombre, 200));
    direccion(fila, kConsignatarioDir1, kConsignatarioDir2, g.ConsignatarioDireccion);
    g.ConsignatarioTelefono.assign(corte(fila[kConsignatarioTel], 50));
    if (g.Mercaderias.empty()) g.Mercaderias.assign(descripcion);

    g.Bultos += 1;
    g.BultosEmbarque = numero_celda(fila[kBultosEmbarque]);
    g.PesoBruto = numero_celda(fila[kPeso]);
    g.Descarga.assign(kDescarga);
    g.TipoBulto.assign(kTipoBulto);
}

}  // namespace

ResultadoLectura leo_guias(const Workbook& hoja, const BusquedasLectura& busquedas, Avance* avance,
                           TGuias& guias) {
    ResultadoLectura r;
    // The progress total counts rows while column 1 holds something, as the courier fills it on every row.
    int total = 0;
    while (!hoja.cellView(2 + total, kClaveBis).empty()) ++total;
    if (avance && !avance->inicio(total)) {
        r.detenida = true;
        avance->fin(0, total);
        return r;
    }

    std::string conocimiento;
    for (int numero = 2;; ++numero) {
        const Fila fila(hoja, numero);
        const std::string_view key = clave(fila);
        if (key.empty()) break;
        conocimiento.assign(kPrefijo).append(key);
        leo_fila(fila, conocimiento, busquedas, guias);
        ++r.filas;
        if (avance && !avance->paso(r.filas, total)) {
            r.detenida = true;
            avance->fin(r.filas, total);
            return r;
        }
    }

    r.sinProrratear = guias.prorrateo_pesos();
    for (TGuia& g : guias)
        if (g.TipoEnvio == 0) g.TipoEnvio = busquedas.clasifico(g.Valor, g.PesoBruto);
    if (avance) avance->fin(r.filas, total);
    return r;
}

}  // namespace kalma
