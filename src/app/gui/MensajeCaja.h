#pragma once
// The window's error box: error icon, the text and one OK button.
#include "services/Utilidades.h"

namespace kalma {

class MensajeCaja : public MensajeError {
  public:
    void muestro_error(const std::string& text) override;
};

}  // namespace kalma
