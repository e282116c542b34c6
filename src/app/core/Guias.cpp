// The guide collection: find-or-add by bill number and weight proration.
#include "app/core/Guias.h"

#include <cmath>

namespace kalma {

TGuia& TGuias::Add() {
    indexStale_ = true;  // the caller may set any number on it
    return guias_.add();
}

TGuia& TGuias::Get_item(int i) {
    indexStale_ = true;
    return guias_.get_item(i);
}

Coleccion<TGuia>::iterator TGuias::begin() {
    indexStale_ = true;
    return guias_.begin();
}

void TGuias::Clear() {
    guias_.Clear();
    porConocimiento_.clear();
    indexStale_ = false;
    lastAgrego_ = nullptr;
    lastAgregoKey_.clear();
}

void TGuias::reindex() {
    porConocimiento_.clear();
    porConocimiento_.reserve(static_cast<size_t>(guias_.Count()));
    // Later guides overwrite earlier ones: the last match wins, as in a full scan.
    for (TGuia& g : guias_) porConocimiento_[g.Conocimiento] = &g;
    indexStale_ = false;
}

TGuia& TGuias::Agrego(const std::string& Conocimiento) {
    // The rows of a guide come together in a workbook: the same number as last time, on a guide that still
    // has it and an index nobody could have touched, is the same answer without hashing.
    if (lastAgrego_ && !indexStale_ && Conocimiento == lastAgregoKey_ &&
        lastAgrego_->Conocimiento == Conocimiento)
        return *lastAgrego_;
    // The guide handed out last time may have had its number changed by the caller.
    if (indexStale_ || (lastAgrego_ && lastAgrego_->Conocimiento != lastAgregoKey_)) reindex();
    TGuia* g;
    if (auto it = porConocimiento_.find(Conocimiento); it != porConocimiento_.end()) {
        g = it->second;
    } else {
        g = &guias_.add();
        g->Conocimiento = Conocimiento;
        porConocimiento_.emplace(Conocimiento, g);
    }
    lastAgrego_ = g;
    lastAgregoKey_ = Conocimiento;
    return *g;
}

std::vector<std::string> TGuias::prorrateo_pesos() {
    std::vector<std::string> sinBultosEmbarque;
    for (TGuia& g : guias_) {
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
