#pragma once
// Qt adapters over the core's combo and progress models.
#include <QElapsedTimer>
#include <functional>

#include "services/Models.h"

class QComboBox;
class QProgressBar;

namespace kalma {

// Appends the combo model's items (texts; the code rides along as item data) to a Qt combo box.
void agrego_items(QComboBox& combo, const ComboModel& modelo);

// A core progress bar that drives a Qt one. A repaint redraws the bar when its position moved and runs
// `alRepintar` (the window lets its pending events through there, so it stays responsive during long
// runs) at most about every 15 ms, so a run of many short steps is not slowed down by drawing.
class BarraQt : public ProgressBar {
  public:
    explicit BarraQt(QProgressBar& barra, std::function<void()> alRepintar = {});
    void setMax(int max) override;
    int max() const override;
    void setPosition(int pos) override;
    int position() const override;
    void repaint() override;

  private:
    QProgressBar& barra_;
    std::function<void()> alRepintar_;
    int pintada_ = -1;
    QElapsedTimer reloj_;
};

}  // namespace kalma
