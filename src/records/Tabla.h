#pragma once
// The description of a table the library writes: its name and, for each column, the column's name as the
// schema spells it, its kind, its width and the field of the record that holds its value. Every load,
// insert (always with its column list), update, width check, display and JSON of the table is made from
// it, so a table's columns are written in one place, beside its record.
//
//     const Tabla<T_pago>& tabla_pagos() {
//         static constexpr Columna<T_pago> kColumnas[] = {
//             entero("idCono", &T_pago::conocimiento, kClave | kOculta),
//             entero("orden", &T_pago::orden, kClave),
//             texto("formaPago", &T_pago::formaDePago, 100),
//             logico("numerado", &T_pago::numerado)};
//         static constexpr Tabla<T_pago> kTabla("CONOC_PAGOS", kColumnas);
//         return kTabla;
//     }
//
// A broker's existing table may hold its columns in another order or further columns of its own: nothing
// here depends on the order of the table's columns.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/TImpQuery.h"
#include "services/DateTime.h"

namespace kalma {

enum class TipoColumna {
    Entero,  // int field, written in decimal
    Real,    // double field, written by FloatToStr; a value that is not finite is refused
    Texto,   // std::string field, written by StrQuoted; `ancho` characters at most
    Logico,  // bool field, stored as the integers 1 and 0
    Fecha,   // TDateTime field, stored as the text "yyyyMMdd" (0 and unreadable texts are 0)
};

// What a column is to the program beyond its value; flags combined with |.
enum MarcaColumna : unsigned {
    kClave = 1u,         // names the row: the where of update(), never in its set list
    kAparte = 2u,        // loaded and shown, but written only by operations of its own: left out of a
                         // whole-row insert() or update()
    kOculta = 4u,        // left out of muestro() and json() (the owner's key in a line, say)
    kMayorQueCero = 8u,  // a Logico column that reads true for any value above 0 (otherwise exactly 1)
};

// The field of record R that holds a column's value.
template <class R>
using CampoDe = std::variant<int R::*, double R::*, std::string R::*, bool R::*>;

// The part of a column that does not depend on the record.
struct DatosColumna {
    const char* nombre;  // as the schema spells it
    TipoColumna tipo;
    int ancho;  // characters a Texto column takes; 0 for the other kinds
    unsigned marcas;
    const char* que;  // the field as a clerk knows it ("el nombre del consignatario"), or null
    bool es(unsigned m) const { return (marcas & m) != 0; }
};

template <class R>
struct Columna : DatosColumna {
    CampoDe<R> campo;
};

template <class R>
constexpr Columna<R> entero(const char* nombre, int R::*campo, unsigned marcas = 0,
                            const char* que = nullptr) {
    return {{nombre, TipoColumna::Entero, 0, marcas, que}, campo};
}
template <class R>
constexpr Columna<R> real(const char* nombre, double R::*campo, unsigned marcas = 0,
                          const char* que = nullptr) {
    return {{nombre, TipoColumna::Real, 0, marcas, que}, campo};
}
template <class R>
constexpr Columna<R> texto(const char* nombre, std::string R::*campo, int ancho, unsigned marcas = 0,
                           const char* que = nullptr) {
    return {{nombre, TipoColumna::Texto, ancho, marcas, que}, campo};
}
template <class R>
constexpr Columna<R> logico(const char* nombre, bool R::*campo, unsigned marcas = 0,
                            const char* que = nullptr) {
    return {{nombre, TipoColumna::Logico, 0, marcas, que}, campo};
}
template <class R>
constexpr Columna<R> fecha(const char* nombre, TDateTime R::*campo, unsigned marcas = 0,
                           const char* que = nullptr) {
    return {{nombre, TipoColumna::Fecha, 0, marcas, que}, campo};
}

// A column's value as a record holds it, without a copy.
using Dato = std::variant<int, double, const std::string*, bool>;

// A column's value as the command line shows it: JSON, and plain text.
struct ValorMostrado {
    const char* nombre;
    std::string json;
    std::string texto;
};

// The values as one JSON object, in their order.
std::string objeto_json(const std::vector<ValorMostrado>& valores);

// A text wider than its column.
struct TextoLargo {
    std::string Conocimiento;  // the bill's number; empty for a manifest field
    int indice = -1;           // the guide's index in an import's collection; -1 otherwise
    std::string columna;       // TABLA.columna
    std::string que;           // the field as the clerk knows it
    std::size_t largo = 0;     // characters of the text
    std::size_t limite = 0;    // characters the column takes
};

// A save refused because some texts are wider than their columns: nothing was stored. The text names every
// one, in Spanish, after `consejo` (what the clerk can do about it), when given.
class TextosLargos : public std::runtime_error {
  public:
    explicit TextosLargos(std::vector<TextoLargo> t, const std::string& consejo = "Acorte esos textos");
    std::vector<TextoLargo> textos;
};

// The positions of some columns of a table, in the order named (see Tabla::seleccion).
using Seleccion = std::vector<std::size_t>;

namespace tabla {
// What the templates below share; none of it depends on the record.
std::string literal(const TImpQuery& q, const DatosColumna& c, const Dato& d, const char* tabla);
void asigno(const TField& f, const DatosColumna& c, int* e, double* r, std::string* t, bool* b);
ValorMostrado mostrado(const DatosColumna& c, const Dato& d);
// Characters of `texto` when it is wider than the column; 0 when it fits.
std::size_t exceso(const DatosColumna& c, const std::string& texto);
std::string lista_de(std::span<const DatosColumna* const> columnas);
[[noreturn]] void columna_desconocida(const char* tabla, std::string_view columna);
}  // namespace tabla

// The one way a new key of a table is made. Under the named lock "TABLA.clave" (held to the end of the
// transaction in course: run it inside one), the first key from `desde` (0: the highest stored plus one)
// whose row the statement `inserto(key)` inserts; a key taken meanwhile moves on to the next, a bounded
// number of times. Inside a transaction each try runs in a savepoint, so a refused one spoils nothing.
// Answers the key of the row inserted.
int reservo_clave(TImpQuery& q, const std::string& tabla, const std::string& clave, int desde,
                  const std::function<std::vector<std::string>(int)>& inserto);

template <class R>
class Tabla {
  public:
    template <std::size_t N>
    constexpr Tabla(const char* nombre, const Columna<R> (&columnas)[N])
        : nombre_(nombre), columnas_(columnas) {}

