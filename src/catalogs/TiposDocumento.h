#pragma once
// The identity document types of clients and consignees (TIPOS_DOCUMENTO: integer code and name; 2 is the
// national identity card). The table is read once, at the first lookup.
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kalma {

class DBConn;
class TImpQuery;

class T_tipos_documento {
  public:
    explicit T_tipos_documento(DBConn* db);
    ~T_tipos_documento();
    T_tipos_documento(const T_tipos_documento&) = delete;
    T_tipos_documento& operator=(const T_tipos_documento&) = delete;

    // The type's name; empty when there is none, or when the database has no such table.
    std::string doy_nombre(int codigo);

  private:
    std::unique_ptr<TImpQuery> cons;
    std::optional<std::map<int, std::string>> nombres_;
};

}  // namespace kalma
