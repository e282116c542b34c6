/*
 * Reads and stores daily rates in D0000008, keyed by date and currency, through one shared query.
 * Every read goes through primer_valor, which takes the `valor` of the first row. cambio_carpeta
 * then uses those reads to convert an amount between pesos and dollars.
 */
#include "catalogs/TipoCambio.h"

#include "data/DBConn.h"

namespace kalma {

T_tipocambio::T_tipocambio(DBConn* db) : cons(std::make_unique<TImpQuery>(db, true)) {}

T_tipocambio::~T_tipocambio() = default;

// The first row's `valor`, or 0 when there is none.
double T_tipocambio::primer_valor(const std::vector<std::string>& lines) {
    cons->Abro(lines);
    // The field is read as `valor`, so every statement passed in, including the select * ones,
    // must return that column.
    const double v = cons->Eof() ? 0.0 : cons->FieldByName("valor").AsFloat();
    cons->Close();
    return v;
}

double T_tipocambio::doy_valor(TDateTime fecha, const std::string& moneda) {
    return primer_valor({"select valor from D0000008", "where fecha=" + cons->fecha_sql(fecha),
                         "and moneda=" + cons->StrQuoted(moneda)});
}

double T_tipocambio::doy_valor_fechaString(const std::string& fecha, const std::string& moneda) {
    return primer_valor({"select * from D0000008", "where fecha=" + cons->StrQuoted(fecha),
                         "and moneda=" + cons->StrQuoted(moneda)});
}

double T_tipocambio::doy_ultimo_valor(const std::string& moneda) {
    // Because rows are in descending date order, the first one is the latest.
    return primer_valor(
        {"select * from D0000008", "where moneda=" + cons->StrQuoted(moneda), "order by fecha desc"});
}

void T_tipocambio::guardo_valor(TDateTime fecha, const std::string& moneda, double valor) {
    const std::string f = cons->fecha_sql(fecha);
    const std::string m = cons->StrQuoted(moneda);
    // Looks for an existing row first, then inserts or updates, so each date and currency keeps at
    // most the one rate written here.
    cons->Abro({"select * from D0000008 where fecha=" + f, "and moneda=" + m});
    const bool hay = !cons->Eof();
    cons->Close();
    if (!hay)
        cons->Ejecuto({"insert into D0000008", "(fecha,moneda,valor)",
                       "values (" + f + "," + m + "," + TImpQuery::FloatToStr(valor) + ")"});
    else
        cons->Ejecuto({"update D0000008", " set valor=" + TImpQuery::FloatToStr(valor), "where fecha=" + f,
                       " and moneda=" + m});
    cons->Close();
}

double T_tipocambio::cambio_carpeta(int iMonIni, int iMonFin, double rCambio, double rVal) {
    // Code 0 is taken as 858, the seeded PESO URUGUAYO.
    if (iMonIni == 0) iMonIni = 858;
    if (iMonFin == iMonIni) return rVal;
    double cambio = rCambio;
    if (cambio == 0) {
        cambio = doy_valor(Date(), "Venta");
        if (cambio == 0) cambio = doy_ultimo_valor("Venta");
        if (cambio == 0) cambio = 1;
    }
    // The direction depends on iMonIni alone, and iMonFin only matters when it equals iMonIni. For
    // example, with a rate of 40, 100 dollars (840) give 4000, and 4000 pesos (0) give 100.
    return iMonIni == 840 ? rVal * cambio : rVal / cambio;
}

}  // namespace kalma
