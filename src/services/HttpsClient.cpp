/*
 * Sends GET, POST, PUT and multipart uploads through one reused libcurl handle per client and
 * returns the response body. The constructor fixes the transport rules and reads timeouts, trusted
 * certificates and the proxy from the settings. Each public method builds a body and calls
 * request, which resets what the previous call set, sends, and turns any failure into httpRes and
 * a Spanish reason. The write callback fills buffer_ through the Curl record, which also holds the
 * credentials and the optional size limit, and request hands that buffer to the caller.
 */
#include "services/HttpsClient.h"

#include <curl/curl.h>

#include <charconv>
#include <iterator>
#include <mutex>

#include "services/Settings.h"

namespace kalma {
namespace {

const char kProxyKey[] = "Software\\Quintaros\\Proxy";
const char kContentType[] = "Content-Type: text/xml;charset=ISO-8859-1";

// libcurl's global setup must run before the first handle is made; call_once runs it a single time
// for the process, from whichever thread builds the first client.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A whole number from a setting; `fallback` when it is missing, not a number or not positive.
long positiveSetting(const std::string& text, long fallback) {
    // Leading spaces are skipped and text after the number is ignored: " 30s" gives 30, while "",
    // "abc", "0" and "-5" give the fallback.
    long v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ') ++b;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && v > 0 ? v : fallback;
}

// A text that does not start with digits leaves v at 0, so a bad PORT or AUTENTICATION reads as 0.
int integerValue(const std::string& text) {
    int v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// A size in bytes as a person reads it: "64 MB", "512 KB", "900 bytes".
std::string bytesText(std::size_t n) {
    // Only exact multiples get a larger unit: 67108864 gives "64 MB", 2048 gives "2 KB", but 1536
    // gives "1536 bytes".
    if (n >= 1024 * 1024 && n % (1024 * 1024) == 0) return std::to_string(n / (1024 * 1024)) + " MB";
    if (n >= 1024 && n % 1024 == 0) return std::to_string(n / 1024) + " KB";
    return std::to_string(n) + " bytes";
}

std::string reason(CURLcode code, const char* detail) {
    std::string why;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            why = "El servidor no respondió a tiempo";
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            why = "No se encontró el servidor";
            break;
        case CURLE_COULDNT_RESOLVE_PROXY:
            why = "No se encontró el proxy";
            break;
        case CURLE_COULDNT_CONNECT:
            why = "No se pudo conectar con el servidor";
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
            why = "El certificado del servidor no es de confianza o no corresponde a su nombre";
            break;
        case CURLE_SSL_CONNECT_ERROR:
            why = "No se pudo establecer una conexión segura (se exige TLS 1.2 o posterior)";
            break;
        case CURLE_SSL_CACERT_BADFILE:
            why = "No se pudo leer el archivo de certificados de confianza";
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            why = "La dirección no es http ni https";
            break;
        default:
            why = "La solicitud HTTP no se completó";
            break;
    }
    // libcurl's own message in the error buffer is preferred; the generic text for the code is
    // used only when that buffer is empty.
    std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    return why + " (" + text + ")";
}

}  // namespace

THttpsClientProxy& httpsClientProxy() {
    static THttpsClientProxy p;
    return p;
}

struct THttpsClient::Curl {
    CURL* h = nullptr;
    // libcurl writes its message here for each failed transfer, so the buffer lives as long as the
    // handle that points to it.
    char error[CURL_ERROR_SIZE] = {};
    std::string user, password;
    std::string* body = nullptr;
    std::size_t limit = 0;  // bytes of body accepted; 0: no limit
    bool over = false;      // the body went past the limit and reading stopped
    ~Curl() {
        if (h) curl_easy_cleanup(h);
    }
    static size_t append(char* data, size_t size, size_t count, void* user) {
        auto* c = static_cast<Curl*>(user);
        const size_t n = size * count;
        // Compared as a remainder so the unsigned sizes cannot wrap: with limit 1000, 900 bytes
        // held and a chunk of 200, 200 > 100 marks the body over. Returning fewer bytes than given
        // makes libcurl abort with a write error, which request tells apart by `over`.
        if (c->limit && (c->body->size() > c->limit || n > c->limit - c->body->size())) {
            c->over = true;
            return 0;  // ends the transfer
        }
        c->body->append(data, n);
        return n;
    }
};

THttpsClient::THttpsClient() : curl_(std::make_unique<Curl>()) {
    globalInit();
    // Options set on the handle stay for every later request, so only per-request options are
    // reset in request.
    curl_->h = curl_easy_init();
    if (!curl_->h) throw HttpsClientError("No se pudo crear el cliente HTTP");
    CURL* h = curl_->h;
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // An empty cookie file name turns on the cookie engine without reading a file, so cookies
    // persist across requests of this client only.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // the in-memory cookie store of this client
    // The callback appends to buffer_ through this pointer; it must be set before any transfer.
    curl_->body = &buffer_;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Curl::append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, curl_.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_->error);
    const std::string ca = leo_ini("", "Https", "ArchivoCA");
    if (!ca.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
        // Clearing the path leaves the named file as the only source of trusted certificates.
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    // Settings are in seconds and libcurl takes milliseconds: the default 15 becomes 15000.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     1000L * positiveSetting(leo_ini("", "Https", "SegundosConexion"), 15));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                     1000L * positiveSetting(leo_ini("", "Https", "SegundosTotal"), 120));
    seteo_proxy();
}

THttpsClient::~THttpsClient() = default;

void THttpsClient::setProxy(const std::string& host, int port, const std::string& user,
                            const std::string& pass, int auth) {
    CURL* h = curl_->h;
    curl_easy_setopt(h, CURLOPT_PROXY, host.c_str());
    if (port > 0) curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(port));
    // Auth 0 leaves the method unset and sends no credentials; any other value outside 1 to 3
    // still sends the user and password but leaves the method as libcurl has it.
    long kind = -1;
    switch (auth) {
        case 1:
            kind = static_cast<long>(CURLAUTH_BASIC);
            break;
        case 2:
            kind = static_cast<long>(CURLAUTH_DIGEST);
            break;
        case 3:
            kind = static_cast<long>(CURLAUTH_NTLM);
            break;
        default:
            break;
    }
    if (kind >= 0) curl_easy_setopt(h, CURLOPT_PROXYAUTH, kind);
    if (auth != 0) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, user.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, pass.c_str());
    }
    proxyOn_ = true;
    proxyHost_ = host;
}

