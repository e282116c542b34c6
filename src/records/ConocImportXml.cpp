// The XML text of the imported bills and of the manifests of an import: one element per line, texts
// escaped, numbers with "." whatever the user's locale, no declaration line (the text is UTF-8, XML's
// default), CR LF after every line as the program's other XML documents. Written where the user asks or in
// the program's data folder, never over an existing file unless asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <system_error>

#include "data/TImpQuery.h"
#include "records/ConocImport.h"
#include "services/CarpetaDatos.h"
#include "services/Errors.h"
#include "services/TextoXml.h"

namespace kalma {
namespace {

std::string n(long v) {
    return std::to_string(v);
}

std::string comillas(int v) {
    return "\"" + n(v) + "\"";
}

std::string elemento(const char* nombre, const std::string& valor) {
    return std::string("<") + nombre + ">" + valor + "</" + nombre + ">";
}

std::string texto(const char* nombre, const std::string& valor) {
    return elemento(nombre, texto_xml(valor));
}

std::string marca(bool v) {
    return v ? "1" : "0";
}

// The lines of one bill's <item> element, numbered `num`.
void item_conocimiento(const T_conocImport& c, int num, std::vector<std::string>& st) {
    st.push_back("<item NUM=" + comillas(num) + ">");
    st.push_back("<manifiesto> " + n(c.manifiesto) + "</manifiesto>");
    st.push_back("<numero> " + texto_xml(c.numero) + "</numero>");
    st.push_back(elemento("tipo", n(c.tipo)));
    st.push_back(texto("NombreCons", c.NombreCons));
    st.push_back(elemento("CodDocCons", n(c.CodDocCons)));
    st.push_back(texto("NumeroCons", c.NumeroCons));
    st.push_back(texto("DireccionConsig", c.DireccionConsig));
    st.push_back(texto("TelefonoCons", c.TelefonoCons));
    st.push_back(elemento("Numerado", marca(c.Numerado)));
    st.push_back(elemento("Estado", n(c.estado)));
    st.push_back(elemento("NumeroDNA", n(c.NumeroDNA)));
    st.push_back(elemento("Pais", n(c.Pais)));
    st.push_back(texto("Embarque", c.embarque));
    st.push_back(texto("Descarga", c.descarga));
    st.push_back(texto("Master", c.master));
    st.push_back(texto("Operacion", c.operacion));
    st.push_back(texto("Tipo_Registro", c.tipo_registro));
    st.push_back(texto("NombreRemitente", c.NombreRemitente));
    st.push_back(texto("DirRemitente", c.DirRemitente));
    st.push_back(texto("TelRemitente", c.TelRemitente));
    st.push_back(elemento("Opera", n(c.opera)));
    st.push_back(elemento("PesoBruto", numero_xml(c.PesoBruto)));
    st.push_back(texto("Descripcion", c.Descripcion));
    st.push_back(elemento("TipoEnvio", n(c.TipoEnvio)));
    st.push_back(elemento("MonedaFOB", n(c.MonedaFOB)));
    st.push_back(elemento("ValorFOB", numero_xml(c.ValorFOB)));
    st.push_back(texto("Sust_Peli", c.sust_peli));
    st.push_back(elemento("DNAMaster", n(c.dnamaster)));
    st.push_back("<Partidas>");
    int m = 1;
    for (const T_item_partidas& p : c.partidas) {
        st.push_back("<ItemPartidas NUM=" + comillas(m++) + ">");
        st.push_back("<Partida> " + texto_xml(p.partida) + "</Partida>");
        st.push_back("<Pais_Origen> " + n(p.pais_origen) + "</Pais_Origen>");
        st.push_back("<Operacion> " + texto_xml(p.operacion) + "</Operacion>");
        st.push_back(elemento("Numerado", marca(p.numerado)));
        st.push_back("<Estado> " + n(p.estado) + "</Estado>");
        st.push_back("</ItemPartidas>");
    }
    st.push_back("</Partidas>");
    st.push_back("</item>");
}

[[noreturn]] void error_archivo(const std::filesystem::path& ruta, int codigo) {
    throw UsageError("No se pudo escribir el archivo " + ruta.string() + ": " +
                     std::system_category().message(codigo));
}

// Writes `contenido` to the new file `ruta` (owner-only: the bills carry personal data). False when a
// file of that name exists already; a failure to write throws and leaves no file.
bool escribo_nuevo(const std::filesystem::path& ruta, const std::string& contenido) {
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        error_archivo(ruta, errno);
    }
    const char* p = contenido.data();
    size_t resta = contenido.size();
    int error = 0;
    while (resta > 0 && error == 0) {
        const ssize_t escrito = ::write(fd, p, resta);
        if (escrito < 0 && errno == EINTR) continue;
        if (escrito <= 0) {
            error = escrito < 0 ? errno : EIO;
            break;
        }
        p += escrito;
        resta -= static_cast<size_t>(escrito);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(ruta.c_str());
        error_archivo(ruta, error);
    }
    return true;
}

}  // namespace

void Conocs::paso_xml_items(std::vector<std::string>& st) const {
    int num = 1;
    for (const auto& i : items_) item_conocimiento(*i->conoc, num++, st);
}

std::vector<std::string> Conocs::paso_xml() const {
    std::vector<std::string> st{"<XML>"};
    paso_xml_items(st);
    st.push_back("</XML>");
    return st;
}

