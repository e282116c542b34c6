/*
 * Keeps one progress line on stderr, redrawn at most every 200 ms and erased when the run ends or
 * the object is destroyed. inicio starts the clock and draws "0 de total", and paso redraws once
 * the interval has passed. Both then leave to AvanceDetenible the answer on whether to go on.
 * escrita_ records whether a line is on screen, so borro erases at most once per drawing.
 */
#include "app/cli/Progreso.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kalma::cli {
namespace {

// Often enough to see it move, seldom enough to cost nothing.
constexpr auto kIntervalo = std::chrono::milliseconds(200);

}  // namespace

std::string tiempo_que_falta(int hechos, int total, double segundos) {
    // No estimate is given while nothing is done, when nothing is left, or when less than a second
    // has passed.
    if (hechos <= 0 || total <= hechos || segundos < 1.0) return {};
    // Scales the elapsed time by what is left over what is done. 1200 of 19200 rows in 1 s gives
    // 15 s; 185 s is shown as "3 min 5 s", and anything under a minute as at least 1 s.
    const long falta = std::lround(segundos * (total - hechos) / hechos);
    if (falta < 60) return "faltan " + std::to_string(std::max(falta, 1L)) + " s";
    return "faltan " + std::to_string(falta / 60) + " min " + std::to_string(falta % 60) + " s";
}

AvanceEnTerminal::AvanceEnTerminal(std::string que, std::string unidad, bool mostrar)
    : que_(std::move(que)), unidad_(std::move(unidad)), mostrar_(mostrar && ::isatty(STDERR_FILENO) == 1) {}

AvanceEnTerminal::~AvanceEnTerminal() {
    borro();
}

bool AvanceEnTerminal::inicio(int total) {
    comienzo_ = ultima_ = std::chrono::steady_clock::now();
    muestro(0, total);
    return AvanceDetenible::inicio(total);
}

bool AvanceEnTerminal::paso(int hechos, int total) {
    const auto ahora = std::chrono::steady_clock::now();
    // Only the drawing is throttled; every step still reaches AvanceDetenible.
    if (ahora - ultima_ >= kIntervalo) {
        ultima_ = ahora;
        muestro(hechos, total);
    }
    return AvanceDetenible::paso(hechos, total);
}

void AvanceEnTerminal::fin(int, int) {
    borro();
}

void AvanceEnTerminal::muestro(int hechos, int total) {
    if (!mostrar_) return;
    const double segundos =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - comienzo_).count();
    std::string linea = que_ + ": " + std::to_string(hechos) + " de " + std::to_string(total) + " " + unidad_;
    if (const std::string falta = tiempo_que_falta(hechos, total, segundos); !falta.empty())
        linea += ", " + falta;
    // At the start of the line, and whatever a longer earlier line left after it is erased.
    std::fprintf(stderr, "\r%s\x1b[K", linea.c_str());
    std::fflush(stderr);
    escrita_ = true;
}

void AvanceEnTerminal::borro() {
    if (!escrita_) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    escrita_ = false;
}

}  // namespace kalma::cli