void THttpsClient::seteo_proxy() {
    CURL* h = curl_->h;
    // No proxy, not even one named by the environment, unless the settings name one.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, nullptr);
    curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, nullptr);
    proxyOn_ = false;
    proxyHost_.clear();
    const THttpsClientProxy& imposed = httpsClientProxy();
    auto blank = [](const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; };
    // The process-wide record wins over the settings store; a host of only spaces or tabs counts
    // as none.
    if (!blank(imposed.Host)) {
        setProxy(imposed.Host, imposed.Port, imposed.user, imposed.password, imposed.Autentication);
        return;
    }
    struct Default {
        const char* name;
        const char* value;
    };
    static const Default defaults[] = {
        {"HOST", ""}, {"PORT", "0"}, {"AUTENTICATION", "0"}, {"USER", ""}, {"PASS", ""}};
    // Only values absent from the store are written, so existing entries are never overwritten.
    for (const auto& d : defaults)
        if (!registro_leo(kProxyKey, d.name)) registro_grabo(kProxyKey, d.name, d.value);
    const std::string host = registro_leo(kProxyKey, "HOST").value_or("");
    // An empty stored HOST means a direct connection, whatever the other values hold.
    if (host.empty()) return;
    setProxy(host, integerValue(registro_leo(kProxyKey, "PORT").value_or("0")),
             registro_leo(kProxyKey, "USER").value_or(""), registro_leo(kProxyKey, "PASS").value_or(""),
             integerValue(registro_leo(kProxyKey, "AUTENTICATION").value_or("0")));
}

