#pragma once
// Secrets of the program (the customs service's password): never kept in the courier database, never
// printed nor logged. They live in a file of their own in the settings store, Secretos.ini, which the
// store writes owner-only (0600, replaced atomically) in its owner-only folder, as .pgpass keeps database
// passwords. A desktop keyring is not used: workstations and the command line run without a session
// bus, and a secret must read the same from both programs.
//
// Secrets are kept per scope (the courier database's data-source name), so two databases reached from one
// account keep their own.
#include <string>

namespace kalma {

// The secret `nombre` of `ambito`; empty when none was stored.
std::string leo_secreto(const std::string& ambito, const std::string& nombre);

// Stores the secret (an empty value clears it). Answers false when the file could not be written; what it
// held before is then intact.
bool grabo_secreto(const std::string& ambito, const std::string& nombre, const std::string& valor);

}  // namespace kalma
