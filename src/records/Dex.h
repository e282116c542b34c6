#pragma once
// An export declaration: the outgoing courier shipment declared to the customs service (guide number,
// sender, consignee abroad, destination, weight and packages) with its goods lines and bags. Loaded, saved
// and deleted whole; listed by creation day, state and pending customs work; written as the declaration
// XML the customs service takes; and the message ids of the exchanges with it.
#include <memory>
#include <string>
#include <vector>

#include "records/MercaderiasDex.h"
#include "records/Sacas.h"
#include "records/Tabla.h"
#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;
class T_cliente;
class TUc;
class Tmonedas;

// Attached to each row of the declaration lists.
struct Reg {
    int codigo = 0;
    int Numero = 0;  // the number the customs service gave the declaration
    int Ano = 0;     // its year
    std::string Guia;
    std::string canal;
};

class T_DEX {
  public:
    // Makes whichever of the four tables is missing (each whole with its index); a failed creation reaches
    // the caller.
    explicit T_DEX(DBConn* db);
    ~T_DEX();
    T_DEX(const T_DEX&) = delete;
    T_DEX& operator=(const T_DEX&) = delete;

    // The catalogs the lists and the XML read names and the sender from (not owned): the second shared
    // clients object, the commercial units and the currencies. Those not given are made on first use.
    void seteo_catalogos(T_cliente* clientes, TUc* unidades, Tmonedas* monedas);

    void inicializo();
    // Loads declaration `cod` with its goods and bags; false, with the fields untouched, when there is none.
    bool cargo(int cod);
    // Stores the declaration with its goods and bags, all in one transaction; a new one (code 0) first takes
    // its code and its creation day. A failure leaves the stored declaration as it was, and a new one
    // without code. Texts longer than their columns are refused (TextosLargos) before anything is written.
    void salvo();
    // Deletes the declaration with its goods and bags, all or nothing.
    void elimino();
    void marco_para_baja();
    void setEstado(int cod, int estado);
    void setOperacion(int cod, const std::string& oper);
    // The code of the first declaration of that guide, or 0.
    int doy_codigo_por_guia(const std::string& NumeroGuia);
    int existe_dex_por_guia(const std::string& NroGuia);
    // A new message id, kept in DEX00004 with the moment it was taken; unique between workstations.
    int Nuevo_id_Mensaje();
    // 1 when `oper` is "L" and the declaration has no bags, else 0.
    int estado_del_envio(const std::string& oper) const;
    // The declaration XML for the customs service. Throws UsageError naming the field when a text holds a
    // character that XML cannot carry, or a number is not finite.
    std::string xml(const std::string& GaranteMail);
    // Clears every pending registration or cancellation ("A", "B"); a release ("L") stays.
    void limpio_listaDNA();

    // ---- lists ----
    // Declarations created between the days `desde` and `hasta` ("yyyyMMdd"), by `estado` (1 not numbered,
    // 2 numbered and not in state 9, 3 in state 9, other: all) and containing `guia` in their guide number;
    // newest first. Each row carries a Reg in `adjunto`.
    void cargo_lista(ListModel& lista, const std::string& desde, const std::string& hasta, int estado,
                     const std::string& guia);
    // Declarations with customs work to do: in state `codEstado` when it is not 0, else by `oper` (1: a
    // registration or cancellation pending; 2: numbered, waiting for the channel). Leaves the last one listed
    // loaded.
    void cargo_listaDNA(ListModel& lista, int oper, int codEstado);
    // Numbered declarations without channel and without bags.
    void cargo_lista_para_asociar(ListModel& lista);
    // The consignee names used with that sender; the typed text stays and is selected.
    void cargo_lista_destinatarios(int remitente, ComboModel& nombredest);
    // The address and phone last stored for that consignee; they keep their text when there is none.
    void cargo_datos_destinatario(const std::string& nombre, std::string& direccion, std::string& telefono);
    // One row per goods line of that goods type, with the declaration's name and guide.
    void cargoDexSegunMercaderia(ListModel& lista, const std::string& codigoMercaderia);

    int Id() const { return codigo; }

    // The description of DEX00001, whose rows this record holds.
    static const Tabla<T_DEX>& tabla();

    std::string Nombre;
    std::string NumeroGuia;
    std::string numerado;
    int Remitente = 0;
    int PaisDestinoMercaderia = 0;
    std::string DestinatarioNombre;
    std::string DestinatarioDireccion;
    std::string DestinatarioTelefono;
    std::string DepositoLocalizacion;  // not stored: the XML always carries 2081
    std::string Operacion;
    double PesoBruto = 0;
    double Bultos = 0;
    std::string TipoBulto;
    int estado = 0;
    std::string Canal;
    int DeclaracionAno = 0;
    int DeclaracionNumero = 0;
    std::string fechacreado;
    T_Sacas Sacas;
    T_MercaderiasDex Mercaderias;

  private:
    T_cliente& clientes();
    int primer_codigo(const std::vector<std::string>& lineas);
    // The codes `lineas` select on consListado, read whole before any of them is loaded on cons.
    std::vector<int> codigos(const std::vector<std::string>& lineas);

    DBConn* db_;
    int codigo = 0;
    std::unique_ptr<TImpQuery> cons, consListado;
    T_cliente* clientes_ = nullptr;
    TUc* unidades_ = nullptr;
    Tmonedas* monedas_ = nullptr;
    std::unique_ptr<T_cliente> clientesPropios_;
    std::unique_ptr<TUc> unidadesPropias_;
    std::unique_ptr<Tmonedas> monedasPropias_;
};

}  // namespace kalma
