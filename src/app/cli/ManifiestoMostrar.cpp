// kalma manifiesto mostrar: prints stored manifests with their bills, read back from the courier database.
#include <cstdio>
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/cli/OpcionesManifiesto.h"
#include "app/core/Arranque.h"
#include "app/core/Compartidos.h"
#include "app/core/ManifiestoGuardado.h"
#include "data/TImpQuery.h"
#include "records/CouVistas.h"
#include "services/Errors.h"

namespace kalma::cli {
namespace {

// Columns padded by characters, not bytes, so accented names keep the table straight.
std::string ancho(const std::string& s, size_t n) {
    // The width is measured in UTF-8 characters: a byte counts when it is not a continuation byte
    // (10xxxxxx). For example, "Añ" is 3 bytes but 2 characters, so with n=4 it gets 2 blanks.
    size_t chars = 0;
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool inicio = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        // Once n characters are copied, copying stops at the next lead byte, so a long text is cut
        // to n characters without splitting a multi-byte character.
        if (inicio && chars == n) break;
        if (inicio) ++chars;
        out += s[i];
    }
    // A text already cut to n characters gets no padding, so two adjacent columns can touch.
    return out + std::string(n > chars ? n - chars : 0, ' ');
}

std::string numero(double v, int decimales) {
    char buf[64];
    // Right-aligned in 10 places. For example, 3.5 with 3 decimals prints as five blanks then
    // "3.500".
    std::snprintf(buf, sizeof buf, "%*.*f", 10, decimales, v);
    return buf;
}

void muestro(const ManifiestoGuardado& m) {
    // An 8-character date, stored as yyyyMMdd, is shown as dd/MM/yyyy; a date of any other length
    // is shown as stored.
    const std::string f = m.fecha.size() == 8
                              ? m.fecha.substr(6, 2) + "/" + m.fecha.substr(4, 2) + "/" + m.fecha.substr(0, 4)
                              : m.fecha;
    // A tipo of 1 prints as EGRESO; any other value prints as INGRESO.
    std::cout << "Manifiesto " << m.numero << " (id " << m.id << ") " << (m.tipo == 1 ? "EGRESO" : "INGRESO")
              << " del " << f << "  transportista " << m.transportista << "  " << m.partida << " -> "
              << m.destino << "\n";
    std::cout << ancho("Conocimiento", 16) << ancho("Consignatario", 28)
              << "   Peso kg      Valor  Tipo de envio\n";
    double peso = 0, valor = 0;
    for (const auto& c : m.conocimientos) {
        std::cout << ancho(c.numero, 16) << ancho(c.consignatario, 28) << numero(c.peso, 3) << " "
                  << numero(c.valor, 2) << "  " << c.tipoEnvio << (c.tipoEnvioTexto.empty() ? "" : " ")
                  << c.tipoEnvioTexto << "\n";
        peso += c.peso;
        valor += c.valor;
    }
    // The 16 + 28 = 44 characters of the first two columns keep the sums under the weight and
    // value columns of the bills.
    std::cout << ancho(std::to_string(m.conocimientos.size()) + " conocimientos", 44) << numero(peso, 3)
              << " " << numero(valor, 2) << "\n";
}

// A cell as one field of a tab-separated line: tabs and line breaks become blanks.
std::string celda(std::string s) {
    for (char& ch : s)
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

// The manifest's bills by number as the bill list writes them: a line of captions, then one line per bill.
void muestro_vista(T_cou_vistas& vistas, TImpQuery& q, int id) {
    // Bills sharing a number stay in a fixed order because id breaks the tie.
    q.Abro({"select * from CONOCIMIENTOS", "where manifiesto=" + std::to_string(id), "order by numero, id"});
    ListModel lista;
    vistas.cargo_filas(lista, q);
    q.Close();
    for (size_t k = 0; k < lista.columns.size(); ++k)
        std::cout << (k ? "\t" : "") << celda(lista.columns[k].caption);
    std::cout << "\n";
    for (const auto& fila : lista.rows) {
        std::cout << celda(fila.caption);
        for (const auto& s : fila.subItems) std::cout << "\t" << celda(s);
        std::cout << "\n";
    }
    // The view's warnings go to standard error, so standard output holds only the tab-separated
    // table.
    for (const auto& aviso : vistas.avisos()) std::cerr << "Aviso: " << aviso << "\n";
}

int mostrar(const QStringList& args) {
    Opciones parser("manifiesto mostrar",
                    "Muestra los manifiestos guardados con ese número y sus conocimientos.");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("tipo", "Solo los de este tipo: ingreso o egreso.", "TIPO"));
    parser.agrego(QCommandLineOption("fecha", "Solo los de esta fecha.", "AAAA-MM-DD"));
    parser.agrego(QCommandLineOption(
        "vista",
        "Los conocimientos como los muestra la lista configurada: una línea de títulos y una por "
        "conocimiento, columnas separadas por tabuladores."));
    parser.agrego_posicional("NUMERO", "Número de manifiesto.");
    if (const auto salida = parser.analizo(args)) return *salida;
    std::string fecha;
    std::optional<int> tipo;
    const QStringList numeros = parser.positionalArguments();
    try {
        if (numeros.isEmpty()) throw UsageError("Indique el número: kalma manifiesto mostrar NUMERO");
        if (parser.isSet("tipo")) tipo = tipo_de_manifiesto(parser.value("tipo"));
        if (parser.isSet("fecha"))
            fecha = FormatDateTime("yyyyMMdd", fecha_de_manifiesto(parser.value("fecha").toStdString()));
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    if (!compartidos) return kSinBase;
    TImpQuery q(&db, true);
    // Several stored manifests can share a number. Each id found is shown in turn, narrowed by
    // --fecha and --tipo when given.
    const auto ids = doy_ids_manifiesto(q, numeros[0].toStdString(), fecha, tipo);
    // No matching manifest ends the command with kUso, not kNoEncontrado.
    if (ids.empty()) {
        std::cerr << "No hay manifiesto " << numeros[0].toStdString() << " guardado\n";
        return kUso;
    }
    if (parser.isSet("vista")) {
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i) std::cout << "\n";
            muestro_vista(compartidos->vistas(), q, ids[i]);
        }
    } else {
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i) std::cout << "\n";
            // When a manifest cannot be loaded it is skipped, though the blank separator line has
            // already been printed.
            if (auto m = cargo_manifiesto_guardado(q, ids[i])) muestro(*m);
        }
    }
    return termino();
}

Registro registro({"manifiesto mostrar", "Muestra un manifiesto guardado y sus conocimientos", mostrar});

}  // namespace
}  // namespace kalma::cli
