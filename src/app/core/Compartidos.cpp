#include "app/core/Compartidos.h"

#include "app/core/Arranque.h"
#include "catalogs/Clientes.h"
#include "catalogs/Monedas.h"
#include "catalogs/Paises.h"
#include "catalogs/TipoCambio.h"
#include "catalogs/TipoEnvio.h"
#include "catalogs/TiposDocumento.h"
#include "data/DatabaseError.h"
#include "records/Configuracion.h"
#include "records/Conocimiento.h"
#include "records/CouVistas.h"
#include "records/Dex.h"

namespace kalma {

Compartidos::Compartidos(DBConn& db) : db_(db) {
    // Its index upkeep (rows without id dropped, indexes asked for) runs here, once per start.
    conocimiento_ = std::make_unique<T_conocimiento>(&db, true);
    tipoEnvio_ = std::make_unique<T_tipo_envio>(&db);
    paises_ = std::make_unique<TPaises>(&db);
    monedas_ = std::make_unique<Tmonedas>(&db, false);
    try {
        configuracion();
    } catch (const DatabaseError& e) {
        avisoConfiguracion_ = std::string("No se pudo leer la configuración de la base Courier (") +
                              e.what() +
                              "): los números de conocimiento nuevos van sin el prefijo del despachante y "
                              "sin quitarles los espacios. Para completar la base: " +
                              para_crearla(db.Alias.empty() ? kAliasPorDefecto : db.Alias) + ".";
    }
    tipoCambio_ = std::make_unique<T_tipocambio>(&db);
    // The shipment types check values in dollars with the shared currencies and rates, which exist only now.
    cambio_ = std::make_unique<CambioDeCatalogos<Tmonedas, T_tipocambio>>(*monedas_, *tipoCambio_);
    tipoEnvio_->seteo_cambio(cambio_.get());
}

Compartidos::~Compartidos() = default;

T_configuracion& Compartidos::configuracion() {
    std::lock_guard<std::mutex> lock(configuracionMutex_);
    if (!configuracion_) {
        configuracion_ = std::make_unique<T_configuracion>(&db_);
        // From now on the shared bill record numbers and saves bills as the broker configured.
        conocimiento_->seteo_configuracion(configuracion_.get());
        avisoConfiguracion_.clear();
    }
    return *configuracion_;
}

T_DEX& Compartidos::dex() {
    std::lock_guard<std::mutex> lock(dexMutex_);
    if (!dex_) {
        if (!clientes2_) clientes2_ = std::make_unique<T_cliente>(&db_);
        auto dex = std::make_unique<T_DEX>(&db_);
        dex->seteo_catalogos(clientes2_.get(), nullptr, monedas_.get());
        // From now on the shared bill record's checks compare a bill with the declaration of its guide.
        T_DEX* d = dex.get();
        conocimiento_->seteo_fuente_dex([d](const std::string& numero) -> std::optional<DexDeLaGuia> {
            const int cod = d->existe_dex_por_guia(numero);
            if (cod == 0 || !d->cargo(cod)) return std::nullopt;
            DexDeLaGuia dex;
            for (const T_MercaderiaDex& m : d->Mercaderias) dex.valores.push_back(m.Valor);
            dex.PesoBruto = d->PesoBruto;
            return dex;
        });
        dex_ = std::move(dex);
    }
    return *dex_;
}

T_cou_vistas& Compartidos::vistas() {
    std::lock_guard<std::mutex> lock(vistasMutex_);
    if (!vistas_) {
        auto vistas = std::make_unique<T_cou_vistas>(&db_);
        if (!tiposDocumento_) tiposDocumento_ = std::make_unique<T_tipos_documento>(&db_);
        vistas->seteo_catalogos(tipoEnvio_.get(), monedas_.get(), tiposDocumento_.get());
        vistas_ = std::move(vistas);
        conocimiento_->seteo_vistas(vistas_.get());  // the bill list of a manifest shows these columns
    }
    return *vistas_;
}

}  // namespace kalma
