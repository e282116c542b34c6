#pragma once
// The six kinds of detail lines of a bill, each kept in its own table keyed by the bill's id: tariff lines
// (PARTIDAS_ARANC), goods lines (CONOC_MERCADERIAS), payment lines (CONOC_PAGOS), linked documents
// (CONOC_ASOC), image records (CONOC_IMAGENES) and permit lines (CONOC_VUCE). Each collection loads the
// lines of one bill, writes them back as lines of a bill (the owner removes the old ones first, in the same
// transaction), changes their transmission state in the database and looks lines up. Each table's columns
// are described once (tabla_partidas() and the others); the first column of each is the bill's id.
#include <string>
#include <vector>

#include "records/Tabla.h"
#include "services/Coleccion.h"
#include "services/Models.h"
#include "services/Utf8.h"

namespace kalma {

class DBConn;
class TImpQuery;
class TPaises;

// Width of CONOC_MERCADERIAS.descripcion: a longer goods description is refused, never cut.
constexpr int kAnchoDescripcionMercaderia = 200;

struct T_item_partidas {
    std::string partida;
    int pais_origen = 0;
    std::string operacion;
    bool numerado = false;
    int estado = 0;
    int idConoc = 0;  // the bill's id and the line's position, set when the lines are saved
    int orden = 0;
};

struct T_mercaderia {
    int conocimiento = 0;
    int orden = 0;
    std::string tipoDeMercaderia;
    std::string descripcion;
    int moneda = 0;
    int uc = 0;
    double valor = 0;
    int cantidad = 0;
    std::string tipo_registro;
    int estado = 0;
    bool numerado = false;
};

struct T_pago {
    int conocimiento = 0;
    int orden = 0;
    std::string formaDePago;
    std::string emisor;
    std::string tarjeta;
    std::string tipo_registro;
    int estado = 0;
    bool numerado = false;
};

struct T_asociacion {
    int tipo_doc = 0;
    double cantidad = 0;
    std::string numero_doc;
    int aduana = 0;
    int ano_prese = 0;
    int nume_serie = 0;
    int estado = 0;
    bool numerado = false;
    bool modificada = false;  // in memory only
    std::string operacion;
    bool es_dst = false;  // in memory only
    int idcono = 0;       // the bill's id and the line's position from 0, set when the lines are saved
    int orden = 0;
};

struct T_imagen {
    int idConoc = 0;
    int secuencial = 0;
    int numero = 0;
    std::string tipo_registro;
    int estado = 0;
    bool numerado = false;
};

struct T_vuce {
    int idConoc = 0;
    std::string codigo;
    std::string numero;
    int linea = 0;
    double cantidad = 0;
    double valor = 0;
    double peso = 0;
    std::string tipo_registro;
    int estado = 0;
    bool numerado = false;
};

const Tabla<T_item_partidas>& tabla_partidas();
const Tabla<T_mercaderia>& tabla_mercaderias();
const Tabla<T_pago>& tabla_pagos();
const Tabla<T_asociacion>& tabla_asociaciones();
const Tabla<T_imagen>& tabla_imagenes();
const Tabla<T_vuce>& tabla_vuces();

// What every collection shares: the connection its loads and state changes run on. The lines belong to one
// bill record, which is not copied.
template <class T>
class DetalleConocimiento : public Coleccion<T> {
  public:
    explicit DetalleConocimiento(DBConn* db) : db_(db) {}
    DetalleConocimiento(const DetalleConocimiento&) = delete;
    DetalleConocimiento& operator=(const DetalleConocimiento&) = delete;
    DBConn* db() const { return db_; }

  protected:
    // Replaces the lines by the rows of `tabla` that `resto` (where, order by) selects.
    void cargo_de(const Tabla<T>& tabla, const std::vector<std::string>& resto) {
        this->Clear();
        TImpQuery q(db_, true);
        tabla.cargo_todas(q, resto, *this);
    }
    // Inserts every line (the columns selected, or all), in collection order, each once `prepara(line,
    // position from 0)` has set its key.
    template <class F>
    void salvo_de(const Tabla<T>& tabla, TImpQuery& cons, F prepara, const Seleccion* s = nullptr) {
        cons.Close();
        int i = 0;
        for (T& linea : *this) {
            prepara(linea, i++);
            cons.Ejecuto(s ? tabla.insert(cons, linea, *s) : tabla.insert(cons, linea));
            cons.Close();
        }
    }
    // Deletes the stored lines of bill `idConoc` from `tabla`.
    static void borro_de(const Tabla<T>& tabla, int idConoc, TImpQuery& cons) {
        cons.Ejecuto({"delete from " + std::string(tabla.nombre()),
                      "where " + std::string(tabla.columnas()[0].nombre) + "=" + std::to_string(idConoc)});
        cons.Close();
    }
    // The texts of the lines wider than their columns (of those selected, or of all), each named as
    // "<the field> (<linea> <position from 1>)".
    std::vector<TextoLargo> largos_de(const Tabla<T>& tabla, const char* linea, const Seleccion* s) const {
        std::vector<TextoLargo> out;
        int i = 0;
        for (const T& l : *this) {
            ++i;
            for (TextoLargo& t : s ? tabla.textos_largos(l, *s) : tabla.textos_largos(l)) {
                t.que += " (" + std::string(linea) + " " + std::to_string(i) + ")";
                out.push_back(std::move(t));
            }
        }
        return out;
    }

