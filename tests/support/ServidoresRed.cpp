/*
 * Reads the ports of the test servers from the environment and gives each test a settings folder
 * of its own for the length of its scope.
 */
#include "support/ServidoresRed.h"

#include <cstdlib>

#include "services/Settings.h"

namespace kalma::test {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool netServersUp() {
    return !env("KALMA_TEST_HTTPS_PORT").empty() && !env("KALMA_TEST_PROXY_PORT").empty();
}

std::string httpsUrl(const std::string& listener, const std::string& path) {
    std::string var = "KALMA_TEST_HTTPS_PORT";
    // Any other listener name, "principal" included, uses the main port; an unset variable leaves
    // the port empty in the URL.
    if (listener == "otro_nombre") var = "KALMA_TEST_HTTPS_OTRO_NOMBRE_PORT";
    if (listener == "propio") var = "KALMA_TEST_HTTPS_PROPIO_PORT";
    if (listener == "tls11") var = "KALMA_TEST_HTTPS_TLS11_PORT";
    return "https://127.0.0.1:" + env(var.c_str()) + path;
}

OwnSettings::OwnSettings(bool trustTestCa) {
    // had_ tells an unset variable from an empty one, so the destructor can unset it again.
    if (const char* x = std::getenv("XDG_CONFIG_HOME")) {
        had_ = true;
        saved_ = x;
    }
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    // The setting is written after XDG_CONFIG_HOME is redirected, so it lands in the fresh folder.
    if (trustTestCa) grabo_ini("", "Https", "ArchivoCA", env("KALMA_TEST_HTTPS_CA"));
}

OwnSettings::~OwnSettings() {
    if (had_)
        setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace kalma::test
