// The validation of the bill held by the bill record: the checks before a bill is sent to the customs
// service, each one adding a finding with its text and severity.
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

int T_conocimiento::errores_conoc(bool envio) {
    errores.Clear();
    auto error = [&](const char* texto) { errores.agrego(texto, kError); };
    // A switch of the configuration; without one, the configurable checks are off.
    auto valido = [&](const char* campo) { return configuracion_ && configuracion_->valido(campo); };

    if (envio && manifiesto < 1) error("Manifiesto no valido");
    if (numero.empty()) error("Numero de Guia invalida");
    if (NumeroCons.empty()) error("Numero de documento consignatario invalido");
    if (NombreCons.empty() && (CodDocCons == 0 || NumeroCons.empty()))
        error("Consignatario invalido - O se declara Nombre o tipo y Nro de Documento");
    if (DireccionConsig.empty() && tipo == 0) error("Direccion del Consignatario Invalida");
    if (Pais == 0 && valido("PAIS")) error("Pais de la Guia Invalido");
    if (descarga.empty() && valido("DESCARGA")) error("Puerto de Descarga Invalido");
    if (embarque.empty() && valido("EMBARQUE")) error("Puerto de Embarque Invalido");
    if (NombreRemitente.empty()) error("Nombre del Remitente Invalido");
    if (DirRemitente.empty() && tipo == 1) error("Nombre del Remitente Invalido");
    if (PesoBruto <= 0) error("Peso bruto Incorrecto");
    if (TipoBulto.empty()) error("Tipo de Bulto Invalido");
    if (Bultos <= 0) error("Cantidad de Bultos Invalida");
    if (const auto dex = fuenteDex_ ? fuenteDex_(numero) : std::nullopt) {
        // Values are compared to the cent and weights to the gram, as they are shown and declared.
        double suma = 0;
        for (double v : dex->valores) suma += v;
        if (difieren(suma, ValorFOB, 100)) error("El valor del conocimiento difiere del valor del Dex");
        if (difieren(dex->PesoBruto, PesoBruto, 1000))
            error("El peso del conocimiento difiere del peso del Dex");
        if (TipoEnvio != 11) error("Guia tiene DEX y tipo de envio distinto a I");
        if (recorto(DocumentoRemitente).empty())
            error("Guia tiene DEX y le falta el documento del remitente.");
    }
    if (master.empty() && valido("MASTER")) errores.agrego("Guia sin Nro de Master", kAviso);
    if (Descripcion.empty()) error("Descripcion de la mercaderia Invalida");
    if (MonedaFOB == 0) error("Moneda Invalida");
    if (cantEncomiendas > 2) error("Supera las 3 compras permitidas");
    for (const auto& p : pagos) {
        if (p.emisor.empty()) error("Emisor Invalida");
        if (caracteres(p.tarjeta) < 4) error("Numero de tarjeta Invalida");
    }
    if (validoFecha == 0 && TipoEnvio == 8) errores.agrego("La cedula no fue validada", kAviso);
    return errores.resultado();
}

void T_conocimiento::cargo_lista_errores(ListModel& lista) const {
    EnActualizacion enActualizacion(lista);
    lista.clear();
    for (const auto& e : errores) {
        auto& fila = lista.add();
        fila.caption = e.texto_error;
        fila.imageIndex = e.estado;
    }
}

}  // namespace kalma
