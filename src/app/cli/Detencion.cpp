#include "app/cli/Detencion.h"

#include <atomic>
#include <csignal>

namespace kalma::cli {
namespace {

// Written by the signal handler: only a lock-free atomic may be.
std::atomic<bool> pedida{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void al_pedir_detencion(int) {
    pedida.store(true, std::memory_order_relaxed);
}

}  // namespace

void atiendo_detencion() {
    struct sigaction sa {};
    sa.sa_handler = al_pedir_detencion;
    sigemptyset(&sa.sa_mask);
    // Calls into the database drivers go on where the signal found them; the handler is used once, so the
    // next signal of the kind has its default effect.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool detencion_pedida() {
    return pedida.load(std::memory_order_relaxed);
}

}  // namespace kalma::cli
