/*
 * Runs the shipment-type table TIPO_ENVIOS. completo_rango_pesos, called by each constructor with
 * a database, adds the minpeso and maxpeso columns when they are missing and gives them starting
 * values. The lookups run one statement through the shared `cons` and read the first row.
 * tipo_envio picks the shipment type for a value, a direction and a weight. While cache_ is set it
 * reuses per-date candidate lists built by candidatos, and tipo_envio_sql answers otherwise.
 * olvido_cache and seteo_cache empty the cached letters and candidates.
 */
#include "catalogs/TipoEnvio.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "data/DatabaseError.h"
#include "data/Dialect.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "services/Errors.h"
#include "services/Utilidades.h"

namespace kalma {

namespace {

// Returned by doy_nombre and doyNombrePorLetra when no row matches.
constexpr const char* kNoDeterminado = "NO DETERMINADO";

std::string yyyymmdd(TDateTime f) {
    // Dates are compared with desde and hasta as quoted yyyyMMdd text.
    return FormatDateTime("yyyyMMdd", f);
}

// The number the database compares with: the literal written into the statement, read back.
double comoLiteral(double v) {
    const std::string s = TImpQuery::FloatToStr(v);
    double r = 0;
    // If the text does not parse, r stays 0.
    std::from_chars(s.data(), s.data() + s.size(), r);
    return r;
}

// candidatos keeps a list only when every column it selects is one of these types. Any other
// column type leaves comparisons to the database.
bool esNumerica(TFieldType t) {
    switch (t) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftLargeint:
            return true;
        default:
            return false;
    }
}

}  // namespace

RangoPesos completo_rango_pesos(DBConn& db, bool soloSiEmpezada) {
    RangoPesos r;
    TImpQuery q(&db, true);
    // Answers false for a missing table or column and closes the query. Any other database error
    // is thrown on.
    auto abro = [&q](const std::string& sql) {
        try {
            q.Abro({sql});
            return true;
        } catch (const DatabaseError& e) {
            q.Close();
            if (!e.isMissingObject()) throw;
            return false;
        }
    };
    struct Cuentas {
        int filas = 0, conMin = 0, conMax = 0;
    };
    auto cuento = [&](Cuentas& c) {
        // count(col) counts only non-null values, and the statement fails when either column is
        // missing, so cuento also answers whether both columns exist.
        if (!abro("select count(*) as filas, count(minpeso) as conmin, count(maxpeso) as conmax from "
                  "TIPO_ENVIOS"))
            return false;
        c = {q.FieldByName("filas").AsInteger(), q.FieldByName("conmin").AsInteger(),
             q.FieldByName("conmax").AsInteger()};
        q.Close();
        return true;
    };
    // Every start asks once: both columns there, and values in them (or no rows to give them to).
    if (Cuentas c; cuento(c) && (c.filas == 0 || (c.conMin > 0 && c.conMax > 0))) return r;

    const Dialect& d = q.dialect();
    const bool tieneMin = abro(d.columnProbe("TIPO_ENVIOS", "minpeso"));
    q.Close();
    const bool tieneMax = abro(d.columnProbe("TIPO_ENVIOS", "maxpeso"));
    q.Close();
    // With soloSiEmpezada set, a table that has neither column is left untouched. A table with
    // only one of them is still completed.
    if (soloSiEmpezada && !tieneMin && !tieneMax) return r;

    std::vector<std::string> agregadas;
    try {
        // Where the engine undoes table changes with the transaction (PostgreSQL, SQLite) the upgrade
        // is one transaction. MariaDB commits each table change on its own: there the values are given
        // whenever no row has any yet, so a run cut short after the columns were added is finished by
        // the next one.
        std::optional<Transaction> cambios;
        if (d.transactionalSchemaChanges())
            cambios.emplace(db, "agregar el rango de pesos de los tipos de envío");
        for (const auto& [tiene, columna] :
             {std::pair{tieneMin, "minpeso"}, std::pair{tieneMax, "maxpeso"}}) {
            if (tiene) continue;
            // Each column the probe did not find is added as float and reported as
            // TIPO_ENVIOS.<column>.
            q.Ejecuto({std::string("alter table TIPO_ENVIOS add ") + columna + " float"});
            q.Close();
            agregadas.push_back(std::string("TIPO_ENVIOS.") + columna);
        }
        Transaction valores(db, "completar el rango de pesos de los tipos de envío");
        Cuentas c;
        // Counting again after the adds; a failure here is caught below like any other upkeep
        // error.
        if (!cuento(c)) throw DatabaseError("TIPO_ENVIOS sin rango de peso");
        // The ranges a broker set are never touched: values go only into columns that have none at all.
        const bool sinMax = c.conMax == 0 && c.filas > 0, sinMin = c.conMin == 0 && c.filas > 0;
        if (sinMax) q.Ejecuto({"update TIPO_ENVIOS set maxpeso=999999"});
        if (sinMin) q.Ejecuto({"update TIPO_ENVIOS set minpeso=0"});
        // Whenever either column was filled, row codigo 11 gets maxpeso 20 over the blanket
        // 999999.
        if (sinMax || sinMin) q.Ejecuto({"update TIPO_ENVIOS set maxpeso=20 where codigo=11"});
        q.Close();
        valores.commit();
        // The value transaction is committed before the one holding the column adds.
        if (cambios) cambios->commit();
        // In the example above, filasCompletadas becomes 5. When both columns already had values
        // it stays 0.
        r.filasCompletadas = sinMax || sinMin ? c.filas : 0;
    } catch (const DatabaseError&) {
        // As every upkeep statement: the error is not the caller's. Whatever the engine kept stays
        // reported; the next start takes up the rest.
        q.Close();
        // The column adds were rolled back with the transaction, so nothing is reported as added.
        if (d.transactionalSchemaChanges()) agregadas.clear();
    }
    r.columnasAgregadas = std::move(agregadas);
    return r;
}

