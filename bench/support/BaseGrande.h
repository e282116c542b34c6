#pragma once
// A large courier database for the benchmarks: a provisioned database (SQLite file or any data source)
// filled with manifests of bills, each bill with goods and payment lines, as a busy broker's would be after
// a year. The first manifest is the large one (10,000 bills by default); the others hold 1,000 each.
#include <filesystem>
#include <memory>
#include <string>

#include "data/DBConn.h"

namespace kalma::bench {

struct FormaBaseGrande {
    int guias = 200000;                 // bills in all
    int guiasManifiestoGrande = 10000;  // bills of manifest 1
    int guiasPorManifiesto = 1000;      // bills of every other manifest
};

// What the filled database holds. Manifest ids run 1..manifiestos; bill ids 1..guias. Bills of shipment
// type 8 carry one to three goods lines; most bills have one payment line, some two, some none.
struct BaseGrande {
    int manifiestos = 0;
    int guias = 0;
    int lineasMercaderia = 0;
    int lineasPago = 0;
    int manifiestoGrande = 1;  // its id
    std::string desde, hasta;  // first and last manifest date, yyyyMMdd
};

// The manifest id of bill `i` (0-based) and the manifest count of `f`.
int manifiesto_de_guia(const FormaBaseGrande& f, int i);
int manifiestos_de(const FormaBaseGrande& f);
// The date (yyyyMMdd) of manifest `m` (1-based): the manifests are spread over 2025.
std::string fecha_de_manifiesto(int m);
// The bill number of bill `i` (0-based).
std::string numero_de_guia(int i);

// Provisions the database behind `db` (kalma base crear's work) and fills it, unless it already holds the
// bills of `forma` (a data source is filled once and kept). Each batch of rows is one transaction; a run cut
// short leaves whole batches and is started over from an empty bill table by the next (what it wrote is
// deleted first). Throws DatabaseError when a statement fails.
BaseGrande lleno_base_grande(DBConn& db, const FormaBaseGrande& forma = {});

// The SQLite file `archivo` made and filled (once: an existing full file is kept), registered under no
// alias. Answers what it holds; throws when it cannot be made.
BaseGrande base_grande_sqlite(const std::filesystem::path& archivo, const FormaBaseGrande& forma = {});

}  // namespace kalma::bench
