#include "data/TDBRequest.h"

#include <charconv>

#include "services/Ansi.h"
#include "services/HttpsClient.h"
#include "services/Utilidades.h"
#include "services/XmlLector.h"

namespace kalma {
namespace {

const char* actionName(TDBAction a) {
    switch (a) {
        case DbConnect:
            return "CONNECT";
        case DbActive:
            return "ACTIVE";
        case DbExecSql:
            return "EXECSQL";
    }
    return "";
}

// A text for an element of the request, in Windows-1252 with the XML characters escaped.
std::string element(const std::string& name, const std::string& text, const char* what) {
    std::string escaped;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t')
            throw DatabaseError(std::string(what) +
                                " tiene un carácter de control que el servicio de datos no puede recibir");
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
        }
    }
    std::string ansi;
    char32_t bad = 0;
    if (!a_ansi(escaped, ansi, &bad))
        throw DatabaseError(std::string(what) + " tiene el carácter " + describo_caracter(bad) +
                            ", que el servicio de datos no puede recibir");
    return "<" + name + ">" + ansi + "</" + name + ">\r\n";
}

std::string leadingReply(std::string text) {
    // The reply was decoded already: a declaration naming its encoding must not decode it again.
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b != std::string::npos && text.compare(b, 5, "<?xml") == 0) {
        const size_t e = text.find("?>", b);
        if (e != std::string::npos) text.erase(0, e + 2);
    }
    return text;
}

std::string valueOf(const XmlNode* value, TFieldType type) {
    switch (type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
            return std::to_string(xml_entero(value, "FieldValue"));
        case ftFloat:
        case ftCurrency: {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, xml_real(value, "FieldValue"));
            return std::string(buf, r.ptr);
        }
        case ftDate:
            return FormatDateTime("yyyy-MM-dd", xml_fecha(value, "FieldValue", ""));
        case ftTime:
            return FormatDateTime("HH:nn:ss", xml_fecha(value, "FieldValue", ""));
        case ftDateTime:
            return FormatDateTime("yyyy-MM-dd HH:nn:ss", xml_fecha(value, "FieldValue", ""));
        default:
            return xml_texto(value, "FieldValue");
    }
}

TFieldType typeOf(const std::string& name) {
    static const struct {
        const char* name;
        TFieldType type;
    } types[] = {{"ftString", ftString}, {"ftSmallint", ftInteger}, {"ftInteger", ftInteger},
                 {"ftWord", ftInteger},  {"ftFloat", ftFloat},      {"ftCurrency", ftCurrency},
                 {"ftDate", ftDate},     {"ftTime", ftTime},        {"ftDateTime", ftDateTime}};
    for (const auto& t : types)
        if (name == t.name) return t.type;
    return ftString;
}

}  // namespace

TDBRequest::TDBRequest() : Pag(std::make_unique<THttpsClient>()) {}

TDBRequest::~TDBRequest() = default;

std::string TDBRequest::EncodeQuery(const std::string& text) {
    const std::string referenced = convierto_entidades(text);
    std::string ansi;
    char32_t bad = 0;
    if (!a_ansi(referenced, ansi, &bad))
        throw DatabaseError("La sentencia tiene el carácter " + describo_caracter(bad) +
                            ", que el servicio de datos no puede recibir; no se envió");
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(referenced.size() * 2);
    for (char c : referenced) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::string_view("!$'()*-.@_").find(c) != std::string_view::npos) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

void TDBRequest::CreateRequest(TDBAction Operacion, std::string& Ms) const {
    std::string text;
    for (const auto& line : Query) text += line + "\r\n";
    std::string doc = "<xml>\r\n";
    doc += element("Alias", Alias, "El alias");
    doc += element("Username", UserName, "El usuario");
    doc += element("Password", Password, "La contraseña");
    doc += std::string("<Action>") + actionName(Operacion) + "</Action>\r\n";
    doc += "<Query>" + EncodeQuery(text) + "</Query>\r\n";
    doc += "</xml>\r\n";
    Ms = std::move(doc);
}

std::string TDBRequest::Execute(const std::string& Ms) {
    const std::string reply = Pag->Post(Host, Ms);
    if (Pag->TransportFailed())
        throw DatabaseError("No se pudo comunicar con el servicio de datos: " + Pag->TransportError(), {},
                            DbFailure::ServerDown);
    return de_ansi(reply);
}

std::unique_ptr<XmlNode> TDBRequest::Run(TDBAction Operacion, std::string* replyText) {
    std::string ms;
    CreateRequest(Operacion, ms);
    const std::string reply = Execute(ms);
    if (replyText) *replyText = reply;
    std::string why;
    auto root = xml_parseo(leadingReply(reply), &why);
    if (!root)
        throw DatabaseError("El servicio de datos no respondió un XML válido (estado HTTP " +
                            std::to_string(Pag->httpRes) + "): " + why);
    return root;
}

int replyError(const XmlNode* root) {
    const XmlNode* e = root ? root->hijo("Error") : nullptr;
    if (!e) e = xml_busco_hijo(root, "Error");
    if (!e || !e->esTexto()) return 0;
    const std::string t = recorto(e->text);
    int v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() ? v : 0;
}

DatabaseError replyFailure(const XmlNode* root, int error) {
    DiagRecord r;
    r.sqlState = xml_texto(root, "SqlState");
    if (r.sqlState.empty()) r.sqlState = "HY000";
    r.nativeCode = xml_entero(root, "NativeError");
    r.message = xml_texto(root, "Message");
    std::string what = "El servicio de datos informó el error " + std::to_string(error);
    if (!r.message.empty()) what += ": " + r.message;
    const DbFailure failure = r.sqlState.rfind("28", 0) == 0 ? DbFailure::WrongLogin : DbFailure::Other;
    return DatabaseError(what, {r}, failure);
}

void loadResultSet(const XmlNode* root, std::vector<TFieldDef>& defs, std::vector<Row>& rows) {
    defs.clear();
    rows.clear();
    MemTable table;
    if (const XmlNode* fields = xml_busco_hijo(root, "Fields"))
        for (const auto& f : fields->children)
            table.FieldDefs.push_back({xml_texto(f.get(), "FieldName"),
                                       typeOf(xml_texto(f.get(), "FieldType")),
                                       xml_entero(f.get(), "FieldSize")});
    if (const XmlNode* data = xml_busco_hijo(root, "Data")) {
        for (const auto& row : data->children) {
            Row r(table.FieldDefs.size());
            for (const auto& value : row->children) {
                const int i = table.FieldIndex(xml_texto(value.get(), "FieldName"));
                if (i < 0) continue;
                r[static_cast<size_t>(i)] =
                    valueOf(value.get(), table.FieldDefs[static_cast<size_t>(i)].DataType);
            }
            rows.push_back(std::move(r));
        }
    }
    defs = std::move(table.FieldDefs);
}

}  // namespace kalma