T_tipo_envio::T_tipo_envio(DBConn* db, CambioMonedas* cambio)
    : cons(std::make_unique<TImpQuery>(db, true)), cambio_(cambio) {
    if (db) completo_rango_pesos(*db);
}

T_tipo_envio::~T_tipo_envio() = default;

bool T_tipo_envio::abro(const std::vector<std::string>& lineas) {
    cons->Abro(lineas);
    return !cons->Eof();
}

void T_tipo_envio::cargo_combo(ComboModel& combo, int tipo, TDateTime fecha) {
    combo.clear();
    const std::string d = cons->StrQuoted(yyyymmdd(fecha));
    std::vector<std::string> l{"select * from TIPO_ENVIOS", "where desde <=" + d, "and hasta >= " + d};
    // A tipo of -1 means every direction.
    if (tipo != -1) l.push_back("and tipo=" + std::to_string(tipo));
    l.push_back("order by codigo");
    for (abro(l); !cons->Eof(); cons->Next())
        agrego_item(combo, cons->FieldByName("texto").AsString(), cons->FieldByName("codigo").AsInteger());
    cons->Close();
}

std::string T_tipo_envio::doy_nombre(int cod) {
    if (!abro({"select * from TIPO_ENVIOS", "where codigo=" + std::to_string(cod)})) return kNoDeterminado;
    return cons->FieldByName("texto").AsString();
}

std::string T_tipo_envio::doyNombrePorLetra(const std::string& letra) {
    if (!abro({"select * from TIPO_ENVIOS", "where codigoDna = " + cons->StrQuoted(letra)}))
        return kNoDeterminado;
    return cons->FieldByName("texto").AsString();
}

std::string T_tipo_envio::doy_codigo_dna(int Cod) {
    if (!abro({"Select codigoDNA From TIPO_ENVIOS Where codigo=" + std::to_string(Cod)})) return {};
    return cons->FieldByName("codigoDNA").AsString();
}

std::string T_tipo_envio::doyLetraPorCodigo(int codigo) {
    if (!abro({"select codigoDNA from TIPO_ENVIOS", "where codigo = " + std::to_string(codigo)})) return {};
    return cons->FieldByName("codigoDNA").AsString();
}

bool T_tipo_envio::declara_importe(int Cod) {
    // A type that is not found counts as declaring an amount, as does any row whose maximo is
    // above 0.
    if (!abro({"Select Maximo From TIPO_ENVIOS Where codigo=" + std::to_string(Cod)})) return true;
    return cons->FieldByName("maximo").AsFloat() > 0;
}

bool T_tipo_envio::declara_partidas(int Cod) {
    if (!abro({"Select * From TIPO_ENVIOS Where codigo=" + std::to_string(Cod)})) return true;
    // A missing type answers true; an existing one declares items only when its letter is "B".
    return cons->FieldByName("codigoDNA").AsString() == "B";
}

int T_tipo_envio::doy_codigo(const std::string& nombre, int tipo) {
    // Unlike the name lookups, a miss here gives -1, not 0.
    if (!abro({"select * from TIPO_ENVIOS", "where texto=" + cons->StrQuoted(nombre),
               "and tipo=" + std::to_string(tipo)}))
        return -1;
    return cons->FieldByName("codigo").AsInteger();
}

