#include "app/core/Compartidos.h"

#include <optional>

#include "app/core/Arranque.h"
#include "catalogs/Clientes.h"
#include "catalogs/CouPesos.h"
#include "catalogs/Lugares.h"
#include "catalogs/Monedas.h"
#include "catalogs/Operaciones.h"
#include "catalogs/Paises.h"
#include "catalogs/TipoCambio.h"
#include "catalogs/TipoDocDna.h"
#include "catalogs/TipoEnvio.h"
#include "catalogs/TipoPagos.h"
#include "catalogs/TiposDocumento.h"
#include "catalogs/Transportista.h"
#include "catalogs/Uc.h"
#include "data/DatabaseError.h"
#include "records/Configuracion.h"
#include "records/ConocImport.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "records/Dex.h"
#include "records/Manifiesto.h"

namespace kalma {
namespace {

constexpr const char* kNombres[Compartidos::kObjetos] = {
    "el catálogo de unidades comerciales",
    "el catálogo de formas de pago",
    "el catálogo de tipos de documento DNA",
    "el registro de manifiestos",
    "el registro de conocimientos",
    "el catálogo de unidades de peso",
    "el catálogo de tipos de envío",
    "el catálogo de países",
    "el catálogo de monedas",
    "el catálogo de lugares",
    "el catálogo de transportistas",
    "la configuración",
    "el catálogo de operaciones",
    "el segundo catálogo de lugares",
    "el catálogo de vistas de las listas de conocimientos",
    "la colección de conocimientos importados",
    "la colección de manifiestos importados",
    "el registro de tipos de cambio",
    "el catálogo de clientes",
    "el segundo catálogo de clientes",
    "el registro de declaraciones de exportación (DEX)",
};

// Makes the object at place `orden` with `hacer`, telling `antes` first; a failure becomes ErrorArranque.
template <class T, class Hacer>
std::unique_ptr<T> creo(int orden, const Compartidos::AntesDeCrear& antes, Hacer&& hacer) {
    if (antes) antes(orden, Compartidos::nombre_objeto(orden));
    try {
        return hacer();
    } catch (const ErrorArranque&) {
        throw;
    } catch (const std::exception& e) {
        throw ErrorArranque(orden, Compartidos::nombre_objeto(orden), e.what());
    }
}

}  // namespace

ErrorArranque::ErrorArranque(int orden, std::string objeto, std::string motivo)
    : std::runtime_error("No se pudo crear " + objeto + ": " + motivo),
      orden_(orden),
      objeto_(std::move(objeto)),
      motivo_(std::move(motivo)) {}

const char* Compartidos::nombre_objeto(int orden) {
    return orden >= 1 && orden <= kObjetos ? kNombres[orden - 1] : "";
}

Compartidos::Compartidos(DBConn& db, const AntesDeCrear& antes) : db_(db) {
    DBConn* c = &db;
    uc_ = creo<TUc>(1, antes, [&] { return std::make_unique<TUc>(c, false); });
    tipoPagos_ = creo<T_tipo_pagos>(2, antes, [&] { return std::make_unique<T_tipo_pagos>(c); });
    tipoDocDna_ = creo<T_tipo_doc_dna>(3, antes, [&] { return std::make_unique<T_tipo_doc_dna>(c); });
    manifiesto_ = creo<T_manifiesto>(4, antes, [&] { return std::make_unique<T_manifiesto>(c); });
    // Its index upkeep (rows without id dropped, indexes asked for) runs here, once per start.
    conocimiento_ = creo<T_conocimiento>(5, antes, [&] { return std::make_unique<T_conocimiento>(c, true); });
    couPesos_ = creo<T_cou_pesos>(6, antes, [&] { return std::make_unique<T_cou_pesos>(c); });
    tipoEnvio_ = creo<T_tipo_envio>(7, antes, [&] { return std::make_unique<T_tipo_envio>(c); });
    paises_ = creo<TPaises>(8, antes, [&] { return std::make_unique<TPaises>(c); });
    monedas_ = creo<Tmonedas>(9, antes, [&] { return std::make_unique<Tmonedas>(c, false); });
    lugares_ = creo<T_lugares>(10, antes, [&] { return std::make_unique<T_lugares>(c, c); });
    transportista_ = creo<T_transportista>(11, antes, [&] { return std::make_unique<T_transportista>(c); });
    if (antes) antes(12, nombre_objeto(12));
    creo_configuracion();
    operaciones_ = creo<T_operaciones>(13, antes, [&] { return std::make_unique<T_operaciones>(c); });
    lugares2_ = creo<T_lugares>(14, antes, [&] { return std::make_unique<T_lugares>(c, c); });
    vistas_ = creo<T_cou_vistas>(15, antes, [&] { return std::make_unique<T_cou_vistas>(c); });
    conocs_ = creo<Conocs>(16, antes, [&] { return std::make_unique<Conocs>(c); });
    manifs_ = creo<Manifs>(17, antes, [&] { return std::make_unique<Manifs>(c); });
    tipoCambio_ = creo<T_tipocambio>(18, antes, [&] { return std::make_unique<T_tipocambio>(c); });
    clientes_ = creo<T_cliente>(19, antes, [&] { return std::make_unique<T_cliente>(c); });
    clientes2_ = creo<T_cliente>(20, antes, [&] { return std::make_unique<T_cliente>(c); });
    dex_ = creo<T_DEX>(21, antes, [&] { return std::make_unique<T_DEX>(c); });

    // Each record reads through the shared catalogs, which all exist only now.
    tiposDocumento_ = std::make_unique<T_tipos_documento>(c);
    vistas_->seteo_catalogos(tipoEnvio_.get(), monedas_.get(), tiposDocumento_.get());
    // The bill list of a manifest shows these columns, naming units and currencies with the shared catalogs.
    conocimiento_->seteo_vistas(vistas_.get());
    conocimiento_->seteo_catalogos_listas(uc_.get(), monedas_.get());
    // The shipment types check values in dollars with the shared currencies and rates.
    cambio_ = std::make_unique<CambioDeCatalogos<Tmonedas, T_tipocambio>>(*monedas_, *tipoCambio_);
    tipoEnvio_->seteo_cambio(cambio_.get());
    dex_->seteo_catalogos(clientes2_.get(), uc_.get(), monedas_.get());
    // The shared bill record's checks compare a bill with the declaration of its guide.
    T_DEX* d = dex_.get();
    fuenteDex_ = [d](const std::string& numero) -> std::optional<DexDeLaGuia> {
        const int cod = d->existe_dex_por_guia(numero);
        if (cod == 0 || !d->cargo(cod)) return std::nullopt;
        DexDeLaGuia dex;
        for (const T_MercaderiaDex& m : d->Mercaderias) dex.valores.push_back(m.Valor);
        dex.PesoBruto = d->PesoBruto;
        return dex;
    };
    conocimiento_->seteo_fuente_dex(fuenteDex_);
    conocs_->seteo_fuente_dex(fuenteDex_);
    manifs_->seteo_fuente_dex(fuenteDex_);
    // A new manifest of an import gets its carrier by flight prefix and its id from the shared records.
    manifs_->seteo_catalogos(transportista_.get(), manifiesto_.get());
    // The manifest's lists of bills to send name and check them with the shared records and catalogs.
    manifiesto_->seteo_catalogos(conocimiento_.get(), operaciones_.get(), tipoEnvio_.get(),
                                 tipoDocDna_.get());
    if (configuracion_) {
        conocs_->seteo_configuracion(configuracion_.get());
        manifs_->seteo_configuracion(configuracion_.get());
    }
}

Compartidos::~Compartidos() = default;

void Compartidos::creo_configuracion() {
    try {
        configuracion();
    } catch (const DatabaseError& e) {
        avisoConfiguracion_ = std::string("No se pudo leer la configuración de la base Courier (") +
                              e.what() +
                              "): los números de conocimiento nuevos van sin el prefijo del despachante y "
                              "sin quitarles los espacios. Para completar la base: " +
                              para_crearla(db_.Alias.empty() ? kAliasPorDefecto : db_.Alias) + ".";
    }
}

T_configuracion& Compartidos::configuracion() {
    std::lock_guard<std::mutex> lock(configuracionMutex_);
    if (!configuracion_) {
        configuracion_ = std::make_unique<T_configuracion>(&db_);
        // From now on the shared bill record numbers and saves bills as the broker configured.
        conocimiento_->seteo_configuracion(configuracion_.get());
        if (conocs_) conocs_->seteo_configuracion(configuracion_.get());
        if (manifs_) manifs_->seteo_configuracion(configuracion_.get());
        avisoConfiguracion_.clear();
    }
    return *configuracion_;
}

}  // namespace kalma
