#include "services/TextoCompacto.h"

#include <limits>
#include <stdexcept>

namespace kalma {

void TextoCompacto::nuevo(std::string_view t) {
    if (t.size() <= kEnLinea) {
        std::memset(b_, 0, sizeof b_);
        std::memcpy(b_, t.data(), t.size());
        b_[kMarca] = static_cast<unsigned char>(t.size());
        return;
    }
    if (t.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("Texto demasiado largo");
    char* p = new char[t.size()];
    std::memcpy(p, t.data(), t.size());
    const auto n = static_cast<std::uint32_t>(t.size());
    std::memcpy(b_, &p, sizeof p);
    std::memcpy(b_ + 8, &n, sizeof n);
    b_[12] = b_[13] = b_[14] = 0;
    b_[kMarca] = kMonton;
}

TextoCompacto& TextoCompacto::assign(std::string_view t) {
    // `t` may view this very text: whatever is moved stays inside the storage that holds it, and a new
    // allocation is filled before the old one is freed.
    if (enLinea() && t.size() <= kEnLinea) {
        if (!t.empty()) std::memmove(b_, t.data(), t.size());  // an empty view may have no data at all
        std::memset(b_ + t.size(), 0, kEnLinea - t.size());
        b_[kMarca] = static_cast<unsigned char>(t.size());
        return *this;
    }
    if (!enLinea() && t.size() > kEnLinea && t.size() <= largoMonton()) {
        std::memmove(puntero(), t.data(), t.size());
        const auto n = static_cast<std::uint32_t>(t.size());
        std::memcpy(b_ + 8, &n, sizeof n);
        return *this;
    }
    TextoCompacto otro(t);
    *this = std::move(otro);
    return *this;
}

TextoCompacto& TextoCompacto::append(std::string_view t) {
    if (t.empty()) return *this;
    std::string junto;
    junto.reserve(size() + t.size());
    junto.append(vista()).append(t);
    return assign(junto);
}

}  // namespace kalma
