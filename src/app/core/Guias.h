#pragma once
// The guides (airway bills) read from a manifest workbook, with their goods and payment lines, before
// anything is stored. Field names are the ones the rest of the program (list, JSON, storage) uses.
//
// Storage lives apart (the import's own files): the members below that store a guide or make the bill
// record's rows of it are declared here and defined there, so this model stays free of database code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/TextoCompacto.h"

namespace kalma {

class TImpQuery;
class T_mercaderias;
class T_pagos;
struct FilaConocimiento;
class LineasDelGrupo;

// The goods or payment lines of one guide, kept by value in the guide's own array (a guide has a few):
// zero-based positions, items in the order they were added, new ones empty. Adding a line may move the
// others; a copy copies the lines.
template <class T>
class LineasGuia {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { std::vector<T>().swap(items_); }
    // Appends an empty line and answers it. The first few lines grow the array one at a time: a guide has
    // one to four, and a doubled array would be half empty.
    T& add() {
        if (items_.size() == items_.capacity() && items_.size() < 8) items_.reserve(items_.size() + 1);
        return items_.emplace_back();
    }
    // A position outside the collection is the caller's error, reported as std::out_of_range.
    T& get_item(int i) { return items_[posicion(i)]; }
    const T& get_item(int i) const { return items_[posicion(i)]; }
    // Removes the line at `i`; the others keep their order.
    void Delete(int i) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(posicion(i))); }

    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

  private:
    std::size_t posicion(int i) const {
        if (i < 0 || static_cast<std::size_t>(i) >= items_.size())
            throw std::out_of_range("Posición fuera de la lista: " + std::to_string(i));
        return static_cast<std::size_t>(i);
    }

    std::vector<T> items_;
};

// One payment line of a guide.
class TPago {
  public:
    TextoCompacto FormaPago;  // payment form code, as read
    TextoCompacto Emisor;     // card issuer code, at most 4 characters
    TextoCompacto Tarjeta;    // card code, at most 4 characters
};

class TPagos : public LineasGuia<TPago> {};

// One goods line of a guide.
class TMercaderia {
  public:
    TextoCompacto descripcion;  // at most 200 characters
    double valor = 0;
    double cantidad = 0;
    std::int32_t idMercaderia = 0;  // as read; 1 or more in lines made by the reader
    std::int32_t moneda = 0;
    std::int32_t UnidadComercial = 0;
};

class TMercaderias : public LineasGuia<TMercaderia> {};

// What the courier puts in front of the workbook's key to make a bill number.
inline constexpr std::string_view kPrefijoCourier = "KQZ";

// One guide: one airway bill of the workbook.
class TGuia {
  public:
    std::int32_t id = 0;  // CONOCIMIENTOS row; 0 until the import finds or creates it
    TextoCompacto nombre_archivo;
    TextoCompacto Conocimiento;  // the bill number, "KQZ" + the workbook key; the collection's key
    TextoCompacto RemitenteNombre;
    TextoCompacto RemitenteDireccion;
    TextoCompacto RemitenteTelefono;
    TextoCompacto ConsignatarioNombre;
    TextoCompacto ConsignatarioDireccion;
    TextoCompacto ConsignatarioTelefono;
    std::int32_t CodDocCons = 0;
    std::int32_t Pais = 0;
    TextoCompacto NumeroCons;
    TextoCompacto ConsignatarioMail;
    TextoCompacto ConsignatarioFechaNacimiento;
    TextoCompacto Mercaderias;  // the first non-empty goods description of the guide
    TextoCompacto Embarque;
    TextoCompacto Descarga;
    TextoCompacto TipoBulto;
    double Bultos = 0;          // pieces: the guide's workbook rows
    double BultosEmbarque = 0;  // pieces of the whole shipment
    double PesoBruto = 0;       // shipment weight, then prorated to the guide's pieces
    double Valor = 0;
    std::int32_t moneda = 0;
    std::int32_t TipoEnvio = 0;
    TextoCompacto FechaNacimientoCons;
    TMercaderias ListaMercaderias;
    TPagos ListaPagos;
    // What keeps the guide from being imported: each names a cell of the workbook that the read could not
    // take (row, column, text). Empty for a sound guide.
    std::vector<std::string> errores;

    // Stores the guide as a bill of manifest `idManif` with master `Master` (the bill of that number in
    // that manifest, or a new one, while `id` is 0), replacing its goods and payment lines, in one
    // transaction (or in the caller's); `id` holds the bill's id afterwards, and is left as it was when the
    // save fails. `buscar` false: the caller, holding that manifest's lock in its transaction, knows that
    // no bill of that number is stored, so a guide without id is a new bill.
    // With `grupo`, the goods and payment lines are left to it, to be written with those of the other
    // guides of the transaction.
    void Salvo(int idManif, const std::string& Master, TImpQuery& Cons, bool buscar = true,
               LineasDelGrupo* grupo = nullptr);
    // The bill row the import writes of this guide (its own columns; the weight, pieces and value as
    // read), and its goods and payment lines.
    void como_conocimiento(FilaConocimiento& d, int idManif, const std::string& Master) const;
    void como_lineas(T_mercaderias& mercaderias, T_pagos& pagos) const;
};

