#include "data/DBSettings.h"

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

}  // namespace kalma