int T_tipo_envio::doyCodigoPorLetra(const std::string& nombre) {
    if (cache_)
        if (auto it = letras_.find(nombre); it != letras_.end()) return it->second;
    // Date 0 adds no date condition, so the first row with that letter in any period answers.
    // Misses (-1) are cached as well.
    const int r = doyCodigoPorLetraFecha(nombre, 0);
    if (cache_) letras_.emplace(nombre, r);
    return r;
}

int T_tipo_envio::doyCodigoPorLetraFecha(const std::string& nombre, TDateTime f) {
    std::vector<std::string> l{"select codigo from TIPO_ENVIOS",
                               "where codigoDNA=" + cons->StrQuoted(nombre)};
    // Only a positive date limits the match to the period from desde to hasta.
    if (f > 0) {
        const std::string d = cons->StrQuoted(yyyymmdd(f));
        l.push_back("and desde <= " + d);
        l.push_back("and hasta >= " + d);
    }
    return abro(l) ? cons->FieldByName("codigo").AsInteger() : -1;
}

int T_tipo_envio::tipo_envio(double valor, int tipo, double Peso, TDateTime fecha) {
    const std::string d = yyyymmdd(fecha);
    // Values the statement could not even write are left to the database to refuse.
    if (!cache_ || !std::isfinite(valor) || !std::isfinite(Peso)) return tipo_envio_sql(valor, tipo, Peso, d);
    const Candidatos* c = candidatos(tipo, d);
    if (!c) return tipo_envio_sql(valor, tipo, Peso, d);
    // The value and the weight are rounded as the statement would write them. The check that Peso
    // > 0 still uses the raw weight, just as tipo_envio_sql does.
    const double v = comoLiteral(valor), p = comoLiteral(Peso);
    for (const Candidato& t : *c) {
        if (!(t.minimo <= v && t.maximo >= v)) continue;
        // SQL never holds a comparison with NULL as true, so a type with no weight range is
        // skipped whenever a weight is given. With a weight, it needs minpeso < Peso <= maxpeso.
        if (Peso > 0 && (t.nulosPeso || !(t.minpeso < p && t.maxpeso >= p))) continue;
        // The list is in maximo, codigo order, so the first match is the row the statement would
        // return. For example, with A (value 0..100, weight 0..20) and B (value 0..500, weight
        // 0..999999), value 50 and weight 30 skip A and give B.
        return t.codigo;
    }
    return -1;
}

int T_tipo_envio::tipo_envio_sql(double valor, int tipo, double Peso, const std::string& d) {
    const std::string v = TImpQuery::FloatToStr(valor), qd = cons->StrQuoted(d);
    std::vector<std::string> l{"select * from TIPO_ENVIOS",
                               "where tipo=" + std::to_string(tipo),
                               "and minimo<=" + v,
                               "and maximo>=" + v,
                               "and maximo<>0",
                               "and desde<=" + qd,
                               "and hasta>=" + qd};
    if (Peso > 0) {
        const std::string p = TImpQuery::FloatToStr(Peso);
        l.push_back("and minpeso<" + p);
        l.push_back("and maxpeso>=" + p);
    }
    l.push_back("order by maximo, codigo");
    return abro(l) ? cons->FieldByName("codigo").AsInteger() : -1;
}

// The date and direction conditions stay with the database, which compares desde and hasta with the
// quoted date as it does in the full statement, whatever their column type; the value and weight
// conditions are numeric and are tested in memory in the same order.
const T_tipo_envio::Candidatos* T_tipo_envio::candidatos(int tipo, const std::string& d) {
    const auto clave = std::make_pair(tipo, d);
    // Lists are kept per direction and date text until olvido_cache. A key stored with a null list
    // makes tipo_envio use the statement every time.
    if (auto it = tipos_.find(clave); it != tipos_.end()) return it->second.get();
    const std::string qd = cons->StrQuoted(d);
    try {
        abro({"select codigo, minimo, maximo, minpeso, maxpeso from TIPO_ENVIOS",
              "where tipo=" + std::to_string(tipo), "and maximo<>0", "and desde<=" + qd, "and hasta>=" + qd,
              "order by maximo, codigo"});
    } catch (const DatabaseError&) {
        cons->Close();
        // Nothing is stored on failure, so the next call queries again.
        return nullptr;  // the full statement answers, or reports the fault, on its own
    }
    std::unique_ptr<Candidatos> c;
    bool numericas = true;
    for (const auto& f : cons->FieldDefs()) numericas = numericas && esNumerica(f.DataType);
    if (numericas) {
        c = std::make_unique<Candidatos>();
        for (; !cons->Eof(); cons->Next()) {
            const TField minimo = cons->FieldByName("minimo"), maximo = cons->FieldByName("maximo");
            // A NULL minimo or maximo can never satisfy the statement's conditions, so the row is
            // left out of the list.
            if (minimo.IsNull() || maximo.IsNull()) continue;
            const TField minpeso = cons->FieldByName("minpeso"), maxpeso = cons->FieldByName("maxpeso");
            Candidato t;
            t.codigo = cons->FieldByName("codigo").AsInteger();
            t.minimo = minimo.AsFloat();
            t.maximo = maximo.AsFloat();
            t.minpeso = minpeso.AsFloat();
            t.maxpeso = maxpeso.AsFloat();
            t.nulosPeso = minpeso.IsNull() || maxpeso.IsNull();
            c->push_back(t);
        }
    }
    cons->Close();
    return tipos_.emplace(clave, std::move(c)).first->second.get();
}

