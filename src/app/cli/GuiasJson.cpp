/*
 * Turns a TGuias collection and a list of warning texts into JSON, appending everything to one
 * growing std::string. texto escapes strings, numero formats doubles, Objeto opens and closes an
 * object and puts commas between its keys, and guia writes one guide with its goods and payment
 * lists. The callback overload of guias_json hands the buffer to the caller each time it reaches
 * 256 KiB after a guide, then appends the warnings and hands over the rest. The string overload
 * collects every piece through a lambda.
 */
#include "app/cli/GuiasJson.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "app/core/Guias.h"

namespace kalma::cli {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
std::size_t largoUtf8(std::string_view s, std::size_t i) {
    // Each byte is read as unsigned so that comparisons against 0x80 and higher hold whether char
    // is signed or not.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n;
    // lo and hi bound only the second byte. The E0, ED, F0 and F4 lead bytes narrow them to reject
    // overlong forms, surrogates and code points above U+10FFFF; for example, E0 80 80 fails
    // because 0x80 is below 0xA0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else
        return 0;
    // A sequence cut short by the end of s is rejected before any byte past the end is read.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

void texto(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    // The loop only moves i over bytes that pass through unchanged. A byte that needs escaping
    // first flushes s[run, i), then writes its replacement, and run moves past it.
    std::size_t run = 0;  // start of the bytes that go out unchanged
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // A byte that starts no valid UTF-8 character is written as U+FFFD, so the output stays JSON.
            if (const std::size_t n = largoUtf8(s, i)) {
                i += n;
                continue;
            }
        }
        out.append(s.data() + run, i - run);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += "\\ufffd";
        }
        run = ++i;
    }
    // Flushes the unchanged tail after the last escape.
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

void numero(std::string& out, double v) {
    // JSON has no NaN or infinity, so those values are written as null.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    // With no format given, std::to_chars writes the shortest text that reads back as the same
    // double: 3 gives 3 and 0.1 gives 0.1.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Writes "key": value pairs separated by commas.
class Objeto {
  public:
    // The brace opens on construction and closes in the destructor, so the object's scope decides
    // where it ends. Copying is deleted so the brace cannot be closed twice.
    explicit Objeto(std::string& out) : out_(out) { out_ += '{'; }
    ~Objeto() { out_ += '}'; }
    Objeto(const Objeto&) = delete;
    Objeto& operator=(const Objeto&) = delete;
    // Returns the buffer right after the colon. The caller must append exactly one value before
    // the next call to clave, or the output is not valid JSON.
    std::string& clave(const char* k) {
        if (!first_) out_ += ',';
        first_ = false;
        texto(out_, k);
        out_ += ':';
        return out_;
    }
    void t(const char* k, std::string_view v) { texto(clave(k), v); }
    void n(const char* k, double v) { numero(clave(k), v); }

  private:
    std::string& out_;
    bool first_ = true;
};

void guia(std::string& out, const TGuia& g) {
    // Inside each list element an inner Objeto goes out of scope at the end of the loop body,
    // closing that element before the next iteration adds its comma.
    Objeto o(out);
    o.n("id", g.id);
    o.t("nombre_archivo", g.nombre_archivo);
    o.t("Conocimiento", g.Conocimiento);
    o.t("RemitenteNombre", g.RemitenteNombre);
    o.t("RemitenteDireccion", g.RemitenteDireccion);
    o.t("RemitenteTelefono", g.RemitenteTelefono);
    o.t("ConsignatarioNombre", g.ConsignatarioNombre);
    o.t("ConsignatarioDireccion", g.ConsignatarioDireccion);
    o.t("ConsignatarioTelefono", g.ConsignatarioTelefono);
    o.n("CodDocCons", g.CodDocCons);
    o.t("NumeroCons", g.NumeroCons);
    o.t("ConsignatarioMail", g.ConsignatarioMail);
    o.t("ConsignatarioFechaNacimiento", g.ConsignatarioFechaNacimiento);
    o.t("Mercaderias", g.Mercaderias);
    o.n("Pais", g.Pais);
    o.t("Embarque", g.Embarque);
    o.t("Descarga", g.Descarga);
    o.t("TipoBulto", g.TipoBulto);
    o.n("Bultos", g.Bultos);
    o.n("BultosEmbarque", g.BultosEmbarque);
    o.n("PesoBruto", g.PesoBruto);
    o.n("Valor", g.Valor);
    o.n("moneda", g.moneda);
    o.n("TipoEnvio", g.TipoEnvio);
    o.t("FechaNacimientoCons", g.FechaNacimientoCons);
    std::string& m = o.clave("ListaMercaderias");
    m += '[';
    for (int i = 0; i < g.ListaMercaderias.Count(); ++i) {
        if (i) m += ',';
        const TMercaderia& l = g.ListaMercaderias.get_item(i);
        Objeto lo(m);
        lo.n("idMercaderia", l.idMercaderia);
        lo.t("descripcion", l.descripcion);
    }
    m += ']';
    std::string& p = o.clave("ListaPagos");
    p += '[';
    for (int i = 0; i < g.ListaPagos.Count(); ++i) {
        if (i) p += ',';
        const TPago& l = g.ListaPagos.get_item(i);
        Objeto lo(p);
        lo.t("FormaPago", l.FormaPago);
        lo.t("Emisor", l.Emisor);
        lo.t("Tarjeta", l.Tarjeta);
    }
    p += ']';
    // The errores key is written only when the guide has faults, so a guide without faults has no
    // such key.
    if (!g.errores.empty()) {
        std::string& e = o.clave("errores");
        e += '[';
        for (std::size_t i = 0; i < g.errores.size(); ++i) {
            if (i) e += ',';
            texto(e, g.errores[i]);
        }
        e += ']';
    }
}

}  // namespace

bool guias_json(const TGuias& guias, const std::vector<std::string>& avisos,
                const std::function<bool(std::string_view)>& escribo) {
    // The threshold is 256 KiB. The extra 4096 bytes reserved leave headroom, because a whole
    // guide is written before the size is checked, so a piece can pass kPieza by up to one guide.
    constexpr std::size_t kPieza = 256 << 10;
    std::string out;
    out.reserve(kPieza + 4096);
    out += "{\"guias\":[";
    bool first = true;
    for (const TGuia& g : guias) {
        if (!first) out += ",\n";
        first = false;
        guia(out, g);
        // Flushing only after a complete guide makes each piece end at a guide boundary. A false
        // from escribo returns at once, and the rest is never built.
        if (out.size() >= kPieza) {
            if (!escribo(out)) return false;
            out.clear();
        }
    }
    out += "],\n\"avisos\":[";
    for (std::size_t i = 0; i < avisos.size(); ++i) {
        if (i) out += ',';
        texto(out, avisos[i]);
    }
    out += "]}\n";
    // The last piece holds the remaining guides, the warnings and the closing brackets, so escribo
    // is called at least once even when there are no guides.
    return escribo(out);
}

std::string guias_json(const TGuias& guias, const std::vector<std::string>& avisos) {
    std::string out;
    // The callback always answers true, so the bool result is ignored and out ends up holding the
    // whole document.
    guias_json(guias, avisos, [&out](std::string_view pieza) {
        out += pieza;
        return true;
    });
    return out;
}

}  // namespace kalma::cli
