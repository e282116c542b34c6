// Combo and progress helpers over the core's toolkit-neutral models.
#include <algorithm>

#include "services/Utilidades.h"

namespace kalma {

void agrego_item(ComboModel& combo, const std::string& text, std::int64_t code) {
    if (!text.empty()) combo.add(text, code);
}

void agrego_item(ComboModel& combo, const std::string& text, const std::string& codeText) {
    if (!text.empty()) combo.add(text, 0, codeText);
}

void avanzo_barra(int pos, int total, ProgressBar* bar) {
    if (!bar) return;
    // The step back and forth makes a real bar redraw at once; the last step lands on the target even
    // where the toolkit ignores positions outside its range.
    int target;
    if (total < pos) {
        target = bar->max();
        bar->setPosition(target);
        bar->setPosition(target + 1);
    } else {
        // total 0 (with pos 0 or below) would divide by zero: the bar stays at 0.
        const double share = total == 0 ? 0.0 : static_cast<double>(pos) / total * 100.0;
        target = std::clamp(static_cast<int>(share), 0, std::max(bar->max(), 0));
        bar->setPosition(target);
        bar->setPosition(target - 1);
    }
    bar->setPosition(target);
    bar->repaint();
}

}  // namespace kalma
