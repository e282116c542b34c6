/*
 * Drives THttpsClient against local HTTPS test servers and skips every test when those servers are
 * not up. An echo endpoint answers with the method, the headers in order and the body as JSON;
 * Echo parses that answer so each test can check exactly what the client sent. Other endpoints
 * answer with a chosen status, a cookie, a delay or an authentication demand. Most tests reuse one
 * client across requests to show that status, body and failure state from one request never leak
 * into the next. Proxy and credential settings are written to the settings store or to the
 * process-wide override before the client reads them.
 */
#include "services/HttpsClient.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <functional>
#include <sstream>

#include "services/Settings.h"
#include "support/ServidoresRed.h"

using namespace kalma;
using namespace kalma::test;

namespace {

class Https : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip happens before OwnSettings is created, so a skipped test touches no settings.
        if (!netServersUp()) GTEST_SKIP() << "./test no levantó los servidores HTTPS";
        settings = std::make_unique<OwnSettings>();
    }
    std::unique_ptr<OwnSettings> settings;
};

// What the echo endpoint saw: method, headers in order, body.
struct Echo {
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    explicit Echo(const std::string& json) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
        method = o["method"].toString().toStdString();
        // Each header arrives as a two-element [name, value] array, kept in the order the server
        // saw.
        for (const auto& h : o["headers"].toArray())
            headers.emplace_back(h.toArray()[0].toString().toStdString(),
                                 h.toArray()[1].toString().toStdString());
        // toLatin1 turns each code point back into one byte, so a body sent as ISO-8859-1 compares
        // equal to the original bytes.
        body = o["body"].toString().toLatin1().toStdString();
    }
    // Names are matched ignoring case. An absent header yields "<ninguna>", so absence can be
    // compared like any other value, as the cookie test does.
    std::string header(const std::string& name) const {
        for (const auto& [k, v] : headers)
            if (QString::fromStdString(k).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                return v;
        return "<ninguna>";
    }
    // Unlike header(), this matches names exactly and answers -1 when the header is absent.
    int position(const std::string& name) const {
        for (size_t i = 0; i < headers.size(); ++i)
            if (headers[i].first == name) return static_cast<int>(i);
        return -1;
    }
};

}  // namespace

