// kalma manifiesto listar, archivar, borrar and enviar: the stored manifests by id, as the manifest record
// lists, archives, deletes and prepares them for sending.
#include <iostream>
#include <map>
#include <sstream>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "app/cli/OpcionesManifiesto.h"
#include "app/core/Compartidos.h"
#include "catalogs/Consultas.h"
#include "catalogs/Operaciones.h"
#include "catalogs/TipoDocDna.h"
#include "data/DatabaseError.h"
#include "data/TImpQuery.h"
#include "records/Manifiesto.h"
#include "services/Errors.h"
#include "services/Json.h"

namespace kalma::cli {
namespace {

// The manifest id given as the command's one argument (as `listar` prints it).
int id_pedido(const Opciones& parser, const std::string& uso) {
    // Only the first positional argument is read; any further ones are ignored.
    const QStringList a = parser.positionalArguments();
    if (a.isEmpty()) throw UsageError("Indique el id del manifiesto: " + uso);
    bool ok = false;
    const int id = a[0].toInt(&ok);
    if (!ok || id <= 0)
        throw UsageError("Id de manifiesto inválido: " + a[0].toStdString() +
                         " (se espera un entero positivo)");
    return id;
}

// Parses the options of a command that takes a manifest id; answers the exit code when it stops here.
std::optional<int> leo_id(Opciones& parser, const QStringList& args, const std::string& uso, int& id) {
    // The positional argument is added before parsing, so help lists it. When the answer is empty,
    // parsing went through and `id` is set.
    parser.agrego_posicional("N", "Id del manifiesto, como lo muestra 'kalma manifiesto listar'.");
    if (const auto salida = parser.analizo(args)) return salida;
    try {
        id = id_pedido(parser, uso);
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    return std::nullopt;
}

// Loads manifest `id` into `m`; when there is none, says so.
bool cargo_o_aviso(T_manifiesto& m, int id) {
    // When loading fails, the callers end with kNoEncontrado.
    if (m.cargo(id)) return true;
    std::cerr << "No hay manifiesto de id " << id << " guardado\n";
    return false;
}

std::string direccion(int tipo) {
    // A tipo of 1 is egreso; any other value, 0 included, reads as ingreso.
    return tipo == 1 ? "egreso" : "ingreso";
}

int cantidad_de_guias(DBConn& db, int id) {
    TImpQuery q(&db, true);
    // The count comes back through the column named "guias" given in the select.
    return consultas::entero(
        q, {"select count(*) as guias from CONOCIMIENTOS", "where manifiesto=" + std::to_string(id)},
        "guias");
}

// Columns padded by characters, not bytes.
std::string columna(const std::string& s, size_t n) {
    // Nothing is cut here. The text is padded to n characters, and one blank is added when it is
    // already n or longer. For example, "Número" is 7 bytes and 6 characters, so n=20 gives 14
    // blanks.
    size_t chars = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++chars;
    return s + std::string(n > chars ? n - chars : 1, ' ');
}

int listar(const QStringList& args) {
    Opciones parser("manifiesto listar",
                    "Lista los manifiestos guardados que no están archivados (con --archivados, los "
                    "archivados), de ingreso y de egreso, con su id.");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("tipo", "Solo los de este tipo: ingreso o egreso.", "TIPO"));
    parser.agrego(QCommandLineOption("archivados", "Los archivados en lugar de los vivos."));
    parser.agrego(QCommandLineOption(
        "json",
        "En JSON: una lista con un objeto por manifiesto (id, numero, fecha, tipo, estado, archivado, "
        "guias)."));
    if (const auto salida = parser.analizo(args)) return *salida;
    // Both directions are listed by default, ingreso (0) and then egreso (1), unless --tipo keeps
    // just one.
    std::vector<int> tipos{0, 1};
    try {
        if (parser.isSet("tipo")) tipos = {tipo_de_manifiesto(parser.value("tipo"))};
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return kUso;
    }
    const bool archivados = parser.isSet("archivados");
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    T_manifiesto m(&db);
    // The ids in the order of the manifest lists, each direction after the other.
    std::vector<int> ids;
    for (int tipo : tipos) {
        ListModel lista;
        // The archived and live lists come from different record calls; the direction selects
        // within each.
        if (archivados)
            m.cargo_lista_arch(false, lista, tipo);
        else
            m.cargo_listview(lista, tipo);
        // A row with data 0 carries no manifest id and is left out.
        for (const ListRow& f : lista.rows)
            if (f.data != 0) ids.push_back(static_cast<int>(f.data));
    }
    TImpQuery q(&db, true);
    std::map<int, FilaManifiesto> filas;
    const Tabla<FilaManifiesto>& t = tabla_manifiestos();
    // Every stored manifest row is loaded once into a map by id, so each listed id is looked up
    // without a query of its own.
    q.Abro(t.select());
    for (; !q.Eof(); q.Next()) {
        FilaManifiesto f;
        t.cargo(q, f);
        filas[f.id] = std::move(f);
    }
    q.Close();
    std::map<int, int> guias;
    // One grouped query counts the bills of every manifest. A manifest with no bills is absent
    // from the result, and its count below is 0.
    q.Abro({"select manifiesto, count(*) as guias from CONOCIMIENTOS", "group by manifiesto"});
    for (; !q.Eof(); q.Next())
        guias[q.FieldByName("manifiesto").AsInteger()] = q.FieldByName("guias").AsInteger();
    q.Close();

    const bool json = parser.isSet("json");
    if (json)
        std::cout << "[";
    else
        std::cout << columna("Id", 8) << columna("Tipo", 9) << columna("Número", 20) << columna("Fecha", 12)
                  << columna("Estado", 8) << columna("Guías", 7) << "Archivado\n";
    bool primero = true;
    for (int id : ids) {
        const auto it = filas.find(id);
        if (it == filas.end()) continue;  // deleted meanwhile
        const FilaManifiesto& f = it->second;
        // A manifest with no arrival date (arribo of 0 or less) prints an empty date.
        const std::string fecha = f.arribo > 0 ? FormatDateTime("yyyy-MM-dd", f.arribo) : std::string();
        const int n = guias.count(id) ? guias[id] : 0;
        if (json) {
            std::cout << (primero ? "" : ",\n ") << "{\"id\": " << id
                      << ", \"numero\": " << json_texto(f.numero_manif)
                      << ", \"fecha\": " << json_texto(fecha) << ", \"tipo\": " << f.tipo_manif
                      << ", \"estado\": " << f.estado
                      << ", \"archivado\": " << (f.archivado > 0 ? "true" : "false") << ", \"guias\": " << n
                      << "}";
        } else {
            std::cout << columna(std::to_string(id), 8) << columna(direccion(f.tipo_manif), 9)
                      << columna(f.numero_manif, 20) << columna(fecha, 12)
                      << columna(std::to_string(f.estado), 8) << columna(std::to_string(n), 7)
                      << (f.archivado > 0 ? "sí" : "no") << "\n";
        }
        // This flag places the comma between JSON objects. Ids skipped by the `continue` above
        // leave it unchanged.
        primero = false;
    }
    if (json) std::cout << "]\n";
    return termino();
}

int archivar(const QStringList& args) {
    Opciones parser("manifiesto archivar",
                    "Archiva un manifiesto (deja de aparecer en la lista de manifiestos), o lo restaura.");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption("restaurar", "Lo vuelve a la lista de manifiestos."));
    int id = 0;
    if (const auto salida = leo_id(parser, args, "kalma manifiesto archivar N [--restaurar]", id))
        return *salida;
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    T_manifiesto m(&db);
    if (!cargo_o_aviso(m, id)) return kNoEncontrado;
    const bool restaurar = parser.isSet("restaurar");
    // true archives the manifest; with --restaurar, false puts it back in the list.
    m.marco_archivado(!restaurar, id);
    std::cout << "Manifiesto " << m.numero_manif << " (id " << id << ") "
              << (restaurar ? "restaurado" : "archivado") << "\n";
    return termino();
}

int borrar(const QStringList& args) {
    Opciones parser("manifiesto borrar",
                    "Borra un manifiesto. Sus conocimientos quedan sin manifiesto; con --con-guias se borran "
                    "con todas sus líneas (para deshacer una importación equivocada).");
    parser.agrego_alias();
    parser.agrego(QCommandLineOption(
        "con-guias",
        "Borra también los conocimientos del manifiesto, cada uno entero con sus líneas; si se "
        "interrumpe, repetir el comando termina el trabajo."));
    int id = 0;
    if (const auto salida = leo_id(parser, args, "kalma manifiesto borrar N [--con-guias]", id))
        return *salida;
    DBConn db;
    if (!conecto_o_aviso(db, parser.alias())) return kSinBase;
    T_manifiesto m(&db);
    if (!cargo_o_aviso(m, id)) return kNoEncontrado;
    // The bills are counted before the delete so the final message can say how many were deleted
    // or left without a manifest.
    const int n = cantidad_de_guias(db, id);
    const std::string guias = std::to_string(n) + (n == 1 ? " conocimiento" : " conocimientos");
    const std::string manifiesto = "el manifiesto " + m.numero_manif + " (id " + std::to_string(id) + ")";
    const bool conGuias = parser.isSet("con-guias");
    // Told only once it is done: a delete that fails says so and nothing else.
    try {
        // With --con-guias the bills go with their lines; otherwise only the manifest is deleted
        // and its bills stay.
        if (conGuias)
            m.bajo_con_conocimientos(id);
        else
            m.bajo(id);
    } catch (const DatabaseError& e) {
        if (conGuias)
            std::cerr << "No se terminó de borrar " << manifiesto << ": " << e.what()
                      << "\nCada conocimiento quedó entero o borrado con sus líneas; vuelva a ejecutar el "
                         "comando para terminar.\n";
        else
            std::cerr << "No se borró " << manifiesto << ": " << e.what() << "\n";
        return kFalloBase;
    }
    std::cout << "Manifiesto " << m.numero_manif << " (id " << id << ") borrado"
              << (conGuias ? " con sus " + guias : "; " + guias + " sin manifiesto") << "\n";
    return termino();
}

const char* resultado_en_texto(int r) {
    // 0 is no findings and 1 is errors, which keep the bill from being sent; any other value is
    // warnings only.
    return r == 0 ? "sin observaciones" : r == 1 ? "con errores, no se envía" : "solo avisos";
}

int enviar(const QStringList& args) {
    Opciones parser(
        "manifiesto enviar",
        "Muestra los conocimientos y los documentos asociados de un manifiesto listos para enviar, "
        "cada conocimiento con el resultado de su validación y si queda marcado para el envío.");
    parser.agrego_alias();
    parser.agrego(
        QCommandLineOption("json", "En JSON: {\"conocimientos\": [...], \"asociaciones\": [...]}."));
    int id = 0;
    if (const auto salida = leo_id(parser, args, "kalma manifiesto enviar N [--json]", id)) return *salida;
    DBConn db;
    const auto compartidos = conecto_o_aviso(db, parser.alias());
    if (!compartidos) return kSinBase;
    // The shared manifest record names and checks the bills with the shared catalogs and declarations.
    T_manifiesto& m = compartidos->manifiesto();
    if (!cargo_o_aviso(m, id)) return kNoEncontrado;
    // The value it answers is not used here.
    compartidos->configuracion();  // the switches of the configurable checks
    ListModel conocimientos, asociaciones;
    m.muestro_conocimientos_a_enviar(conocimientos, id);
    m.muestro_asociaciones_a_enviar(asociaciones, id);

    if (parser.isSet("json")) {
        std::cout << "{\"conocimientos\": [";
        for (size_t i = 0; i < conocimientos.rows.size(); ++i) {
            const ListRow& f = conocimientos.rows[i];
            // any_cast throws std::bad_any_cast if a row's attachment is not a TRegistro.
            const auto& r = std::any_cast<const TRegistro&>(f.adjunto);
            std::cout << (i ? ",\n  " : "") << "{\"id\": " << r.IdConoc
                      << ", \"numero\": " << json_texto(f.caption) << ", \"resultado\": " << f.imageIndex
                      << ", \"marcado\": " << (f.checked ? "true" : "false") << "}";
        }
        std::cout << "],\n \"asociaciones\": [";
        for (size_t i = 0; i < asociaciones.rows.size(); ++i) {
            const ListRow& f = asociaciones.rows[i];
            const auto& r = std::any_cast<const TRegistro&>(f.adjunto);
            std::cout << (i ? ",\n  " : "") << "{\"id\": " << r.IdConoc
                      << ", \"numero\": " << json_texto(f.caption) << ", \"numerodna\": " << r.NroDna
                      << ", \"orden\": " << r.Orden << ", \"operacion\": " << json_texto(r.Operacion)
                      << ", \"tipo_documento\": " << json_texto(f.subItems.at(1))
                      << ", \"documento\": " << json_texto(r.NroDoc) << ", \"ano\": " << r.AnoDocumento
                      << ", \"serie\": " << r.SerieDocumento << "}";
        }
        std::cout << "]}\n";
    } else {
        std::cout << "Manifiesto " << m.numero_manif << " (id " << id << "): " << conocimientos.count()
                  << " conocimientos y " << asociaciones.count() << " documentos asociados para enviar\n";
        for (const ListRow& f : conocimientos.rows) {
            std::cout << (f.checked ? "[x] " : "[ ] ") << columna(f.caption, 16);
            // The last sub-item is left out; the result is printed from imageIndex instead.
            for (size_t k = 0; k + 1 < f.subItems.size(); ++k) std::cout << columna(f.subItems[k], 14);
            std::cout << resultado_en_texto(f.imageIndex) << "\n";
            // The bill's findings, one per line of its note, are printed indented under its line.
            std::istringstream hallazgos(f.note);
            for (std::string h; std::getline(hallazgos, h);) std::cout << "      " << h << "\n";
        }
        if (!asociaciones.rows.empty()) std::cout << "Documentos asociados:\n";
        for (const ListRow& f : asociaciones.rows) {
            std::cout << "    " << columna(f.caption, 16);
            for (size_t k = 0; k + 1 < f.subItems.size(); ++k) std::cout << columna(f.subItems[k], 14);
            std::cout << "\n";
        }
    }
    return termino();
}

Registro registroListar({"manifiesto listar", "Lista los manifiestos guardados con su id", listar});
Registro registroArchivar({"manifiesto archivar", "Archiva o restaura un manifiesto guardado", archivar});
Registro registroBorrar({"manifiesto borrar", "Borra un manifiesto guardado, con o sin sus conocimientos",
                         borrar});
// The four commands of this file are registered here, each with its words, summary and function.
Registro registroEnviar({"manifiesto enviar", "Muestra lo que un manifiesto tiene listo para enviar",
                         enviar});

}  // namespace
}  // namespace kalma::cli
