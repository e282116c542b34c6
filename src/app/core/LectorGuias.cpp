#include "app/core/LectorGuias.h"

#include <array>
#include <cmath>
#include <unordered_map>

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

// Reads the number cells of the rows as people write numbers; a cell that holds more than a number is a
// finding of its guide (its row, column and text), and reads as 0 meanwhile.
class Numeros {
  public:
    explicit Numeros(NumberForm forma) : forma_(forma) {}
    double real(const Fila& fila, int columna, TGuia& g) {
        if (const std::optional<double> v = numero_celda(fila[columna], forma_)) return *v;
        anoto(fila, columna, g);
        return 0;
    }
    std::int32_t entero(const Fila& fila, int columna, TGuia& g) {
        if (const std::optional<std::int32_t> v = entero_celda(fila[columna], forma_)) return *v;
        anoto(fila, columna, g);
        return 0;
    }

  private:
    static void anoto(const Fila& fila, int columna, TGuia& g) {
        constexpr std::size_t kMostrados = 40;
        const std::string_view texto = fila[columna];
        std::string m = "fila " + std::to_string(fila.numero) + ", columna " + letra_columna(columna) + " (" +
                        nombre_columna(columna) + "): «" + std::string(corte(texto, kMostrados));
        if (caracteres(texto) > kMostrados) m += "…";
        m += "» no es un número";
        g.errores.push_back(std::move(m));
    }
    NumberForm forma_;
};

// The texts that the read cuts to their column's length, noted where the guide keeps the cut value, so that
// each is told once the read is done (the cut value is what the guide stores).
class Cortes {
  public:
    enum Campo { kNombreRem, kDirRem, kTelRem, kNombreCons, kDirCons, kTelCons, kMercaderia, kCampos };
    // The value of `campo` that the guide keeps now was cut from `largo` characters on row `fila`.
    void anoto(const TGuia& g, Campo campo, int fila, std::size_t largo) {
        cortes_[&g][campo] = {fila, largo};
    }
    // The same, unless an earlier row's cut value is kept already (the description: the first one stays).
    void primero(const TGuia& g, Campo campo, int fila, std::size_t largo) {
        Corte& k = cortes_[&g][campo];
        if (k.fila == 0) k = {fila, largo};
    }
    // The value that the guide keeps now is whole (a later row replaced a cut one).
    void entero(const TGuia& g, Campo campo) {
        if (cortes_.empty()) return;
        if (const auto it = cortes_.find(&g); it != cortes_.end()) it->second[campo] = {};
    }
    void avisos(const TGuias& guias, std::vector<std::string>& out) const {
        static const struct {
            const char* columnas;
            const char* que;
            int n;
        } kCampo[kCampos] = {
            {"columna C", "nombre del remitente", 200},
            {"columnas F y G", "dirección del remitente", 200},
            {"columna D", "teléfono del remitente", 50},
            {"columna L o N", "nombre del consignatario", 200},
            {"columnas O y P", "dirección del consignatario", 200},
            {"columna M", "teléfono del consignatario", 50},
            {"columna V", "mercadería", 200},
        };
        if (cortes_.empty()) return;
        for (const TGuia& g : guias) {
            const auto it = cortes_.find(&g);
            if (it == cortes_.end()) continue;
            for (int c = 0; c < kCampos; ++c)
                if (const Corte& k = it->second[c]; k.fila != 0)
                    out.push_back("Guía " + g.Conocimiento + ", fila " + std::to_string(k.fila) + ", " +
                                  kCampo[c].columnas + " (" + kCampo[c].que + "): el texto tiene " +
                                  std::to_string(k.largo) + " caracteres; se toman los primeros " +
                                  std::to_string(kCampo[c].n));
        }
    }

  private:
    struct Corte {
        int fila = 0;
        std::size_t largo = 0;
    };
    std::unordered_map<const TGuia*, std::array<Corte, kCampos>> cortes_;
};

