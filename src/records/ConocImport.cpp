#include "records/ConocImport.h"

#include <algorithm>

#include "records/Configuracion.h"

namespace kalma {

T_conocImport::T_conocImport(DBConn* db) : partidas(db), mercaderias(db), pagos(db), Asoc(db), db_(db) {}

T_conocImport::~T_conocImport() = default;

int T_conocImport::errores_conoc(bool envio) {
    return errores_de_conocimiento(*this, tipo, pagos, envio, configuracion_, fuenteDex_, errores);
}

void T_conocImport::cargo_lista_errores(ListModel& lista) const {
    kalma::cargo_lista_errores(errores, lista);
}

void T_conocImport::inicializo() {
    static_cast<FilaConocimiento&>(*this) = FilaConocimiento{};
    if (configuracion_ && configuracion_->agrega_prefijo) numero = configuracion_->prefijo;
    tipo = -1;
    CorreoRemitente.clear();
    fechaNacimientoRemitente.clear();
    partidas.Clear();
    mercaderias.Clear();
    pagos.Clear();
    Asoc.Clear();
    orden = 0;
}

std::string T_conocImport::saco_mayor_y_menor(const std::string& s) {
    std::string r = s;
    r.erase(std::remove_if(r.begin(), r.end(), [](char c) { return c == '<' || c == '>'; }), r.end());
    return r;
}

void T_conocImport::elimino_caracteres_xml() {
    kalma::elimino_caracteres_xml(*this);
}

}  // namespace kalma
