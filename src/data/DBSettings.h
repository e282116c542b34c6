#pragma once
// Connection settings, read from the settings store with their defaults.
#include <cstddef>
#include <string>

namespace kalma {

// The password used when a connection is asked for with an empty one. Setting "Base/PasswordPorDefecto";
// empty by default, which leaves the data source's own stored password in effect.
std::string defaultDatabasePassword();

// Address of the remote data service. Setting "Base/ServicioDatos"; the path is "/ws/wsdata.exe".
std::string remoteDataServiceEndpoint();

// The remote data service the settings name ("Base/ServicioDatos"), or empty when they name none.
std::string namedDataService();

// The longest reply accepted from the remote data service, in bytes. Setting "Base/ServicioDatosMaximoMB"
// (whole megabytes); 128 MB when missing or not a positive number.
std::size_t remoteDataServiceReplyLimit();

// Whether the remote data service may be reached over plain http://, whose password crosses the network
// in the clear. Setting "Base/ServicioDatosPermiteHttp" = 1, for a trusted network; off by default.
bool remoteDataServiceAllowsHttp();

}  // namespace kalma
