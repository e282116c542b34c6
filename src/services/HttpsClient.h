#pragma once
// The program's one HTTP client, over libcurl. Every request goes out with HTTP/1.1 and keep-alive, TLS 1.2
// or newer with the server's certificate and host name checked, the cookies the servers set, the proxy of
// the settings store and the extra headers of the client. Errors never escape a request: the caller gets
// the body received (empty when nothing came), the status in httpRes, and, when the request did not
// complete, TransportFailed() and the reason in TransportError().
//
// Settings (section "Https" of the program's settings): "ArchivoCA", a file of trusted certificates used
// instead of the system's; "SegundosConexion" (default 15) and "SegundosTotal" (default 120), the time
// allowed to connect and for the whole request. Proxy settings are the values HOST, PORT, AUTENTICATION,
// USER and PASS of Software\Quintaros\Proxy.
#include <cstddef>
#include <istream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalma {

// A proxy a host program imposes on every client; empty (no host) unless filled.
struct THttpsClientProxy {
    std::string Host;
    std::string user;
    std::string password;
    int Autentication = 0;  // 0 none, 1 basic, 2 digest, 3 NTLM
    int Port = 0;
};

// The process-wide proxy record.
THttpsClientProxy& httpsClientProxy();

// An authorization server whose token endpoint takes a posted request body.
class TOAuth2AuthorizationServer {
  public:
    virtual ~TOAuth2AuthorizationServer() = default;
    // The token request's body.
    virtual std::string toStream() const = 0;
    // The token endpoint's address.
    virtual std::string getTokenUri() const = 0;
};

// The error a request with a null authorization server raises.
class HttpsClientError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class THttpsClient {
  public:
    THttpsClient();
    ~THttpsClient();
    THttpsClient(const THttpsClient&) = delete;
    THttpsClient& operator=(const THttpsClient&) = delete;

    // Reads the proxy: the process-wide record when it names a host, else the settings store (writing
    // the missing values with their defaults).
    void seteo_proxy();
    // User and password for HTTP authentication from ADUANA.INI, section CONFIG, keys USER and PASS.
    void SetDnaPass();
    void SetCredentials(const std::string& user, const std::string& password);

    std::string Get(const std::string& AUrl);
    // Also copies the body into `Ms` (emptied first).
    std::string Get(const std::string& AUrl, std::string& Ms);
    // The body in a buffer the client owns, at its start; valid until the next GetStream.
    std::istream& GetStream(const std::string& AUrl);
    std::string Post(const std::string& AUrl, const std::string& Source);
    std::string Post(const std::string& AUrl, std::istream& ASource);
    // The lines joined with line breaks.
    std::string Post(const std::string& AUrl, const std::vector<std::string>& ASource);
    // Posts the token request to its endpoint; a null server raises HttpsClientError.
    std::string Post(const TOAuth2AuthorizationServer* oauth2);
    // A multipart form: the field upload=Upload and the data as the file part "userfile" named FileName.
    std::string PostFile(const std::string& AUrl, const std::string& ASource, const std::string& FileName);
    std::string Put(const std::string& AUrl, const std::string& ASource);
    std::string Put(const std::string& AUrl, std::istream& ASource);
    std::string Put(const std::string& AUrl, const std::vector<std::string>& ASource);

    // The longest body a request accepts, in bytes (0, the default: no limit). Past it the transfer stops,
    // the body is dropped and TransportError() names the limit.
    void LimiteRespuesta(std::size_t bytes);

    // Complete header lines ("Name: value") added to every request.
    std::vector<std::string>& Headers() { return FHeaders; }

    // Status of the last request that got an answer. A GET that got none sets 404; another request that
    // got none sets 0.
    int httpRes = 0;
    std::string SoapAction;
    std::string Authorization;

    // Whether the last request failed before a complete answer came (no connection, refused certificate,
    // time-out, proxy refusal) and why, in Spanish with the transport's own text.
    bool TransportFailed() const { return !transportError_.empty(); }
    const std::string& TransportError() const { return transportError_; }

    // Whether the proxy is in use, and where (for the caller's information; never the password).
    bool ProxyOn() const { return proxyOn_; }
    const std::string& ProxyHost() const { return proxyHost_; }

  private:
    enum class Method { Get, Post, Put };
    std::string request(Method m, const std::string& url, const std::string* body, bool multipart = false,
                        const std::string& fileName = {});
    void setProxy(const std::string& host, int port, const std::string& user, const std::string& pass,
                  int auth);

    struct Curl;
    std::unique_ptr<Curl> curl_;
    std::vector<std::string> FHeaders;
    std::string buffer_;  // the body of the response being received
    std::istringstream stream_;
    std::string transportError_;
    bool proxyOn_ = false;
    std::string proxyHost_;
};

}  // namespace kalma
