#include "app/core/LargoTextos.h"

#include <map>

#include "app/core/EsquemaSql.h"
#include "app/core/Guias.h"
#include "services/Utf8.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// "varchar(100)" -> 100; 0 for any other type.
std::size_t ancho_de_tipo(const std::string& tipo) {
    const std::string t = mayusculas_ascii(tipo);
    for (const char* prefijo : {"VARCHAR(", "CHAR(", "CHARACTER VARYING("}) {
        const std::string p = prefijo;
        if (t.compare(0, p.size(), p) != 0) continue;
        std::size_t n = 0, i = p.size();
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            n = n * 10 + static_cast<std::size_t>(t[i] - '0');
        return i < t.size() && t[i] == ')' ? n : 0;
    }
    return 0;
}

const std::map<std::string, std::size_t>& anchos() {
    static const std::map<std::string, std::size_t> m = [] {
        std::map<std::string, std::size_t> out;
        for (const auto& s : sentencias_sql(texto_sql("esquema.sql"))) {
            TablaSql t;
            if (!leo_tabla(s, t)) continue;
            for (const auto& c : t.columnas)
                if (const std::size_t n = ancho_de_tipo(c.tipo))
                    out[mayusculas_ascii(t.nombre) + "." + mayusculas_ascii(c.nombre)] = n;
        }
        return out;
    }();
    return m;
}

class Revision {
  public:
    explicit Revision(std::vector<TextoLargo>& out) : out_(out) {}
    void reviso(const std::string& texto, const char* tabla, const char* columna, const std::string& que,
                const std::string& conocimiento = {}, int indice = -1) {
        const std::size_t limite = ancho_columna(tabla, columna);
        // A text within the limit in bytes is within it in characters: most texts stop here.
        if (limite == 0 || texto.size() <= limite) return;
        const std::size_t largo = caracteres(texto);
        if (largo <= limite) return;
        out_.push_back({conocimiento, indice, std::string(tabla) + "." + columna, que, largo, limite});
    }

  private:
    std::vector<TextoLargo>& out_;
};

}  // namespace

std::size_t ancho_columna(const std::string& tabla, const std::string& columna) {
    const auto& m = anchos();
    const auto it = m.find(mayusculas_ascii(tabla) + "." + mayusculas_ascii(columna));
    return it == m.end() ? 0 : it->second;
}

std::vector<TextoLargo> textos_largos(const TGuias& guias, const std::vector<bool>& marcadas,
                                      const CamposManifiesto& campos) {
    std::vector<TextoLargo> out;
    Revision r(out);
    r.reviso(campos.numero, "MANIFIESTOS", "numero_manif", "el Nro de Manifiesto");
    r.reviso(campos.transportista, "MANIFIESTOS", "transportista", "el RUT del transportista");
    r.reviso(campos.partida, "MANIFIESTOS", "partida", "el aeropuerto de partida");
    r.reviso(campos.destino, "MANIFIESTOS", "destino", "el aeropuerto de destino");
    r.reviso(campos.master, "CONOCIMIENTOS", "master", "el Nro de Master");

    struct Campo {
        std::string TGuia::*texto;
        const char* columna;
        const char* que;
    };
    static const Campo kCampos[] = {
        {&TGuia::Conocimiento, "numero", "el número de guía"},
        {&TGuia::ConsignatarioNombre, "nombrecons", "el nombre del consignatario"},
        {&TGuia::ConsignatarioDireccion, "DireccionConsig", "la dirección del consignatario"},
        {&TGuia::ConsignatarioTelefono, "TelefonoCons", "el teléfono del consignatario"},
        {&TGuia::Mercaderias, "Descripcion", "la descripción de la mercadería"},
        {&TGuia::Embarque, "embarque", "el lugar de embarque"},
        {&TGuia::Descarga, "descarga", "el lugar de descarga"},
        {&TGuia::RemitenteNombre, "NombreRemitente", "el nombre del remitente"},
        {&TGuia::RemitenteDireccion, "DirRemitente", "la dirección del remitente"},
        {&TGuia::RemitenteTelefono, "TelRemitente", "el teléfono del remitente"},
        {&TGuia::TipoBulto, "TipoBulto", "el tipo de bulto"},
        {&TGuia::NumeroCons, "NumeroCons", "el número de documento del consignatario"},
        {&TGuia::FechaNacimientoCons, "fechaNacimientoCons", "la fecha de nacimiento del consignatario"},
    };
    for (int i = 0; i < guias.Count(); ++i) {
        if (!marcadas[static_cast<std::size_t>(i)]) continue;
        const TGuia& g = guias.Get_item(i);
        for (const Campo& c : kCampos)
            r.reviso(g.*c.texto, "CONOCIMIENTOS", c.columna, c.que, g.Conocimiento, i);
        int n = 0;
        for (const TMercaderia& m : g.ListaMercaderias)
            r.reviso(m.descripcion, "CONOC_MERCADERIAS", "descripcion",
                     "la descripción (mercadería " + std::to_string(++n) + ")", g.Conocimiento, i);
        n = 0;
        for (const TPago& p : g.ListaPagos) {
            const std::string linea = " (pago " + std::to_string(++n) + ")";
            r.reviso(p.FormaPago, "CONOC_PAGOS", "formaPago", "la forma de pago" + linea, g.Conocimiento, i);
            r.reviso(p.Emisor, "CONOC_PAGOS", "emisor", "el emisor" + linea, g.Conocimiento, i);
            r.reviso(p.Tarjeta, "CONOC_PAGOS", "tarjeta", "la tarjeta" + linea, g.Conocimiento, i);
        }
    }
    return out;
}

}  // namespace kalma
