#pragma once
// The process-wide objects of the courier library. Both programs create one Compartidos right after the
// shared connection is up; its constructor builds the catalogs in the library's fixed order, because their
// constructors check, create and upgrade tables and that order is the order of the schema work.
#include <memory>
#include <mutex>
#include <string>

namespace kalma {

class DBConn;
class T_tipo_envio;
class TPaises;
class Tmonedas;
class T_tipocambio;
class CambioMonedas;
class T_conocimiento;
class T_configuracion;
class T_cliente;
class T_DEX;
class T_cou_vistas;
class T_tipos_documento;

class Compartidos {
  public:
    // Creates the objects in order on `db`, which must outlive this object. An error that a constructor
    // lets through leaves no half-built set behind: it reaches the caller and nothing is kept.
    explicit Compartidos(DBConn& db);
    ~Compartidos();
    Compartidos(const Compartidos&) = delete;
    Compartidos& operator=(const Compartidos&) = delete;

    DBConn& db() const { return db_; }
    T_conocimiento& conocimiento() const { return *conocimiento_; }
    T_tipo_envio& tipo_envio() const { return *tipoEnvio_; }
    TPaises& paises() const { return *paises_; }
    Tmonedas& monedas() const { return *monedas_; }
    T_tipocambio& tipocambio() const { return *tipoCambio_; }
    // The broker's configuration (12 in the order below), made and loaded in its place at creation and
    // read by the shared bill record (prefix of new bill numbers, removal of spaces). The import reads none
    // of it, so a database whose configuration cannot be loaded (its tables missing) still gets every
    // other object: the load's error is kept in aviso_configuracion() for the program to tell, and the
    // next call of configuracion() tries again, its error reaching the caller.
    T_configuracion& configuracion();
    // Why the configuration could not be loaded at creation, in Spanish; empty when it was.
    const std::string& aviso_configuracion() const { return avisoConfiguracion_; }
    // The export declarations (21), on the second clients catalog (20) and the shared currencies, made on the
    // first call: the import never reads them. Their tables are completed then, and from then on the shared
    // bill record's checks compare each bill with the declaration of its guide number.
    T_DEX& dex();
    // The columns of the bill lists (16 in the order below), read on the first call: the import never
    // reads them, so a database without VISTASCONOC still gets every other object. They name shipment
    // types and currencies through the shared catalogs. An error of that read reaches the caller, and the
    // next call tries again.
    T_cou_vistas& vistas();

  private:
    DBConn& db_;
    // In order of creation. Each number is the object's place in the start-up order of all the shared
    // objects (commercial units, payment and DNA document types, the manifest and bill records and weight
    // units come before the shipment types; places, carriers, configuration, operations, second places,
    // list views and the bill and manifest collections before the exchange rates; the two clients
    // catalogs and export declarations after them), of which these are the ones this program uses.
    std::unique_ptr<T_conocimiento> conocimiento_;  // 5: the bill record, with its index upkeep
    std::unique_ptr<T_tipo_envio> tipoEnvio_;       // 7: shipment types
    std::unique_ptr<TPaises> paises_;               // 8: countries
    std::unique_ptr<Tmonedas> monedas_;             // 9: currencies, Cod false
    std::unique_ptr<T_tipocambio> tipoCambio_;      // 18: exchange rates
    std::mutex configuracionMutex_;
    std::unique_ptr<T_configuracion> configuracion_;  // 12: configuration
    std::string avisoConfiguracion_;
    std::mutex dexMutex_;
    std::unique_ptr<T_cliente> clientes2_;  // 20: second clients catalog, on first use of the declarations
    std::unique_ptr<T_DEX> dex_;            // 21: export declarations, on first use
    std::mutex vistasMutex_;
    std::unique_ptr<T_tipos_documento> tiposDocumento_;
    std::unique_ptr<T_cou_vistas> vistas_;  // 16: list views, on first use
    // The currencies and rates as the shipment types' value check sees them.
    std::unique_ptr<CambioMonedas> cambio_;
};

}  // namespace kalma
