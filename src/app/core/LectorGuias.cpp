#include "app/core/LectorGuias.h"

#include <cmath>

#include "app/core/Guias.h"
#include "app/core/TextoCelda.h"
#include "services/Errors.h"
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
    Fila(const Workbook& hoja, int fila) : numero(fila) { hoja.rowViews(fila, kLetraEnvio, celdas_); }
    std::string_view operator[](int columna) const { return celdas_[columna - 1]; }
    const int numero;

  private:
    std::string_view celdas_[kLetraEnvio];
};

// What the number columns hold, by name, for the messages.
const char* nombre_columna(int columna) {
    switch (columna) {
        case kBultosEmbarque:
            return "bultos del embarque";
        case kValor:
            return "valor";
        case kPeso:
            return "peso";
        case kIdMercaderia:
            return "línea de mercadería";
        default:
            return "";
    }
}

std::string letra_columna(int columna) {
    std::string letras;
    for (; columna > 0; columna = (columna - 1) / 26)
        letras.insert(letras.begin(), static_cast<char>('A' + (columna - 1) % 26));
    return letras;
}

// Reads the number cells of the rows as the sheet writes numbers, noting every cell that is not read whole.
class Numeros {
  public:
    explicit Numeros(NumberForm forma) : forma_(forma) {}
    double real(const Fila& fila, int columna, const std::string& conocimiento) {
        if (const std::optional<double> v = numero_celda(fila[columna], forma_)) return *v;
        anoto(fila, columna, conocimiento);
        return 0;
    }
    std::int32_t entero(const Fila& fila, int columna, const std::string& conocimiento) {
        if (const std::optional<std::int32_t> v = entero_celda(fila[columna], forma_)) return *v;
        anoto(fila, columna, conocimiento);
        return 0;
    }
    const std::vector<CeldaIlegible>& ilegibles() const { return ilegibles_; }

  private:
    void anoto(const Fila& fila, int columna, const std::string& conocimiento) {
        ilegibles_.push_back({conocimiento, fila.numero, columna, std::string(corte(fila[columna], 40))});
    }
    NumberForm forma_;
    std::vector<CeldaIlegible> ilegibles_;
};

constexpr std::string_view kPrefijo = kPrefijoCourier;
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
void leo_fila(const Fila& fila, const std::string& conocimiento, const BusquedasLectura& b, Numeros& numeros,
              TGuias& guias) {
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
    g.Valor = numeros.real(fila, kValor, conocimiento);
    g.NumeroCons.assign(fila[kDocumento]);
    tipo_documento(fila[kTipoDoc], g.CodDocCons);

    if (const std::int32_t id = numeros.entero(fila, kIdMercaderia, conocimiento); id >= 1) {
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
    g.BultosEmbarque = numeros.real(fila, kBultosEmbarque, conocimiento);
    g.PesoBruto = numeros.real(fila, kPeso, conocimiento);
    g.Descarga.assign(kDescarga);
    g.TipoBulto.assign(kTipoBulto);
}

// A number that overflowed while the guide was put together (a huge weight over a tiny piece count of
// the shipment, say) is no value: the workbook has to be mended, and every such guide is named at once.
void verifico_numeros(const TGuias& guias) {
    struct Numero {
        double TGuia::*campo;
        const char* que;
    };
    static const Numero kNumeros[] = {
        {&TGuia::PesoBruto, "el peso (columna Y, prorrateado con los bultos del embarque de la columna U)"},
        {&TGuia::Valor, "el valor (columna W)"},
        {&TGuia::Bultos, "los bultos"},
    };
    std::string malas;
    int cuantas = 0;
    for (const TGuia& g : guias)
        for (const Numero& n : kNumeros)
            if (!std::isfinite(g.*n.campo) && ++cuantas <= 20)
                malas += "\n" + g.Conocimiento + ": " + n.que + " no da un número finito";
    if (cuantas == 0) return;
    if (cuantas > 20) malas += "\n(y " + std::to_string(cuantas - 20) + " más)";
    throw WorkbookError("La planilla tiene números que no se pueden guardar; corríjala y vuelva a leerla:" +
                        malas);
}

}  // namespace

std::string mensaje_celdas_ilegibles(const std::vector<CeldaIlegible>& celdas) {
    constexpr std::size_t kMostradas = 20;
    std::string m = celdas.size() == 1
                        ? "La planilla tiene un número que no se puede leer tal como está escrito"
                        : "La planilla tiene " + std::to_string(celdas.size()) +
                              " números que no se pueden leer tal como están escritos";
    m += " (corrija la planilla y vuelva a abrirla):";
    for (std::size_t i = 0; i < celdas.size() && i < kMostradas; ++i) {
        const CeldaIlegible& c = celdas[i];
        m += "\n  guía " + c.conocimiento + ", fila " + std::to_string(c.fila) + ", columna " +
             letra_columna(c.columna);
        if (const std::string_view nombre = nombre_columna(c.columna); !nombre.empty())
            m += " (" + std::string(nombre) + ")";
        m += ": «" + c.texto + "»";
    }
    if (celdas.size() > kMostradas) m += "\n  y " + std::to_string(celdas.size() - kMostradas) + " más.";
    return m;
}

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
    Numeros numeros(hoja.numberForm());
    for (int numero = 2;; ++numero) {
        const Fila fila(hoja, numero);
        const std::string_view key = clave(fila);
        if (key.empty()) break;
        conocimiento.assign(kPrefijo).append(key);
        leo_fila(fila, conocimiento, busquedas, numeros, guias);
        ++r.filas;
        if (avance && !avance->paso(r.filas, total)) {
            r.detenida = true;
            avance->fin(r.filas, total);
            return r;
        }
    }

    if (!numeros.ilegibles().empty()) throw WorkbookError(mensaje_celdas_ilegibles(numeros.ilegibles()));

    r.sinProrratear = guias.prorrateo_pesos();
    verifico_numeros(guias);
    for (TGuia& g : guias)
        if (g.TipoEnvio == 0) g.TipoEnvio = busquedas.clasifico(g.Valor, g.PesoBruto);
    if (avance) avance->fin(r.filas, total);
    return r;
}

}  // namespace kalma
