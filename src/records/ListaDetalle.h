#pragma once
// An owning, ordered list of detail lines: 0-based positions, new lines appended empty, and references that
// stay valid while the list grows.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalma {

template <class T>
class ListaDetalle {
  public:
    ListaDetalle() = default;
    ListaDetalle(const ListaDetalle&) = delete;
    ListaDetalle& operator=(const ListaDetalle&) = delete;

    // Appends a line whose fields are all zero, empty or false, and answers it.
    T& add() {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    // A position outside the list is the caller's error, reported as std::out_of_range.
    T& get_item(int i) { return *items_.at(posicion(i)); }
    const T& get_item(int i) const { return *items_.at(posicion(i)); }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    void Delete(int i) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(posicion(i))); }

    template <class It, class V>
    class Iter {
      public:
        explicit Iter(It it) : it_(it) {}
        V& operator*() const { return **it_; }
        V* operator->() const { return it_->get(); }
        Iter& operator++() {
            ++it_;
            return *this;
        }
        bool operator!=(const Iter& o) const { return it_ != o.it_; }

      private:
        It it_;
    };
    using iterator = Iter<typename std::vector<std::unique_ptr<T>>::iterator, T>;
    using const_iterator = Iter<typename std::vector<std::unique_ptr<T>>::const_iterator, const T>;
    iterator begin() { return iterator(items_.begin()); }
    iterator end() { return iterator(items_.end()); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

  private:
    size_t posicion(int i) const {
        if (i < 0 || static_cast<size_t>(i) >= items_.size())
            throw std::out_of_range("Posición fuera de la lista: " + std::to_string(i));
        return static_cast<size_t>(i);
    }
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kalma
