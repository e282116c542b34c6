#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a long command: the command stops where stopping leaves nothing half
// done, says how far it got and ends with kDetenida, instead of being ended wherever it happens to be.
#include "app/core/Avance.h"

namespace kalma::cli {

// From here on, SIGINT and SIGTERM only ask for the stop. A second one of the same kind ends the program
// at once, as it would have without this.
void atiendo_detencion();
// True once SIGINT or SIGTERM came.
bool detencion_pedida();

// Goes on until a stop is asked for.
class AvanceDetenible : public Avance {
  public:
    bool inicio(int) override { return !detencion_pedida(); }
    bool paso(int, int) override { return !detencion_pedida(); }
};

}  // namespace kalma::cli
