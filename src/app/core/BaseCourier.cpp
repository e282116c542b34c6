#include "app/core/BaseCourier.h"

#include <algorithm>
#include <map>
#include <optional>

#include "app/core/EsquemaSql.h"
#include "catalogs/TipoEnvio.h"
#include "data/DatabaseError.h"
#include "data/Dialect.h"
#include "data/TImpQuery.h"
#include "data/TablaNueva.h"
#include "data/Transaction.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

struct Esquema {
    std::vector<TablaSql> tablas;
    std::vector<IndiceSql> indices;
    struct Datos {
        std::vector<std::string> clave;
        std::vector<std::string> completar;  // columns that find a shipped row in an existing table
        std::vector<FilaSql> filas;
    };
    std::map<std::string, Datos> datos;  // by upper-case table name
};

Esquema leo_esquema() {
    Esquema e;
    for (const auto& s : sentencias_sql(texto_sql("esquema.sql"))) {
        TablaSql t;
        IndiceSql i;
        if (leo_tabla(s, t))
            e.tablas.push_back(std::move(t));
        else if (leo_indice(s, i))
            e.indices.push_back(std::move(i));
        else
            throw DatabaseError("Sentencia del esquema no reconocida: " + s);
    }
    for (const auto& a : archivos_sql()) {
        const std::string nombre = a.nombre;
        if (nombre.rfind("datos/", 0) != 0) continue;
        for (const auto& s : sentencias_sql(a.texto)) {
            FilaSql f;
            if (!leo_fila(s, f)) throw DatabaseError("Fila de datos no reconocida en " + nombre + ": " + s);
            auto& d = e.datos[mayusculas_ascii(f.tabla)];
            d.clave = clave_de_datos(a.texto);
            d.completar = completar_de_datos(a.texto);
            d.filas.push_back(std::move(f));
        }
    }
    return e;
}

class Aprovisionador {
  public:
    explicit Aprovisionador(DBConn& db) : db_(db), q_(&db, true), motor_(db.dialect()) {}

    InformeBase corro() {
        const Esquema e = leo_esquema();
        for (const auto& t : e.tablas) {
            const auto datos = e.datos.find(mayusculas_ascii(t.nombre));
            const Esquema::Datos* d = datos == e.datos.end() ? nullptr : &datos->second;
            std::vector<const IndiceSql*> indices;
            for (const auto& i : e.indices)
                if (mayusculas_ascii(i.tabla) == mayusculas_ascii(t.nombre)) indices.push_back(&i);
            std::vector<std::string> columnas;
            if (columnas_de(t.nombre, columnas))
                completo(t, indices, d, columnas);
            else
                creo(t, indices, d);
        }
        // The shipment types' weight range belongs to their catalog, whose start adds it; an upgrade of
        // it that was cut short is finished here as well.
        RangoPesos r = completo_rango_pesos(db_, true);
        for (auto& c : r.columnasAgregadas) informe_.columnasAgregadas.push_back(std::move(c));
        informe_.filasCompletadas += r.filasCompletadas;
        return std::move(informe_);
    }

  private:
    // The columns of a table (upper case), or false when the database has no such table.
    bool columnas_de(const std::string& tabla, std::vector<std::string>& columnas) {
        try {
            q_.Abro({"select * from " + tabla + " where 1=0"});
        } catch (const DatabaseError& e) {
            q_.Close();
            if (!e.isMissingObject()) throw;
            return false;
        }
        for (const auto& f : q_.FieldDefs()) columnas.push_back(mayusculas_ascii(f.Name));
        q_.Close();
        return true;
    }

    std::string primera_celda(const std::string& sql) {
        q_.Abro({sql});
        std::string v = q_.Eof()                 ? std::string()
                        : q_.FieldDefs().empty() ? std::string()
                                                 : q_.FieldByName(q_.FieldDefs()[0].Name).AsString();
        q_.Close();
        return v;
    }

    // Whether an index of that name exists; engines without a catalog query answer false and the
    // creation is tried.
    bool existe_indice(const IndiceSql& i) {
        const std::string sql = dialecto().indexProbe(i.tabla, i.nombre);
        return !sql.empty() && !primera_celda(sql).empty();
    }

    const Dialect& dialecto() const { return motor_; }

