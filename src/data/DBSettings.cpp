#include "data/DBSettings.h"

#include <cstdlib>

namespace kalma {

std::string defaultDatabasePassword() {
    if (const char* v = std::getenv("KALMA_DB_PASSWORD")) return v;
    return {};
}

std::string remoteDataServiceEndpoint() {
    if (const char* v = std::getenv("KALMA_SERVICIO_DATOS")) return v;
    return "http://localhost/ws/wsdata.exe";
}

}  // namespace kalma