// `texto` cut to `n` characters, noting the cut (or that this row's value was whole) for the guide.
std::string_view cortado(std::string_view texto, std::size_t n, Cortes& cortes, const TGuia& g,
                         Cortes::Campo campo, int fila) {
    const std::string_view c = corte(texto, n);
    if (c.size() != texto.size())
        cortes.anoto(g, campo, fila, caracteres(texto));
    else
        cortes.entero(g, campo);
    return c;
}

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

// The two address cells joined into `destino`, cut to 200 characters; `junto` is the caller's scratch.
void direccion(const Fila& fila, int c1, int c2, TextoCompacto& destino, std::string& junto, Cortes& cortes,
               const TGuia& g, Cortes::Campo campo) {
    constexpr std::size_t kLargo = 200;
    junto_direccion(fila[c1], fila[c2], std::string::npos, junto);
    if (junto.size() > kLargo) {
        if (const std::size_t largo = caracteres(junto); largo > kLargo) {
            destino.assign(corte(junto, kLargo));
            cortes.anoto(g, campo, fila.numero, largo);
            return;
        }
    }
    destino.assign(junto);
    cortes.entero(g, campo);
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
              Cortes& cortes, std::string& junto, TGuias& guias) {
    TGuia& g = guias.Agrego(conocimiento);
    g.nombre_archivo.clear();
    // Agrego answers the guide with this very number; the assignment only matters to a guide just made.
    if (g.Conocimiento != conocimiento) g.Conocimiento = conocimiento;

    const std::string_view descripcion = corte(fila[kDescripcion], 200);
    const bool descripcionCortada = descripcion.size() != fila[kDescripcion].size();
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
    g.Valor = numeros.real(fila, kValor, g);
    g.NumeroCons.assign(fila[kDocumento]);
    tipo_documento(fila[kTipoDoc], g.CodDocCons);

    bool mercaderiaCortada = false;  // a cut description went into a goods line or the guide
    if (const std::int32_t id = numeros.entero(fila, kIdMercaderia, g); id >= 1) {
        TMercaderia& m = g.ListaMercaderias.add();
        m.idMercaderia = id;
        m.descripcion.assign(descripcion);
        if (descripcionCortada) mercaderiaCortada = true;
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
    const int n = fila.numero;
    g.RemitenteNombre.assign(cortado(fila[kRemitente], 200, cortes, g, Cortes::kNombreRem, n));
    direccion(fila, kRemitenteDir1, kRemitenteDir2, g.RemitenteDireccion, junto, cortes, g, Cortes::kDirRem);
    g.RemitenteTelefono.assign(cortado(fila[kRemitenteTel], 50, cortes, g, Cortes::kTelRem, n));
    std::string_view nombre = fila[kConsignatario];
    if (nombre.empty()) nombre = fila[kConsignatarioBis];
    g.ConsignatarioNombre.assign(cortado(nombre, 200, cortes, g, Cortes::kNombreCons, n));
    direccion(fila, kConsignatarioDir1, kConsignatarioDir2, g.ConsignatarioDireccion, junto, cortes, g,
              Cortes::kDirCons);
    g.ConsignatarioTelefono.assign(cortado(fila[kConsignatarioTel], 50, cortes, g, Cortes::kTelCons, n));
    if (g.Mercaderias.empty()) {
        g.Mercaderias.assign(descripcion);
        if (descripcionCortada) mercaderiaCortada = true;
    }
    // The description is told once per guide, at the first row whose cut text it keeps.
    if (mercaderiaCortada) cortes.primero(g, Cortes::kMercaderia, n, caracteres(fila[kDescripcion]));

    g.Bultos += 1;
    g.BultosEmbarque = numeros.real(fila, kBultosEmbarque, g);
    g.PesoBruto = numeros.real(fila, kPeso, g);
    g.Descarga.assign(kDescarga);
    g.TipoBulto.assign(kTipoBulto);
}

// A number that overflowed while the guide was put together (a huge weight over a tiny piece count of
// the shipment, say) is no value: a finding of that guide, as a cell that is no number.
void verifico_numeros(TGuias& guias) {
    struct Numero {
        double TGuia::*campo;
        const char* que;
    };
    static const Numero kNumeros[] = {
        {&TGuia::PesoBruto, "el peso (columna Y, prorrateado con los bultos del embarque de la columna U)"},
        {&TGuia::Valor, "el valor (columna W)"},
        {&TGuia::Bultos, "los bultos"},
    };
    for (TGuia& g : guias)
        for (const Numero& n : kNumeros)
            if (!std::isfinite(g.*n.campo))
                g.errores.push_back(std::string(n.que) + " no da un número finito");
}

}  // namespace

