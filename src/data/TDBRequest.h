#pragma once
// The remote data service: with the access kind BdWebData every statement is posted over HTTP to a service
// that runs it on the database named by the alias and answers in XML. The request is a seven-line document
// in Windows-1252 (alias, user, password, action, the statement URL-encoded); the reply to CONNECT is
// examined for an "Error" element, the reply to ACTIVE describes the result's columns and rows, and the
// reply to EXECSQL tells whether the statement ran.
#include <memory>
#include <string>
#include <vector>

#include "data/DatabaseError.h"
#include "data/MemTable.h"

namespace kalma {

class THttpsClient;
struct XmlNode;

enum TDBAction { DbConnect = 0, DbActive = 1, DbExecSql = 2 };

class TDBRequest {
  public:
    TDBRequest();
    ~TDBRequest();
    TDBRequest(const TDBRequest&) = delete;
    TDBRequest& operator=(const TDBRequest&) = delete;

    // Builds the request document for the action from the fields and Query into `Ms`. Raises
    // DatabaseError, sending nothing, when a text holds a character the service's code page cannot carry.
    void CreateRequest(TDBAction Operacion, std::string& Ms) const;
    // Posts `Ms` to Host and answers the reply as UTF-8 text. A request that did not complete raises
    // DatabaseError with the reason.
    std::string Execute(const std::string& Ms);
    // CreateRequest, Execute and parsing of the reply (its text into `reply` when given). Raises
    // DatabaseError when the reply is not XML.
    std::unique_ptr<XmlNode> Run(TDBAction Operacion, std::string* reply = nullptr);

    // The statement as the request carries it: character references for "$" and Latin-1 letters, then
    // URL-encoded UTF-8. Raises DatabaseError for a character outside Windows-1252.
    static std::string EncodeQuery(const std::string& text);

    std::unique_ptr<THttpsClient> Pag;
    std::string Alias;
    std::string UserName;
    std::string Password;
    std::string Host;
    std::vector<std::string> Query;
};

// The reply's "Error" element read as a number: 0 (success) when missing, empty or not a number.
int replyError(const XmlNode* root);
// A reply whose "Error" is not 0, as a DatabaseError carrying the service's message and SQLSTATE.
DatabaseError replyFailure(const XmlNode* root, int error);

// Loads an ACTIVE reply's columns and rows (values as the query object keeps them: texts, decimal
// integers and numbers, dates as yyyy-MM-dd). A column type outside the service's list is read as text.
void loadResultSet(const XmlNode* root, std::vector<TFieldDef>& defs, std::vector<Row>& rows);

}  // namespace kalma