TEST_F(Https, EveryMethodCarriesItsBodyHeadersAndStatus) {
    THttpsClient c;
    c.SoapAction = "urn:x";
    c.Authorization = "Basic dG9rZW4=";
    // Extra lines are added in "Name: value" form to the list Headers() returns.
    c.Headers().push_back("X-Kalma: uno");
    c.Headers().push_back("X-Otra: dos");

    Echo get(c.Get(httpsUrl("principal", "/eco")));
    EXPECT_EQ(c.httpRes, 200);
    EXPECT_FALSE(c.TransportFailed());
    EXPECT_EQ(get.method, "GET");
    // Keep-Alive is sent although the test never asked for it.
    EXPECT_EQ(get.header("Connection"), "Keep-Alive");
    // The client wraps the SOAP action in double quotes.
    EXPECT_EQ(get.header("SOAPAction"), "\"urn:x\"");
    EXPECT_EQ(get.header("Authorization"), "Basic dG9rZW4=");
    // SOAP action, then authorization, then the client's own lines in their order.
    EXPECT_LT(get.position("SOAPAction"), get.position("Authorization"));
    EXPECT_LT(get.position("Authorization"), get.position("X-Kalma"));
    EXPECT_LT(get.position("X-Kalma"), get.position("X-Otra"));

    // The explicit length keeps the embedded NUL, where a C string would end.
    const std::string latin = std::string("a\xF1o <x> \0 fin", 12);
    struct Case {
        std::string name;
        std::function<std::string()> call;
        std::string method, body;
    } cases[] = {
        {"post texto", [&] { return c.Post(httpsUrl("principal", "/eco"), latin); }, "POST", latin},
        {"post lineas",
         [&] {
             // Lines are joined with CRLF and get no trailing one: {"a", "b"} is sent as "a\r\nb".
             return c.Post(httpsUrl("principal", "/eco"), std::vector<std::string>{"a", "b"});
         },
         "POST", "a\r\nb"},
        {"post flujo",
         [&] {
             std::istringstream in("flujo");
             // The stream is read to its end and sent as the body.
             return c.Post(httpsUrl("principal", "/eco"), in);
         },
         "POST", "flujo"},
        {"put texto", [&] { return c.Put(httpsUrl("principal", "/eco"), std::string("poner")); }, "PUT",
         "poner"},
        {"put lineas",
         [&] {
             return c.Put(httpsUrl("principal", "/eco"), std::vector<std::string>{"x", "y"});
         },
         "PUT", "x\r\ny"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Echo e(k.call());
        EXPECT_EQ(c.httpRes, 200);
        EXPECT_EQ(e.method, k.method);
        EXPECT_EQ(e.body, k.body);
        // Every form of body is declared as ISO-8859-1 XML, whatever its content.
        EXPECT_EQ(e.header("Content-Type"), "text/xml;charset=ISO-8859-1");
        EXPECT_EQ(e.header("SOAPAction"), "\"urn:x\"");
    }

    // A status that is not success comes with its body, and it is not a transport failure.
    EXPECT_EQ(c.Get(httpsUrl("principal", "/estado?c=500")), "estado 500");
    EXPECT_EQ(c.httpRes, 500);
    EXPECT_FALSE(c.TransportFailed());
    // A shorter body after a longer one is only the shorter one, in every form.
    std::string ms = "viejo contenido largo";
    EXPECT_EQ(c.Get(httpsUrl("principal", "/estado?c=201"), ms), "estado 201");
    EXPECT_EQ(ms, "estado 201");
    std::istream& in = c.GetStream(httpsUrl("principal", "/estado?c=202"));
    // The stream is drained to its end; it must hold only this answer's body.
    std::string fromStream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fromStream, "estado 202");
}

TEST_F(Https, CookiesAreKeptBetweenRequestsOfOneClient) {
    THttpsClient c;
    // The endpoint sets a session cookie from `v`. The same client sends it back on later GET and
    // POST requests, while a second client starts without it.
    c.Get(httpsUrl("principal", "/galleta?v=abc123"));
    EXPECT_EQ(Echo(c.Get(httpsUrl("principal", "/eco"))).header("Cookie"), "sesion=abc123");
    EXPECT_EQ(Echo(c.Post(httpsUrl("principal", "/eco"), std::string("x"))).header("Cookie"),
              "sesion=abc123");
    THttpsClient other;
    EXPECT_EQ(Echo(other.Get(httpsUrl("principal", "/eco"))).header("Cookie"), "<ninguna>");
}

