/*
 * Loads the single CONFIGURACION row, the VALIDACIONES checks, the exchange folders from the
 * settings file and a registry flag into T_configuracion, and saves them back whole or one field
 * at a time. Each load builds cargado_, a length-prefixed fingerprint of the row's listed columns
 * followed by '|' and the sorted checks. Each save takes a transaction and the CONFIGURACION lock
 * and rebuilds that fingerprint from the database; a whole save refuses to run when it differs
 * from cargado_. The password lives in a secrets store scoped by the connection alias, and the
 * folders are also published to a mutex-guarded global.
 */
#include "records/Configuracion.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <stdexcept>
#include <variant>

#include "data/DBConn.h"
#include "data/DatabaseError.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "services/Secretos.h"
#include "services/Settings.h"
#include "services/Utilidades.h"

namespace kalma {
namespace {

// Guards carpetas, the last published in, out and temp folders; doy_carpetas_van copies them out
// under this same lock.
std::mutex carpetasMutex;
CarpetasVan carpetas;

void publico_carpetas(const std::string& in, const std::string& out, const std::string& temp) {
    std::lock_guard<std::mutex> lock(carpetasMutex);
    carpetas = {in, out, temp};
}

// Flags are written as 1 and 0, and every reader in this file takes them as true only when the
// integer is exactly 1.
const char* bandera(bool b) {
    return b ? "1" : "0";
}

// A settings value as an integer: the whole text must be one, else 0.
int entero(const std::string& s) {
    int n = 0;
    // For example, "12" gives 12, while "1x" stops before the x so fin is not the end and gives 0;
    // an empty or overflowing text sets ec and also gives 0.
    const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && fin == s.data() + s.size() ? n : 0;
}

using Miembro = std::variant<std::string T_configuracion::*, int T_configuracion::*, bool T_configuracion::*>;

// The fields kept in a column of CONFIGURACION and written by a save (the password aside).
struct Columna {
    const char* campo;
    const char* columna;
    Miembro miembro;
};

// Each entry pairs the name salvo_campo accepts with the table column and the member. Its columns
// also drive huella_fila, so their order fixes the fingerprint. Fields that cargo_fila reads but
// that are absent here, such as the external signer ones, are neither saved nor fingerprinted.
const Columna columnas[] = {
    {"declarante", "declarante", &T_configuracion::declarante},
    {"casilla", "lugar", &T_configuracion::casilla},
    {"ruc", "garante", &T_configuracion::ruc},
    {"prefijo", "prefijo", &T_configuracion::prefijo},
    {"agrega_prefijo", "agrega_prefijo", &T_configuracion::agrega_prefijo},
    {"quitar_espacios", "quitar_espacios", &T_configuracion::quitar_espacios},
    {"cliente_msg_imp", "cliente_msg_imp", &T_configuracion::cliente_msg_imp},
    {"cliente_msg_exp", "cliente_msg_exp", &T_configuracion::cliente_msg_exp},
    {"lugar_guia_igual_manif", "lugar_guia", &T_configuracion::lugar_guia_igual_manif},
    {"sustituir_especiales", "sustituir_especiales", &T_configuracion::sustituir_especiales},
    {"car_especiales", "car_especiales", &T_configuracion::car_especiales},
    {"email", "email", &T_configuracion::email},
    {"userdna", "userdna", &T_configuracion::userdna},
    {"tipo_envio_dna", "tipo_envio_dna", &T_configuracion::tipo_envio_dna},
    {"cantEnvios", "cantEnvios", &T_configuracion::cantEnvios},
    {"salvar_resp", "salvar_resp", &T_configuracion::salvar_resp},
};

// The folders of the network exchange: field and key of section VAN.
const struct {
    // salvo_campo matches campo and writes the member under key clave of section VAN in the
    // settings file, not in the database.
    const char* campo;
    const char* clave;
    std::string T_configuracion::*miembro;
} carpetasVan[] = {
    {"dir_in", "ENTRADA", &T_configuracion::dir_in},
    {"dir_out", "SALIDA", &T_configuracion::dir_out},
    {"dir_temp", "TEMPORAL", &T_configuracion::dir_temp},
    {"dir_resp", "DIRRESP", &T_configuracion::dir_resp},
};

// One piece of a huella: its length first, so that no value can pass for two.
void agrego(std::string& huella, const std::string& valor) {
    // Prefixing the length keeps the pieces apart: "ab" then "c" gives 2:ab1:c, whereas "a" then
    // "bc" gives 1:a2:bc.
    huella += std::to_string(valor.size());
    huella += ':';
    huella += valor;
}

}  // namespace

CarpetasVan doy_carpetas_van() {
    std::lock_guard<std::mutex> lock(carpetasMutex);
    return carpetas;
}

T_conf_validacion& T_conf_validaciones::add() {
    items_.emplace_back();
    return items_.back();
}

// verifico_email runs first so that the email column exists before cargo_fila reads it.
T_configuracion::T_configuracion(DBConn* db) : cons(std::make_unique<TImpQuery>(db, true)), db_(db) {
    verifico_email();
    cargo();
}

T_configuracion::~T_configuracion() = default;

void T_configuracion::verifico_email() {
    try {
        // A read of the column tells whether it exists; any error other than a missing object
        // reaches the caller.
        cons->Abro({"select email from CONFIGURACION"});
        cons->Close();
        return;
    } catch (const DatabaseError& e) {
        cons->Close();
        if (!e.isMissingObject()) throw;
    }
    cons->Close();
    try {
        cons->Ejecuto({"alter table CONFIGURACION add email varchar(240)"});
    } catch (const DatabaseError&) {
        // Another workstation may have added it meanwhile; loading tells if the table is truly missing.
    }
    cons->Close();
}

// The order matters: cargo_fila starts cargado_ with the row part, and cargo_lista_validaciones
// appends '|' and the checks part.
void T_configuracion::cargo() {
    cargo_fila();
    cargo_lista_validaciones();
    cargo_registro();
}

// Reads the current row of cons, so the caller must have the configuration opened and not at Eof.
std::string T_configuracion::huella_fila() const {
    std::string h;
    for (const auto& c : columnas) agrego(h, cons->FieldByName(c.columna).AsString());
    return h;
}

// Rebuilds from the database the same fingerprint that the load builds, so comparing it with
// cargado_ shows whether anyone saved since. With no configuration row, the row part is empty.
std::string T_configuracion::huella_guardada() {
    std::string h;
    cons->Abro({"select * from CONFIGURACION"});
    if (!cons->Eof()) h = huella_fila();
    cons->Close();
    std::vector<std::string> checks;
    for (cons->Abro({"select * from VALIDACIONES"}); !cons->Eof(); cons->Next()) {
        std::string v;
        agrego(v, mayusculas_ascii(cons->FieldByName("campo").AsString()));
        // A check counts as on only when validar equals 1, matching how cargo_lista_validaciones
        // reads it.
        agrego(v, cons->FieldByName("validar").AsInteger() == 1 ? "1" : "0");
        checks.push_back(std::move(v));
    }
    cons->Close();
    // Rows come in no settled order.
    std::sort(checks.begin(), checks.end());
    h += '|';
    for (const auto& v : checks) h += v;
    return h;
}

void T_configuracion::cargo_fila() {
    cons->Abro({"select * from CONFIGURACION"});
    if (cons->Eof()) {
        cons->Close();
        // Two workstations starting on an empty table must not both add the row: the second one waits and
        // then finds it.
        Transaction tx(*db_, "crear la configuración");
        db_->TakeLock("CONFIGURACION");
        cons->Abro({"select * from CONFIGURACION"});
        if (cons->Eof()) {
            cons->Close();
            // Only garante is given, as an empty literal; the row is then reread so that cargado_
            // matches what was stored, while the members are not read from it.
            cons->Ejecuto({"insert into CONFIGURACION (garante) values (" + cons->StrQuoted("") + ")"});
            cons->Close();
            cons->Abro({"select * from CONFIGURACION"});
            cargado_ = huella_fila();
            cons->Close();
            tx.commit();
            passdna = leo_secreto(ambito(), "passdna");
            return;
        }
        // Another workstation added the row meanwhile; the recheck left cons open on it, so the
        // reading below goes on from that row.
        tx.commit();
    }
    cargado_ = huella_fila();
    auto texto = [&](const char* c) { return cons->FieldByName(c).AsString(); };
    auto numero = [&](const char* c) { return cons->FieldByName(c).AsInteger(); };
    auto marca = [&](const char* c) { return cons->FieldByName(c).AsInteger() == 1; };
    declarante = texto("declarante");
    casilla = texto("lugar");
    ruc = texto("garante");
    prefijo = texto("prefijo");
    agrega_prefijo = marca("agrega_prefijo");
    quitar_espacios = marca("quitar_espacios");
    cliente_msg_imp = numero("cliente_msg_imp");
    cliente_msg_exp = numero("cliente_msg_exp");
    lugar_guia_igual_manif = marca("lugar_guia");
    sustituir_especiales = marca("sustituir_especiales");
    car_especiales = texto("car_especiales");
    email = texto("email");
    userdna = texto("userdna");
    // A password still held in the table is moved to the secrets store once the row is closed.
    const std::string passdnaClaro = texto("passdna");
    tipo_envio_dna = numero("tipo_envio_dna");
    cantEnvios = numero("cantEnvios");
    usar_firmador_externo = marca("usar_firmador_externo");
    Id_firmador_externo = numero("Id_firmador_externo");
    Addr_firmador_externo = texto("Addr_firmador_externo");
    salvar_resp = marca("salvar_resp");
    cons->Close();
    passdna = leo_secreto(ambito(), "passdna");
    if (!passdnaClaro.empty()) muevo_passdna(passdnaClaro);
}

void T_configuracion::muevo_passdna(const std::string& claro) {
    // The table's value is the latest one written (by a program that kept it there); it replaces the
    // stored one. When the store cannot be written, the column keeps it, so it is never lost.
    passdna = claro;
    // The column is cleared only when the store accepted the value; otherwise every later load
    // tries the move again while the column is non-empty.
    if (!grabo_secreto(ambito(), "passdna", claro)) return;
    cons->Ejecuto({"update CONFIGURACION set passdna=" + cons->StrQuoted("")});
    cons->Close();
}

void T_configuracion::cargo_lista_validaciones() {
    validaciones.Clear();
    std::vector<std::string> checks;
    for (cons->Abro({"select * from VALIDACIONES"}); !cons->Eof(); cons->Next()) {
        auto& v = validaciones.add();
        v.campo = mayusculas_ascii(cons->FieldByName("campo").AsString());
        v.validar = cons->FieldByName("validar").AsInteger() == 1;
        std::string h;
        agrego(h, v.campo);
        agrego(h, v.validar ? "1" : "0");
        checks.push_back(std::move(h));
    }
    cons->Close();
    // Sorted the same way as in huella_guardada, so both fingerprints come out equal for the same
    // rows.
    std::sort(checks.begin(), checks.end());
    cargado_ += '|';
    for (const auto& h : checks) cargado_ += h;
}

void T_configuracion::cargo_registro() {
    // The folders come from section VAN of the settings file and are published for
    // doy_carpetas_van.
    dir_in = leo_ini("", "VAN", "ENTRADA");
    dir_out = leo_ini("", "VAN", "SALIDA");
    dir_temp = leo_ini("", "VAN", "TEMPORAL");
    dir_resp = leo_ini("", "VAN", "DIRRESP");
    publico_carpetas(dir_in, dir_out, dir_temp);
    // enviar_a_desa is on only when the DESA value is exactly the integer 1; a missing value reads
    // as empty and so as 0.
    enviar_a_desa = entero(registro_leo(doy_nombre_programa(), "DESA").value_or(std::string())) == 1;
}

void T_configuracion::salvo() {
    {
        // The row and the checks go together: a failure part-way must not leave the checks missing (which
        // would turn them off) nor half of them.
        Transaction tx(*db_, "guardar la configuración");
        // Whole saves and single-field saves of every workstation take turns; what another one stored
        // since this object loaded is never overwritten.
        db_->TakeLock("CONFIGURACION", "guardando la configuración");
        // A mismatch means the row or the checks changed since the load: nothing is written, and
        // when this object owns the transaction its destructor rolls it back.
        if (huella_guardada() != cargado_) throw ConfiguracionCambiada();
        const auto q = [&](const std::string& s) { return cons->StrQuoted(s); };
        cons->Ejecuto({
            "update CONFIGURACION",
            "set lugar=" + q(casilla) + ",",
            "declarante=" + q(declarante) + ",",
            "prefijo=" + q(prefijo) + ",",
            std::string("agrega_prefijo=") + bandera(agrega_prefijo) + ",",
            std::string("quitar_espacios=") + bandera(quitar_espacios) + ",",
            std::string("lugar_guia=") + bandera(lugar_guia_igual_manif) + ",",
            std::string("salvar_resp=") + bandera(salvar_resp) + ",",
            "cliente_msg_imp=" + std::to_string(cliente_msg_imp) + ",",
            "cliente_msg_exp=" + std::to_string(cliente_msg_exp) + ",",
            "tipo_envio_dna=" + std::to_string(tipo_envio_dna) + ",",
            "cantEnvios = " + std::to_string(cantEnvios) + ",",
            std::string("sustituir_especiales=") + bandera(sustituir_especiales) + ",",
            "car_especiales=" + q(car_especiales) + ",",
            "email=" + q(email) + ",",
            "userdna=" + q(userdna) + ",",
            // The password is kept in the secrets' store, never in the table.
            "passdna=" + q("") + ",",
            "garante=" + q(ruc),
        });
        cons->Close();
        // The checks are replaced wholesale, deleted and then inserted one per item, with names
        // upper-cased as huella_guardada reads them.
        cons->Ejecuto({"delete from VALIDACIONES"});
        cons->Close();
        for (int i = 0; i < validaciones.Count(); ++i) {
            const auto& v = validaciones.getitem(i);
            cons->Ejecuto({"insert into VALIDACIONES (campo,validar) values (",
                           q(mayusculas_ascii(v.campo)) + ",", v.validar ? "1)" : "0)"});
            cons->Close();
        }
        // A failure here throws before commit, so the table writes above are rolled back along
        // with it.
        if (!grabo_secreto(ambito(), "passdna", passdna))
            throw std::runtime_error("No se pudo guardar la contraseña de Aduana en " + doy_dir_registro() +
                                     "; la configuración quedó como estaba");
        // The new fingerprint is read inside the transaction, and cargado_ changes only after
        // commit succeeds, so a failed commit leaves the old fingerprint.
        const std::string guardado = huella_guardada();
        tx.commit();
        cargado_ = guardado;
    }
    // The folders reach the settings file only after the database part has committed; the
    // transaction does not cover them.
    grabo_ini("", "VAN", "ENTRADA", dir_in);
    grabo_ini("", "VAN", "SALIDA", dir_out);
    grabo_ini("", "VAN", "TEMPORAL", dir_temp);
    grabo_ini("", "VAN", "DIRRESP", dir_resp);
    publico_carpetas(dir_in, dir_out, dir_temp);
}

// Names are matched after ASCII upper-casing. The password, the DESA flag and the folders go to
// their own stores without touching the database, and an unknown name throws invalid_argument.
void T_configuracion::salvo_campo(const std::string& campo) {
    const std::string buscado = mayusculas_ascii(campo);
    const auto es = [&](const char* nombre) { return mayusculas_ascii(nombre) == buscado; };
    if (es("passdna")) {
        if (!grabo_secreto(ambito(), "passdna", passdna))
            throw std::runtime_error("No se pudo guardar la contraseña de Aduana en " + doy_dir_registro());
        return;
    }
    if (es("enviar_a_desa")) {
        if (!grabo_enviar_a_desa(enviar_a_desa))
            throw std::runtime_error("No se pudo guardar enviar_a_desa en " + doy_dir_registro());
        return;
    }
    for (const auto& c : carpetasVan) {
        if (!es(c.campo)) continue;
        grabo_ini("", "VAN", c.clave, this->*c.miembro);
        publico_carpetas(dir_in, dir_out, dir_temp);
        return;
    }
    for (const auto& c : columnas) {
        if (!es(c.campo)) continue;
        // Turns the member into a literal by its type: a bool becomes 1 or 0, an int its decimal
        // text and a string a quoted literal. For example, cantEnvios 3 gives cantEnvios=3.
        const std::string valor = std::visit(
            [&](auto m) -> std::string {
                const auto& v = this->*m;
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>)
                    return bandera(v);
                else if constexpr (std::is_same_v<T, int>)
                    return std::to_string(v);
                else
                    return cons->StrQuoted(v);
            },
            c.miembro);
        Transaction tx(*db_);
        db_->TakeLock("CONFIGURACION", "guardando la configuración");
        // Checked before the update: if another workstation had saved meanwhile, cargado_ is left
        // as it was, so a later salvo still throws ConfiguracionCambiada.
        const bool alDia = huella_guardada() == cargado_;
        // Unlike salvo, the single column is written even when the stored data had changed.
        cons->Ejecuto({"update CONFIGURACION set " + std::string(c.columna) + "=" + valor});
        cons->Close();
        // This object's own change does not make a later whole save of it stale; another's does.
        const std::string guardado = alDia ? huella_guardada() : cargado_;
        tx.commit();
        cargado_ = guardado;
        return;
    }
    throw std::invalid_argument("No es un campo de la configuración que se pueda guardar: " + campo);
}

