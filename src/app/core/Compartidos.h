#pragma once
// The process-wide objects of the courier library. Both programs create one Compartidos right after the
// shared connection is up; its constructor builds every object in the library's fixed order, because their
// constructors check, create and upgrade tables and that order is the order of the schema work. Every
// object lives as long as the Compartidos, and the rest of the program takes each one as there.
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "records/Conocimiento.h"

namespace kalma {

class DBConn;
class TUc;
class T_tipo_pagos;
class T_tipo_doc_dna;
class T_manifiesto;
class T_cou_pesos;
class T_tipo_envio;
class TPaises;
class Tmonedas;
class T_lugares;
class T_transportista;
class T_configuracion;
class T_operaciones;
class T_cou_vistas;
class Conocs;
class Manifs;
class T_tipocambio;
class T_cliente;
class T_DEX;
class T_tipos_documento;
class CambioMonedas;

// A shared object that could not be made: which one, and why. what() is the sentence the programs show,
// "No se pudo crear <objeto>: <motivo>".
class ErrorArranque : public std::runtime_error {
  public:
    ErrorArranque(int orden, std::string objeto, std::string motivo);
    int orden() const { return orden_; }                   // its place in the order of creation, from 1
    const std::string& objeto() const { return objeto_; }  // "el catálogo de operaciones"
    const std::string& motivo() const { return motivo_; }  // the error its constructor raised

  private:
    int orden_;
    std::string objeto_;
    std::string motivo_;
};

class Compartidos {
  public:
    // Hears each object's place (from 1) and name just before it is made.
    using AntesDeCrear = std::function<void(int orden, const std::string& objeto)>;

    // Creates the objects in order on `db`, which must outlive this object, and wires each record to the
    // catalogs it reads. An object whose constructor fails raises ErrorArranque naming it, and nothing is
    // kept: the objects before it are released, those after it are not made. The one exception is the
    // broker's configuration (see configuracion()).
    explicit Compartidos(DBConn& db, const AntesDeCrear& antes = {});
    ~Compartidos();
    Compartidos(const Compartidos&) = delete;
    Compartidos& operator=(const Compartidos&) = delete;

    // The name of the object at place `orden` (1 to kObjetos), as ErrorArranque gives it.
    static const char* nombre_objeto(int orden);
    static constexpr int kObjetos = 21;

    DBConn& db() const { return db_; }
    TUc& uc() const { return *uc_; }                                    // 1
    T_tipo_pagos& tipo_pagos() const { return *tipoPagos_; }            // 2
    T_tipo_doc_dna& tipo_doc_dna() const { return *tipoDocDna_; }       // 3
    T_manifiesto& manifiesto() const { return *manifiesto_; }           // 4
    T_conocimiento& conocimiento() const { return *conocimiento_; }     // 5
    T_cou_pesos& cou_pesos() const { return *couPesos_; }               // 6
    T_tipo_envio& tipo_envio() const { return *tipoEnvio_; }            // 7
    TPaises& paises() const { return *paises_; }                        // 8
    Tmonedas& monedas() const { return *monedas_; }                     // 9
    T_lugares& lugares() const { return *lugares_; }                    // 10
    T_transportista& transportista() const { return *transportista_; }  // 11
    // The broker's configuration (12), made and loaded in its place and read by the shared bill record
    // (prefix of new bill numbers, removal of spaces, the configurable checks). Reading and importing
    // guides need none of it, so a database whose configuration cannot be loaded (its tables missing)
    // still gets every other object: the load's error is kept in aviso_configuracion() for the program to
    // tell, and the next call of configuracion() tries again, its error reaching the caller.
    T_configuracion& configuracion();
    // Why the configuration could not be loaded at creation, in Spanish; empty when it was.
    const std::string& aviso_configuracion() const { return avisoConfiguracion_; }
    T_operaciones& operaciones() const { return *operaciones_; }  // 13
    T_lugares& lugares2() const { return *lugares2_; }            // 14
    // The columns of the bill lists (15); they name shipment types and currencies through the shared
    // catalogs.
    T_cou_vistas& vistas() const { return *vistas_; }
    // The bills (16) and the manifests (17) of an import from outside files, checked and saved as the
    // shared records are. The manifest collection also holds a stored manifest with its bills while its
    // XML is written (escribo_xml_manifiesto), and is left empty afterwards.
    Conocs& conocs() const { return *conocs_; }
    Manifs& manifs() const { return *manifs_; }
    T_tipocambio& tipocambio() const { return *tipoCambio_; }  // 18
    T_cliente& clientes() const { return *clientes_; }         // 19
    T_cliente& clientes2() const { return *clientes2_; }       // 20
    // The export declarations (21), on the second clients catalog, the commercial units and the shared
    // currencies. The shared bill record's checks compare each bill with the declaration of its guide.
    T_DEX& dex() const { return *dex_; }
    // Where the bill checks find the export declaration of a guide number: the shared declarations. Given to
    // the shared bill record, and to each import-side bill the program checks.
    const FuenteDex& fuente_dex() const { return fuenteDex_; }

  private:
    void creo_configuracion();

    DBConn& db_;
    // In order of creation.
    std::unique_ptr<TUc> uc_;
    std::unique_ptr<T_tipo_pagos> tipoPagos_;
    std::unique_ptr<T_tipo_doc_dna> tipoDocDna_;
    std::unique_ptr<T_manifiesto> manifiesto_;
    std::unique_ptr<T_conocimiento> conocimiento_;  // with its index upkeep
    std::unique_ptr<T_cou_pesos> couPesos_;
    std::unique_ptr<T_tipo_envio> tipoEnvio_;
    std::unique_ptr<TPaises> paises_;
    std::unique_ptr<Tmonedas> monedas_;  // Cod false
    std::unique_ptr<T_lugares> lugares_;
    std::unique_ptr<T_transportista> transportista_;
    std::mutex configuracionMutex_;
    std::unique_ptr<T_configuracion> configuracion_;
    std::string avisoConfiguracion_;
    std::unique_ptr<T_operaciones> operaciones_;
    std::unique_ptr<T_lugares> lugares2_;
    std::unique_ptr<T_cou_vistas> vistas_;
    std::unique_ptr<Conocs> conocs_;
    std::unique_ptr<Manifs> manifs_;
    std::unique_ptr<T_tipocambio> tipoCambio_;
    std::unique_ptr<T_cliente> clientes_;
    std::unique_ptr<T_cliente> clientes2_;
    std::unique_ptr<T_DEX> dex_;
    // Helpers the objects above read through, made after them: the identity document types the list
    // views name, and the currencies and rates as the shipment types' value check sees them.
    std::unique_ptr<T_tipos_documento> tiposDocumento_;
    std::unique_ptr<CambioMonedas> cambio_;
    FuenteDex fuenteDex_;
};

}  // namespace kalma