TEST_F(Https, PostFileSendsAMultipartForm) {
    THttpsClient c;
    // The 13 bytes include a NUL and 0xFF, so the upload is checked as binary data.
    const std::string data("PK\x03\x04\0binario\xFF", 13);
    Echo e(c.PostFile(httpsUrl("principal", "/eco"), data, "manifiesto.xlsx"));
    EXPECT_EQ(c.httpRes, 200);
    EXPECT_EQ(e.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    // The form carries an "upload" field with the value "Upload" and a "userfile" part named after
    // the given file.
    EXPECT_NE(e.body.find("name=\"upload\"\r\n\r\nUpload\r\n"), std::string::npos) << e.body;
    EXPECT_NE(e.body.find("name=\"userfile\"; filename=\"manifiesto.xlsx\""), std::string::npos) << e.body;
    // The file's bytes must appear intact between the part's blank line and the next boundary.
    EXPECT_NE(e.body.find("\r\n\r\n" + data + "\r\n--"), std::string::npos);
}

// Failures of the transport are told apart from answers: the body is empty, GET gives 404 and the other
// requests 0 (never the previous request's 200), and the reason is given.
TEST_F(Https, UntrustedServersAndUnreachableHostsAreFailuresWithAReason) {
    struct Case {
        const char* name;
        std::string url;
        const char* reason;
    } cases[] = {
        {"certificado propio", httpsUrl("propio", "/eco"), "no es de confianza"},
        {"otro nombre", httpsUrl("otro_nombre", "/eco"), "no es de confianza"},
        {"puerto cerrado", "https://127.0.0.1:1/eco", "No se pudo conectar"},
    };
    THttpsClient c;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A successful request before each failing one sets the status to 200, so a status left
        // over from it would show.
        EXPECT_EQ(c.Get(httpsUrl("principal", "/eco")).empty(), false);
        EXPECT_EQ(c.httpRes, 200);
        EXPECT_EQ(c.Get(k.url), "");
        EXPECT_EQ(c.httpRes, 404);
        EXPECT_TRUE(c.TransportFailed());
        EXPECT_NE(c.TransportError().find(k.reason), std::string::npos) << c.TransportError();
        // Another success before the POST makes sure its 0 is not the 404 left by the failed GET.
        c.Get(httpsUrl("principal", "/eco"));
        EXPECT_EQ(c.Post(k.url, std::string("x")), "");
        EXPECT_EQ(c.httpRes, 0);
        EXPECT_TRUE(c.TransportFailed());
    }
    // The test CA is trusted only because the settings name it: the system's store does not know it.
    OwnSettings systemStore(false);
    THttpsClient plain;
    EXPECT_EQ(plain.Get(httpsUrl("principal", "/eco")), "");
    EXPECT_TRUE(plain.TransportFailed());
}

TEST_F(Https, Tls11IsRefused) {
    // The server does speak TLS 1.1: a client that allows it gets an answer.
    CURL* h = curl_easy_init();
    std::string body;
    const std::string url = httpsUrl("tls11", "/estado?c=200");
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(
        h, CURLOPT_SSLVERSION,
        static_cast<long>(CURL_SSLVERSION_TLSv1_1) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1));
    curl_easy_setopt(h, CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
    const std::string ca = env("KALMA_TEST_HTTPS_CA");
    curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(
        h, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
            static_cast<std::string*>(u)->append(d, s * n);
            // Returning s * n tells libcurl every byte was taken; any smaller count would abort
            // the transfer.
            return s * n;
        });
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(h), CURLE_OK);
    curl_easy_cleanup(h);
    EXPECT_EQ(body, "estado 200");

    THttpsClient c;
    // The same URL through THttpsClient fails, and the reason mentions TLS 1.2.
    EXPECT_EQ(c.Get(url), "");
    EXPECT_TRUE(c.TransportFailed());
    EXPECT_NE(c.TransportError().find("TLS 1.2"), std::string::npos) << c.TransportError();
}

TEST_F(Https, ASlowServerEndsInATimeOut) {
    // The one-second total limit is written before the client is built, and /lento is asked to
    // take longer than that.
    grabo_ini("", "Https", "SegundosTotal", "1");
    THttpsClient c;
    EXPECT_EQ(c.Get(httpsUrl("principal", "/lento?s=4")), "");
    EXPECT_TRUE(c.TransportFailed());
    EXPECT_NE(c.TransportError().find("no respondió a tiempo"), std::string::npos) << c.TransportError();
    // The client is still usable.
    EXPECT_EQ(c.Get(httpsUrl("principal", "/estado?c=200")), "estado 200");
}