    // The table with its indexes and reference rows, made whole or not at all (see creo_tabla_entera).
    void creo(const TablaSql& t, const std::vector<const IndiceSql*>& indices, const Esquema::Datos* d) {
        const Dialect& motor = motor_;
        int filas = 0;
        const bool creada = creo_tabla_entera(db_, t.nombre, [&](const std::string& nombre) {
            std::vector<std::string> l{adapto_a_motor(t, nombre, motor)};
            for (const auto* i : indices) l.push_back(indice_sobre(*i, nombre));
            filas = 0;
            if (d)
                for (const auto& f : d->filas) {
                    l.push_back(fila_en(f, nombre));
                    ++filas;
                }
            return l;
        });
        if (!creada) return;
        informe_.tablasCreadas.push_back(t.nombre);
        for (const auto* i : indices) informe_.indicesCreados.push_back(i->nombre);
        informe_.filasInsertadas += filas;
    }

    // The index statement on a table of another name (the table's name follows ON).
    static std::string indice_sobre(const IndiceSql& i, const std::string& tabla) {
        if (tabla == i.tabla) return i.sentencia;
        const std::string up = mayusculas_ascii(i.sentencia);
        const size_t on = up.find(" ON " + mayusculas_ascii(i.tabla));
        if (on == std::string::npos) throw DatabaseError("Índice del esquema no reconocido: " + i.sentencia);
        const size_t desde = on + 4;
        return i.sentencia.substr(0, desde) + tabla + i.sentencia.substr(desde + i.tabla.size());
    }

    static std::string fila_en(const FilaSql& f, const std::string& tabla) {
        if (tabla == f.tabla) return f.sentencia;
        std::string cols, vals;
        for (size_t n = 0; n < f.columnas.size(); ++n) {
            cols += (n ? "," : "") + f.columnas[n];
            vals += (n ? "," : "") + f.valores[n];
        }
        return "INSERT INTO " + tabla + " (" + cols + ") VALUES (" + vals + ")";
    }

    void completo(const TablaSql& t, const std::vector<const IndiceSql*>& indices, const Esquema::Datos* d,
                  const std::vector<std::string>& tiene) {
        {
            // Where the engine undoes table changes with the transaction, the columns and their values
            // come together. Elsewhere the values are given by the next run too: a column that no row
            // has a value in gets the reference values, so a run cut short after adding it is finished.
            std::optional<Transaction> cambios;
            if (dialecto().transactionalSchemaChanges())
                cambios.emplace(db_, "completar la tabla " + t.nombre);
            std::vector<std::string> agregadas;
            for (const auto& c : t.columnas) {
                if (std::find(tiene.begin(), tiene.end(), mayusculas_ascii(c.nombre)) != tiene.end())
                    continue;
                q_.Ejecuto(
                    {"ALTER TABLE " + t.nombre + " ADD " + c.nombre + " " + tipo_para_agregar(c.tipo)});
                agregadas.push_back(c.nombre);
            }
            const int completadas = d ? completo_valores(t, *d, agregadas) : 0;
            if (cambios) cambios->commit();
            for (const auto& c : agregadas) informe_.columnasAgregadas.push_back(t.nombre + "." + c);
            informe_.filasCompletadas += completadas;
        }
        if (d && !d->completar.empty()) informe_.filasInsertadas += agrego_faltantes(t, *d);
        for (const auto* i : indices) {
            if (existe_indice(*i)) continue;
            try {
                q_.Ejecuto({i->sentencia});
                informe_.indicesCreados.push_back(i->nombre);
            } catch (const DatabaseError& e) {
                // Rows already there (say two with one key) can refuse an index; the data stays as it is.
                if (dialecto().indexProbe(t.nombre, i->nombre).empty()) continue;
                informe_.avisos.push_back("No se creó el índice " + i->nombre + " de " + t.nombre + ": " +
                                          e.what());
            }
        }
    }

    static bool es_una_de(const std::vector<std::string>& nombres, const std::string& col) {
        return std::any_of(nombres.begin(), nombres.end(), [&](const std::string& n) {
            return mayusculas_ascii(n) == mayusculas_ascii(col);
        });
    }

