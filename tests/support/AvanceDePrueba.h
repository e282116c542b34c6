#pragma once
// A progress listener for the tests: writes down every call of a run and stops it after a given item.
#include <string>
#include <vector>

#include "app/core/Avance.h"

namespace kalma::test {

class AvanceDePrueba : public Avance {
  public:
    // Answers false once `paro` items are done (at inicio when it is 0); never when it is negative.
    explicit AvanceDePrueba(int paro = -1) : paro_(paro) {}

    bool inicio(int total) override {
        llamadas.push_back("inicio " + std::to_string(total));
        return paro_ != 0;
    }
    bool paso(int hechos, int total) override {
        llamadas.push_back("paso " + std::to_string(hechos) + "/" + std::to_string(total));
        return paro_ < 0 || hechos < paro_;
    }
    void fin(int hechos, int total) override {
        llamadas.push_back("fin " + std::to_string(hechos) + "/" + std::to_string(total));
    }

    std::vector<std::string> llamadas;  // "inicio 4", "paso 1/4", ..., "fin 4/4"

  private:
    int paro_;
};

}  // namespace kalma::test
