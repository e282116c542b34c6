#include "app/core/ManifiestoGuardado.h"

#include <map>

#include "data/TImpQuery.h"
#include "records/Manifiesto.h"

namespace kalma {
namespace {

// Shipment type names by code. A database without the catalog shows codes only; any other failure (a lost
// connection, a lock) is the caller's to report.
std::map<int, std::string> tipos_envio(TImpQuery& q) {
    std::map<int, std::string> out;
    try {
        q.Abro({"select codigo, texto from TIPO_ENVIOS"});
        for (; !q.Eof(); q.Next())
            out[q.FieldByName("codigo").AsInteger()] = q.FieldByName("texto").AsString();
    } catch (const DatabaseError& e) {
        q.Close();
        if (!e.isMissingObject()) throw;
        return {};
    }
    q.Close();
    return out;
}

}  // namespace

std::vector<int> doy_ids_manifiesto(TImpQuery& q, const std::string& numero, const std::string& fecha,
                                    std::optional<int> tipo) {
    return T_manifiesto(q.Database).doy_ids(numero, fecha, tipo);
}

std::optional<ManifiestoGuardado> cargo_manifiesto_guardado(TImpQuery& q, int idManif) {
    // Only the columns shown: a broker's table may hold no more.
    static const Seleccion kManifiesto = tabla_manifiestos().seleccion(
        {"id", "tipo_manif", "numero_manif", "fecha", "transportista", "partida", "destino"});
    static const Seleccion kConocimiento =
        tabla_conocimientos().seleccion({"id", "numero", "nombrecons", "PesoBruto", "ValorFOB", "TipoEnvio"});
    T_manifiesto r(q.Database);
    if (!r.cargo(idManif, kManifiesto)) return std::nullopt;
    ManifiestoGuardado m;
    m.id = r.id;
    m.tipo = r.tipo_manif;
    m.numero = r.numero_manif;
    m.fecha = r.arribo == 0 ? std::string() : FormatDateTime("yyyyMMdd", r.arribo);
    m.transportista = r.RUCTransp;
    m.partida = r.partida;
    m.destino = r.destino;
    for (const FilaConocimiento& c : r.conocimientos(idManif, kConocimiento))
        m.conocimientos.push_back({c.id, c.numero, c.NombreCons, c.PesoBruto, c.ValorFOB, c.TipoEnvio, {}});
    const auto nombres = tipos_envio(q);
    for (auto& c : m.conocimientos)
        if (auto it = nombres.find(c.tipoEnvio); it != nombres.end()) c.tipoEnvioTexto = it->second;
    return m;
}

}  // namespace kalma
