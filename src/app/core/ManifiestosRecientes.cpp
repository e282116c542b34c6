#include "app/core/ManifiestosRecientes.h"

#include "data/TImpQuery.h"
#include "services/Models.h"

namespace kalma {

void cargo_manifiestos(TImpQuery& Cons, ComboModel& combo, TDateTime hoy) {
    const std::string d = FormatDateTime("yyyyMMdd", hoy - 30);
    Cons.Close();
    Cons.SQL().Clear();
    Cons.SQL().Add("select numero_manif from manifiestos");
    Cons.SQL().Add("where fecha>" + Cons.StrQuoted(d));
    Cons.SQL().Add("group by numero_manif");
    Cons.SQL().Add("order by numero_manif");
    Cons.Open();
    for (; !Cons.Eof(); Cons.Next()) combo.add(Cons.FieldByName("numero_manif").AsString());
    Cons.Close();
}

std::optional<DatosManifiesto> doy_ultimo_manifiesto(TImpQuery& Cons, const std::string& numero) {
    Cons.Close();
    Cons.SQL().Clear();
    Cons.SQL().Add("select * from manifiestos");
    Cons.SQL().Add("where numero_manif=" + Cons.StrQuoted(numero));
    Cons.SQL().Add("and transportista>" + Cons.StrQuoted("0"));
    Cons.SQL().Add("order by id desc");
    Cons.Open();
    std::optional<DatosManifiesto> r;
    if (!Cons.Eof())
        r = DatosManifiesto{Cons.FieldByName("transportista").AsString(),
                            Cons.FieldByName("partida").AsString(), Cons.FieldByName("destino").AsString()};
    Cons.Close();
    return r;
}

}  // namespace kalma
