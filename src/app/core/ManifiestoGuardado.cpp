#include "app/core/ManifiestoGuardado.h"

#include <map>

#include "data/TImpQuery.h"

namespace kalma {
namespace {

void abro(TImpQuery& q, std::initializer_list<std::string> lineas) {
    q.Close();
    q.SQL().Clear();
    for (const auto& l : lineas) q.SQL().Add(l);
    q.Open();
}

// Shipment type names by code. A database without the catalog shows codes only.
std::map<int, std::string> tipos_envio(TImpQuery& q) {
    std::map<int, std::string> out;
    try {
        abro(q, {"select codigo, texto from TIPO_ENVIOS"});
        for (; !q.Eof(); q.Next())
            out[q.FieldByName("codigo").AsInteger()] = q.FieldByName("texto").AsString();
    } catch (const DatabaseError&) {
    }
    q.Close();
    return out;
}

}  // namespace

std::vector<int> doy_ids_manifiesto(TImpQuery& q, const std::string& numero, const std::string& fecha,
                                    std::optional<int> tipo) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("select id from manifiestos");
    q.SQL().Add("where numero_manif=" + q.StrQuoted(numero));
    if (!fecha.empty()) q.SQL().Add("and fecha=" + q.StrQuoted(fecha));
    if (tipo) q.SQL().Add("and tipo_manif=" + std::to_string(*tipo));
    q.SQL().Add("order by id");
    q.Open();
    std::vector<int> ids;
    for (; !q.Eof(); q.Next()) ids.push_back(q.FieldByName("id").AsInteger());
    q.Close();
    return ids;
}

std::optional<ManifiestoGuardado> cargo_manifiesto_guardado(TImpQuery& q, int idManif) {
    const std::string id = std::to_string(idManif);
    abro(q, {"select id, tipo_manif, numero_manif, fecha, transportista, partida, destino from manifiestos",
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
    abro(q, {"select id, numero, nombrecons, pesobruto, valorfob, tipoenvio from conocimientos",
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
