#pragma once
// The window program's start-up: the alias from the command line, the shared connection, the shared
// objects of the courier library, then the main window. Everything made here lives until the program ends.
#include <memory>
#include <string>
#include <vector>

namespace kalma {

class Compartidos;
class DBConn;
class TForm1;

class Programa {
  public:
    Programa();
    ~Programa();
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    // Runs the start-up with the command-line arguments after the program's own path. Answers 0 with the
    // window made (not yet shown). Answers 1 after showing the reason in the error box when the database
    // cannot be reached (nothing else is made then) or its shared objects cannot be set up.
    int FormCreate(const std::vector<std::string>& args);

    const std::string& alias() const { return alias_; }
    DBConn* base() const { return db_.get(); }
    TForm1* form() const { return form_.get(); }

  private:
    std::string alias_;
    // Declared in order of creation, so they are released in the reverse order.
    std::unique_ptr<DBConn> db_;
    std::unique_ptr<Compartidos> compartidos_;
    std::unique_ptr<TForm1> form_;
};

}  // namespace kalma
