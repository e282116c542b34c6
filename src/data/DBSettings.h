#pragma once
// Connection settings, read from the settings store with their defaults.
#include <string>

namespace kalma {

// The password used when a connection is asked for with an empty one. Setting "Base/PasswordPorDefecto";
// empty by default, which leaves the data source's own stored password in effect.
std::string defaultDatabasePassword();

// Address of the remote data service. Setting "Base/ServicioDatos"; the path is "/ws/wsdata.exe".
std::string remoteDataServiceEndpoint();

// The remote data service the settings name ("Base/ServicioDatos"), or empty when they name none.
std::string namedDataService();

}  // namespace kalma
