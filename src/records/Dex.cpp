/*
 * Keeps one declaration record: a header row in DEX00001 plus its goods lines and sacks, loaded,
 * saved and deleted together. The constructor runs completo_tablas_dex on the connection before
 * any query. cons serves single-record work and consListado serves listings. salvo rejects
 * over-long texts first, then writes the header and both line sets in one transaction, and
 * restores the code and creation day if that fails. The client catalog is either given or built on
 * first use.
 */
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

// The pointers are not owned. A null client catalog makes clientes() build one of its own.
void T_DEX::seteo_catalogos(T_cliente* clientes, TUc* unidades, Tmonedas* monedas) {
    clientes_ = clientes;
    unidades_ = unidades;
    monedas_ = monedas;
}

// The own catalog is built at most once and reused. A later seteo_catalogos call only redirects
// the pointer.
T_cliente& T_DEX::clientes() {
    if (!clientes_) {
        if (!clientesPropios_) clientesPropios_ = std::make_unique<T_cliente>(db_);
        clientes_ = clientesPropios_.get();
    }
    return *clientes_;
}

// Resets the record to a new one: a code of 0 makes the next salvo insert. The connection and
// catalogs are kept.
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

const Tabla<T_DEX>& T_DEX::tabla() {
    using F = T_DEX;
    static constexpr Columna<F> kColumnas[] = {
        entero("codigo", &F::codigo, kClave),
        texto("nombre", &F::Nombre, 100, 0, "el nombre de la declaración"),
        texto("numeroguia", &F::NumeroGuia, 100, 0, "el número de guía"),
        texto("numerado", &F::numerado, 8, 0, "la marca de numeración"),
        entero("remitente", &F::Remitente),
        entero("paisdestinomercaderia", &F::PaisDestinoMercaderia),
        texto("destinatarionombre", &F::DestinatarioNombre, 100, 0, "el nombre del destinatario"),
        texto("destinatariodireccion", &F::DestinatarioDireccion, 100, 0, "la dirección del destinatario"),
        texto("operacion", &F::Operacion, 3, 0, "la operación"),
        real("pesobruto", &F::PesoBruto),
        real("bultos", &F::Bultos),
        texto("tipobulto", &F::TipoBulto, 3, 0, "el tipo de bulto"),
        entero("declaracionano", &F::DeclaracionAno),
        entero("declaracionnumero", &F::DeclaracionNumero),
        entero("estado", &F::estado),
        texto("canal", &F::Canal, 100, 0, "el canal"),
        texto("fechacreado", &F::fechacreado, 8, 0, "el día de creación"),
        texto("destinatariotelefono", &F::DestinatarioTelefono, 100, 0, "el teléfono del destinatario")};
    static constexpr Tabla<F> kTabla("DEX00001", kColumnas);
    return kTabla;
}

// When no row has that code, the call returns false and leaves every field as it was. The lines
// are then loaded on the same query, after it is closed.
bool T_DEX::cargo(int cod) {
    TImpQuery& q = *cons;
    q.Abro(tabla().select({"where codigo=" + n(cod)}));
    if (q.Eof()) {
        q.Close();
        return false;
    }
    tabla().cargo(q, *this);
    codigo = cod;
    q.Close();
    Mercaderias.cargo(q, codigo);
    Sacas.cargo(q, codigo);
    return true;
}

void T_DEX::salvo() {
    // Refused before anything is written: the engines would cut, refuse or keep such a text each their way.
    std::vector<TextoLargo> largos = tabla().textos_largos(*this);
    // Goods lines and sacks are counted from 1, and each reported field is tagged with its line
    // number, for example "de la línea 2".
    int linea = 1;
    for (const T_MercaderiaDex& m : Mercaderias) {
        for (auto& t : tabla_mercaderias_dex().textos_largos(m)) {
            t.que += " de la línea " + n(linea);
            largos.push_back(std::move(t));
        }
        ++linea;
    }
    linea = 1;
    for (const T_Saca& b : Sacas) {
        for (auto& t : tabla_sacas().textos_largos(b)) {
            t.que += " de la saca " + n(linea);
            largos.push_back(std::move(t));
        }
        ++linea;
    }
    if (!largos.empty()) {
        // Every report carries the guide number, or "sin número" when the guide is empty.
        for (auto& t : largos) t.Conocimiento = NumeroGuia.empty() ? "sin número" : NumeroGuia;
        throw TextosLargos(std::move(largos));
    }

    // Kept so that a failed save does not leave a code or date from a rolled-back insert.
    const int codigoAntes = codigo;
    const std::string fechaAntes = fechacreado;
    TImpQuery& q = *cons;
    try {
        Transaction t(*db_);
        if (codigo == 0) {
            // The new row is inserted whole under its new code.
            fechacreado = FormatDateTime("yyyyMMdd", Date());
            // The callback sets codigo before the insert text is built, so the row carries the key
            // being reserved.
            codigo = reservo_clave(q, "DEX00001", "codigo", 0, [&](int nuevo) {
                codigo = nuevo;
                return tabla().insert(q, *this);
            });
        } else {
            q.Ejecuto(tabla().update(q, *this));
        }
        q.Close();
        // Both line sets are saved under the final code, inside the same transaction as the
        // header.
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
    // All three tables are cleared for this code in one transaction. The fields in memory are left
    // as they are.
    for (const char* tabla : {"DEX00001", "DEX00002", "DEX00003"})
        q.Ejecuto({std::string("delete from ") + tabla, "where codigo=" + n(codigo)});
    q.Close();
    t.commit();
}

void T_DEX::marco_para_baja() {
    // Only the database row changes; Operacion in memory keeps its old value.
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
    // Gives the codigo of the first row, or 0 when the query returns nothing.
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

// The new id is reserved by inserting a message row stamped with the current moment.
int T_DEX::Nuevo_id_Mensaje() {
    const std::string momento = FormatDateTime("dd/MM/yyyy hh:nn:ss", Now());
    TImpQuery q(db_, true);
    // Under the key's lock: two workstations never take one id.
    Transaction t(*db_);
    const int id = reservo_clave(q, "DEX00004", "codigo", 0, [&](int nuevo) {
        return tabla_mensajes_dex().insert(q, T_MensajeDex{nuevo, momento});
    });
    q.Close();
    t.commit();
    return id;
}

int T_DEX::estado_del_envio(const std::string& oper) const {
    // Example: "L" with no sacks gives 1, "L" with two sacks gives 0, and any other operation
    // gives 0.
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
    // Every code is read into a vector on consListado before any update. The updates then run on
    // cons, so the listing is never reused while open.
    const auto pendientes =
        codigos({"select codigo from DEX00001", "where operacion<>" + consListado->StrQuoted(""),
                 "and operacion<>" + consListado->StrQuoted("L"), "order by codigo desc"});
    Transaction t(*db_);
    // Any operation other than empty or "L", such as "B", is cleared. All the changes commit
    // together.
    for (int c : pendientes) setOperacion(c, "");
    t.commit();
}

}  // namespace kalma