    // The reference values of the columns added in this run, and of any reference column that no row has
    // a value in (one added by a run that was cut short), on the rows found by key; nothing else of the
    // row is touched. Answers how many rows got values.
    int completo_valores(const TablaSql& t, const Esquema::Datos& d,
                         const std::vector<std::string>& agregadas) {
        if (d.clave.empty() || d.filas.empty()) return 0;
        for (const auto& k : d.clave)
            if (es_una_de(agregadas, k)) return 0;
        // Reference columns (not keys) that the shipped rows give a value to.
        std::vector<std::string> columnas;
        for (const auto& f : d.filas)
            for (size_t n = 0; n < f.columnas.size(); ++n)
                if (!es_una_de(d.clave, f.columnas[n]) && !es_una_de(columnas, f.columnas[n]) &&
                    mayusculas_ascii(f.valores[n]) != "NULL")
                    columnas.push_back(f.columnas[n]);
        std::vector<std::string> vacias;
        for (const auto& c : columnas) {
            if (es_una_de(agregadas, c)) {
                vacias.push_back(c);
                continue;
            }
            if (primera_celda("select count(" + c + ") from " + t.nombre) == "0" &&
                primera_celda("select count(*) from " + t.nombre) != "0")
                vacias.push_back(c);
        }
        if (vacias.empty()) return 0;
        int completadas = 0;
        Transaction tr(db_, "completar los datos de referencia de " + t.nombre);
        for (const auto& f : d.filas) {
            std::string set, where;
            for (size_t n = 0; n < f.columnas.size(); ++n) {
                if (es_una_de(vacias, f.columnas[n]))
                    set += (set.empty() ? "" : ",") + f.columnas[n] + "=" + f.valores[n];
                if (es_una_de(d.clave, f.columnas[n]))
                    where += (where.empty() ? " where " : " and ") + f.columnas[n] + "=" + f.valores[n];
            }
            if (set.empty() || where.empty()) continue;
            if (primera_celda("select count(*) from " + t.nombre + where) == "0") continue;
            q_.Ejecuto({"update " + t.nombre + " set " + set + where});
            ++completadas;
        }
        tr.commit();
        return completadas;
    }

    // The shipped rows that the table lacks, all in one transaction: a row is there when an existing row
    // has its value in any of the `completar` columns (so a broker's carrier under another name keeps its
    // flight prefix alone). Existing rows are never changed. Answers how many rows were added.
    int agrego_faltantes(const TablaSql& t, const Esquema::Datos& d) {
        Transaction tr(db_, "completar los datos de referencia de " + t.nombre);
        int agregadas = 0;
        for (const auto& f : d.filas) {
            std::string where;
            for (size_t n = 0; n < f.columnas.size(); ++n)
                if (es_una_de(d.completar, f.columnas[n]))
                    where += (where.empty() ? " where " : " or ") + f.columnas[n] + "=" + f.valores[n];
            if (where.empty() || primera_celda("select count(*) from " + t.nombre + where) != "0") continue;
            q_.Ejecuto({fila_en(f, t.nombre)});
            ++agregadas;
        }
        tr.commit();
        return agregadas;
    }

    // A column added to a table that has rows cannot be NOT NULL or a key.
    static std::string tipo_para_agregar(const std::string& tipo) {
        const std::string up = mayusculas_ascii(tipo);
        size_t corte = std::min(up.find(" NOT NULL"), up.find(" PRIMARY KEY"));
        return corte == std::string::npos ? tipo : tipo.substr(0, corte);
    }

    DBConn& db_;
    TImpQuery q_;
    const Dialect& motor_;  // the engine's, as the connection found it
    InformeBase informe_;
};

}  // namespace

std::string adapto_a_motor(const TablaSql& t, const std::string& nombre, const Dialect& d) {
    std::string s = "CREATE TABLE " + nombre + " (";
    bool cambia = nombre != t.nombre || !d.tableOptions().empty();
    for (size_t i = 0; i < t.columnas.size(); ++i) {
        const std::string tipo = d.columnType(t.columnas[i].tipo);
        cambia = cambia || tipo != t.columnas[i].tipo;
        s += (i ? ", " : "") + t.columnas[i].nombre + " " + tipo;
    }
    // Statements the engine takes as written are kept as written.
    return cambia ? s + ")" + d.tableOptions() : t.sentencia;
}

std::string adapto_a_motor(const std::string& sentencia, const Dialect& motor) {
    TablaSql t;
    if (!leo_tabla(sentencia, t)) return sentencia;
    return adapto_a_motor(t, t.nombre, motor);
}

std::vector<std::string> tablas_del_esquema() {
    // Only the schema's statements: every start asks for them, the reference rows are not needed.
    std::vector<std::string> nombres;
    for (const auto& s : sentencias_sql(texto_sql("esquema.sql"))) {
        TablaSql t;
        if (leo_tabla(s, t)) nombres.push_back(t.nombre);
    }
    return nombres;
}

InformeBase provisiono_base(DBConn& db) {
    return Aprovisionador(db).corro();
}

}  // namespace kalma