bool T_tipo_envio::valor_en_rango(double dolares, int tipoenvio, int tipo) {
    const std::string v = TImpQuery::FloatToStr(dolares);
    return abro({"select * from TIPO_ENVIOS", "where tipo=" + std::to_string(tipo),
                 "and codigo=" + std::to_string(tipoenvio), "and minimo<=" + v, "and maximo>=" + v,
                 "and maximo<>0"});
}

bool T_tipo_envio::es_codigo_valido(int tipoenvio, int moneda, double ValorFOB, int tipo, double& Dolares) {
    // Outbound type 1 and inbound type 5 are accepted at once, and Dolares is then left as it was.
    if ((tipoenvio == 1 && tipo == 0) || (tipoenvio == 5 && tipo == 1)) return true;
    double dolares = ValorFOB;
    if (moneda != 840) {
        if (!cambio_) throw UsageError("No hay cotizaciones de monedas para convertir el valor a dólares");
        const std::string nombre = cambio_->doy_nombre(moneda);
        // Rates are looked up by the currency's name: today's first, then the latest. For example,
        // 4000 in code 858 at a rate of 40 gives 100 dollars.
        double cotizacion = cambio_->doy_valor(Date(), nombre);
        if (cotizacion == 0) cotizacion = cambio_->doy_ultimo_valor(nombre);
        if (cotizacion > 0) {
            // Euro and pound sterling rates are kept as units per dollar.
            if (moneda == 902 || moneda == 826) cotizacion = 1 / cotizacion;
            dolares = ValorFOB / cotizacion;
        } else {
            // With no rate at all the value counts as 0 dollars, which must then fall inside the
            // type's range.
            dolares = 0;
        }
    }
    Dolares = dolares;
    return dolares >= 0 && valor_en_rango(dolares, tipoenvio, tipo);
}

void T_tipo_envio::cargo_listview_config(ListModel& lista, int tipo) {
    for (abro({"select * from TIPO_ENVIOS", "where tipo=" + std::to_string(tipo), "order by maximo"});
         !cons->Eof(); cons->Next()) {
        ListRow& r = lista.add();
        r.checked = cons->FieldByName("aplica_cliente").AsInteger() == 1;
        r.caption = cons->FieldByName("texto").AsString();
        // The row's image index carries the shipment code, and salvo_listview_config reads it back
        // to know which row to update.
        r.imageIndex = cons->FieldByName("codigo").AsInteger();
    }
    cons->Close();
}

void T_tipo_envio::salvo_listview_config(const ListModel& lista, int) {
    for (const ListRow& r : lista.rows) {
        // Each row of the list writes its own check box to aplica_cliente, one update per row.
        cons->Ejecuto({"update TIPO_ENVIOS", r.checked ? "set aplica_cliente=1" : "set aplica_cliente=0",
                       "where codigo=" + std::to_string(r.imageIndex)});
    }
    cons->Close();
}

bool T_tipo_envio::cambiar_por_cliente_def(const std::string& codigo, int tipo) {
    if (!abro({"select * from TIPO_ENVIOS", "where tipo=" + std::to_string(tipo),
               "and codigodna=" + cons->StrQuoted(codigo)}))
        return false;
    return cons->FieldByName("aplica_cliente").AsInteger() == 1;
}

void T_tipo_envio::listoCodigoDescripcion(ListModel& lista) {
    // Distinct applies to the letter and text together, so a letter used with two texts appears
    // twice.
    for (abro({"select distinct codigoDna, texto from TIPO_ENVIOS", "order by texto"}); !cons->Eof();
         cons->Next()) {
        ListRow& r = lista.add();
        r.caption = cons->FieldByName("codigoDna").AsString();
        r.subItems.push_back(cons->FieldByName("texto").AsString());
    }
    cons->Close();
}

void T_tipo_envio::olvido_cache() {
    letras_.clear();
    tipos_.clear();
}

void T_tipo_envio::seteo_cache(bool usar) {
    // Both turning the cache on and turning it off empty what was cached.
    cache_ = usar;
    olvido_cache();
}

}  // namespace kalma