// The check is replaced by a delete and an insert of its upper-cased name, under the same lock and
// fingerprint rule as salvo_campo, and the result is then mirrored in the in-memory list.
void T_configuracion::salvo_validacion(const std::string& campo, bool validar) {
    const std::string nombre = mayusculas_ascii(campo);
    const auto q = [&](const std::string& s) { return cons->StrQuoted(s); };
    {
        Transaction tx(*db_);
        db_->TakeLock("CONFIGURACION", "guardando la configuración");
        const bool alDia = huella_guardada() == cargado_;
        cons->Ejecuto({"delete from VALIDACIONES where campo=" + q(nombre)});
        cons->Close();
        cons->Ejecuto(
            {"insert into VALIDACIONES (campo,validar) values (", q(nombre) + ",", validar ? "1)" : "0)"});
        cons->Close();
        const std::string guardado = alDia ? huella_guardada() : cargado_;
        tx.commit();
        cargado_ = guardado;
    }
    // Every in-memory item whose name matches case-insensitively is updated; if none matches, one
    // is appended.
    bool hay = false;
    for (int i = 0; i < validaciones.Count(); ++i) {
        auto& v = validaciones.getitem(i);
        if (mayusculas_ascii(v.campo) != nombre) continue;
        v.validar = validar;
        hay = true;
    }
    if (!hay) {
        auto& v = validaciones.add();
        v.campo = nombre;
        v.validar = validar;
    }
}

