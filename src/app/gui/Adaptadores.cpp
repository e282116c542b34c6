#include "app/gui/Adaptadores.h"

#include <QComboBox>
#include <QProgressBar>

namespace kalma {

void agrego_items(QComboBox& combo, const ComboModel& modelo) {
    for (const auto& item : modelo.items) {
        const QVariant dato = item.codeText.empty() ? QVariant(static_cast<qlonglong>(item.code))
                                                    : QVariant(QString::fromStdString(item.codeText));
        combo.addItem(QString::fromStdString(item.text), dato);
    }
}

BarraQt::BarraQt(QProgressBar& barra, std::function<void()> alRepintar)
    : barra_(barra), alRepintar_(std::move(alRepintar)) {}

void BarraQt::setMax(int max) {
    barra_.setMaximum(max);
}

int BarraQt::max() const {
    return barra_.maximum();
}

// A position outside the range leaves the Qt bar where it was, as the core's step back and forth expects.
void BarraQt::setPosition(int pos) {
    barra_.setValue(pos);
}

int BarraQt::position() const {
    return barra_.value();
}

void BarraQt::repaint() {
    if (barra_.value() != pintada_) {
        pintada_ = barra_.value();
        barra_.repaint();
    }
    if (alRepintar_ && (!reloj_.isValid() || reloj_.elapsed() >= 15)) {
        alRepintar_();
        reloj_.start();
    }
}

}  // namespace kalma
