#pragma once
// A stored manifest with its bills, read back from the courier database (what an import left there).
#include <optional>
#include <string>
#include <vector>

namespace kalma {

class TImpQuery;

struct ConocimientoGuardado {
    int id = 0;
    std::string numero;
    std::string consignatario;
    double peso = 0;
    double valor = 0;
    int tipoEnvio = 0;
    std::string tipoEnvioTexto;  // the shipment type's name; empty when the catalog does not know it
};

struct ManifiestoGuardado {
    int id = 0;
    int tipo = 0;
    std::string numero;
    std::string fecha;  // yyyyMMdd
    std::string transportista;
    std::string partida;
    std::string destino;
    std::vector<ConocimientoGuardado> conocimientos;  // in id order
};

// The ids of the manifests with this number, lowest first; only those of date `fecha` (yyyyMMdd) and
// type `tipo` when given.
std::vector<int> doy_ids_manifiesto(TImpQuery& q, const std::string& numero, const std::string& fecha = "",
                                    std::optional<int> tipo = std::nullopt);

// The manifest with this id and its bills; nothing when there is no such manifest.
std::optional<ManifiestoGuardado> cargo_manifiesto_guardado(TImpQuery& q, int idManif);

}  // namespace kalma
