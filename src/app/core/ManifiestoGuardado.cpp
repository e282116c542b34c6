#include "app/core/ManifiestoGuardado.h"

#include <map>

#include "catalogs/Consultas.h"
#include "data/TImpQuery.h"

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
    std::vector<std::string> lineas{"select id from manifiestos",
                                    "where numero_manif=" + q.StrQuoted(numero)};
    if (!fecha.empty()) lineas.push_back("and fecha=" + q.StrQuoted(fecha));
    if (tipo) lineas.push_back("and tipo_manif=" + std::to_string(*tipo));
    lineas.push_back("order by id");
    return consultas::enteros(q, lineas, "id");
}

std::optional<ManifiestoGuardado> cargo_manifiesto_guardado(TImpQuery& q, int idManif) {
    const std::string id = std::to_string(idManif);
    q.Abro({"select id, tipo_manif, numero_manif, fecha, transportista, partida, destino from manifiestos",
            "where id=" + id});
    if (q.Eof()) {
        q.Close();
        return std::nullopt;
    }
    ManifiestoGuardado m;
    m.id = q.FieldByName("id").AsInteger();
    m.tipo = q.FieldByName("tipo_manif").AsInteger();
    m.numero = q.FieldByName("numero_manif").AsString();
    m.fecha = q.FieldByName("fecha").AsString();
    m.transportista = q.FieldByName("transportista").AsString();
    m.partida = q.FieldByName("partida").AsString();
    m.destino = q.FieldByName("destino").AsString();
    q.Abro({"select id, numero, nombrecons, pesobruto, valorfob, tipoenvio from conocimientos",
            "where manifiesto=" + id, "order by id"});
    for (; !q.Eof(); q.Next())
        m.conocimientos.push_back({q.FieldByName("id").AsInteger(),
                                   q.FieldByName("numero").AsString(),
                                   q.FieldByName("nombrecons").AsString(),
                                   q.FieldByName("pesobruto").AsFloat(),
                                   q.FieldByName("valorfob").AsFloat(),
                                   q.FieldByName("tipoenvio").AsInteger(),
                                   {}});
    q.Close();
    const auto nombres = tipos_envio(q);
    for (auto& c : m.conocimientos)
        if (auto it = nombres.find(c.tipoEnvio); it != nombres.end()) c.tipoEnvioTexto = it->second;
    return m;
}

}  // namespace kalma
