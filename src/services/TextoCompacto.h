#pragma once
// A text of its own in 16 bytes: up to 15 bytes are kept inside it, longer texts in one allocation of
// exactly their size. Half of a std::string, for records that a large read keeps by the hundred thousand
// (a guide has sixteen texts, most of them short). Reads as a std::string_view and converts to std::string;
// compares and prints as its bytes.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace kalma {

class TextoCompacto {
  public:
    TextoCompacto() noexcept { vacio(); }
    TextoCompacto(std::string_view t) { nuevo(t); }
    TextoCompacto(const char* t) : TextoCompacto(std::string_view(t)) {}
    TextoCompacto(const std::string& t) : TextoCompacto(std::string_view(t)) {}
    TextoCompacto(const TextoCompacto& o) { nuevo(o); }
    TextoCompacto(TextoCompacto&& o) noexcept {
        std::memcpy(b_, o.b_, sizeof b_);
        o.vacio();
    }
    ~TextoCompacto() { libero(); }

    TextoCompacto& operator=(const TextoCompacto& o) {
        if (this != &o) assign(o);
        return *this;
    }
    TextoCompacto& operator=(TextoCompacto&& o) noexcept {
        if (this != &o) {
            libero();
            std::memcpy(b_, o.b_, sizeof b_);
            o.vacio();
        }
        return *this;
    }
    TextoCompacto& operator=(std::string_view t) { return assign(t); }
    TextoCompacto& operator=(const char* t) { return assign(t); }
    TextoCompacto& operator=(const std::string& t) { return assign(t); }

    // Keeps the storage it has when the new text fits there (a record refilled row after row).
    TextoCompacto& assign(std::string_view t);
    TextoCompacto& append(std::string_view t);
    TextoCompacto& operator+=(std::string_view t) { return append(t); }
    TextoCompacto& operator+=(char c) { return append(std::string_view(&c, 1)); }
    void clear() noexcept {
        libero();
        vacio();
    }

    const char* data() const noexcept { return enLinea() ? reinterpret_cast<const char*>(b_) : puntero(); }
    std::size_t size() const noexcept { return enLinea() ? b_[kMarca] : largoMonton(); }
    bool empty() const noexcept { return size() == 0; }
    std::string_view vista() const noexcept { return {data(), size()}; }
    std::string str() const { return std::string(vista()); }
    operator std::string_view() const noexcept { return vista(); }
    operator std::string() const { return str(); }

    friend bool operator==(const TextoCompacto& a, const TextoCompacto& b) noexcept {
        return a.vista() == b.vista();
    }
    friend bool operator==(const TextoCompacto& a, std::string_view b) noexcept { return a.vista() == b; }
    friend bool operator==(const TextoCompacto& a, const char* b) noexcept {
        return a.vista() == std::string_view(b);
    }
    friend bool operator==(const TextoCompacto& a, const std::string& b) noexcept { return a.vista() == b; }
    friend std::string operator+(std::string a, const TextoCompacto& b) { return a.append(b.vista()); }
    friend std::string operator+(const TextoCompacto& a, std::string_view b) {
        std::string s(a.vista());
        return s.append(b);
    }
    friend std::ostream& operator<<(std::ostream& os, const TextoCompacto& t) { return os << t.vista(); }

  private:
    // Bytes 0-14 hold a short text and byte 15 its length; a long text has its pointer in bytes 0-7, its
    // length in bytes 8-11 and kMonton in byte 15.
    static constexpr std::size_t kMarca = 15;
    static constexpr std::size_t kEnLinea = 15;
    static constexpr unsigned char kMonton = 0xFF;

    bool enLinea() const noexcept { return b_[kMarca] != kMonton; }
    char* puntero() const noexcept {
        char* p;
        std::memcpy(&p, b_, sizeof p);
        return p;
    }
    std::size_t largoMonton() const noexcept {
        std::uint32_t n;
        std::memcpy(&n, b_ + 8, sizeof n);
        return n;
    }
    void vacio() noexcept { std::memset(b_, 0, sizeof b_); }
    void libero() noexcept {
        if (!enLinea()) delete[] puntero();
    }
    // Fills an empty (or just freed) text with `t`.
    void nuevo(std::string_view t);

    alignas(8) unsigned char b_[16];
};

static_assert(sizeof(TextoCompacto) == 16);

}  // namespace kalma
