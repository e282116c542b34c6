/*
 * Builds, sends and reads requests to the remote data service. CreateRequest wraps Alias,
 * UserName, Password, the action and the percent-encoded Query lines in an XML document. Execute
 * posts that document through the HTTPS client, refusing plain http unless it is allowed, and
 * turns a transport failure or a status outside 200–299 into DatabaseError. Run chains the two and
 * parses the reply after skipping its XML declaration. All text crosses as Windows-1252, and a
 * character that encoding lacks raises DatabaseError before anything is sent.
 */
#include "data/TDBRequest.h"

#include <string_view>

#include "data/DBSettings.h"
#include "services/Ansi.h"
#include "services/HttpsClient.h"
#include "services/Utilidades.h"
#include "services/XmlLector.h"

namespace kalma {
namespace {

// An action outside the three known ones gives an empty name.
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

// The answer is a view into text, so text must outlive the parse; Run keeps reply alive until
// xml_parseo has returned.
std::string_view leadingReply(const std::string& text) {
    // The reply was decoded already: a declaration naming its encoding must not decode it again.
    std::string_view v(text);
    size_t b = v.find_first_not_of(" \t\r\n");
    if (b != std::string::npos && v.compare(b, 5, "<?xml") == 0) {
        const size_t e = v.find("?>", b);
        if (e != std::string::npos) v.remove_prefix(e + 2);
    }
    return v;
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
    // substr clamps to the length of s, so a text shorter than the prefix simply compares unequal.
    return mayusculas_ascii(s.substr(0, std::char_traits<char>::length(prefix))) == mayusculas_ascii(prefix);
}

}  // namespace

TDBRequest::TDBRequest() : Pag(std::make_unique<THttpsClient>()) {
    // The reply size limit is set once, when the client is created.
    Pag->LimiteRespuesta(remoteDataServiceReplyLimit());
}

TDBRequest::~TDBRequest() = default;

// Characters are first turned into references. The ANSI conversion only checks that every
// character can be sent; the referenced text is what gets percent-encoded, keeping letters, digits
// and "!$'()*-.@_", turning spaces into "+" and escaping every other byte, so "a = 1" becomes
// "a+%3D+1".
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

// Each query line ends with CRLF before encoding. The encoded query needs no XML escaping, because
// percent-encoding leaves no "<" or "&".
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
    // The request carries the database password: over plain http it would cross the network readable.
    if (startsWithNoCase(Host, "http://") && !remoteDataServiceAllowsHttp())
        throw DatabaseError("El servicio de datos " + Host +
                            " no usa https://: la contraseña viajaría sin cifrar. Use una dirección "
                            "https:// o, solo en una red de confianza, permita http con el ajuste "
                            "ServicioDatosPermiteHttp=1 de la sección [Base]");
    std::string reply = Pag->Post(Host, Ms);
    if (Pag->TransportFailed())
        throw DatabaseError("No se pudo comunicar con el servicio de datos: " + Pag->TransportError(), {},
                            DbFailure::ServerDown);
    // Only a success status carries an answer of the service; an error page may hold anything.
    if (Pag->httpRes < 200 || Pag->httpRes > 299)
        throw DatabaseError("El servicio de datos respondió con el estado HTTP " +
                                std::to_string(Pag->httpRes) + "; no se tomó como respuesta",
                            {}, DbFailure::ServerDown);
    // The body is decoded from Windows-1252 before it is parsed.
    std::string text = de_ansi(reply);
    reply = std::string();  // the undecoded body is not kept while the reply is parsed
    return text;
}

std::unique_ptr<XmlNode> TDBRequest::Run(TDBAction Operacion, std::string* replyText) {
    std::string ms;
    CreateRequest(Operacion, ms);
    std::string reply = Execute(ms);
    std::string why;
    auto root = xml_parseo(leadingReply(reply), &why);
    if (!root)
        throw DatabaseError("El servicio de datos no respondió un XML válido (estado HTTP " +
                            std::to_string(Pag->httpRes) + "): " + why);
    // reply is moved out only after parsing, because the view parsed points into it; on a parse
    // failure the caller gets no text.
    if (replyText) *replyText = std::move(reply);
    return root;
}

}  // namespace kalma
