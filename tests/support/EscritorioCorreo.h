#pragma once
// A desktop of the test's own for the mail hand-over: a temporary XDG_DATA_HOME whose desktop entry
// "grabador.desktop" handles mailto: links with a program that writes the arguments it was given to a
// file, no other data folder, a settings folder of its own, a display name and no desktop environment
// (xdg-email then opens the link through xdg-open). The variables come back at the end of the scope.
#include <string>
#include <utility>
#include <vector>

#include "support/TestDatabase.h"

namespace kalma::test {

class EscritorioCorreo {
  public:
    EscritorioCorreo();
    ~EscritorioCorreo();
    EscritorioCorreo(const EscritorioCorreo&) = delete;
    EscritorioCorreo& operator=(const EscritorioCorreo&) = delete;

    // Writes a desktop entry into the user's (or the system's) data folder.
    void entrada(const std::string& id, const std::string& contenido, bool sistema = false);
    // The arguments the recording program got, one per element; empty when it did not run.
    std::vector<std::string> argumentos() const;
    // The same, once the program has written them (up to a minute).
    std::vector<std::string> espero_argumentos() const;
    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
    std::vector<std::pair<std::string, std::string>> saved_;  // name, value ("\x01" when unset)
};

// The parts of a mailto: link: the address part and each name=value field, percent-decoded.
struct Mailto {
    std::string to;
    std::vector<std::pair<std::string, std::string>> fields;
    explicit Mailto(const std::string& url);
    std::vector<std::string> all(const std::string& name) const;
};

}  // namespace kalma::test
