// The declaration XML sent to the customs service: one element per line, no declaration line, CR LF after
// every line. Texts are written as character data; numbers with "." whatever the user's locale.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "catalogs/Clientes.h"
#include "records/Dex.h"
#include "services/Errors.h"
#include "services/TextoXml.h"

namespace kalma {
namespace {

std::string hex(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// `valor` as XML character data. A text XML 1.0 cannot carry (a control character, a non-character, bytes
// that are not UTF-8) is refused naming `campo`: a document the service cannot parse helps no one.
std::string texto_xml(const std::string& valor, const std::string& campo) {
    return kalma::texto_xml(valor, [&](long cp) -> std::string {
        if (cp < 0)
            throw UsageError("El campo " + campo + " tiene bytes que no forman un texto UTF-8 válido");
        throw UsageError("El campo " + campo + " tiene un carácter que el XML no admite (" +
                         hex(static_cast<char32_t>(cp)) + ")");
    });
}

// At least `digitos` digits, zero-padded after the sign.
std::string relleno(int v, int digitos) {
    std::string s = std::to_string(v < 0 ? -static_cast<long>(v) : static_cast<long>(v));
    if (static_cast<int>(s.size()) < digitos) s.insert(0, static_cast<size_t>(digitos) - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

std::string decimales(double v, int d, const std::string& campo) {
    if (!std::isfinite(v)) throw UsageError("El campo " + campo + " no tiene un número válido");
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    std::string s(buf, r.ptr);
    // A tiny negative value rounds to zero, never to "-0.000".
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

}  // namespace

std::string T_DEX::xml(const std::string& GaranteMail) {
    T_cliente& cli = clientes();
    // A sender that is not among the clients leaves its elements empty, never another client's data.
    if (!cli.cargo(Remitente)) {
        cli.inicializo();
        cli.correo.clear();
    }
    std::string s;
    const auto linea = [&](const std::string& l) { s += l + "\r\n"; };
    const auto elemento = [&](const char* nombre, const std::string& valor) {
        linea(std::string("<") + nombre + ">" + valor + "</" + nombre + ">");
    };
    const auto texto = [&](const char* nombre, const std::string& valor, const std::string& campo) {
        elemento(nombre, texto_xml(valor, campo));
    };
    linea("<Declaracion>");
    texto("NumeroGuia", NumeroGuia, "NumeroGuia");
    texto("GaranteMailNotifica", GaranteMail, "GaranteMailNotifica");
    elemento("RemitenteTipoDocumento", std::to_string(cli.tipo_doc));
    texto("RemitenteNumeroDocumento", cli.nro_doc, "documento del remitente");
    texto("RemitenteNombre", cli.nombre, "nombre del remitente");
    texto("RemitenteDireccion", cli.direccion, "dirección del remitente");
    texto("RemitenteTelefono", cli.telefono, "teléfono del remitente");
    texto("RemitenteMail", cli.correo, "correo del remitente");
    elemento("PaisDestinoMercaderia", relleno(PaisDestinoMercaderia, 3));
    texto("DestinatarioNombre", DestinatarioNombre, "DestinatarioNombre");
    texto("DestinatarioDireccion", DestinatarioDireccion, "DestinatarioDireccion");
    texto("DestinatarioTelefono", DestinatarioTelefono, "DestinatarioTelefono");
    elemento("DepositoLocalizacion", "2081");
    texto("TipoOperacion", Operacion, "Operacion");
    elemento("PesoBruto", decimales(PesoBruto, 3, "PesoBruto"));
    elemento("Bultos", decimales(Bultos, 3, "Bultos"));
    texto("TipoBulto", TipoBulto, "TipoBulto");
    elemento("DeclaracionAnio", std::to_string(DeclaracionAno));
    elemento("DeclaracionNumero", std::to_string(DeclaracionNumero));
    linea("<Mercaderias>");
    int i = 1;
    for (const T_MercaderiaDex& m : Mercaderias) {
        const std::string donde = " de la mercadería " + std::to_string(i++);
        linea("<Mercaderia>");
        texto("TipoMercaderia", m.TipoMercaderia, "TipoMercaderia" + donde);
        texto("DescripcionMercaderia", m.Descripcion, "Descripcion" + donde);
        elemento("CantidadComercial", decimales(m.Cantidad, 3, "Cantidad" + donde));
        elemento("UnidadComercial", relleno(m.Unidad, 2));
        elemento("Moneda", relleno(m.Moneda, 3));
        elemento("Valor", decimales(m.Valor, 2, "Valor" + donde));
        linea("</Mercaderia>");
    }
    linea("</Mercaderias>");
    linea("<Sacas>");
    i = 1;
    for (const T_Saca& b : Sacas) {
        linea("<Saca>");
        texto("IdentificadorSaca", b.idSaca, "idSaca de la saca " + std::to_string(i++));
        linea("</Saca>");
    }
    linea("</Sacas>");
    linea("</Declaracion>");
    return s;
}

}  // namespace kalma
