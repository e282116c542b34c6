#include "records/Manifiesto.h"

#include "catalogs/Consultas.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "services/Models.h"

namespace kalma {
namespace {

std::string n(long v) {
    return std::to_string(v);
}

}  // namespace

const Tabla<FilaManifiesto>& tabla_manifiestos() {
    using M = FilaManifiesto;
    static constexpr Columna<M> kColumnas[] = {
        entero("id", &M::id, kClave),
        entero("tipo_transporte", &M::tipo_transp),
        entero("tipo_manif", &M::tipo_manif),
        texto("numero_manif", &M::numero_manif, 100, 0, "el Nro de Manifiesto"),
        texto("recinto", &M::recinto, 10),
        fecha("fecha", &M::arribo),
        texto("transportista", &M::RUCTransp, 100, 0, "el RUT del transportista"),
        texto("partida", &M::partida, 100, 0, "el aeropuerto de partida"),
        texto("destino", &M::destino, 100, 0, "el aeropuerto de destino"),
        texto("observacion", &M::observacion, 250, 0, "la observación"),
        logico("numerado", &M::numerado),
        entero("estado", &M::estado),
        texto("operacion", &M::operacion, 10),
        entero("archivado", &M::archivado, kAparte)};
    static constexpr Tabla<M> kTabla("MANIFIESTOS", kColumnas);
    return kTabla;
}

T_manifiesto::T_manifiesto(DBConn* db) : db_(db), cons(std::make_unique<TImpQuery>(db, true)) {}

T_manifiesto::~T_manifiesto() = default;

void T_manifiesto::inicializar() {
    static_cast<FilaManifiesto&>(*this) = FilaManifiesto{};
    tipo_transp = -1;
    tipo_manif = -1;
}

bool T_manifiesto::cargo(int idmanif) {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    cons->Abro(t.select({"where id=" + n(idmanif)}));
    const bool hay = !cons->Eof();
    if (hay) t.cargo(*cons, *this);
    cons->Close();
    return hay;
}

bool T_manifiesto::cargo(int idmanif, const Seleccion& columnas) {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    cons->Abro(t.select(columnas, {"where id=" + n(idmanif)}));
    const bool hay = !cons->Eof();
    if (hay) t.cargo(*cons, *this, columnas);
    cons->Close();
    return hay;
}

void T_manifiesto::salvo() {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    const int idAntes = id;
    try {
        Transaction tr(*db_, "guardar el manifiesto");
        if (id == 0) {
            reservo_clave(*cons, t.nombre(), "id", 0, [&](int nuevo) {
                id = nuevo;
                return t.insert(*cons, *this);
            });
        } else {
            cons->Ejecuto(t.update(*cons, *this));
            cons->Close();
        }
        tr.commit();
    } catch (...) {
        id = idAntes;
        throw;
    }
}

int T_manifiesto::nuevo_numero() {
    return consultas::entero(*cons, {"select max(id) as maximo from MANIFIESTOS"}, "maximo") + 1;
}

int T_manifiesto::doy_id_manif(int transporte, int tipo, const std::string& numero,
                               const std::string& recinto_, const std::string& fecha) {
    return consultas::entero(
        *cons,
        {"select id from MANIFIESTOS", "where tipo_transporte=" + n(transporte), "and tipo_manif=" + n(tipo),
         "and numero_manif=" + cons->StrQuoted(numero), "and recinto=" + cons->StrQuoted(recinto_),
         "and fecha=" + cons->StrQuoted(fecha)},
        "id");
}

int T_manifiesto::busco_o_creo(const Seleccion& columnas) {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    int hallado = 0;
    {
        Transaction tr(*db_, "buscar o crear el manifiesto");
        // Two workstations importing the same manifest at once must find one row, never make two.
        db_->TakeLock("manifiestos", kGuardandoManifiesto);
        hallado =
            doy_id_manif(tipo_transp, tipo_manif, numero_manif, recinto, FormatDateTime("yyyyMMdd", arribo));
        if (hallado == 0) {
            FilaManifiesto fila = *this;
            hallado = reservo_clave(*cons, t.nombre(), "id", 0, [&](int nuevo) {
                fila.id = nuevo;
                return t.insert(*cons, fila, columnas);
            });
        }
        tr.commit();
    }
    id = hallado;
    return id;
}

std::vector<int> T_manifiesto::doy_ids(const std::string& numero, const std::string& fecha,
                                       std::optional<int> tipo) {
    std::vector<std::string> lineas{"select id from MANIFIESTOS",
                                    "where numero_manif=" + cons->StrQuoted(numero)};
    if (!fecha.empty()) lineas.push_back("and fecha=" + cons->StrQuoted(fecha));
    if (tipo) lineas.push_back("and tipo_manif=" + n(*tipo));
    lineas.push_back("order by id");
    return consultas::enteros(*cons, lineas, "id");
}

void T_manifiesto::numeros_recientes(ComboModel& combo, TDateTime hoy) {
    const std::string d = FormatDateTime("yyyyMMdd", hoy - 30);
    cons->Abro({"select numero_manif from MANIFIESTOS", "where fecha>" + cons->StrQuoted(d),
                "group by numero_manif", "order by numero_manif"});
    for (; !cons->Eof(); cons->Next()) combo.add(cons->FieldByName("numero_manif").AsString());
    cons->Close();
}

bool T_manifiesto::cargo_ultimo_con_transportista(const std::string& numero) {
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    cons->Abro(t.select({"where numero_manif=" + cons->StrQuoted(numero),
                         "and transportista>" + cons->StrQuoted("0"), "order by id desc"}));
    const bool hay = !cons->Eof();
    if (hay) t.cargo(*cons, *this);
    cons->Close();
    return hay;
}

std::vector<FilaConocimiento> T_manifiesto::conocimientos(int idmanif, const Seleccion& columnas) {
    const Tabla<FilaConocimiento>& t = tabla_conocimientos();
    std::vector<FilaConocimiento> out;
    cons->Abro(t.select(columnas, {"where manifiesto=" + n(idmanif), "order by id"}));
    for (; !cons->Eof(); cons->Next()) t.cargo(*cons, out.emplace_back(), columnas);
    cons->Close();
    return out;
}

}  // namespace kalma
