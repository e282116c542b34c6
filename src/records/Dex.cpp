#include "records/Dex.h"

#include "catalogs/Clientes.h"
#include "catalogs/Monedas.h"
#include "catalogs/Uc.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "records/TablasDex.h"
#include "services/DateTime.h"

namespace kalma {
namespace {

std::string n(long v) {
    return std::to_string(v);
}

}  // namespace

T_DEX::T_DEX(DBConn* db)
    : db_(db),
      cons(std::make_unique<TImpQuery>(db, true)),
      consListado(std::make_unique<TImpQuery>(db, true)) {
    completo_tablas_dex(*db);
}

T_DEX::~T_DEX() = default;

void T_DEX::seteo_catalogos(T_cliente* clientes, TUc* unidades, Tmonedas* monedas) {
    clientes_ = clientes;
    unidades_ = unidades;
    monedas_ = monedas;
}

T_cliente& T_DEX::clientes() {
    if (!clientes_) {
        if (!clientesPropios_) clientesPropios_ = std::make_unique<T_cliente>(db_);
        clientes_ = clientesPropios_.get();
    }
    return *clientes_;
}

void T_DEX::inicializo() {
    codigo = 0;
    Nombre.clear();
    NumeroGuia.clear();
    numerado.clear();
    DestinatarioNombre.clear();
    DestinatarioDireccion.clear();
    DestinatarioTelefono.clear();
    Operacion.clear();
    TipoBulto.clear();
    fechacreado.clear();
    Canal.clear();
    Remitente = 0;
    PaisDestinoMercaderia = 0;
    PesoBruto = 0;
    Bultos = 0;
    DeclaracionAno = 0;
    DeclaracionNumero = 0;
    estado = 0;
    Sacas.Clear();
    Mercaderias.Clear();
}

bool T_DEX::cargo(int cod) {
    TImpQuery& q = *cons;
    q.Abro({"select * from DEX00001", "where codigo=" + n(cod)});
    if (q.Eof()) {
        q.Close();
        return false;
    }
    const auto texto = [&](const char* c) { return q.FieldByName(c).AsString(); };
    const auto entero = [&](const char* c) { return q.FieldByName(c).AsInteger(); };
    codigo = cod;
    Nombre = texto("nombre");
    NumeroGuia = texto("numeroguia");
    Remitente = entero("remitente");
    PaisDestinoMercaderia = entero("paisdestinomercaderia");
    DestinatarioNombre = texto("destinatarionombre");
    DestinatarioDireccion = texto("destinatariodireccion");
    DestinatarioTelefono = texto("destinatariotelefono");
    TipoBulto = texto("tipobulto");
    Bultos = q.FieldByName("bultos").AsFloat();
    PesoBruto = q.FieldByName("pesobruto").AsFloat();
    Operacion = texto("operacion");
    numerado = texto("numerado");
    Canal = texto("canal");
    fechacreado = texto("fechacreado");
    DeclaracionAno = entero("declaracionano");
    DeclaracionNumero = entero("declaracionnumero");
    estado = entero("estado");
    q.Close();
    Mercaderias.cargo(q, codigo);
    Sacas.cargo(q, codigo);
    return true;
}

void T_DEX::salvo() {
    // Refused before anything is written: the engines would cut, refuse or keep such a text each their way.
    const std::pair<const char*, const std::string*> textos[] = {
        {"nombre", &Nombre},
        {"numeroguia", &NumeroGuia},
        {"numerado", &numerado},
        {"destinatarionombre", &DestinatarioNombre},
        {"destinatariodireccion", &DestinatarioDireccion},
        {"destinatariotelefono", &DestinatarioTelefono},
        {"operacion", &Operacion},
        {"tipobulto", &TipoBulto},
        {"canal", &Canal},
        {"fechacreado", &fechacreado},
    };
    const char* const campos[] = {"Nombre",
                                  "NumeroGuia",
                                  "numerado",
                                  "DestinatarioNombre",
                                  "DestinatarioDireccion",
                                  "DestinatarioTelefono",
                                  "Operacion",
                                  "TipoBulto",
                                  "Canal",
                                  "fechacreado"};
    for (size_t i = 0; i < std::size(textos); ++i)
        compruebo_ancho(kDex00001, textos[i].first, *textos[i].second, campos[i]);
    int linea = 1;
    for (const T_MercaderiaDex& m : Mercaderias) {
        const std::string donde = " de la mercadería " + n(linea++);
        compruebo_ancho(kDex00002, "tipomercaderia", m.TipoMercaderia, "TipoMercaderia" + donde);
        compruebo_ancho(kDex00002, "descripcion", m.Descripcion, "Descripcion" + donde);
    }
    linea = 1;
    for (const T_Saca& s : Sacas)
        compruebo_ancho(kDex00003, "idsaca", s.idSaca, "idSaca de la saca " + n(linea++));

    const int codigoAntes = codigo;
    const std::string fechaAntes = fechacreado;
    TImpQuery& q = *cons;
    try {
        Transaction t(*db_);
        if (codigo == 0) {
            db_->TakeLock("DEX00001", "guardando una declaración de exportación");
            codigo = q.ProximoCodigo("DEX00001", 0, "CODIGO");
            fechacreado = FormatDateTime("yyyyMMdd", Date());
        }
        q.Ejecuto(
            {"update DEX00001 set", "numeroGuia=" + q.StrQuoted(NumeroGuia) + ",",
             "remitente=" + n(Remitente) + ",", "paisdestinomercaderia=" + n(PaisDestinoMercaderia) + ",",
             "destinatarionombre=" + q.StrQuoted(DestinatarioNombre) + ",",
             "destinatariodireccion=" + q.StrQuoted(DestinatarioDireccion) + ",",
             "destinatariotelefono=" + q.StrQuoted(DestinatarioTelefono) + ",",
             "tipobulto=" + q.StrQuoted(TipoBulto) + ",", "bultos=" + TImpQuery::FloatToStr(Bultos) + ",",
             "pesobruto=" + TImpQuery::FloatToStr(PesoBruto) + ",",
             "operacion=" + q.StrQuoted(Operacion) + ",", "numerado=" + q.StrQuoted(numerado) + ",",
             "declaracionano=" + n(DeclaracionAno) + ",", "declaracionnumero=" + n(DeclaracionNumero) + ",",
             "estado=" + n(estado) + ",", "canal=" + q.StrQuoted(Canal) + ",",
             "fechacreado=" + q.StrQuoted(fechacreado) + ",", "nombre=" + q.StrQuoted(Nombre),
             "where codigo=" + n(codigo)});
        q.Close();
        Mercaderias.Salvo(q, codigo);
        Sacas.Salvo(q, codigo);
        t.commit();
    } catch (...) {
        // Rolled back: a code taken for this save no longer exists.
        q.Close();
        codigo = codigoAntes;
        fechacreado = fechaAntes;
        throw;
    }
}

void T_DEX::elimino() {
    TImpQuery& q = *cons;
    Transaction t(*db_);
    for (const char* tabla : {"DEX00001", "DEX00002", "DEX00003"})
        q.Ejecuto({std::string("delete from ") + tabla, "where codigo=" + n(codigo)});
    q.Close();
    t.commit();
}

void T_DEX::marco_para_baja() {
    cons->Ejecuto({"update DEX00001", "set operacion=" + cons->StrQuoted("B"), "where codigo=" + n(codigo)});
    cons->Close();
}

void T_DEX::setEstado(int cod, int est) {
    cons->Ejecuto({"update DEX00001 set", "estado = " + n(est), "where codigo = " + n(cod)});
    cons->Close();
}

void T_DEX::setOperacion(int cod, const std::string& oper) {
    cons->Ejecuto(
        {"update DEX00001 set", "operacion = " + cons->StrQuoted(oper), "where codigo = " + n(cod)});
    cons->Close();
}

int T_DEX::primer_codigo(const std::vector<std::string>& lineas) {
    cons->Abro(lineas);
    const int r = cons->Eof() ? 0 : cons->FieldByName("codigo").AsInteger();
    cons->Close();
    return r;
}

int T_DEX::doy_codigo_por_guia(const std::string& guia) {
    return primer_codigo({"select codigo from DEX00001", "where numeroGuia=" + cons->StrQuoted(guia)});
}

int T_DEX::existe_dex_por_guia(const std::string& guia) {
    return primer_codigo({"select codigo from DEX00001", "where numeroguia=" + cons->StrQuoted(guia)});
}

int T_DEX::Nuevo_id_Mensaje() {
    const std::string momento = FormatDateTime("dd/MM/yyyy hh:nn:ss", Now());
    TImpQuery q(db_, true);
    // The maximum is read and the new row inserted under the lock: two workstations never take one id.
    Transaction t(*db_);
    db_->TakeLock("DEX00004", "tomando un número de mensaje");
    const int id = q.ProximoCodigo("DEX00004", 0, "CODIGO");
    q.Ejecuto({"update DEX00004 set", "fecha=" + q.StrQuoted(momento), "where codigo=" + n(id)});
    q.Close();
    t.commit();
    return id;
}

int T_DEX::estado_del_envio(const std::string& oper) const {
    return oper == "L" && Sacas.Count() == 0 ? 1 : 0;
}

std::vector<int> T_DEX::codigos(const std::vector<std::string>& lineas) {
    std::vector<int> v;
    consListado->Abro(lineas);
    for (; !consListado->Eof(); consListado->Next())
        v.push_back(consListado->FieldByName("codigo").AsInteger());
    consListado->Close();
    return v;
}

void T_DEX::limpio_listaDNA() {
    const auto pendientes =
        codigos({"select codigo from DEX00001", "where operacion<>" + consListado->StrQuoted(""),
                 "and operacion<>" + consListado->StrQuoted("L"), "order by codigo desc"});
    Transaction t(*db_);
    for (int c : pendientes) setOperacion(c, "");
    t.commit();
}

}  // namespace kalma
