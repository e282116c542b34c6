/*
 * Reads the connection settings from section "Base" through leo_ini and puts a fallback in place
 * of any missing or unusable value.
 */
#include "data/DBSettings.h"

#include <charconv>

#include "services/Settings.h"

namespace kalma {

std::string defaultDatabasePassword() {
    return leo_ini("", "Base", "PasswordPorDefecto");
}

std::string namedDataService() {
    return leo_ini("", "Base", "ServicioDatos");
}

std::string remoteDataServiceEndpoint() {
    std::string v = namedDataService();
    return v.empty() ? std::string("https://localhost/ws/wsdata.exe") : v;
}

std::size_t remoteDataServiceReplyLimit() {
    constexpr std::size_t kMB = 1024 * 1024;
    const std::string text = leo_ini("", "Base", "ServicioDatosMaximoMB");
    std::size_t mb = 0;
    // The whole text must be a decimal number: "256" gives 268435456 bytes, while "256MB", "0", ""
    // or anything above 1048576 falls back to 128 MB.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mb);
    const bool valid = ec == std::errc() && end == text.data() + text.size() && mb > 0 && mb <= (1u << 20);
    return (valid ? mb : 128) * kMB;
}

bool remoteDataServiceAllowsHttp() {
    // Only the exact text "1" enables http, so "true" or "si" leaves it off.
    return leo_ini("", "Base", "ServicioDatosPermiteHttp") == "1";
}

}  // namespace kalma