void T_configuracion::cargo_validaciones(ListModel& lista) const {
    lista.beginUpdate();
    lista.clear();
    for (int i = 0; i < validaciones.Count(); ++i) {
        auto& fila = lista.add();
        fila.caption = validaciones.getitem(i).campo;
        fila.checked = validaciones.getitem(i).validar;
    }
    lista.endUpdate();
}

// Only the in-memory list is replaced; nothing reaches the database until salvo, which upper-cases
// the names as it writes them.
void T_configuracion::actualizo_validaciones(const ListModel& lista) {
    validaciones.Clear();
    for (const auto& fila : lista.rows) {
        auto& v = validaciones.add();
        v.campo = fila.caption;
        v.validar = fila.checked;
    }
}

// Compares against the upper-cased argument without upper-casing the stored name, so it relies on
// items holding upper-case names, as loads and salvo_validacion give them.
bool T_configuracion::valido(const std::string& campo) const {
    const std::string buscado = mayusculas_ascii(campo);
    for (int i = 0; i < validaciones.Count(); ++i)
        if (validaciones.getitem(i).validar && validaciones.getitem(i).campo == buscado) return true;
    return false;
}

int T_configuracion::doy_ultima_act_online() {
    int valor = 0;
    try {
        cons->Abro({"select * from config01"});
        valor = cons->FieldByName("ult_online").AsInteger();  // 0 without a row; raises without the column
        cons->Close();
        return valor;
    } catch (const DatabaseError&) {
    }
    // Any database error, including a missing table or column, leads here: the table is created
    // and 0 is answered.
    cons->Close();
    cons->Ejecuto({"create table config01 (ult_online integer)"});
    cons->Close();
    return 0;
}

bool T_configuracion::grabo_enviar_a_desa(bool valor) {
    // The member changes only when the registry write succeeded.
    if (!registro_grabo(doy_nombre_programa(), "DESA", bandera(valor))) return false;
    enviar_a_desa = valor;
    return true;
}

std::string T_configuracion::ambito() const {
    // The secrets are scoped by the upper-cased connection alias, so each alias keeps its own
    // password.
    return mayusculas_ascii(db_->Alias);
}

}  // namespace kalma