    DBConn* db_;
};

class T_partidas : public DetalleConocimiento<T_item_partidas> {
  public:
    using DetalleConocimiento::DetalleConocimiento;
    T_item_partidas& getitem(int i) { return get_item(i); }
    void cargo(int idConoc);
    void salvo(int idConoc, TImpQuery& cons);
    // Replaces the stored lines of bill `idConoc` by these (only the columns selected, when given).
    void reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas = nullptr);
    std::vector<TextoLargo> textos_largos(const Seleccion* columnas = nullptr) const;
    // One row per tariff line: caption the tariff line, one sub-item the country's name, icon its state.
    void cargo_lista(ListModel& lista, const TPaises& paises) const;
    // Merges an edited list back: lines kept are marked "M", new ones "A" (state 9), removed ones dropped
    // or, when already registered, marked "B" with state 9.
    void salvo_lista(const ListModel& lista, const TPaises& paises);
};

class T_mercaderias : public DetalleConocimiento<T_mercaderia> {
  public:
    using DetalleConocimiento::DetalleConocimiento;
    void cargo(int idConoc);
    void salvo(int idConoc, TImpQuery& cons);
    // Replaces the stored lines of bill `idConoc` by these (only the columns selected, when given); a bill
    // made in this same transaction (`nueva`) has none to delete.
    void reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas = nullptr, bool nueva = false);
    std::vector<TextoLargo> textos_largos(const Seleccion* columnas = nullptr) const;
    void cambio_operacion(int cod, int estado, int numerado);
    // The last line of that goods type, or null.
    T_mercaderia* get_merca(const std::string& cod);
};

class T_pagos : public DetalleConocimiento<T_pago> {
  public:
    using DetalleConocimiento::DetalleConocimiento;
    void cargo(int idConoc);
    void salvo(int idConoc, TImpQuery& cons);
    // Replaces the stored lines of bill `idConoc` by these (only the columns selected, when given); a bill
    // made in this same transaction (`nueva`) has none to delete.
    void reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas = nullptr, bool nueva = false);
    std::vector<TextoLargo> textos_largos(const Seleccion* columnas = nullptr) const;
    void cambio_operacion(int cod, int estado, int numerado);
    T_pago* get_Pago(const std::string& tipo, const std::string& emisor, const std::string& digitos);
    bool existe(const std::string& tipo, const std::string& emisor, const std::string& digitos);
};

class T_asociaciones : public DetalleConocimiento<T_asociacion> {
  public:
    using DetalleConocimiento::DetalleConocimiento;
    void cargo(int idConoc);
    void salvo(int idConoc, TImpQuery& cons);
    // Replaces the stored lines of bill `idConoc` by these (only the columns selected, when given).
    void reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas = nullptr);
    std::vector<TextoLargo> textos_largos(const Seleccion* columnas = nullptr) const;
    // Sets the state of the bill's stored documents whose operation is `operacion`.
    void cambio_operacion(int cod, int estado, const std::string& operacion);
};

class T_imagenes : public DetalleConocimiento<T_imagen> {
  public:
    using DetalleConocimiento::DetalleConocimiento;
    void cargo(int idConoc);
    void salvo(int idConoc, TImpQuery& cons);
    // Replaces the stored lines of bill `idConoc` by these (only the columns selected, when given).
    void reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas = nullptr);
    std::vector<TextoLargo> textos_largos(const Seleccion* columnas = nullptr) const;
    // Runs on the caller's query object, which stays open for its further use.
    void cambio_operacion(int cod, int estado, int numerado, TImpQuery& Cons);
    T_imagen* get_imagen(int secuencial, int imagen);
    bool existe(int secuencial, int imagen);
};

class T_vuces : public DetalleConocimiento<T_vuce> {
  public:
    using DetalleConocimiento::DetalleConocimiento;
    void cargo(int idConoc);
    void salvo(int idConoc, TImpQuery& cons);
    // Replaces the stored lines of bill `idConoc` by these (only the columns selected, when given).
    void reemplazo(int idConoc, TImpQuery& cons, const Seleccion* columnas = nullptr);
    std::vector<TextoLargo> textos_largos(const Seleccion* columnas = nullptr) const;
    void cambio_operacion(int cod, int estado, int numerado);
    T_vuce* get_vuce(const std::string& codigo, const std::string& numero, int linea);
    bool existe(const std::string& codigo, const std::string& numero, int linea);
};

}  // namespace kalma