void THttpsClient::LimiteRespuesta(std::size_t bytes) {
    // The callback compares against this; 0 disables both checks, since libcurl treats a maximum
    // file size of 0 as no limit.
    curl_->limit = bytes;
    // A server that announces a longer body is refused before it sends it.
    curl_easy_setopt(curl_->h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
}

void THttpsClient::SetDnaPass() {
    // Stored credentials take effect on the next request, where a non-empty user or password
    // enables every HTTP authentication scheme.
    SetCredentials(leo_ini("ADUANA.INI", "CONFIG", "USER"), leo_ini("ADUANA.INI", "CONFIG", "PASS"));
}

void THttpsClient::SetCredentials(const std::string& user, const std::string& password) {
    curl_->user = user;
    curl_->password = password;
}

std::string THttpsClient::request(Method m, const std::string& url, const std::string* body, bool multipart,
                                  const std::string& fileName) {
    CURL* h = curl_->h;
    buffer_.clear();
    curl_->over = false;
    transportError_.clear();
    // Cleared so a failure that writes no message falls back to curl_easy_strerror in reason.
    curl_->error[0] = '\0';
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // What an earlier request set goes first; setting any body makes the request a POST, so GET is last.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (!curl_->user.empty() || !curl_->password.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, curl_->user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, curl_->password.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    } else {
        curl_easy_setopt(h, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(h, CURLOPT_PASSWORD, nullptr);
    }

    curl_slist* headers = nullptr;
    auto add = [&](const std::string& line) { headers = curl_slist_append(headers, line.c_str()); };
    add("Connection: Keep-Alive");
    // An empty Expect header stops libcurl from waiting for a 100 Continue before sending a body.
    add("Expect:");
    curl_mime* mime = nullptr;
    if (multipart) {
        mime = curl_mime_init(h);
        curl_mimepart* field = curl_mime_addpart(mime);
        curl_mime_name(field, "upload");
        curl_mime_data(field, "Upload", CURL_ZERO_TERMINATED);
        curl_mimepart* file = curl_mime_addpart(mime);
        curl_mime_name(file, "userfile");
        // The caller's body is the file content; the multipart path requires a non-null body.
        curl_mime_data(file, body->data(), body->size());
        curl_mime_filename(file, fileName.c_str());
        curl_mime_type(file, "application/octet-stream");
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
    } else if (body) {
        add(kContentType);
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl reads the body from the caller's string during perform, so that string must
        // outlive the call.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        // PUT is sent as a POST with its method name replaced; the reset above keeps it from
        // leaking into the next request.
        if (m == Method::Put) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
    }
    if (!SoapAction.empty()) add("SOAPAction: \"" + SoapAction + "\"");
    if (!Authorization.empty()) add("Authorization: " + Authorization);
    for (const auto& line : FHeaders) add(line);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(h);
    // The header list and form are freed right below, so the handle must stop pointing to them
    // first.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(headers);
    curl_mime_free(mime);
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        httpRes = static_cast<int>(status);
    } else if (curl_->over || rc == CURLE_FILESIZE_EXCEEDED) {
        transportError_ =
            "La respuesta del servidor pasó el límite de " + bytesText(curl_->limit) + "; se dejó de leer";
        buffer_.clear();
        httpRes = m == Method::Get ? 404 : 0;
    } else {
        transportError_ = reason(rc, curl_->error);
        long connect = 0;
        // The proxy's answer to the tunnel request: 401 or 407 means refused credentials, any
        // other 400 or higher a refused connection.
        curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connect);
        if (connect == 401 || connect == 407)
            transportError_ = "El proxy rechazó el usuario o la contraseña (" + transportError_ + ")";
        else if (connect >= 400)
            transportError_ = "El proxy no dio paso a la conexión (" + transportError_ + ")";
        httpRes = m == Method::Get ? 404 : 0;
    }
    // Handed over, not copied: a long body is held once.
    return std::move(buffer_);
}

std::string THttpsClient::Get(const std::string& AUrl) {
    return request(Method::Get, AUrl, nullptr);
}

std::string THttpsClient::Get(const std::string& AUrl, std::string& Ms) {
    Ms = request(Method::Get, AUrl, nullptr);
    return Ms;
}

std::istream& THttpsClient::GetStream(const std::string& AUrl) {
    // Resets the end-of-file flags left by reading the previous body before the new text is
    // loaded.
    stream_.clear();
    stream_.str(request(Method::Get, AUrl, nullptr));
    return stream_;
}

namespace {
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Line breaks go only between lines: {"a","b"} gives "a\r\nb", with none at the end.
        if (i) s += "\r\n";
        s += lines[i];
    }
    return s;
}
std::string readAll(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

std::string THttpsClient::Post(const std::string& AUrl, const std::string& Source) {
    return request(Method::Post, AUrl, &Source);
}

std::string THttpsClient::Post(const std::string& AUrl, std::istream& ASource) {
    const std::string body = readAll(ASource);
    return request(Method::Post, AUrl, &body);
}

std::string THttpsClient::Post(const std::string& AUrl, const std::vector<std::string>& ASource) {
    const std::string body = joined(ASource);
    return request(Method::Post, AUrl, &body);
}

std::string THttpsClient::Post(const TOAuth2AuthorizationServer* oauth2) {
    // Raised before any transfer, so httpRes and TransportError keep the previous request's
    // values.
    if (!oauth2) throw HttpsClientError("OAuth2 no puede ser null");
    const std::string body = oauth2->toStream();
    return request(Method::Post, oauth2->getTokenUri(), &body);
}

std::string THttpsClient::PostFile(const std::string& AUrl, const std::string& ASource,
                                   const std::string& FileName) {
    return request(Method::Post, AUrl, &ASource, true, FileName);
}

std::string THttpsClient::Put(const std::string& AUrl, const std::string& ASource) {
    return request(Method::Put, AUrl, &ASource);
}

std::string THttpsClient::Put(const std::string& AUrl, std::istream& ASource) {
    const std::string body = readAll(ASource);
    return request(Method::Put, AUrl, &body);
}

std::string THttpsClient::Put(const std::string& AUrl, const std::vector<std::string>& ASource) {
    const std::string body = joined(ASource);
    return request(Method::Put, AUrl, &body);
}

}  // namespace kalma
