#include "records/Tabla.h"

#include <charconv>
#include <cmath>

#include "data/DBConn.h"
#include "data/Dialect.h"
#include "services/Json.h"
#include "services/Utf8.h"

namespace kalma {
namespace {

std::string cuantos(std::size_t n, const char* uno, const char* varios) {
    return std::to_string(n) + " " + (n == 1 ? uno : varios);
}

std::string mensaje(const std::vector<TextoLargo>& textos, const std::string& consejo) {
    std::string m = "Hay textos más largos de lo que admite la base y no se guardó nada.";
    if (!consejo.empty()) m += " " + consejo;
    m += ":";
    for (const auto& t : textos) {
        m += "\n";
        m += t.Conocimiento.empty() ? "Manifiesto" : "Guía " + t.Conocimiento;
        m += ": " + t.que + " tiene " + cuantos(t.largo, "carácter", "caracteres") + " (" + t.columna +
             " admite " + std::to_string(t.limite) + ")";
    }
    return m;
}

// The shortest text that reads back as the same double.
std::string mas_corto(double v) {
    char buf[64];
    const auto fin = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, fin.ptr);
}

char minuscula(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

int reservo_clave(TImpQuery& q, const std::string& tabla, const std::string& clave, int desde,
                  const std::function<std::vector<std::string>(int)>& inserto) {
    if (!q.Database) throw DatabaseError("La consulta no tiene base de datos");
    DBConn& db = *q.Database;
    const std::string cerrojo = tabla + "." + clave;
    db.TakeLock(cerrojo, "tomando un número nuevo de " + tabla);
    const bool enTransaccion = db.InTransaction();
    int n = desde;
    // Within one transaction the lock (or the engine's own write lock) keeps every other writer out: the
    // key after the last one handed out here is the next, without asking for the highest again.
    if (n == 0 && enTransaccion) n = db.LastKey(cerrojo) > 0 ? db.LastKey(cerrojo) + 1 : 0;
    if (n == 0) {
        q.Abro({"select max(" + clave + ") as maximo from " + tabla});
        n = q.Eof() ? 1 : q.FieldByName("maximo").AsInteger() + 1;
        q.Close();
    }
    // Inside a transaction a refused insert must not spoil the work around it: on an engine where a
    // failed statement spoils the whole transaction (PostgreSQL), each try runs inside a savepoint.
    const Dialect& d = q.dialect();
    const bool punto = enTransaccion && !d.failedStatementKeepsTransaction();
    static const std::string kPunto = "kalma_clave_nueva";
    for (int conflictos = 0;; ++conflictos, ++n) {
        if (punto) q.Ejecuto({d.savepoint(kPunto)});
        try {
            q.Ejecuto(inserto(n));
            q.Close();
            if (punto) q.Ejecuto({d.releaseSavepoint(kPunto)});
            q.Close();
            if (enTransaccion && desde == 0) db.SetLastKey(cerrojo, n);
            return n;
        } catch (const DatabaseError& e) {
            q.Close();
            if (punto) {
                try {
                    q.Ejecuto({d.rollbackToSavepoint(kPunto)});
                } catch (const DatabaseError&) {
                }
                q.Close();
            }
            // Only a taken key is worth another try; a lost connection or a refused value is the caller's.
            if (!d.isKeyConflict(e) || conflictos + 1 >= TImpQuery::kMaxKeyConflicts) throw;
        }
    }
}

std::string objeto_json(const std::vector<ValorMostrado>& valores) {
    std::string s = "{";
    for (std::size_t i = 0; i < valores.size(); ++i)
        s += (i ? ", " : "") + json_texto(valores[i].nombre) + ": " + valores[i].json;
    return s + "}";
}

TextosLargos::TextosLargos(std::vector<TextoLargo> t, const std::string& consejo)
    : std::runtime_error(mensaje(t, consejo)), textos(std::move(t)) {}

namespace tabla {

bool mismo_nombre(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (minuscula(a[i]) != minuscula(b[i])) return false;
    return true;
}

std::string literal(const TImpQuery& q, const DatosColumna& c, const Dato& d, const char* tabla) {
    switch (c.tipo) {
        case TipoColumna::Entero:
            return std::to_string(std::get<int>(d));
        case TipoColumna::Logico:
            return std::get<bool>(d) ? "1" : "0";
        case TipoColumna::Texto:
            return q.StrQuoted(*std::get<const std::string*>(d));
        case TipoColumna::Fecha:
            return q.StrQuoted(FormatDateTime("yyyyMMdd", std::get<double>(d)));
        case TipoColumna::Real:
            break;
    }
    const double v = std::get<double>(d);
    // "inf" or "nan" would be read as a column name, or refused half way through a save.
    if (!std::isfinite(v))
        throw DatabaseError(std::string(tabla) + "." + c.nombre + " no es un número finito: no se guarda");
    return TImpQuery::FloatToStr(v);
}

void asigno(const TField& f, const DatosColumna& c, int* e, double* r, std::string* t, bool* b) {
    switch (c.tipo) {
        case TipoColumna::Entero:
            *e = f.AsInteger();
            return;
        case TipoColumna::Real:
            *r = f.AsFloat();
            return;
        case TipoColumna::Texto:
            *t = f.AsString();
            return;
        case TipoColumna::Logico:
            *b = c.es(kMayorQueCero) ? f.AsInteger() > 0 : f.AsInteger() == 1;
            return;
        case TipoColumna::Fecha:
            *r = TImpQuery::strYYYYMMDDtodate(f.AsString());
            return;
    }
}

ValorMostrado mostrado(const DatosColumna& c, const Dato& d) {
    switch (c.tipo) {
        case TipoColumna::Entero: {
            const std::string s = std::to_string(std::get<int>(d));
            return {c.nombre, s, s};
        }
        case TipoColumna::Real: {
            const std::string s = mas_corto(std::get<double>(d));
            return {c.nombre, s, s};
        }
        case TipoColumna::Texto: {
            const std::string& s = *std::get<const std::string*>(d);
            return {c.nombre, json_texto(s), s};
        }
        case TipoColumna::Logico: {
            const bool v = std::get<bool>(d);
            return {c.nombre, v ? "true" : "false", v ? "sí" : "no"};
        }
        case TipoColumna::Fecha:
            break;
    }
    const double f = std::get<double>(d);
    const std::string s = f == 0 ? std::string() : FormatDateTime("yyyyMMdd", f);
    return {c.nombre, json_texto(s), s};
}

std::size_t exceso(const DatosColumna& c, const std::string& texto) {
    const auto limite = static_cast<std::size_t>(c.ancho);
    // A text within the limit in bytes is within it in characters: most texts stop here.
    if (limite == 0 || texto.size() <= limite) return 0;
    const std::size_t largo = caracteres(texto);
    return largo > limite ? largo : 0;
}

std::string lista_de(std::span<const DatosColumna* const> columnas) {
    std::string s;
    for (const DatosColumna* c : columnas) {
        if (!s.empty()) s += ",";
        s += c->nombre;
    }
    return s;
}

void columna_desconocida(const char* tabla, std::string_view columna) {
    throw std::logic_error(std::string(tabla) + " no tiene la columna " + std::string(columna));
}

}  // namespace tabla
}  // namespace kalma