TEST_F(Https, ProxyFromTheSettingsStoreWithBasicAuthentication) {
    const std::string key = "Software\\Quintaros\\Proxy";
    {
        // A first run writes the five values with their defaults and uses no proxy.
        THttpsClient c;
        EXPECT_FALSE(c.ProxyOn());
        // Building a client with no proxy values writes the defaults: empty HOST, USER and PASS,
        // and "0" for PORT and AUTENTICATION.
        for (const char* v : {"HOST", "USER", "PASS"}) EXPECT_EQ(registro_leo(key, v), std::string()) << v;
        for (const char* v : {"PORT", "AUTENTICATION"})
            EXPECT_EQ(registro_leo(key, v), std::string("0")) << v;
    }
    const std::string password = env("KALMA_TEST_PROXY_PASSWORD");
    registro_grabo(key, "HOST", "127.0.0.1");
    registro_grabo(key, "PORT", env("KALMA_TEST_PROXY_PORT"));
    registro_grabo(key, "AUTENTICATION", "1");
    registro_grabo(key, "USER", env("KALMA_TEST_PROXY_USER"));
    // With a wrong password the failure must mention the proxy but never repeat the password.
    registro_grabo(key, "PASS", "equivocada");
    {
        THttpsClient c;
        EXPECT_TRUE(c.ProxyOn());
        EXPECT_EQ(c.Get(httpsUrl("principal", "/estado?c=200")), "");
        EXPECT_TRUE(c.TransportFailed());
        EXPECT_NE(c.TransportError().find("proxy"), std::string::npos) << c.TransportError();
        EXPECT_EQ(c.TransportError().find("equivocada"), std::string::npos);
    }
    registro_grabo(key, "PASS", password);
    // Reads the proxy's whole log and measures it; growth after a request shows the tunnel went
    // through the proxy.
    const auto logSize = [] {
        std::ifstream log(env("KALMA_TEST_PROXY_LOG"));
        return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()).size();
    };
    const size_t before = logSize();
    THttpsClient c;
    EXPECT_EQ(c.Get(httpsUrl("principal", "/estado?c=200")), "estado 200");
    EXPECT_GT(logSize(), before);  // the proxy saw the tunnel
    // A proxy the host program imposes wins over the settings.
    httpsClientProxy() = {"127.0.0.1", env("KALMA_TEST_PROXY_USER"), "otra-mal", 1,
                          std::stoi(env("KALMA_TEST_PROXY_PORT"))};
    c.seteo_proxy();
    EXPECT_EQ(c.Get(httpsUrl("principal", "/estado?c=200")), "");
    httpsClientProxy().password = password;
    c.seteo_proxy();
    EXPECT_EQ(c.Get(httpsUrl("principal", "/estado?c=200")), "estado 200");
    // Cleared so the override cannot reach any later test.
    httpsClientProxy() = {};
}

TEST_F(Https, CustomsCredentialsAuthenticateTheRequests) {
    THttpsClient c;
    // Without credentials the endpoint answers 401 with "no". SetDnaPass reads USER and PASS from
    // the CONFIG section of ADUANA.INI, and the same client then gets in.
    EXPECT_EQ(c.Get(httpsUrl("principal", "/protegido")), "no");
    EXPECT_EQ(c.httpRes, 401);
    grabo_ini("ADUANA.INI", "CONFIG", "USER", env("KALMA_TEST_HTTP_USER"));
    grabo_ini("ADUANA.INI", "CONFIG", "PASS", env("KALMA_TEST_HTTP_PASSWORD"));
    c.SetDnaPass();
    EXPECT_EQ(c.Get(httpsUrl("principal", "/protegido")), "adentro");
    EXPECT_EQ(c.httpRes, 200);
}

TEST_F(Https, OAuth2TokenRequest) {
    // A stub server that supplies the body and the token URI. Post sends that body to that URI,
    // here the echo endpoint.
    struct Servidor : TOAuth2AuthorizationServer {
        std::string toStream() const override { return "grant_type=client_credentials"; }
        std::string getTokenUri() const override { return httpsUrl("principal", "/eco"); }
    } server;
    THttpsClient c;
    Echo e(c.Post(&server));
    EXPECT_EQ(e.method, "POST");
    EXPECT_EQ(e.body, "grant_type=client_credentials");
    try {
        // The cast picks the OAuth2 overload for the null pointer. The call throws
        // HttpsClientError, so reaching FAIL() means no exception was thrown.
        c.Post(static_cast<const TOAuth2AuthorizationServer*>(nullptr));
        FAIL();
    } catch (const HttpsClientError& err) {
        EXPECT_STREQ(err.what(), "OAuth2 no puede ser null");
    }
}
