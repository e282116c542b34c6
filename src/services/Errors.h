#pragma once
// Error types that travel up to the window's handler or the command line.
#include <stdexcept>
#include <string>

namespace kalma {

// A workbook that cannot be read; the text is the Spanish reason shown to the user.
class WorkbookError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A missing or wrong entry by the user (a manifest field, a command-line argument).
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace kalma
