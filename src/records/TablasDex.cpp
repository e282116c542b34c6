/*
 * Describes the messages table and turns a table's column descriptions into the SQL that creates
 * it. sentencias_de writes one create table statement, with column types chosen per TipoColumna
 * and the dialect, followed by a unique index over the key columns. completo_tablas_dex pairs each
 * of the four table names with a generator of its statements. It asks creo_tabla_entera to run
 * them only for the tables that existe_tabla does not find.
 */
#include "records/TablasDex.h"

#include "data/DBConn.h"
#include "data/TablaNueva.h"
#include "records/Dex.h"

namespace kalma {

const Tabla<T_MensajeDex>& tabla_mensajes_dex() {
    using F = T_MensajeDex;
    static constexpr Columna<F> kColumnas[] = {entero("codigo", &F::codigo, kClave),
                                               texto("fecha", &F::fecha, 20, 0, "el momento del mensaje")};
    static constexpr Tabla<F> kTabla("DEX00004", kColumnas);
    return kTabla;
}

std::vector<std::string> sentencias_de(const char* tabla, std::span<const DatosColumna* const> columnas,
                                       const std::string& nombre, const Dialect& d) {
    std::string s = "create table " + nombre + " (";
    std::string claves;
    for (const DatosColumna* c : columnas) {
        // Before the first column s still ends in '(', so the separator goes only between columns.
        if (s.back() != '(') s += ", ";
        s += c->nombre;
        switch (c->tipo) {
            case TipoColumna::Texto:
                s += " varchar(" + std::to_string(c->ancho) + ")";
                break;
            case TipoColumna::Real:
                // MariaDB's float keeps about 7 digits: weights and values need double precision.
                s += " " + d.doubleType();
                break;
            case TipoColumna::Fecha:
                s += " varchar(8)";
                break;
            case TipoColumna::Entero:
            case TipoColumna::Logico:
                s += " integer";
                break;
        }
        // Key columns are joined with commas in column order: for key columns a and b, tabla T and
        // name N, the index reads "create unique index TPX on N (a,b)".
        if (c->es(kClave)) claves += (claves.empty() ? "" : ",") + std::string(c->nombre);
    }
    s += ")" + d.tableOptions();
    return {s, std::string("create unique index ") + tabla + "PX on " + nombre + " (" + claves + ")"};
}

std::vector<std::string> completo_tablas_dex(DBConn& db) {
    TImpQuery q(&db, true);
    const Dialect& d = q.dialect();
    using Sentencias = std::function<std::vector<std::string>(const std::string&)>;
    const std::pair<const char*, Sentencias> tablas[] = {
        {"DEX00001", [&](const std::string& n) { return sentencias_de(T_DEX::tabla(), n, d); }},
        {"DEX00003", [&](const std::string& n) { return sentencias_de(tabla_sacas(), n, d); }},
        {"DEX00002", [&](const std::string& n) { return sentencias_de(tabla_mercaderias_dex(), n, d); }},
        {"DEX00004", [&](const std::string& n) { return sentencias_de(tabla_mensajes_dex(), n, d); }},
    };
    std::vector<std::string> hechas;
    for (const auto& [nombre, sentencias] : tablas)
        if (!existe_tabla(db, nombre) && creo_tabla_entera(db, nombre, sentencias)) hechas.push_back(nombre);
    return hechas;
}

}  // namespace kalma