// The goods and payment lines of the bills stored in one transaction, written together before it ends:
// the lines the bills had are deleted with one statement per table, and the new ones inserted with one
// statement per table (a few when they are many). A bill stored twice keeps the lines of the last time.
class LineasDelGrupo {
  public:
    LineasDelGrupo();
    ~LineasDelGrupo();
    LineasDelGrupo(const LineasDelGrupo&) = delete;
    LineasDelGrupo& operator=(const LineasDelGrupo&) = delete;
    // The lines of bill `idConoc` (`nueva`: made in this transaction, so it has none stored).
    void anoto(int idConoc, bool nueva, const T_mercaderias& mercaderias, const T_pagos& pagos);
    // Writes what was noted, and forgets it.
    void escribo(TImpQuery& q);

  private:
    struct Datos;
    std::unique_ptr<Datos> d_;
};

// The guides of one workbook read, in the order they were first met, with a lookup by bill number. Guides
// stay where they were made while the collection grows (references and the lookup hold); they are kept
// in blocks of a few dozen, as a large manifest has hundreds of thousands of them.
class TGuias {
    using Bloques = std::vector<std::vector<TGuia>>;

  public:
    TGuias() = default;
    TGuias(const TGuias&) = delete;
    TGuias& operator=(const TGuias&) = delete;
    TGuias(TGuias&&) noexcept = default;
    TGuias& operator=(TGuias&&) noexcept = default;

    // A new guide: numbers 0, texts empty, its own empty line collections.
    TGuia& Add();
    // A position outside the collection is the caller's error, reported as std::out_of_range.
    TGuia& Get_item(int i);
    const TGuia& Get_item(int i) const;
    int Count() const { return count_; }
    // Removes every guide with its lines (the start of every read).
    void Clear();

    // The guide whose Conocimiento is exactly `Conocimiento` (the last one, should several share it);
    // a new guide with that number when none has it.
    TGuia& Agrego(const std::string& Conocimiento);
    // Lets the lookup by number go once a read has gathered its guides (its memory is a tenth of theirs);
    // the next Agrego builds it again.
    void olvido_indice();

    // Spreads each shipment's weight over its guides: PesoBruto *= Bultos / BultosEmbarque. A guide whose
    // BultosEmbarque is 0 (or not a number) keeps its weight unprorated; their bill numbers are answered so
    // the caller can report them. Run once per read.
    std::vector<std::string> prorrateo_pesos();

    // Iteration in order, over the guides themselves.
    template <class B, class V>
    class Iter {
      public:
        Iter(B* bloques, std::size_t i) : bloques_(bloques), i_(i) {}
        V& operator*() const { return (*bloques_)[i_ / kPorBloque][i_ % kPorBloque]; }
        V* operator->() const { return &**this; }
        Iter& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iter& o) const { return i_ == o.i_; }
        bool operator!=(const Iter& o) const { return i_ != o.i_; }

      private:
        B* bloques_;
        std::size_t i_;
    };
    using iterator = Iter<Bloques, TGuia>;
    using const_iterator = Iter<const Bloques, const TGuia>;
    iterator begin();
    iterator end() { return {&bloques_, static_cast<std::size_t>(count_)}; }
    const_iterator begin() const { return {&bloques_, 0}; }
    const_iterator end() const { return {&bloques_, static_cast<std::size_t>(count_)}; }

  private:
    // Guides a block: as many as fill 64 KiB, a size the allocator hands out without rounding up.
    static constexpr std::size_t kPorBloque = std::max<std::size_t>(1, (64u << 10) / sizeof(TGuia));
    TGuia& nueva();
    TGuia& en(std::size_t p) { return bloques_[p / kPorBloque][p % kPorBloque]; }
    std::size_t posicion(int i) const;
    void reindex();

    Bloques bloques_;  // each reserved for kPorBloque guides and never grown past it, so guides stay put
    int count_ = 0;
    // Bill number -> position of the last guide with it, in open addressing: slot 0 is free, otherwise
    // the position plus one; a quarter to half of the slots are taken. Whoever gets a guide for writing
    // other than through Agrego may change its number, so such access marks the index stale and the next
    // Agrego rebuilds it before any key is read.
    std::vector<std::uint32_t> porConocimiento_;
    std::uint32_t* hueco(std::string_view Conocimiento);
    void indexo(std::uint32_t posicion);
    bool indexStale_ = false;
    TGuia* lastAgrego_ = nullptr;
    std::string lastAgregoKey_;
};

}  // namespace kalma