std::string mensaje_guias_con_errores(const std::vector<const TGuia*>& guias, std::size_t mostradas) {
    if (guias.empty()) return {};
    const std::size_t con = guias.size();
    std::string m =
        con == 1 ? "1 guía tiene datos que no se pueden leer y no se puede importar"
                 : std::to_string(con) + " guías tienen datos que no se pueden leer y no se pueden importar";
    m += " hasta que se corrija la planilla y se vuelva a leer:";
    for (std::size_t i = 0; i < con; ++i) {
        if (i == mostradas) {
            m += "\n  y " + std::to_string(con - mostradas) + " guías más.";
            break;
        }
        for (const std::string& e : guias[i]->errores) m += "\n  " + guias[i]->Conocimiento + ": " + e;
    }
    return m;
}

std::string mensaje_guias_con_errores(const TGuias& guias, std::size_t mostradas) {
    std::vector<const TGuia*> con;
    for (const TGuia& g : guias)
        if (!g.errores.empty()) con.push_back(&g);
    return mensaje_guias_con_errores(con, mostradas);
}

std::string aviso_filas_sin_leer(int filaVacia, int conDatos) {
    return "La lectura se detuvo en la fila " + std::to_string(filaVacia) + " (vacía); hay " +
           std::to_string(conDatos) + " filas con datos después que no se leyeron";
}

namespace {

ResultadoLectura leo(const Workbook& hoja, Workbook* suelto, const BusquedasLectura& busquedas,
                     Avance* avance, TGuias& guias) {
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
    Cortes cortes;
    std::string junto;  // scratch for the addresses
    int numero = 2;
    for (;; ++numero) {
        // The rows before this one are gathered; every few thousand their cells are let go.
        if (suelto && numero % 4096 == 0) suelto->releaseRowsBefore(numero);
        const Fila fila(hoja, numero);
        const std::string_view key = clave(fila);
        if (key.empty()) break;
        conocimiento.assign(kPrefijo).append(key);
        leo_fila(fila, conocimiento, busquedas, numeros, cortes, junto, guias);
        ++r.filas;
        if (avance && !avance->paso(r.filas, total)) {
            r.detenida = true;
            avance->fin(r.filas, total);
            return r;
        }
    }

    // The read stops at the first row without a key, as the totals below the data must not become guides;
    // rows with a key after it are guides the read leaves behind, and that is said.
    int despues = 0;
    for (int f = numero + 1, ultima = hoja.rowCount(); f <= ultima; ++f)
        if (!recortada(hoja.cellView(f, kClave)).empty() || !recortada(hoja.cellView(f, kClaveBis)).empty())
            ++despues;
    if (despues > 0) r.avisos.push_back(aviso_filas_sin_leer(numero, despues));
    cortes.avisos(guias, r.avisos);

    guias.olvido_indice();  // the guides are gathered
    r.sinProrratear = guias.prorrateo_pesos();
    verifico_numeros(guias);
    // A guide with faults is never stored; its numbers (0 for a bad cell, or not finite) classify nothing.
    for (TGuia& g : guias)
        if (g.TipoEnvio == 0 && g.errores.empty()) g.TipoEnvio = busquedas.clasifico(g.Valor, g.PesoBruto);
    if (avance) avance->fin(r.filas, total);
    return r;
}

}  // namespace

ResultadoLectura leo_guias(const Workbook& hoja, const BusquedasLectura& busquedas, Avance* avance,
                           TGuias& guias) {
    return leo(hoja, nullptr, busquedas, avance, guias);
}

ResultadoLectura leo_guias_soltando(Workbook& hoja, const BusquedasLectura& busquedas, Avance* avance,
                                    TGuias& guias) {
    return leo(hoja, &hoja, busquedas, avance, guias);
}

}  // namespace kalma