    const char* nombre() const { return nombre_; }
    std::span<const Columna<R>> columnas() const { return columnas_; }
    // The column of that name (case aside), or null.
    const Columna<R>* columna(std::string_view nombre) const;
    // The positions of the columns named; a name the table lacks is the program's error (std::logic_error).
    Seleccion seleccion(std::initializer_list<std::string_view> nombres) const;

    // A column's value in `r`.
    static Dato dato(const Columna<R>& c, const R& r);

    // "select <every column> from TABLA", then `resto` (where, order by), as statement lines; or only the
    // columns selected, for a reader that needs no more.
    std::vector<std::string> select(std::vector<std::string> resto = {}) const;
    std::vector<std::string> select(const Seleccion& s, std::vector<std::string> resto) const;
    // Fills `r` from the current row of `q`, which holds every column (see select()), or those selected.
    void cargo(const TImpQuery& q, R& r) const;
    void cargo(const TImpQuery& q, R& r, const Seleccion& s) const;
    // Loads every row `q` gives (select() with its resto) into a new element of `destino` each (add()).
    template <class C>
    void cargo_todas(TImpQuery& q, const std::vector<std::string>& resto, C& destino) const;

    // "insert into TABLA (columns) values (...)": every column but the kAparte ones, or those selected.
    std::vector<std::string> insert(const TImpQuery& q, const R& r) const;
    std::vector<std::string> insert(const TImpQuery& q, const R& r, const Seleccion& s) const;
    // "update TABLA set ..." of the row the kClave columns name: every column neither key nor kAparte,
    // or those selected (keys aside).
    std::vector<std::string> update(const TImpQuery& q, const R& r) const;
    std::vector<std::string> update(const TImpQuery& q, const R& r, const Seleccion& s) const;

