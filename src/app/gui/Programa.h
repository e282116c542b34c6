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

// The usage that importacionKalma --help prints.
extern const char* const kUsoVentana;

// The workbook an argument names: the last one that is not an option ("-x") nor a "/NOMBRE=valor" or
// "/NOMBRE" argument such as /ALIAS=; empty when none.
std::string archivo_de_argumentos(const std::vector<std::string>& args);

class Programa {
  public:
    Programa();
    ~Programa();
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    // Runs the start-up with the command-line arguments after the program's own path. Answers 0 with the
    // window made (not yet shown). Answers 1 after showing the reason in the error box when the database
    // cannot be reached (nothing else is made then) or its shared objects cannot be set up. A configuration
    // that cannot be loaded is shown in the error box too, and the window is made all the same.
    int FormCreate(const std::vector<std::string>& args);

    // The workbook named on the command line (importacionKalma ARCHIVO), read into the window as the open
    // button does; nothing when none is named. `args` are the arguments without the window toolkit's own.
    void abro_planilla_de_argumentos(const std::vector<std::string>& args);

    const std::string& alias() const { return alias_; }
    DBConn* base() const { return db_.get(); }
    Compartidos* compartidos() const { return compartidos_.get(); }
    TForm1* form() const { return form_.get(); }

  private:
    std::string alias_;
    // Declared in order of creation, so they are released in the reverse order.
    std::unique_ptr<DBConn> db_;
    std::unique_ptr<Compartidos> compartidos_;
    std::unique_ptr<TForm1> form_;
};

}  // namespace kalma
