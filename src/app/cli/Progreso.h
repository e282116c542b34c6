#pragma once
// How far a long read or import got, on stderr while a person watches it: one line rewritten in place
// ("Leyendo la planilla: 1200 de 19200 filas, faltan 12 s") and cleared when the run ends. Nothing is
// written when stderr is a file or a pipe, nor when the command prints JSON. Stops on Ctrl-C or SIGTERM
// as AvanceDetenible does.
#include <chrono>
#include <string>

#include "app/cli/Detencion.h"

namespace kalma::cli {

class AvanceEnTerminal : public AvanceDetenible {
  public:
    // `que` heads the line ("Leyendo la planilla"), `unidad` names what is counted ("filas"). `mostrar`
    // false keeps it quiet whatever stderr is.
    AvanceEnTerminal(std::string que, std::string unidad, bool mostrar);
    AvanceEnTerminal(const AvanceEnTerminal&) = delete;
    AvanceEnTerminal& operator=(const AvanceEnTerminal&) = delete;
    ~AvanceEnTerminal() override;

    bool inicio(int total) override;
    bool paso(int hechos, int total) override;
    void fin(int hechos, int total) override;
    // Takes the line off the terminal, for a message that follows a run ended by an error.
    void borro();

  private:
    void muestro(int hechos, int total);

    std::string que_;
    std::string unidad_;
    bool mostrar_;
    bool escrita_ = false;  // a line is on the terminal
    std::chrono::steady_clock::time_point comienzo_;
    std::chrono::steady_clock::time_point ultima_;
};

// "faltan 12 s", "faltan 3 min 5 s": the time left for `hechos` of `total` done in `segundos`; empty while
// there is too little to tell.
std::string tiempo_que_falta(int hechos, int total, double segundos);

}  // namespace kalma::cli
