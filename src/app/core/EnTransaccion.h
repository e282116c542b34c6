#pragma once
// One unit of work stored whole or not at all.
#include <functional>

namespace kalma {

class DBConn;

// Runs `trabajo` inside a transaction on `db`: committed when it returns, rolled back when it throws (the
// error goes on to the caller). Inside a transaction already open it joins it and leaves the outcome to
// its owner. A commit that the database refuses is rolled back too, so the connection is never left
// holding half a unit of work for the next one to commit.
void en_transaccion(DBConn& db, const std::function<void()>& trabajo);

// What a workstation holding the locks of a manifest's save is doing, as another one is told when it
// gives up waiting for them.
inline constexpr const char* kGuardandoManifiesto = "guardando en el mismo manifiesto";

}  // namespace kalma
