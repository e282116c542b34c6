#include "catalogs/TiposDocumento.h"

#include "data/DatabaseError.h"
#include "data/TImpQuery.h"

namespace kalma {

T_tipos_documento::T_tipos_documento(DBConn* db) : cons(std::make_unique<TImpQuery>(db, true)) {}

T_tipos_documento::~T_tipos_documento() = default;

std::string T_tipos_documento::doy_nombre(int codigo) {
    if (!nombres_) {
        nombres_.emplace();
        try {
            cons->Abro({"select codigo, nombre from TIPOS_DOCUMENTO"});
            for (; !cons->Eof(); cons->Next())
                (*nombres_)[cons->FieldByName("codigo").AsInteger()] = cons->FieldByName("nombre").AsString();
        } catch (const DatabaseError& e) {
            // A database without the catalog shows no type names; any other failure reaches the caller, and
            // the next lookup reads again.
            if (!e.isMissingObject()) {
                cons->Close();
                nombres_.reset();
                throw;
            }
        }
        cons->Close();
    }
    const auto it = nombres_->find(codigo);
    return it == nombres_->end() ? std::string() : it->second;
}

}  // namespace kalma
