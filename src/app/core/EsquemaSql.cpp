/*
 * Splits the embedded SQL files into statements and reads back the three kinds of statement they
 * hold: CREATE TABLE, CREATE [UNIQUE] INDEX and INSERT INTO. Lector walks one statement with a
 * single cursor, and each leo_* function takes keywords, names and lists from it in order,
 * answering true only when the statement is used up. The "-- clave:" and "-- completar:" lines are
 * read from a file's raw text, because sentencias_sql drops every "--" comment.
 */
#include "app/core/EsquemaSql.h"

#include <cctype>

#include "services/Utilidades.h"

namespace kalma {
namespace {

std::string quito_espacios(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// A small scanner over one statement: words, parenthesised lists and literals.
class Lector {
  public:
    explicit Lector(const std::string& s) : s_(s) {}
    void blancos() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // Answers an empty word when the next character is not a letter, digit or underscore, for
    // example a quote or a bracket. The readers below reject an empty name.
    std::string palabra() {
        blancos();
        size_t a = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
        return s_.substr(a, i_ - a);
    }
    // `p` must be upper case, because only the word is upper-cased before the comparison.
    bool espero(const std::string& p) { return mayusculas_ascii(palabra()) == p; }
    bool caracter(char c) {
        blancos();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // The items of a parenthesised list, split at top-level commas, as written (trimmed).
    bool lista(std::vector<std::string>& items) {
        if (!caracter('(')) return false;
        int nivel = 0;
        bool comilla = false;
        std::string actual;
        for (; i_ < s_.size(); ++i_) {
            char c = s_[i_];
            if (comilla) {
                actual += c;
                if (c == '\'') comilla = false;  // a doubled quote reopens at the next character
                continue;
            }
            if (c == '\'') {
                comilla = true;
            } else if (c == '(') {
                ++nivel;
            } else if (c == ')' && nivel == 0) {
                ++i_;
                items.push_back(quito_espacios(actual));
                return true;
            } else if (c == ')') {
                --nivel;
            } else if (c == ',' && nivel == 0) {
                items.push_back(quito_espacios(actual));
                actual.clear();
                continue;
            }
            actual += c;
        }
        return false;
    }
    bool fin() {
        blancos();
        return i_ >= s_.size();
    }

  private:
    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

std::string texto_sql(const std::string& nombre) {
    for (const auto& a : archivos_sql())
        if (nombre == a.nombre) return a.texto;
    // A missing file and an empty file both answer an empty string.
    return {};
}

std::vector<std::string> sentencias_sql(const std::string& texto) {
    std::vector<std::string> salida;
    std::string actual;
    bool comilla = false;
    for (size_t i = 0; i < texto.size(); ++i) {
        char c = texto[i];
        // The comment is skipped up to its newline, and the newline is kept so the words on either
        // side stay apart. A "--" inside quotes is kept as text.
        if (!comilla && c == '-' && i + 1 < texto.size() && texto[i + 1] == '-') {
            while (i < texto.size() && texto[i] != '\n') ++i;
            actual += '\n';
            continue;
        }
        // A doubled quote toggles twice, so the state comes back to inside the literal.
        if (c == '\'') comilla = !comilla;
        if (!comilla && c == ';') {
            std::string s = quito_espacios(actual);
            // Empty pieces are dropped, so "a;;b" gives just "a" and "b".
            if (!s.empty()) salida.push_back(s);
            actual.clear();
            continue;
        }
        actual += c;
    }
    std::string s = quito_espacios(actual);
    if (!s.empty()) salida.push_back(s);
    return salida;
}

namespace {

// The comma-separated values of the line "-- <nombre>: a,b" of a seed file.
std::vector<std::string> lista_de_datos(const std::string& texto, const std::string& nombre) {
    const std::string marca = "-- " + nombre + ":";
    std::vector<std::string> clave;
    // The first occurrence anywhere in the text is used, even inside a statement.
    size_t p = texto.find(marca);
    if (p == std::string::npos) return clave;
    size_t fin = texto.find('\n', p);
    std::string linea =
        texto.substr(p + marca.size(), fin == std::string::npos ? std::string::npos : fin - p - marca.size());
    std::string actual;
    // The extra comma flushes the last value. For example, "-- clave: A, ,B" gives {"A","B"},
    // since blank values are skipped.
    for (char c : linea + ",") {
        if (c == ',') {
            if (!quito_espacios(actual).empty()) clave.push_back(quito_espacios(actual));
            actual.clear();
        } else {
            actual += c;
        }
    }
    return clave;
}

}  // namespace

std::vector<std::string> clave_de_datos(const std::string& texto) {
    return lista_de_datos(texto, "clave");
}

std::vector<std::string> completar_de_datos(const std::string& texto) {
    return lista_de_datos(texto, "completar");
}

bool leo_tabla(const std::string& sentencia, TablaSql& tabla) {
    Lector l(sentencia);
    if (!l.espero("CREATE") || !l.espero("TABLE")) return false;
    // The output is reset only after the keywords match. A false answer from here on leaves
    // `tabla` partly filled.
    tabla = TablaSql{};
    tabla.nombre = l.palabra();
    std::vector<std::string> items;
    if (tabla.nombre.empty() || !l.lista(items) || !l.fin()) return false;
    for (const auto& item : items) {
        size_t corte = 0;
        while (corte < item.size() && !std::isspace(static_cast<unsigned char>(item[corte]))) ++corte;
        tabla.columnas.push_back({item.substr(0, corte), quito_espacios(item.substr(corte))});
    }
    tabla.sentencia = sentencia;
    return true;
}

bool leo_indice(const std::string& sentencia, IndiceSql& indice) {
    Lector l(sentencia);
    if (!l.espero("CREATE")) return false;
    std::string p = mayusculas_ascii(l.palabra());
    if (p == "UNIQUE") p = mayusculas_ascii(l.palabra());
    if (p != "INDEX") return false;
    indice = IndiceSql{};
    indice.nombre = l.palabra();
    if (indice.nombre.empty() || !l.espero("ON")) return false;
    indice.tabla = l.palabra();
    // The indexed columns are only checked for form and are not kept.
    std::vector<std::string> columnas;
    if (indice.tabla.empty() || !l.lista(columnas) || !l.fin()) return false;
    indice.sentencia = sentencia;
    return true;
}

bool leo_fila(const std::string& sentencia, FilaSql& fila) {
    Lector l(sentencia);
    if (!l.espero("INSERT") || !l.espero("INTO")) return false;
    fila = FilaSql{};
    fila.tabla = l.palabra();
    if (fila.tabla.empty() || !l.lista(fila.columnas) || !l.espero("VALUES") || !l.lista(fila.valores) ||
        !l.fin())
        return false;
    // A row with a different number of columns and values is not taken as a row.
    if (fila.columnas.size() != fila.valores.size()) return false;
    fila.sentencia = sentencia;
    return true;
}

}  // namespace kalma