std::vector<std::string> Manifs::paso_xml() const {
    std::vector<std::string> st{"<XML>"};
    int num = 1;
    for (const auto& im : items_) {
        const T_manifiesto& m = *im->manif;
        st.push_back("<ITEM NUM=" + comillas(num++) + ">");
        st.push_back(elemento("ID", n(m.id)));
        st.push_back(elemento("TIPO_TRANSP", n(m.tipo_transp)));
        st.push_back(elemento("TIPO_MANIF", n(m.tipo_manif)));
        st.push_back(texto("NUMERO_MANIF", m.numero_manif));
        st.push_back(texto("RECINTO", m.recinto));
        st.push_back(elemento("ARRIBO", FormatDateTime("yyyyMMdd", m.arribo)));
        st.push_back(texto("RUCTRANSP", m.RUCTransp));
        st.push_back(texto("PARTIDA", m.partida));
        st.push_back(texto("DESTINO", m.destino));
        st.push_back(texto("OBSERVACION", m.observacion));
        st.push_back(elemento("NUMERADO", marca(m.numerado)));
        st.push_back(elemento("ESTADO", n(m.estado)));
        st.push_back(texto("OPERACION", m.operacion));
        // The manifest's bills inside its own element, so that each bill's manifest is never in doubt.
        st.push_back("<CONOCIMIENTOS>");
        im->conocs.paso_xml_items(st);
        st.push_back("</CONOCIMIENTOS>");
        st.push_back("</ITEM>");
    }
    st.push_back("</XML>");
    return st;
}

std::filesystem::path escribo_xml(const std::vector<std::string>& lineas,
                                  const std::optional<std::filesystem::path>& salida,
                                  const std::string& nombre, bool reemplazar) {
    std::string contenido;
    for (const std::string& l : lineas) contenido += l + "\r\n";
    namespace fs = std::filesystem;
    if (salida) {
        const fs::path ruta = *salida;
        if (escribo_nuevo(ruta, contenido)) return ruta;
        if (!reemplazar)
            throw UsageError("El archivo " + ruta.string() +
                             " ya existe y no se reemplaza: indique otro nombre o pida reemplazarlo");
        // A new file beside it, renamed over it: the old one stays whole until the new one is.
        for (int i = 0;; ++i) {
            fs::path temporal = ruta;
            temporal += ".nuevo" + (i ? "-" + n(i) : std::string());
            if (!escribo_nuevo(temporal, contenido)) continue;
            std::error_code ec;
            fs::rename(temporal, ruta, ec);
            if (ec) {
                fs::remove(temporal);
                error_archivo(ruta, ec.value());
            }
            return ruta;
        }
    }
    const fs::path carpeta = carpeta_de_datos();
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    if (ec) error_archivo(carpeta / nombre, ec.value());
    // The default place never replaces a file: the next free name is taken.
    const fs::path base = fs::path(nombre).stem();
    const fs::path extension = fs::path(nombre).extension();
    for (int i = 1;; ++i) {
        const fs::path ruta =
            carpeta / (i == 1 ? fs::path(nombre) : fs::path(base.string() + "-" + n(i) + extension.string()));
        if (escribo_nuevo(ruta, contenido)) return ruta;
    }
}

bool Manifs::cargo_guardado(int idManif) {
    if (!db_) throw std::logic_error("Manifs::cargo_guardado sin conexión");
    Clear();
    ItemManif& im = add();
    if (!im.manif->cargo(idManif)) {
        Clear();
        return false;
    }
    // The bills in id order with their tariff lines, read in two statements whatever their number (a bill
    // loaded at a time took several for each).
    const std::string deLosConocimientos = "select id from CONOCIMIENTOS where manifiesto=" + n(idManif);
    std::map<int, T_conocImport*> porId;
    TImpQuery q(db_, true);
    const Tabla<FilaConocimiento>& t = tabla_conocimientos();
    q.Abro(t.select({"where manifiesto=" + n(idManif), "order by id"}));
    for (; !q.Eof(); q.Next()) {
        T_conocImport& c = *im.conocs.add().conoc;
        t.cargo(q, c);
        c.tipo = im.manif->tipo_manif;
        porId[c.id] = &c;
    }
    const Tabla<T_item_partidas>& tp = tabla_partidas();
    q.Abro(tp.select({"where idConoc in (" + deLosConocimientos + ")", "order by idConoc, Orden"}));
    for (; !q.Eof(); q.Next()) {
        T_item_partidas p;
        tp.cargo(q, p);
        if (const auto it = porId.find(p.idConoc); it != porId.end()) it->second->partidas.add() = p;
    }
    q.Close();
    return true;
}

std::filesystem::path escribo_xml_manifiesto(Manifs& manifs, int idManif,
                                             const std::optional<std::filesystem::path>& salida,
                                             bool reemplazar) {
    // The collection lives as long as the program; a manifest's bills are held only while it is written.
    struct Vacio {
        Manifs& m;
        ~Vacio() { m.Clear(); }
    } vacio{manifs};
    if (!manifs.cargo_guardado(idManif))
        throw ManifiestoInexistente("No hay un manifiesto con el id " + n(idManif));
    return escribo_xml(manifs.paso_xml(), salida, "manifiesto-" + n(idManif) + ".xml", reemplazar);
}

}  // namespace kalma
