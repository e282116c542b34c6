/*
 * Fills the benchmark courier database with rows computed from each bill's index alone. Because of
 * that, esperado predicts the counts and the date range without reading the database, and
 * lleno_base_grande compares them with what is there to decide whether to refill. tipo_envio,
 * lineas_mercaderia and lineas_pago feed both esperado and inserto_guias, which keeps the
 * prediction and the rows in step. A fill first deletes the id ranges and writes every manifest,
 * then writes the bills in batches of kPorLote.
 */
#include "support/BaseGrande.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/core/BaseCourier.h"
#include "app/core/BaseSqlite.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"

namespace kalma::bench {
namespace {

// Rows per insert: manifests per statement, and bills per batch.
constexpr int kPorLote = 500;  // bills a statement inserts

// Every fifth bill (i % 5 == 4) is of shipment type 11; the rest are of type 8.
int tipo_envio(int i) {
    return i % 5 == 4 ? 11 : 8;
}
// Type 8 bills cycle through 1, 2 and 3 goods lines by i % 3, and type 11 bills get one. Example:
// i = 2 gives 3, and i = 4 (type 11) gives 1.
int lineas_mercaderia(int i) {
    return tipo_envio(i) == 8 ? 1 + i % 3 : 1;
}
// By i % 10: 9 gives no line, 0 gives two and the rest give one, so each run of ten bills carries
// ten payment lines.
int lineas_pago(int i) {
    return i % 10 == 9 ? 0 : i % 10 == 0 ? 2 : 1;
}

// Answers the first column of the first row as text, or empty when there is no row. The query is
// closed afterwards so q can be reused.
std::string uno(TImpQuery& q, const std::string& sql) {
    q.Abro({sql});
    std::string v = q.Eof() ? std::string() : q.FieldByName(q.FieldDefs().at(0).Name).AsString();
    q.Close();
    return v;
}
long entero(TImpQuery& q, const std::string& sql) {
    const std::string v = uno(q, sql);
    return v.empty() ? 0 : std::stol(v);
}

std::string cuatro_cifras(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", n);
    return buf;
}

BaseGrande esperado(const FormaBaseGrande& f) {
    BaseGrande b;
    b.manifiestos = manifiestos_de(f);
    b.guias = f.guias;
    for (int i = 0; i < f.guias; ++i) {
        b.lineasMercaderia += lineas_mercaderia(i);
        b.lineasPago += lineas_pago(i);
    }
    // Dates are yyyyMMdd strings, so string order is date order. With the default shape (191
    // manifests) desde is 20250101 and hasta is 20251215, from manifest 180.
    b.desde = fecha_de_manifiesto(1);
    b.hasta = b.desde;
    for (int m = 1; m <= b.manifiestos; ++m) {
        const std::string fm = fecha_de_manifiesto(m);
        if (fm < b.desde) b.desde = fm;
        if (fm > b.hasta) b.hasta = fm;
    }
    return b;
}

void inserto_manifiestos(TImpQuery& q, int manifiestos) {
    for (int desde = 1; desde <= manifiestos; desde += kPorLote) {
        std::string sql =
            "insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,transportista,"
            "partida,destino,observacion,numerado,estado,operacion,archivado) values ";
        for (int m = desde; m < desde + kPorLote && m <= manifiestos; ++m)
            sql += (m > desde ? "," : "") + std::string("(") + std::to_string(m) + ",4,0,'UX" +
                   std::to_string(40000 + m) + "','2081','" + fecha_de_manifiesto(m) +
                   "','AIR EUROPA','ES MAD','UY MVD','',0,2,'A',0)";
        q.Ejecuto({sql});
    }
}

// Bills [desde, hasta) with their lines, as three statements.
void inserto_guias(TImpQuery& q, const FormaBaseGrande& f, int desde, int hasta) {
    std::string guias =
        "insert into CONOCIMIENTOS (id,manifiesto,numero,nombrecons,CodDocCons,NumeroCons,DireccionConsig,"
        "TelefonoCons,MailConsig,Numerado,estado,NumeroDNA,Pais,embarque,descarga,master,operacion,"
        "tipo_registro,NombreRemitente,DirRemitente,TelRemitente,opera,PesoBruto,TipoBulto,Bultos,"
        "Descripcion,sust_peli,dnamaster,MonedaFOB,ValorFOB,MonedaFlete,TipoEnvio,ValorFlete,obsequio,"
        "noexpresa,pagoConfirmado,MailAgente,TipoDocRemitente,DocumentoRemitente,fechaNacimientoCons,"
        "validoFecha,padre,cantEncomiendas) values ";
    std::string mercaderias =
        "insert into CONOC_MERCADERIAS (idCono,orden,IdMercaderia,descripcion,tipo_registro,estado,numerado,"
        "moneda,uc,valor,cantidad) values ";
    std::string pagos =
        "insert into CONOC_PAGOS (idCono,orden,formaPago,emisor,tarjeta,tipo_registro,estado,numerado) "
        "values ";
    // Each flag is set once a line is appended. A batch may have no line of a kind, and then its
    // insert, which would have an empty values list, is not sent.
    bool primeraMercaderia = true, primerPago = true;
    for (int i = desde; i < hasta; ++i) {
        const std::string id = std::to_string(i + 1);
        const int m = manifiesto_de_guia(f, i);
        // Status is 10 when i % 50 == 7, 3 when i % 25 == 3, and 9 otherwise. Since i % 50 == 7
        // means i % 25 == 7, the two never overlap. Example: i = 3 and i = 28 give 3, and i = 7
        // gives 10.
        const int estado = i % 50 == 7 ? 10 : i % 25 == 3 ? 3 : 9;
        const std::string master =
            i % 7 == 0 ? std::string() : "MAWB-" + std::to_string(m) + "-" + std::to_string(i % 3);
        const double peso = 0.25 + (i % 80) * 0.25;
        const double fob = 10 + (i % 190);
        // Numerado is i % 2 only for status 3, and padre is i (one less than the id) only for
        // status 10. The birth date is 19, then 50 + i % 50, then month i % 12 + 1 and day i % 28
        // + 1: i = 13 gives 19630214.
        guias += (i > desde ? "," : "") + std::string("(") + id + "," + std::to_string(m) + ",'" +
                 numero_de_guia(i) + "','CONSIGNATARIO " + id + "',2,'" + std::to_string(10000000 + i) +
                 "','CALLE " + std::to_string(i % 900 + 1) + " MONTEVIDEO','099" +
                 std::to_string(100000 + i) + "','c" + id + "@correo.uy'," +
                 std::to_string(estado == 3 ? i % 2 : 0) + "," + std::to_string(estado) +
                 ",0,840,'US MIA','UY MVD','" + master + "','A','A','TIENDA " + std::to_string(i % 40) +
                 "','MIAMI FL','1305555',0," + TImpQuery::FloatToStr(peso) + ",'PCS'," +
                 std::to_string(1 + i % 4) + ",'ARTICULOS VARIOS','',0,840," + TImpQuery::FloatToStr(fob) +
                 ",840," + std::to_string(tipo_envio(i)) + "," + TImpQuery::FloatToStr(5 + (i % 20) * 0.5) +
                 ",0,0,1,'',0,'','19" + std::to_string(50 + i % 50) +
                 cuatro_cifras(100 + i % 12 * 100 + i % 28 + 1) + "',1," +
                 (estado == 10 ? std::to_string(i) : std::string("0")) + ",1)";
        for (int k = 0; k < lineas_mercaderia(i); ++k) {
            mercaderias += (primeraMercaderia ? "" : ",") + std::string("(") + id + "," +
                           std::to_string(k + 1) + ",'" + cuatro_cifras((i * 7 + k * 3) % 15 + 1) +
                           "','MERCADERIA " + std::to_string(k + 1) + "','A',9,0,840,1," +
                           TImpQuery::FloatToStr(fob / (k + 1)) + "," + std::to_string(k + 1) + ")";
            primeraMercaderia = false;
        }
        for (int k = 0; k < lineas_pago(i); ++k) {
            pagos += (primerPago ? "" : ",") + std::string("(") + id + "," + std::to_string(k + 1) + ",'" +
                     (k ? "TD" : "TC") + "','" + (i % 2 ? "VISA" : "MAST") + "','" +
                     cuatro_cifras((i * 13 + k) % 10000) + "','A',9,0)";
            primerPago = false;
        }
    }
    q.Ejecuto({guias});
    if (!primeraMercaderia) q.Ejecuto({mercaderias});
    if (!primerPago) q.Ejecuto({pagos});
}

}  // namespace

int manifiestos_de(const FormaBaseGrande& f) {
    const int resto = f.guias - f.guiasManifiestoGrande;
    // Manifest 1 takes guiasManifiestoGrande bills, and the rest are split into manifests of
    // guiasPorManifiesto, rounding up. Default: 200000 − 10000 = 190000, so 1 + 190 = 191
    // manifests.
    return resto <= 0 ? 1 : 1 + (resto + f.guiasPorManifiesto - 1) / f.guiasPorManifiesto;
}

int manifiesto_de_guia(const FormaBaseGrande& f, int i) {
    // With the default shape, bills 0..9999 go to manifest 1, bills 10000..10999 to manifest 2,
    // and bill 199999 to manifest 191, which matches manifiestos_de.
    return i < f.guiasManifiestoGrande ? 1 : 2 + (i - f.guiasManifiestoGrande) / f.guiasPorManifiesto;
}

std::string fecha_de_manifiesto(int m) {
    // Spread over the twelve months of 2025, at most 28 days a month.
    const int mes = (m - 1) % 12 + 1, dia = ((m - 1) / 12) % 28 + 1;
    // m = 1 gives 20250101, m = 13 gives 20250102 and m = 191 gives 20251116. From m = 337 on, the
    // dates repeat.
    return "2025" + cuatro_cifras(mes * 100 + dia);
}

std::string numero_de_guia(int i) {
    return "KQZ" + std::to_string(1000000 + i);
}

BaseGrande lleno_base_grande(DBConn& db, const FormaBaseGrande& forma) {
    provisiono_base(db);
    const BaseGrande b = esperado(forma);
    TImpQuery q(&db, true);
    const std::string guias = std::to_string(forma.guias), manifs = std::to_string(b.manifiestos);
    // The data is kept only if all five counts over the expected id ranges match. Rows beyond
    // those ranges are not looked at.
    if (entero(q, "select count(*) from CONOCIMIENTOS where id between 1 and " + guias) == forma.guias &&
        entero(q, "select count(*) from CONOCIMIENTOS where manifiesto=1") == forma.guiasManifiestoGrande &&
        entero(q, "select count(*) from CONOC_MERCADERIAS where idCono between 1 and " + guias) ==
            b.lineasMercaderia &&
        entero(q, "select count(*) from CONOC_PAGOS where idCono between 1 and " + guias) == b.lineasPago &&
        entero(q, "select count(*) from MANIFIESTOS where id between 1 and " + manifs) == b.manifiestos)
        return b;
    {
        // What an earlier run of another shape, or one cut short, left in these ids goes first.
        Transaction t(db, "vaciar la base de prueba");
        // Lines are deleted before their bills, and bills before their manifests, so no row is
        // left whose parent is already gone.
        q.Ejecuto({"delete from CONOC_PAGOS where idCono between 1 and " + guias});
        q.Ejecuto({"delete from CONOC_MERCADERIAS where idCono between 1 and " + guias});
        q.Ejecuto({"delete from CONOCIMIENTOS where id between 1 and " + guias});
        q.Ejecuto({"delete from MANIFIESTOS where id between 1 and " + manifs});
        inserto_manifiestos(q, b.manifiestos);
        t.commit();
    }
    for (int desde = 0; desde < forma.guias; desde += kPorLote) {
        Transaction t(db, "llenar la base de prueba");
        // 200,000 bills give 400 batches of 500, each committed before the next begins.
        inserto_guias(q, forma, desde, std::min(forma.guias, desde + kPorLote));
        t.commit();
    }
    return b;
}

BaseGrande base_grande_sqlite(const std::filesystem::path& archivo, const FormaBaseGrande& forma) {
    std::error_code ec;
    if (archivo.has_parent_path()) std::filesystem::create_directories(archivo.parent_path(), ec);
    DBConn db;
    if (!abro_sqlite(db, "BASEGRANDE", archivo.string()))
        throw std::runtime_error("No se pudo abrir ni crear la base SQLite " + archivo.string());
    BaseGrande b = lleno_base_grande(db, forma);
    db.DeConnect();
    return b;
}

}  // namespace kalma::bench
