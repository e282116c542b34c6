#pragma once
// The clients: TCliente keeps the broker's clients in iclientes (created and upgraded by its constructor);
// T_cliente, built on it, keeps the courier's private clients in CLIENTES. Both answer by code, name and
// document, fill combos and lists, and save one record at a time.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/Models.h"

namespace kalma {

class DBConn;
class TImpQuery;
class T_tipos_documento;

class TCliente {
  public:
    // Creates iclientes when it is missing, with its unique index, and adds the phone and tax-office
    // document type columns when they are missing.
    explicit TCliente(DBConn* db);
    virtual ~TCliente();
    TCliente(const TCliente&) = delete;
    TCliente& operator=(const TCliente&) = delete;

    void inicializo();
    // Loads a client; false (and the fields as they were) when there is none.
    bool cargo(int Cod);
    bool cargo(const std::string& Nom);
    bool cargo_nombre(const std::string& Nom);
    bool cargo_nro_doc(const std::string& NroDoc);
    bool cargo(int tipoDoc, const std::string& NroDoc);
    // Stores the fields; a client with code 0 first gets a new code. The reservation and the update are one
    // transaction: a failed save leaves no row behind and the code at 0. False when the update failed.
    bool salvo();

    // Lookups: 0 or an empty text when nothing is found.
    int DoyCodigo(const std::string& nombre);
    int Doy_Codigo(const std::string& nombre) { return DoyCodigo(nombre); }
    int DoyCodigoPorNroDoc(const std::string& NroDoc);
    int DoyCodigoPorTipoYNroDoc(int tipoDoc, const std::string& NroDoc);
    // The name of another client (not the loaded one) with that document.
    std::string DoyNombrePorTipoYNroDoc(int tipoDoc, const std::string& NroDoc);
    std::string DoyNombrePorCodigo(int Cod);
    std::string DoyDireccionPorCodigo(int Cod);
    int DoyPaisPorCodigo(int Cod);
    int DoyTipoDocumentoPorCodigo(int Cod);
    std::string DoyNumeroDocumentoPorCodigo(int Cod, int tipo);
    // Whether another active client has that name, or that document.
    bool existe_nombre(const std::string& nom);
    bool existe_nombre(int cod, const std::string& nom);
    bool existe_tipoNumeroDocumento(int cod, int tip, const std::string& num);
    bool existe_tipoNumeroDocumento(const std::string& nom, int tip, const std::string& num);
    // The highest code plus 1; reserves nothing.
    int doy_proximo_codigo();
    // Marks a client inactive; false when the update failed.
    bool bajo(int cod);
    bool bajo(const std::string& nom);
    void eliminar(int cod);
    void eliminar_porNombre(const std::string& nom);
    // The electronic invoice's document type for the loaded client's type.
    int TipoDocumentoEFact1() const;

    void cargo_combo(ComboModel& lista, bool todos);
    void cargo_comboNumerosDeDocumento(ComboModel& lista, bool todos);
    void cargo_combo_Nacionales(ComboModel& lista, bool todos);
    void cargo_combo_por_pais(ComboModel& combo, int pais);
    // Caption the company name (razonSocial), else the name; the image index carries the code.
    void cargo_lv(ListModel& lista, bool todos);

    // The loaded client.
    int Codigo() const { return FCodigo; }
    void setCodigo(int v) { FCodigo = v; }
    const std::string& Nombre() const { return FNombre; }
    void setNombre(const std::string& v) { FNombre = v; }
    const std::string& Direccion() const { return FDireccion; }
    void setDireccion(const std::string& v) { FDireccion = v; }
    const std::string& NumeroDocumento() const { return FNumeroDocumento; }
    void setNumeroDocumento(const std::string& v) { FNumeroDocumento = v; }
    int TipoDocumento() const { return FTipoDocumento; }
    void setTipoDocumento(int v) { FTipoDocumento = v; }
    int TipoDocumentoDGI() const { return FTipoDocumentoDGI; }
    void setTipoDocumentoDGI(int v) { FTipoDocumentoDGI = v; }
    bool Inactivo() const { return FInactivo; }
    void setInactivo(bool v) { FInactivo = v; }
    const std::string& NumeroDocumentoEFact() const { return FNumeroDocumentoEFact; }
    void setNumeroDocumentoEFact(const std::string& v) { FNumeroDocumentoEFact = v; }
    int Pais() const { return FPais; }
    void setPais(int v) { FPais = v; }
    const std::string& NumeroTelefono() const { return FTelefono; }
    void setNumeroTelefono(const std::string& v) { FTelefono = v; }

  protected:
    std::unique_ptr<TImpQuery> cons, cons2;

  private:
    void verifico_tabla();
    void lleno_combo(ComboModel& combo, const std::vector<std::string>& lineas, bool conCodigo);

    int FCodigo = 0;
    std::string FNombre;
    std::string FDireccion;
    std::string FNumeroDocumento;
    int FTipoDocumento = 0;
    int FTipoDocumentoDGI = 0;
    bool FInactivo = false;
    std::string FNumeroDocumentoEFact;
    int FPais = 0;
    std::string FTelefono;
};

class T_cliente : public TCliente {
  public:
    // Runs the iclientes upkeep of TCliente; CLIENTES must exist.
    explicit T_cliente(DBConn* db);
    ~T_cliente() override;

    // Resets code, name, address, document and phone; e-mail, birth date and the validated mark stay.
    void inicializo();
    bool cargo(int cod);
    bool cargo(const std::string& nom);
    bool cargo_nombre(const std::string& nom);
    bool cargo_por_numero(int tipo_documento, const std::string& nro_documento);
    // Stores the fields (the address cut to 250 characters); a client with code 0 first gets a new one.
    // One transaction; errors reach the caller and leave no row behind.
    void salvo();
    void seteoValidarCedula(const std::string& doc);
    bool existe_cliente(const std::string& nom, int cod);
    bool existe_cliente_doc(const std::string& doc, int tipo);
    bool existe_cliente_cod(int cod);
    std::string DoyNombrePorCodigo(int Cod);
    // Items "name (document)" carrying the code.
    void cargo_combo(ComboModel& combo);
    void cargo_combo_nacionales(ComboModel& combo);
    // Clients whose name and document contain the texts given (and of that document type when > 0).
    void cargo_listview(ListModel& lista, const std::string& nombre, const std::string& documento,
                        int tipoDocumento);
    void elimino(int nro);
    int doy_proximo_cod_interno() const { return 0; }
    // CLIENTES is made by the courier database's provisioning.
    void crear_tabla() {}

    // The name of an identity document type (TIPOS_DOCUMENTO); empty when there is none. The table is read
    // once.
    std::string nombre_tipo_documento(int tipo);

    int id = 0;
    std::string nombre;
    std::string direccion;
    std::string nro_doc;
    int tipo_doc = 0;
    std::string telefono;
    std::string correo;
    std::string fechaNacimiento;
    bool validoCedula = false;

  private:
    void lleno(ComboModel& combo, const std::vector<std::string>& lineas);
    std::unique_ptr<TImpQuery> consCli;
    std::unique_ptr<T_tipos_documento> tiposDocumento_;
};

}  // namespace kalma
