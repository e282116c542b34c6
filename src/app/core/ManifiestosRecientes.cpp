#include "app/core/ManifiestosRecientes.h"

#include "data/TImpQuery.h"
#include "services/Models.h"

namespace kalma {

void cargo_manifiestos(TImpQuery& Cons, ComboModel& combo, TDateTime hoy) {
    const std::string d = FormatDateTime("yyyyMMdd", hoy - 30);
    Cons.Abro({"select numero_manif from manifiestos", "where fecha>" + Cons.StrQuoted(d),
               "group by numero_manif", "order by numero_manif"});
    for (; !Cons.Eof(); Cons.Next()) combo.add(Cons.FieldByName("numero_manif").AsString());
    Cons.Close();
}

std::optional<DatosManifiesto> doy_ultimo_manifiesto(TImpQuery& Cons, const std::string& numero) {
    Cons.Abro({"select * from manifiestos", "where numero_manif=" + Cons.StrQuoted(numero),
               "and transportista>" + Cons.StrQuoted("0"), "order by id desc"});
    std::optional<DatosManifiesto> r;
    if (!Cons.Eof())
        r = DatosManifiesto{Cons.FieldByName("transportista").AsString(),
                            Cons.FieldByName("partida").AsString(), Cons.FieldByName("destino").AsString()};
    Cons.Close();
    return r;
}

}  // namespace kalma
