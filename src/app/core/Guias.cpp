// The guide collection: find-or-add by bill number and weight proration.
#include "app/core/Guias.h"

#include <cmath>
#include <stdexcept>

namespace kalma {

TGuia& TGuias::nueva() {
    if (bloques_.empty() || bloques_.back().size() == kPorBloque) {
        bloques_.emplace_back().reserve(kPorBloque);
    }
    ++count_;
    return bloques_.back().emplace_back();
}

TGuia& TGuias::Add() {
    indexStale_ = true;  // the caller may set any number on it
    return nueva();
}

std::size_t TGuias::posicion(int i) const {
    if (i < 0 || i >= count_) throw std::out_of_range("Posición fuera de la lista: " + std::to_string(i));
    return static_cast<std::size_t>(i);
}

TGuia& TGuias::Get_item(int i) {
    const std::size_t p = posicion(i);
    indexStale_ = true;
    return bloques_[p / kPorBloque][p % kPorBloque];
}

const TGuia& TGuias::Get_item(int i) const {
    const std::size_t p = posicion(i);
    return bloques_[p / kPorBloque][p % kPorBloque];
}

TGuias::iterator TGuias::begin() {
    indexStale_ = true;
    return {&bloques_, 0};
}

void TGuias::Clear() {
    bloques_.clear();
    count_ = 0;
    porConocimiento_.clear();
    indexStale_ = false;
    lastAgrego_ = nullptr;
    lastAgregoKey_.clear();
}

void TGuias::olvido_indice() {
    std::vector<std::uint32_t>().swap(porConocimiento_);
    indexStale_ = true;
    lastAgrego_ = nullptr;
    lastAgregoKey_.clear();
}

std::uint32_t* TGuias::hueco(std::string_view Conocimiento) {
    // Linear probing from the number's hash; the table is never full, so a free slot ends every search.
    const std::size_t mascara = porConocimiento_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>()(Conocimiento) & mascara;; i = (i + 1) & mascara) {
        std::uint32_t& h = porConocimiento_[i];
        if (h == 0 || en(h - 1).Conocimiento == Conocimiento) return &h;
    }
}

void TGuias::indexo(std::uint32_t posicion) {
    // Kept at most half full: past that, the table is made again with twice the slots.
    if (static_cast<std::size_t>(count_) * 2 > porConocimiento_.size()) {
        reindex();
        return;
    }
    *hueco(en(posicion).Conocimiento) = posicion + 1;
}

void TGuias::reindex() {
    std::size_t slots = 64;
    while (slots <= static_cast<std::size_t>(count_) * 2) slots *= 2;
    porConocimiento_.assign(slots, 0);
    // Later guides overwrite earlier ones: the last match wins, as in a full scan.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count_); ++i) *hueco(en(i).Conocimiento) = i + 1;
    indexStale_ = false;
}

TGuia& TGuias::Agrego(const std::string& Conocimiento) {
    // The rows of a guide come together in a workbook: the same number as last time, on a guide that still
    // has it and an index nobody could have touched, is the same answer without hashing.
    if (lastAgrego_ && !indexStale_ && Conocimiento == lastAgregoKey_ &&
        lastAgrego_->Conocimiento == Conocimiento)
        return *lastAgrego_;
    // The guide handed out last time may have had its number changed by the caller.
    if (indexStale_ || porConocimiento_.empty() ||
        (lastAgrego_ && lastAgrego_->Conocimiento != lastAgregoKey_))
        reindex();
    TGuia* g;
    if (const std::uint32_t h = *hueco(Conocimiento); h != 0) {
        g = &en(h - 1);
    } else {
        g = &nueva();
        g->Conocimiento = Conocimiento;
        indexo(static_cast<std::uint32_t>(count_ - 1));
    }
    lastAgrego_ = g;
    lastAgregoKey_ = Conocimiento;
    return *g;
}

std::vector<std::string> TGuias::prorrateo_pesos() {
    std::vector<std::string> sinBultosEmbarque;
    for (TGuia& g : *this) {
        // Dividing by a missing shipment piece count would turn the weight into infinity or NaN.
        if (g.BultosEmbarque == 0 || !std::isfinite(g.BultosEmbarque)) {
            sinBultosEmbarque.push_back(g.Conocimiento);
            continue;
        }
        g.PesoBruto = g.PesoBruto * (g.Bultos / g.BultosEmbarque);
    }
    return sinBultosEmbarque;
}

}  // namespace kalma
