#pragma once
// Reading the manifest options of the command line (--tipo, --fecha), and texts the commands print.
#include <QString>
#include <string>

#include "services/DateTime.h"
#include "services/Json.h"

namespace kalma::cli {

// "ingreso" 0, "egreso" 1 (any case); UsageError otherwise.
int tipo_de_manifiesto(const QString& texto);
// AAAA-MM-DD; UsageError when it is not a valid date.
TDateTime fecha_de_manifiesto(const std::string& texto);
// "1 guía guardada", "2 guías guardadas".
std::string guias_guardadas(long n);

}  // namespace kalma::cli
