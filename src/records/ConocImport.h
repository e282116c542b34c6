#pragma once
// Bills that arrive from outside files, held in memory before they are stored: the imported bill
// (T_conocImport, the bill record's twin without query objects of its own), the collection of imported bills
// (Conocs, items ItemConoc), and the manifests of an import (Manifs, items ItemManif), each with its bills.
// The collections fill the import's list views and write their contents as XML.
#include <memory>
#include <string>
#include <vector>

#include "records/Conocimiento.h"
#include "records/DetallesConocimiento.h"
#include "records/ErroresConoc.h"
#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;
class T_configuracion;

class T_conocImport : public FilaConocimiento {
  public:
    // Every database operation runs on a query object of its own on `db`, made for the call; the save
    // runs on the caller's.
    explicit T_conocImport(DBConn* db);
    ~T_conocImport();
    T_conocImport(const T_conocImport&) = delete;
    T_conocImport& operator=(const T_conocImport&) = delete;

    // The broker's configuration (not owned): the switches of the checks and quitar_espacios of the save;
    // none means the configurable checks are off and numbers are kept as given.
    void seteo_configuracion(const T_configuracion* conf) { configuracion_ = conf; }
    // Where the checks find the export declaration of the bill's guide number; none means no bill has one.
    void seteo_fuente_dex(FuenteDex fuente) { fuenteDex_ = std::move(fuente); }

    // Validates the bill held in memory with its payment lines into `errores`, as the bill record does:
    // 0 when nothing was found, 1 when there is an error, 2 when there are warnings only.
    int errores_conoc(bool envio);
    // One row per finding of the last validation, in order: caption the text, image index the severity.
    void cargo_lista_errores(ListModel& lista) const;

    // Resets every field and the tariff, goods and payment lines for a new bill; `orden` becomes 0.
    void inicializo();
    // `s` without its "<" and ">" characters.
    static std::string saco_mayor_y_menor(const std::string& s);
    // Removes "<" and ">" from the text fields.
    void elimino_caracteres_xml();

    int tipo = -1;                         // in memory only: the kind of the bill's manifest
    std::string CorreoRemitente;           // in memory only
    std::string fechaNacimientoRemitente;  // in memory only
    T_partidas partidas;
    T_errores_conoc errores;
    T_mercaderias mercaderias;
    T_pagos pagos;
    T_asociaciones Asoc;
    std::vector<std::string> log;  // kept for the caller; the record does not use it
    int orden = 0;                 // the bill's position within its import

  private:
    DBConn* db_;
    const T_configuracion* configuracion_ = nullptr;
    FuenteDex fuenteDex_;
};

}  // namespace kalma
