#pragma once
// The four tables of the export declarations: DEX00001 (one row per declaration), DEX00002 (its goods
// lines), DEX00003 (its bags) and DEX00004 (the message ids taken). Each table is described once, column by
// column; its creation, loads, inserts and width checks come from that description.
#include <span>
#include <string>
#include <vector>

namespace kalma {

class DBConn;
class Dialect;

enum class TipoColumnaDex { Entero, Texto, Doble };

struct ColumnaDex {
    const char* nombre;
    TipoColumnaDex tipo;
    int ancho;  // characters, for texts
};

struct TablaDex {
    const char* nombre;
    std::span<const ColumnaDex> columnas;
    const char* claves;  // the columns of its unique index
};

extern const TablaDex kDex00001;
extern const TablaDex kDex00002;
extern const TablaDex kDex00003;
extern const TablaDex kDex00004;

// The statements that make `t` under the name `nombre`: the table, with double precision where the
// declaration keeps weights, quantities and values, then its unique index.
std::vector<std::string> sentencias_de(const TablaDex& t, const std::string& nombre, const Dialect& d);

// Makes whichever of the four tables is missing, each whole with its index; answers the ones made. An error
// of a creation reaches the caller.
std::vector<std::string> completo_tablas_dex(DBConn& db);

// The column of `t` named `nombre` (any case); null when it has none.
const ColumnaDex* columna_de(const TablaDex& t, const std::string& nombre);

// "insert into T (c1,c2,...) values (" with the columns of `t` in order: the caller appends the values.
std::string insert_de(const TablaDex& t);

// Refuses, with a Spanish message naming `campo`, a text longer than its column `columna` of `t` keeps.
void compruebo_ancho(const TablaDex& t, const char* columna, const std::string& valor,
                     const std::string& campo);

}  // namespace kalma
