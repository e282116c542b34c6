/*
 * Answers card-type and issuer questions by running two-line statements through one query object.
 * Each answer is kept in respuestas_ under its statement text, including the answer that no row
 * came back, so a repeated lookup never reaches the database and a changed table is seen only
 * after olvido(). Combo fills read the table every time and keep nothing.
 */
#include "catalogs/TipoPagos.h"

#include "catalogs/Consultas.h"
#include "data/TImpQuery.h"

namespace kalma {

T_tipo_pagos::T_tipo_pagos(DBConn* db) : cons(std::make_unique<TImpQuery>(db, true)) {}

T_tipo_pagos::~T_tipo_pagos() = default;

// The reference points into respuestas_ and stays valid until olvido() clears the map; every
// caller copies it out at once with value_or or has_value.
const std::optional<std::string>& T_tipo_pagos::valor(const std::string& sql, const std::string& campo) {
    if (auto it = respuestas_.find(sql); it != respuestas_.end()) return it->second;
    std::optional<std::string> r;
    // The statement is split at its first line break into the two lines that consultas::hay_fila
    // takes; each caller here puts exactly one break, before the where clause.
    const size_t corte = sql.find('\n');
    if (consultas::hay_fila(*cons, {sql.substr(0, corte), sql.substr(corte + 1)}))
        r = cons->FieldByName(campo).AsString();
    // Closed whether or not a row came back, so the shared query is free for the next statement.
    cons->Close();
    return respuestas_.emplace(sql, std::move(r)).first->second;
}

void T_tipo_pagos::lleno(ComboModel& combo, const std::string& tabla, bool muestroDescripcion) {
    combo.clear();
    cons->Abro(
        {std::string(muestroDescripcion || tabla == "EMISORES_TARJETAS" ? "select descripcion,codigo from "
                                                                        : "select codigo from ") +
             tabla,
         "order by codigo"});
    for (; !cons->Eof(); cons->Next()) {
        std::string codigo = cons->FieldByName("codigo").AsString();
        // The item's text is the description or the code, and its data is always the code as text.
        combo.add(muestroDescripcion ? cons->FieldByName("descripcion").AsString() : codigo, 0, codigo);
    }
    cons->Close();
}

void T_tipo_pagos::cargo_combo(ComboModel& combo) {
    lleno(combo, "TIPOS_TARJETAS", true);
}

void T_tipo_pagos::cargo_combo_codigo(ComboModel& combo) {
    lleno(combo, "TIPOS_TARJETAS", false);
}

void T_tipo_pagos::cargo_combo_codigo_emisores(ComboModel& combo) {
    lleno(combo, "EMISORES_TARJETAS", true);
}

void T_tipo_pagos::cargo_combo_emisores(ComboModel& combo) {
    lleno(combo, "EMISORES_TARJETAS", false);
}

std::string T_tipo_pagos::doy_nombre_tipo_pago(const std::string& tipo) {
    return valor("select descripcion from TIPOS_TARJETAS\nwhere codigo=" + cons->StrQuoted(tipo),
                 "descripcion")
        .value_or("");
}

std::string T_tipo_pagos::doy_nombre_emisor(const std::string& tipo) {
    return valor("select descripcion from EMISORES_TARJETAS\nwhere codigo=" + cons->StrQuoted(tipo),
                 "descripcion")
        .value_or("");
}

std::string T_tipo_pagos::doy_codigo_emisor(const std::string& nombre) {
    return valor("select codigo from EMISORES_TARJETAS\nwhere descripcion=" + cons->StrQuoted(nombre),
                 "codigo")
        .value_or("");
}

bool T_tipo_pagos::existe_tipo_tarjeta(const std::string& codigo) {
    return valor("select codigo from TIPOS_TARJETAS\nwhere codigo = " + cons->StrQuoted(codigo), "codigo")
        .has_value();
}

bool T_tipo_pagos::existe_codigo(const std::string& codigo) {
    return valor("select codigo from EMISORES_TARJETAS\nwhere codigo = " + cons->StrQuoted(codigo), "codigo")
        .has_value();
}

}  // namespace kalma
