#pragma once
// The HTTPS servers and the proxy that ./test starts on loopback (scripts/test-servers.sh), and a settings
// store of each test's own, so that settings written by one test never reach another.
#include <string>

#include "support/TestDatabase.h"

namespace kalma::test {

// The value of an environment variable ./test exports; empty when missing.
std::string env(const char* name);

// Whether ./test started the HTTPS servers and the proxy.
bool netServersUp();

// https://127.0.0.1:<port of the listener>/ + path; listeners: "principal", "otro_nombre", "propio",
// "tls11".
std::string httpsUrl(const std::string& listener, const std::string& path);

// Points XDG_CONFIG_HOME at a fresh folder for the scope, with the test CA as the trusted certificates
// (unless `trustTestCa` is false); the previous value comes back at the end.
class OwnSettings {
  public:
    explicit OwnSettings(bool trustTestCa = true);
    ~OwnSettings();
    OwnSettings(const OwnSettings&) = delete;
    OwnSettings& operator=(const OwnSettings&) = delete;

  private:
    TempDir dir_;
    std::string saved_;
    bool had_ = false;
};

}  // namespace kalma::test
