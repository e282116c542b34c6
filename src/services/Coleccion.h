#pragma once
// An ordered collection that owns its items: zero-based positions, items in the order they were added (new
// ones empty: numbers 0, texts empty, flags false), and references that stay valid while the collection
// grows. A copy copies the items.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalma {

template <class T>
class Coleccion {
  public:
    Coleccion() = default;
    Coleccion(const Coleccion& other) { copyFrom(other); }
    Coleccion& operator=(const Coleccion& other) {
        if (this != &other) copyFrom(other);
        return *this;
    }
    Coleccion(Coleccion&&) noexcept = default;
    Coleccion& operator=(Coleccion&&) noexcept = default;

    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }

    // Appends an empty item and answers it.
    T& add() {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    // A position outside the collection is the caller's error, reported as std::out_of_range.
    T& get_item(int i) { return *items_[posicion(i)]; }
    const T& get_item(int i) const { return *items_[posicion(i)]; }
    // Removes the item at `i`; the others keep their order.
    void Delete(int i) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(posicion(i))); }

    // Iteration in order, over the items themselves.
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
        bool operator==(const Iter& o) const { return it_ == o.it_; }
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
    void copyFrom(const Coleccion& other) {
        std::vector<std::unique_ptr<T>> copy;
        copy.reserve(other.items_.size());
        for (const auto& p : other.items_) copy.push_back(std::make_unique<T>(*p));
        items_.swap(copy);
    }

    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kalma
