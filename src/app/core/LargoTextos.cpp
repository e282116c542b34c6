/*
 * Lists every text wider than its column, as the table descriptions give the widths: first the
 * manifest fields and the master, then, for each checked guide in order, its bill fields, goods
 * lines and payments. agrego stamps each found text with its guide's bill number and index before
 * adding it to the list.
 */
#include "app/core/LargoTextos.h"

#include "app/core/Guias.h"
#include "records/Conocimiento.h"
#include "records/Manifiesto.h"

namespace kalma {
namespace {

// Manifest-level texts get an empty bill number and index -1, which tells them apart from any
// guide's.
void agrego(std::vector<TextoLargo>& out, std::vector<TextoLargo> textos, const std::string& conocimiento,
            int indice) {
    for (TextoLargo& t : textos) {
        t.Conocimiento = conocimiento;
        t.indice = indice;
        out.push_back(std::move(t));
    }
}

}  // namespace

std::vector<TextoLargo> campos_largos(const CamposManifiesto& campos) {
    std::vector<TextoLargo> out;
    FilaManifiesto m;
    como_manifiesto(campos, m);
    // Static, so the column selection is built once, on the first call.
    static const Seleccion kManifiesto =
        tabla_manifiestos().seleccion({"numero_manif", "transportista", "partida", "destino"});
    agrego(out, tabla_manifiestos().textos_largos(m, kManifiesto), {}, -1);
    // The master is the same for every guide: it is named once, with the manifest's fields.
    static const Seleccion kMaster = tabla_conocimientos().seleccion({"master"});
    // Only the master is set, and kMaster limits the check to that one column.
    FilaConocimiento d;
    d.master = campos.master;
    agrego(out, tabla_conocimientos().textos_largos(d, kMaster), {}, -1);
    return out;
}

std::vector<TextoLargo> textos_largos(const TGuias& guias, const std::vector<bool>& marcadas,
                                      const CamposManifiesto& campos) {
    std::vector<TextoLargo> out = campos_largos(campos);
    FilaConocimiento d;

    T_mercaderias mercaderias(nullptr);
    T_pagos pagos(nullptr);
    for (int i = 0; i < guias.Count(); ++i) {
        // `marcadas` is read by guide position, so it needs at least guias.Count() entries.
        if (!marcadas[static_cast<std::size_t>(i)]) continue;
        const TGuia& g = guias.Get_item(i);
        // Reset so that no field of the previous guide's bill is checked again under this guide.
        d = FilaConocimiento{};
        g.como_conocimiento(d, 0, std::string());
        g.como_lineas(mercaderias, pagos);
        agrego(out, tabla_conocimientos().textos_largos(d), g.Conocimiento, i);
        agrego(out, mercaderias.textos_largos(), g.Conocimiento, i);
        agrego(out, pagos.textos_largos(), g.Conocimiento, i);
    }
    return out;
}

}  // namespace kalma
