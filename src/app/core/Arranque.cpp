#include "app/core/Arranque.h"

#include "data/DBSettings.h"
#include "services/Utilidades.h"

namespace kalma {

std::string alias_de_argumentos(const std::vector<std::string>& args) {
    std::string alias = kAliasPorDefecto;
    for (const auto& arg : args) {
        if (arg.empty()) break;
        const std::string up = mayusculas_ascii(arg);
        if (doy_pieza(up, 1, '=', true) == "/ALIAS") alias = doy_pieza(up, 2, '=', true);
    }
    return alias;
}

bool conecto_base(DBConn& db, const std::string& alias) {
    TDBParameters p;
    p.Alias = alias;
    p.Username = "sysdba";
    p.Password = defaultDatabasePassword();
    return db.Connect(p);
}

}  // namespace kalma
