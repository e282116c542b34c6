/*
 * Keeps client records in two tables: TCliente works on iclientes through the query `cons`, and
 * T_cliente, derived from it, works on CLIENTES through its own query `consCli`, so the two never
 * share an open cursor. Every method builds its SQL from lines of text, opens or executes it,
 * reads what it needs and closes the query before returning, so the next call finds it closed.
 * Loading copies one row into fields, saving writes all of them back in one update, and lookups
 * return 0 or empty text when no row matches. TCliente's constructor checks and upgrades the
 * iclientes schema before anything else runs.
 */
#include "catalogs/Clientes.h"

#include "catalogs/Consultas.h"
#include "catalogs/TiposDocumento.h"
#include "data/DatabaseError.h"
#include "data/Dialect.h"
#include "data/ListaDesdeConsulta.h"
#include "data/TImpQuery.h"
#include "data/Transaction.h"
#include "services/Utilidades.h"

namespace kalma {

namespace {

// Turns a number into text for the SQL lines built below.
std::string n(int v) {
    return std::to_string(v);
}

// The probe of a column: opens when the table has it. A failure of another kind reaches the caller.
bool abre(TImpQuery& q, const std::vector<std::string>& lineas) {
    // A probe such as "where codigo=0" returns at most a few rows, so opening it is cheap and only
    // tests that the table and column exist.
    try {
        q.Abro(lineas);
    } catch (const DatabaseError& e) {
        // The query is closed before deciding, so both the rethrow and the false return leave it
        // closed for the next statement.
        q.Close();
        // Only a missing table or column counts as "no"; any other database error is rethrown.
        if (!e.isMissingObject()) throw;
        return false;
    }
    q.Close();
    return true;
}

}  // namespace

// ================================ TCliente ================================

TCliente::TCliente(DBConn* db)
    : cons(std::make_unique<TImpQuery>(db, true)), cons2(std::make_unique<TImpQuery>(db, true)) {
    // The schema is checked at construction, so every other method can rely on iclientes and its
    // added columns being there.
    verifico_tabla();
}

TCliente::~TCliente() = default;

// Three probes in order: the table (creating it when missing), then the tipoDocumentoDGI column,
// then the telefono column. On a freshly created table the second probe opens, since
// tipoDocumentoDGI is in the create statement.
void TCliente::verifico_tabla() {
    if (!abre(*cons, {"select codigo from iclientes", "where codigo=0"})) {
        try {
            // An error here is swallowed, so a failed create is only noticed when the probes below
            // run against the table.
            cons->Ejecuto({"create table iclientes(", "codigo integer,", "nombre varchar(240),",
                           "direccion varchar(240),", "tipodocumento integer,", "tipodocumentoDGI integer,",
                           "numerodocumento varchar(100),", "numerodocumentoefact varchar(100),",
                           "pais integer,", "inactivo integer)" + cons->dialect().tableOptions()});
        } catch (const DatabaseError&) {
        }
        cons->Close();
        try {
            // The index is created in its own statement, so a table created just above still gets
            // it even if this fails.
            cons->Ejecuto({"create unique index iclientesPX on iclientes (codigo)"});
        } catch (const DatabaseError&) {
        }
        cons->Close();
    } else if (const std::string sondeo = cons->dialect().indexProbe("iclientes", "iclientesPX");
               !sondeo.empty()) {
        // A start cut short between the table and its index: the index is made now.
        if (!consultas::existe(*cons, {sondeo})) {
            try {
                cons->Ejecuto({"create unique index iclientesPX on iclientes (codigo)"});
            } catch (const DatabaseError&) {
                // Rows with one code twice refuse it; they stay as they are.
            }
            cons->Close();
        }
    }
    if (!abre(*cons, {"select tipoDocumentoDGI from iclientes", "where codigo=0"})) {
        // Unlike the creation above, errors from these alters are not caught and reach the
        // constructor's caller.
        cons->Ejecuto({"alter table iclientes add tipoDocumentoDGI integer"});
        cons->Close();
    }
    if (!abre(*cons, {"select telefono from iclientes", "where codigo=0"})) {
        cons->Ejecuto({"alter table iclientes add telefono varchar(200)"});
        cons->Close();
    }
}

void TCliente::inicializo() {
    FCodigo = 0;
    FNombre.clear();
    FDireccion.clear();
    FNumeroDocumento.clear();
    FTipoDocumento = 0;
    FTipoDocumentoDGI = 0;
    FInactivo = false;
    FNumeroDocumentoEFact.clear();
    FPais = 0;
    FTelefono.clear();
}

bool TCliente::cargo(int Cod) {
    // On success hay_fila leaves the query on the matching row, which the fields below are read
    // from before the close.
    if (!consultas::hay_fila(*cons, {"select * from iclientes", "where codigo=" + n(Cod)})) {
        // Nothing is assigned on this path, so the fields keep their previous values.
        cons->Close();
        return false;
    }
    FCodigo = cons->FieldByName("codigo").AsInteger();
    FNombre = cons->FieldByName("nombre").AsString();
    FDireccion = cons->FieldByName("direccion").AsString();
    FNumeroDocumento = cons->FieldByName("numerodocumento").AsString();
    FTipoDocumento = cons->FieldByName("tipodocumento").AsInteger();
    FInactivo = cons->FieldByName("inactivo").AsInteger() == 1;
    FNumeroDocumentoEFact = cons->FieldByName("numerodocumentoefact").AsString();
    FPais = cons->FieldByName("pais").AsInteger();
    // The loaded client's phone; it gives the NumeroTelefono accessor its value.
    FTelefono = cons->FieldByName("Telefono").AsString();
    FTipoDocumentoDGI = cons->FieldByName("tipodocumentoDGI").AsInteger();
    cons->Close();
    return true;
}

bool TCliente::cargo(const std::string& Nom) {
    // A name that matches no row becomes code 0, so the load succeeds only if a row with code 0
    // exists.
    return cargo(DoyCodigo(Nom));
}

bool TCliente::cargo_nombre(const std::string& Nom) {
    // Does the same as cargo(const std::string&).
    return cargo(DoyCodigo(Nom));
}

bool TCliente::cargo_nro_doc(const std::string& NroDoc) {
    return cargo(DoyCodigoPorNroDoc(NroDoc));
}

bool TCliente::cargo(int tipoDoc, const std::string& NroDoc) {
    return cargo(DoyCodigoPorTipoYNroDoc(tipoDoc, NroDoc));
}

bool TCliente::salvo() {
    // The previous code is kept so that every failure path below puts it back.
    const int antes = FCodigo;
    Transaction tr(*cons->Database, "guardar el cliente");
    try {
        // A new code is taken only for code 0; with any other code the row must already exist,
        // because the update below adds none.
        if (FCodigo == 0) FCodigo = cons->ProximoCodigo("iclientes", 0, "CODIGO");
    } catch (...) {
        // The reservation failed: the code is restored and the error is passed on instead of being
        // turned into false.
        FCodigo = antes;
        throw;
    }
    try {
        // Every column is written, so a field left at its default after inicializo overwrites the
        // stored value.
        cons->Ejecuto({"update iclientes set", "nombre=" + cons->StrQuoted(FNombre) + ",",
                       "numerodocumento=" + cons->StrQuoted(FNumeroDocumento) + ",",
                       "numerodocumentoefact=" + cons->StrQuoted(FNumeroDocumentoEFact) + ",",
                       "tipodocumento=" + n(FTipoDocumento) + ",",
                       "tipodocumentoDGI=" + n(FTipoDocumentoDGI) + ",", "pais=" + n(FPais) + ",",
                       FInactivo ? "inactivo=1," : "inactivo=0,",
                       "telefono=" + cons->StrQuoted(FTelefono) + ",",
                       "direccion=" + cons->StrQuoted(FDireccion), "where codigo=" + n(FCodigo)});
        cons->Close();
        tr.commit();
    } catch (const DatabaseError&) {
        // The reserved row goes with the rollback, so the client keeps no code.
        cons->Close();
        // Example: a new client (code 0) gets 42 reserved, the update fails, and FCodigo goes back
        // to 0.
        FCodigo = antes;
        return false;
    }
    return true;
}

int TCliente::DoyCodigo(const std::string& nombre) {
    return consultas::entero(
        *cons, {"select codigo from iclientes", "where nombre=" + cons->StrQuoted(nombre)}, "codigo");
}

int TCliente::DoyCodigoPorNroDoc(const std::string& NroDoc) {
    return consultas::entero(
        *cons, {"select codigo from iclientes", "where numerodocumento=" + cons->StrQuoted(NroDoc)},
        "codigo");
}

int TCliente::DoyCodigoPorTipoYNroDoc(int tipoDoc, const std::string& NroDoc) {
    return consultas::entero(*cons,
                             {"select codigo from iclientes", "where tipodocumento=" + n(tipoDoc),
                              "and numerodocumento=" + cons->StrQuoted(NroDoc)},
                             "codigo");
}

std::string TCliente::DoyNombrePorTipoYNroDoc(int tipoDoc, const std::string& NroDoc) {
    // The loaded client's code is excluded, so a client being edited does not match its own
    // document.
    return consultas::texto(*cons,
                            {"select nombre from iclientes", "where tipodocumento=" + n(tipoDoc),
                             "and numerodocumento=" + cons->StrQuoted(NroDoc), "and codigo<>" + n(FCodigo)},
                            "nombre");
}

std::string TCliente::DoyNombrePorCodigo(int Cod) {
    return consultas::texto(*cons, {"select nombre from iclientes", "where codigo=" + n(Cod)}, "nombre");
}

std::string TCliente::DoyDireccionPorCodigo(int Cod) {
    return consultas::texto(*cons, {"select direccion from iclientes", "where codigo=" + n(Cod)},
                            "direccion");
}

int TCliente::DoyPaisPorCodigo(int Cod) {
    return consultas::entero(*cons, {"select pais", "from iclientes", "where codigo=" + n(Cod)}, "pais");
}

int TCliente::DoyTipoDocumentoPorCodigo(int Cod) {
    return consultas::entero(*cons, {"select tipodocumento from iclientes", "where codigo = " + n(Cod)},
                             "tipodocumento");
}

std::string TCliente::DoyNumeroDocumentoPorCodigo(int Cod, int tipo) {
    return consultas::texto(*cons,
                            {"select numeroDocumento from iclientes", "where codigo = " + n(Cod),
                             "and tipodocumento = " + n(tipo)},
                            "numeroDocumento");
}

bool TCliente::existe_nombre(const std::string& nom) {
    // Uses the loaded client's code, so the client itself is not counted as a duplicate.
    return existe_nombre(FCodigo, nom);
}

bool TCliente::existe_nombre(int cod, const std::string& nom) {
    // Clients marked inactive are ignored, so an inactive client's name can be used again.
    return consultas::existe(*cons, {"select codigo from iclientes", "where nombre=" + cons->StrQuoted(nom),
                                     "and codigo<>" + n(cod), "and inactivo = 0 "});
}

bool TCliente::existe_tipoNumeroDocumento(int cod, int tip, const std::string& num) {
    return consultas::existe(*cons,
                             {"select codigo from iclientes", "where numerodocumento=" + cons->StrQuoted(num),
                              "and tipodocumento=" + n(tip), "and codigo<>" + n(cod), "and inactivo = 0"});
}

bool TCliente::existe_tipoNumeroDocumento(const std::string& nom, int tip, const std::string& num) {
    return consultas::existe(
        *cons,
        {"select codigo from iclientes", "where numerodocumento=" + cons->StrQuoted(num),
         "and tipodocumento=" + n(tip), "and razonSocial<>" + cons->StrQuoted(nom), "and inactivo = 0"});
}

int TCliente::doy_proximo_codigo() {
    // Example: codes 3, 7 and 12 give 13. Nothing is reserved, so two callers can get the same
    // number.
    cons->Abro({"select max(codigo) from iclientes"});
    // The aggregate column has no fixed name, so it is read through the first field definition.
    const int r = cons->Eof() ? 0 : cons->FieldByName(cons->FieldDefs().at(0).Name).AsInteger();
    cons->Close();
    return r + 1;
}

bool TCliente::bajo(int cod) {
    try {
        // A soft delete: the row stays and only inactivo is set. Failures return false instead of
        // throwing.
        cons->Ejecuto({"update iclientes set inactivo = 1", "where codigo = " + n(cod)});
    } catch (const DatabaseError&) {
        cons->Close();
        return false;
    }
    cons->Close();
    return true;
}

bool TCliente::bajo(const std::string& nom) {
    try {
        // Every row with that exact name is marked, not only the first one.
        cons->Ejecuto({"update iclientes set inactivo = 1", "where nombre = " + cons->StrQuoted(nom)});
    } catch (const DatabaseError&) {
        cons->Close();
        return false;
    }
    cons->Close();
    return true;
}

void TCliente::eliminar(int cod) {
    // A hard delete; errors here are not caught and reach the caller.
    cons->Ejecuto({"delete from iclientes where codigo = " + n(cod)});
    cons->Close();
}

void TCliente::eliminar_porNombre(const std::string& nom) {
    cons->Ejecuto({"delete from iclientes where nombre = " + cons->StrQuoted(nom)});
    cons->Close();
}

int TCliente::TipoDocumentoEFact1() const {
    // Example: a client whose FTipoDocumento is 4 gets 2; any type not listed gets 0.
    switch (FTipoDocumento) {
        case 6:
            return 5;
        case 4:
            return 2;
        case 2:
            return 3;
        default:
            return 0;
    }
}

// The caller's SQL must select `nombre`, and also `codigo` when conCodigo is set; without a code
// every item carries 0.
void TCliente::lleno_combo(ComboModel& combo, const std::vector<std::string>& lineas, bool conCodigo) {
    combo.clear();
    cons->Abro(lineas);
    for (; !cons->Eof(); cons->Next())
        combo.add(cons->FieldByName("nombre").AsString(),
                  conCodigo ? cons->FieldByName("codigo").AsInteger() : 0);
    cons->Close();
}

void TCliente::cargo_combo(ComboModel& lista, bool todos) {
    // Both the null check and the comparison with the empty text leave out clients with no name.
    std::vector<std::string> l{"select nombre, codigo from iclientes",
                               "where ((nombre is not null) and (nombre>" + cons->StrQuoted("") + "))"};
    if (!todos) l.push_back("and inactivo = 0");
    l.push_back("order by nombre");
    lleno_combo(lista, l, true);
}

void TCliente::cargo_comboNumerosDeDocumento(ComboModel& lista, bool todos) {
    lista.clear();
    std::vector<std::string> l{"select numerodocumento, codigo from iclientes"};
    if (!todos) l.push_back("where inactivo = 0");
    cons->Abro(l);
    for (; !cons->Eof(); cons->Next()) {
        // Documents are trimmed, and blank ones are left out of the combo.
        std::string doc = recorto(cons->FieldByName("numerodocumento").AsString());
        if (!doc.empty()) lista.add(std::move(doc), cons->FieldByName("codigo").AsInteger());
    }
    cons->Close();
}

void TCliente::cargo_combo_Nacionales(ComboModel& lista, bool todos) {
    std::vector<std::string> l{"select nombre from iclientes where tipo<>0"};
    if (!todos) l.push_back("and anulado = 0");
    l.push_back("order by nombre");
    lleno_combo(lista, l, false);
}

void TCliente::cargo_combo_por_pais(ComboModel& combo, int pais) {
    std::vector<std::string> l{"select codigo,nombre from iclientes", "where inactivo=0"};
    // A country of 0 or less adds no filter, so active clients of every country are listed.
    if (pais > 0) l.push_back("and pais=" + n(pais));
    l.push_back("order by nombre");
    lleno_combo(combo, l, true);
}

void TCliente::cargo_lv(ListModel& lista, bool todos) {
    // Built before the list is filled, with the list and the query passed in.
    ListaDesdeConsulta llenado(lista, *cons);
    lista.clear();
    std::vector<std::string> l{"select nombre, razonSocial, codigo from iclientes"};
    if (!todos) l.push_back("where inactivo = 0");
    l.push_back("order by razonSocial");
    cons->Abro(l);
    for (; !cons->Eof(); cons->Next()) {
        ListRow& r = lista.add();
        const std::string razon = cons->FieldByName("razonSocial").AsString();
        // Blank is judged on the trimmed company name, but a non-blank one is shown as stored,
        // untrimmed.
        r.caption = recorto(razon).empty() ? cons->FieldByName("nombre").AsString() : razon;
        // The image index carries the client's code, so the list's selection can be turned back
        // into a client.
        r.imageIndex = cons->FieldByName("codigo").AsInteger();
        r.checked = false;
    }
}

// ================================ T_cliente ================================

T_cliente::T_cliente(DBConn* db)
    : TCliente(db),
      consCli(std::make_unique<TImpQuery>(db, true)),
      tiposDocumento_(std::make_unique<T_tipos_documento>(db)) {}

T_cliente::~T_cliente() = default;

// Hides TCliente::inicializo rather than overriding it, so the base fields keep their values and
// are reset only through the base call.
void T_cliente::inicializo() {
    id = 0;
    nombre.clear();
    direccion.clear();
    nro_doc.clear();
    tipo_doc = 0;
    telefono.clear();
}

bool T_cliente::cargo(int cod) {
    // Reads CLIENTES through consCli; iclientes and the base class's fields are left alone.
    if (!consultas::hay_fila(*consCli, {"select * from CLIENTES", "where codigo=" + n(cod)})) {
        consCli->Close();
        return false;
    }
    id = consCli->FieldByName("codigo").AsInteger();
    nombre = consCli->FieldByName("nombre").AsString();
    direccion = consCli->FieldByName("direccion").AsString();
    nro_doc = consCli->FieldByName("numero").AsString();
    tipo_doc = consCli->FieldByName("tipodoc").AsInteger();
    telefono = consCli->FieldByName("telefono").AsString();
    correo = consCli->FieldByName("mail").AsString();
    fechaNacimiento = consCli->FieldByName("fechaNacimiento").AsString();
    // Only a stored 1 counts as validated; any other value gives false.
    validoCedula = consCli->FieldByName("validoCedula").AsInteger() == 1;
    consCli->Close();
    return true;
}

bool T_cliente::cargo(const std::string& nom) {
    // The name only finds the code; the load itself goes through cargo(int), so both paths fill
    // the fields the same way.
    if (!consultas::hay_fila(*consCli,
                             {"select * from CLIENTES", "where nombre=" + consCli->StrQuoted(nom)})) {
        consCli->Close();
        return false;
    }
    const int cod = consCli->FieldByName("codigo").AsInteger();
    // The query is closed before cargo(int) opens it again on the same object.
    consCli->Close();
    return cargo(cod);
}

bool T_cliente::cargo_nombre(const std::string& nom) {
    // An empty name returns false without querying, so rows with an empty name are never loaded
    // this way.
    if (nom.empty()) return false;
    return cargo(nom);
}

bool T_cliente::cargo_por_numero(int tipo_documento, const std::string& nro_documento) {
    // Both the number and the type must match; an empty number returns false without querying.
    if (nro_documento.empty()) return false;
    if (!consultas::hay_fila(*consCli,
                             {"select * from CLIENTES", "where numero=" + consCli->StrQuoted(nro_documento),
                              "and tipodoc=" + n(tipo_documento)})) {
        consCli->Close();
        return false;
    }
    const int cod = consCli->FieldByName("codigo").AsInteger();
    consCli->Close();
    return cargo(cod);
}

void T_cliente::salvo() {
    // Restored on any error, so a client with code 0 whose save fails keeps code 0.
    const int antes = id;
    Transaction tr(*consCli->Database, "guardar el cliente");
    try {
        // Reserving the code and the update share one transaction, so a failed update leaves no
        // reserved row.
        if (id == 0) id = consCli->ProximoCodigo("CLIENTES", 0, "codigo");
        consCli->Ejecuto(
            {"update CLIENTES", "set nombre=" + consCli->StrQuoted(nombre) + ",",
             "direccion=" + consCli->StrQuoted(consultas::primeros_caracteres(direccion, 250)) + ",",
             "numero=" + consCli->StrQuoted(nro_doc) + ",", "telefono=" + consCli->StrQuoted(telefono) + ",",
             "mail=" + consCli->StrQuoted(correo) + ",", "tipodoc=" + n(tipo_doc) + ",",
             "fechaNacimiento=" + consCli->StrQuoted(fechaNacimiento) + ",",
             validoCedula ? "validoCedula=1" : "validoCedula=0", "where codigo=" + n(id)});
        // The transaction is committed only after the update and the close have both succeeded.
        consCli->Close();
        tr.commit();
    } catch (...) {
        consCli->Close();
        id = antes;
        throw;
    }
}

void T_cliente::seteoValidarCedula(const std::string& doc) {
    // Marks every row with that number and document type 2, not only the loaded client.
    consCli->Ejecuto({"update CLIENTES set validoCedula = 1", "where numero = " + consCli->StrQuoted(doc),
                      "and tipoDoc = 2"});
    consCli->Close();
}

bool T_cliente::existe_cliente(const std::string& nom, int cod) {
    std::vector<std::string> l{"select * from CLIENTES", "where nombre=" + consCli->StrQuoted(nom)};
    // A code of 0 adds no exclusion, so every client with that name counts.
    if (cod != 0) l.push_back("and codigo<>" + n(cod));
    return consultas::existe(*consCli, l);
}

bool T_cliente::existe_cliente_doc(const std::string& doc, int tipo) {
    return consultas::existe(*consCli, {"select * from CLIENTES", "where numero=" + consCli->StrQuoted(doc),
                                        "and tipodoc=" + n(tipo)});
}

bool T_cliente::existe_cliente_cod(int cod) {
    return consultas::existe(*consCli, {"select * from CLIENTES", "where codigo = " + n(cod)});
}

std::string T_cliente::DoyNombrePorCodigo(int Cod) {
    return consultas::texto(*consCli, {"select nombre from CLIENTES", "where codigo=" + n(Cod)}, "nombre");
}

void T_cliente::lleno(ComboModel& combo, const std::vector<std::string>& lineas) {
    combo.clear();
    consCli->Abro(lineas);
    for (; !consCli->Eof(); consCli->Next())
        combo.add(consCli->FieldByName("nombre").AsString() + " (" +
                      consCli->FieldByName("numero").AsString() + ")",
                  consCli->FieldByName("codigo").AsInteger());
    consCli->Close();
}

void T_cliente::cargo_combo(ComboModel& combo) {
    // Clients with an empty name are left out; they would show as " (number)".
    lleno(combo, {"select nombre,numero,codigo from CLIENTES", "where nombre<>" + consCli->StrQuoted(""),
                  "order by nombre"});
}

void T_cliente::cargo_combo_nacionales(ComboModel& combo) {
    // Only document types 2 and 4 are included.
    lleno(combo, {"select * from CLIENTES", "where nombre<>" + consCli->StrQuoted(""),
                  "and ((tipodoc=2) or (tipodoc=4))", "order by nombre"});
}

std::string T_cliente::nombre_tipo_documento(int tipo) {
    return tiposDocumento_->doy_nombre(tipo);
}

void T_cliente::cargo_listview(ListModel& lista, const std::string& nombre_, const std::string& documento,
                               int tipoDocumento) {
    // Rows are copied out first, so the query is closed before any type name is looked up or the
    // list is changed.
    struct Fila {
        std::string nombre, numero, direccion, telefono, fecha;
        int tipodoc, codigo;
    };
    std::vector<Fila> filas;
    // "1 = 1" lets each optional filter below start with "and", whichever of them are present.
    std::vector<std::string> l{"select * from CLIENTES", "where 1 = 1"};
    // The text is wrapped in % on both sides, so it matches anywhere in the name; % or _ typed
    // inside it still work as wildcards.
    if (!nombre_.empty()) l.push_back("and nombre like " + consCli->StrQuoted("%" + nombre_ + "%"));
    if (!documento.empty()) l.push_back("and numero like " + consCli->StrQuoted("%" + documento + "%"));
    // A type of 0 or less means any document type.
    if (tipoDocumento > 0) l.push_back("and tipoDoc = " + n(tipoDocumento));
    l.push_back("order by nombre, numero");
    consCli->Abro(l);
    for (; !consCli->Eof(); consCli->Next())
        filas.push_back(
            {consCli->FieldByName("nombre").AsString(), consCli->FieldByName("numero").AsString(),
             consCli->FieldByName("direccion").AsString(), consCli->FieldByName("telefono").AsString(),
             consCli->FieldByName("fechaNacimiento").AsString(), consCli->FieldByName("tipodoc").AsInteger(),
             consCli->FieldByName("codigo").AsInteger()});
    consCli->Close();
    // The clear and every add run between beginUpdate and endUpdate.
    lista.beginUpdate();
    lista.clear();
    for (const auto& f : filas) {
        ListRow& r = lista.add();
        r.caption = f.nombre;
        // Six sub-items per row: type name, number, address, phone, the birth date shown as
        // dd/MM/yyyy, and an empty last column.
        r.subItems = {nombre_tipo_documento(f.tipodoc),         f.numero, f.direccion, f.telefono,
                      formateo_yyyymmdd(f.fecha, "dd/MM/yyyy"), ""};
        // As in cargo_lv, the image index holds the client's code.
        r.imageIndex = f.codigo;
    }
    lista.endUpdate();
}

void T_cliente::elimino(int nro) {
    // A hard delete from CLIENTES; errors are not caught and reach the caller.
    consCli->Ejecuto({"delete from CLIENTES", "where codigo=" + n(nro)});
    consCli->Close();
}

}  // namespace kalma