    // Every text of `r` wider than its column (of those selected, or of all), in column order; `Conocimiento`
    // and `indice` are left for the caller.
    std::vector<TextoLargo> textos_largos(const R& r) const;
    std::vector<TextoLargo> textos_largos(const R& r, const Seleccion& s) const;

    // The columns that are not kOculta with their values, in description order.
    std::vector<ValorMostrado> muestro(const R& r) const;
    // The same as one JSON object.
    std::string json(const R& r) const;

  private:
    template <class F>
    void cada(const Seleccion* s, unsigned excluidas, F f) const;
    std::vector<std::string> select_de(const Seleccion* s, std::vector<std::string> resto) const;
    void cargo_de(const TImpQuery& q, R& r, const Seleccion* s) const;
    std::vector<std::string> insert_de(const TImpQuery& q, const R& r, const Seleccion* s) const;
    std::vector<std::string> update_de(const TImpQuery& q, const R& r, const Seleccion* s) const;
    std::vector<TextoLargo> largos_de(const R& r, const Seleccion* s) const;

    const char* nombre_;
    std::span<const Columna<R>> columnas_;
};

// ---- implementation ----

namespace tabla {
bool mismo_nombre(std::string_view a, std::string_view b);
inline std::string objeto_json(const std::vector<ValorMostrado>& valores) {
    return kalma::objeto_json(valores);
}
}  // namespace tabla

template <class R>
const Columna<R>* Tabla<R>::columna(std::string_view nombre) const {
    for (const Columna<R>& c : columnas_)
        if (tabla::mismo_nombre(c.nombre, nombre)) return &c;
    return nullptr;
}

template <class R>
Seleccion Tabla<R>::seleccion(std::initializer_list<std::string_view> nombres) const {
    Seleccion s;
    for (std::string_view n : nombres) {
        const Columna<R>* c = columna(n);
        if (!c) tabla::columna_desconocida(nombre_, n);
        s.push_back(static_cast<std::size_t>(c - columnas_.data()));
    }
    return s;
}

template <class R>
Dato Tabla<R>::dato(const Columna<R>& c, const R& r) {
    return std::visit(
        [&](auto campo) -> Dato {
            using T = std::remove_cvref_t<decltype(r.*campo)>;
            if constexpr (std::is_same_v<T, std::string>)
                return &(r.*campo);
            else
                return r.*campo;
        },
        c.campo);
}

template <class R>
template <class F>
void Tabla<R>::cada(const Seleccion* s, unsigned excluidas, F f) const {
    if (s) {
        for (std::size_t i : *s) f(columnas_[i]);
        return;
    }
    for (const Columna<R>& c : columnas_)
        if (!c.es(excluidas)) f(c);
}

template <class R>
std::vector<std::string> Tabla<R>::select_de(const Seleccion* s, std::vector<std::string> resto) const {
    std::vector<const DatosColumna*> columnas;
    cada(s, 0, [&](const Columna<R>& c) { columnas.push_back(&c); });
    resto.insert(resto.begin(), "select " + tabla::lista_de(columnas) + " from " + nombre_);
    return resto;
}

template <class R>
std::vector<std::string> Tabla<R>::select(std::vector<std::string> resto) const {
    return select_de(nullptr, std::move(resto));
}
template <class R>
std::vector<std::string> Tabla<R>::select(const Seleccion& s, std::vector<std::string> resto) const {
    return select_de(&s, std::move(resto));
}

template <class R>
void Tabla<R>::cargo_de(const TImpQuery& q, R& r, const Seleccion* s) const {
    cada(s, 0, [&](const Columna<R>& c) {
        int* e = nullptr;
        double* d = nullptr;
        std::string* t = nullptr;
        bool* b = nullptr;
        std::visit(
            [&](auto campo) {
                using T = std::remove_cvref_t<decltype(r.*campo)>;
                if constexpr (std::is_same_v<T, int>)
                    e = &(r.*campo);
                else if constexpr (std::is_same_v<T, double>)
                    d = &(r.*campo);
                else if constexpr (std::is_same_v<T, std::string>)
                    t = &(r.*campo);
                else
                    b = &(r.*campo);
            },
            c.campo);
        tabla::asigno(q.FieldByName(c.nombre), c, e, d, t, b);
    });
}

template <class R>
void Tabla<R>::cargo(const TImpQuery& q, R& r) const {
    cargo_de(q, r, nullptr);
}
template <class R>
void Tabla<R>::cargo(const TImpQuery& q, R& r, const Seleccion& s) const {
    cargo_de(q, r, &s);
}

template <class R>
template <class C>
void Tabla<R>::cargo_todas(TImpQuery& q, const std::vector<std::string>& resto, C& destino) const {
    q.Abro(select(resto));
    for (; !q.Eof(); q.Next()) cargo(q, destino.add());
    q.Close();
}

template <class R>
std::vector<std::string> Tabla<R>::insert_de(const TImpQuery& q, const R& r, const Seleccion* s) const {
    std::vector<const DatosColumna*> nombres;
    std::string valores = "values (";
    cada(s, kAparte, [&](const Columna<R>& c) {
        valores += (nombres.empty() ? "" : ",") + tabla::literal(q, c, dato(c, r), nombre_);
        nombres.push_back(&c);
    });
    return {"insert into " + std::string(nombre_) + " (" + tabla::lista_de(nombres) + ")", valores + ")"};
}

template <class R>
std::vector<std::string> Tabla<R>::update_de(const TImpQuery& q, const R& r, const Seleccion* s) const {
    std::vector<std::string> lineas{"update " + std::string(nombre_) + " set"};
    cada(s, kAparte | kClave, [&](const Columna<R>& c) {
        if (c.es(kClave)) return;
        if (lineas.size() > 1) lineas.back() += ",";
        lineas.push_back(std::string(c.nombre) + "=" + tabla::literal(q, c, dato(c, r), nombre_));
    });
    bool primera = true;
    for (const Columna<R>& c : columnas_) {
        if (!c.es(kClave)) continue;
        lineas.push_back((primera ? "where " : "and ") + std::string(c.nombre) + "=" +
                         tabla::literal(q, c, dato(c, r), nombre_));
        primera = false;
    }
    if (primera) throw std::logic_error(std::string(nombre_) + ": una actualización necesita una clave");
    return lineas;
}

template <class R>
std::vector<std::string> Tabla<R>::insert(const TImpQuery& q, const R& r) const {
    return insert_de(q, r, nullptr);
}
template <class R>
std::vector<std::string> Tabla<R>::insert(const TImpQuery& q, const R& r, const Seleccion& s) const {
    return insert_de(q, r, &s);
}
template <class R>
std::vector<std::string> Tabla<R>::update(const TImpQuery& q, const R& r) const {
    return update_de(q, r, nullptr);
}
template <class R>
std::vector<std::string> Tabla<R>::update(const TImpQuery& q, const R& r, const Seleccion& s) const {
    return update_de(q, r, &s);
}

template <class R>
std::vector<TextoLargo> Tabla<R>::largos_de(const R& r, const Seleccion* s) const {
    std::vector<TextoLargo> out;
    cada(s, 0, [&](const Columna<R>& c) {
        if (c.tipo != TipoColumna::Texto) return;
        const Dato d = dato(c, r);
        const std::string& t = *std::get<const std::string*>(d);
        if (const std::size_t largo = tabla::exceso(c, t))
            out.push_back({{},
                           -1,
                           std::string(nombre_) + "." + c.nombre,
                           c.que ? c.que : c.nombre,
                           largo,
                           static_cast<std::size_t>(c.ancho)});
    });
    return out;
}

template <class R>
std::vector<TextoLargo> Tabla<R>::textos_largos(const R& r) const {
    return largos_de(r, nullptr);
}
template <class R>
std::vector<TextoLargo> Tabla<R>::textos_largos(const R& r, const Seleccion& s) const {
    return largos_de(r, &s);
}

template <class R>
std::vector<ValorMostrado> Tabla<R>::muestro(const R& r) const {
    std::vector<ValorMostrado> out;
    for (const Columna<R>& c : columnas_)
        if (!c.es(kOculta)) out.push_back(tabla::mostrado(c, dato(c, r)));
    return out;
}

template <class R>
std::string Tabla<R>::json(const R& r) const {
    return objeto_json(muestro(r));
}

}  // namespace kalma
