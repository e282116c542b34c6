// Makes the large courier database of the benchmarks, for timing the programs on it as whole processes:
//   base_grande ARCHIVO.db [GUIAS]     an SQLite file (made once; a full one is kept)
//   base_grande --dsn NOMBRE [GUIAS]   the database behind a data source (a throwaway one: the ids it uses
//                                      are emptied first)
// Prints what the database holds.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "data/DBConn.h"
#include "support/BaseGrande.h"

int main(int argc, char** argv) {
    using namespace kalma;
    using namespace kalma::bench;
    const std::string uso = "Uso: base_grande ARCHIVO.db [GUIAS] | base_grande --dsn NOMBRE [GUIAS]\n";
    if (argc < 2) {
        std::cerr << uso;
        return 2;
    }
    const bool dsn = std::string(argv[1]) == "--dsn";
    if (dsn && argc < 3) {
        std::cerr << uso;
        return 2;
    }
    FormaBaseGrande forma;
    if (argc > (dsn ? 3 : 2)) forma.guias = std::atoi(argv[dsn ? 3 : 2]);
    if (forma.guias < 1) {
        std::cerr << uso;
        return 2;
    }
    try {
        BaseGrande b;
        if (dsn) {
            DBConn db;
            TDBParameters p;
            p.Alias = argv[2];
            if (!db.Connect(p)) {
                std::cerr << "No se conecto a " << argv[2] << "\n";
                return 1;
            }
            b = lleno_base_grande(db, forma);
        } else {
            b = base_grande_sqlite(argv[1], forma);
        }
        std::cout << b.manifiestos << " manifiestos (el " << b.manifiestoGrande << " con "
                  << forma.guiasManifiestoGrande << " guias), " << b.guias << " guias, " << b.lineasMercaderia
                  << " lineas de mercaderia, " << b.lineasPago << " lineas de pago; fechas " << b.desde
                  << " a " << b.hasta << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
