// The validation of a bill held in memory: the checks before a bill is sent to the customs service, each
// one adding a finding with its text and severity. The bill record and the imported bill both run them.
#include <cmath>
#include <string>

#include "records/Configuracion.h"
#include "records/Conocimiento.h"
#include "services/Utf8.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

constexpr int kError = 1;
constexpr int kAviso = 2;

// Whether two amounts differ once written to `escala` units (100 for cents, 1000 for grams).
bool difieren(double a, double b, double escala) {
    return std::round(a * escala) != std::round(b * escala);
}

}  // namespace

int errores_de_conocimiento(const FilaConocimiento& d, int tipo, const Coleccion<T_pago>& pagos, bool envio,
                            const T_configuracion* configuracion, const FuenteDex& fuenteDex,
                            T_errores_conoc& errores) {
    errores.Clear();
    auto error = [&](const char* texto) { errores.agrego(texto, kError); };
    // A switch of the configuration; without one, the configurable checks are off.
    auto valido = [&](const char* campo) { return configuracion && configuracion->valido(campo); };

    if (envio && d.manifiesto < 1) error("Manifiesto no valido");
    if (d.numero.empty()) error("Numero de Guia invalida");
    if (d.NumeroCons.empty()) error("Numero de documento consignatario invalido");
    if (d.NombreCons.empty() && (d.CodDocCons == 0 || d.NumeroCons.empty()))
        error("Consignatario invalido - O se declara Nombre o tipo y Nro de Documento");
    if (d.DireccionConsig.empty() && tipo == 0) error("Direccion del Consignatario Invalida");
    if (d.Pais == 0 && valido("PAIS")) error("Pais de la Guia Invalido");
    if (d.descarga.empty() && valido("DESCARGA")) error("Puerto de Descarga Invalido");
    if (d.embarque.empty() && valido("EMBARQUE")) error("Puerto de Embarque Invalido");
    if (d.NombreRemitente.empty()) error("Nombre del Remitente Invalido");
    if (d.DirRemitente.empty() && tipo == 1) error("Nombre del Remitente Invalido");
    if (d.PesoBruto <= 0) error("Peso bruto Incorrecto");
    if (d.TipoBulto.empty()) error("Tipo de Bulto Invalido");
    if (d.Bultos <= 0) error("Cantidad de Bultos Invalida");
    if (const auto dex = fuenteDex ? fuenteDex(d.numero) : std::nullopt) {
        // Values are compared to the cent and weights to the gram, as they are shown and declared.
        double suma = 0;
        for (double v : dex->valores) suma += v;
        if (difieren(suma, d.ValorFOB, 100)) error("El valor del conocimiento difiere del valor del Dex");
        if (difieren(dex->PesoBruto, d.PesoBruto, 1000))
            error("El peso del conocimiento difiere del peso del Dex");
        if (d.TipoEnvio != 11) error("Guia tiene DEX y tipo de envio distinto a I");
        if (recorto(d.DocumentoRemitente).empty())
            error("Guia tiene DEX y le falta el documento del remitente.");
    }
    if (d.master.empty() && valido("MASTER")) errores.agrego("Guia sin Nro de Master", kAviso);
    if (d.Descripcion.empty()) error("Descripcion de la mercaderia Invalida");
    if (d.MonedaFOB == 0) error("Moneda Invalida");
    if (d.cantEncomiendas > 2) error("Supera las 3 compras permitidas");
    for (const auto& p : pagos) {
        if (p.emisor.empty()) error("Emisor Invalida");
        if (caracteres(p.tarjeta) < 4) error("Numero de tarjeta Invalida");
    }
    if (d.validoFecha == 0 && d.TipoEnvio == 8) errores.agrego("La cedula no fue validada", kAviso);
    return errores.resultado();
}

void cargo_lista_errores(const T_errores_conoc& errores, ListModel& lista) {
    EnActualizacion enActualizacion(lista);
    lista.clear();
    for (const auto& e : errores) {
        auto& fila = lista.add();
        fila.caption = e.texto_error;
        fila.imageIndex = e.estado;
    }
}

int T_conocimiento::errores_conoc(bool envio) {
    return errores_de_conocimiento(*this, tipo, pagos, envio, configuracion_, fuenteDex_, errores);
}

void T_conocimiento::cargo_lista_errores(ListModel& lista) const {
    kalma::cargo_lista_errores(errores, lista);
}

}  // namespace kalma
