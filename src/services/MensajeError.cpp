// The process-wide error sink behind muestro_error.
#include <atomic>
#include <iostream>

#include "services/Utilidades.h"

namespace kalma {
namespace {

// Built on first use, so the console fallback exists even when no sink was ever installed.
MensajeConsola& consola() {
    static MensajeConsola c;
    return c;
}

// Null means errors go to the console; the atomic lets threads install or read the sink without a
// lock.
std::atomic<MensajeError*> g_sink{nullptr};

}  // namespace

void MensajeConsola::muestro_error(const std::string& text) {
    std::cerr << text << std::endl;
}

// Passing nullptr brings back the console fallback.
void seteo_mensaje_error(MensajeError* sink) {
    g_sink.store(sink);
}

MensajeError& doy_mensaje_error() {
    MensajeError* s = g_sink.load();
    return s ? *s : consola();
}

void muestro_error(const std::string& text) {
    doy_mensaje_error().muestro_error(text);
}

}  // namespace kalma
