#pragma once
// How a long run of the core (reading a workbook, importing its guides) tells its caller how far it got,
// and asks whether to go on.

namespace kalma {

// The run calls inicio once with the number of items it expects, paso after each item with the items done
// so far, and fin once when it ends without an error (every item done, or stopped). When inicio or paso
// answers false the run stops at once, where stopping leaves nothing half done, and its result says so: a
// read drops what it read and leaves the caller's guides and list as they were; an import keeps the guides
// stored so far, each one whole, and stores no other.
//
// The calls come from the thread that runs the work (the window reads on a thread of its own), so an
// answer that another thread or a signal handler decides must come from a lock-free flag.
class Avance {
  public:
    virtual ~Avance() = default;
    virtual bool inicio(int /*total*/) { return true; }
    virtual bool paso(int hechos, int total) = 0;
    // paso while the run holds locks other workstations wait for (guides stored but not yet committed): it
    // answers at once and never keeps the run waiting, or a pause asked for meanwhile would keep those
    // locks for as long as the user takes to answer. Whose paso may wait overrides it.
    virtual bool paso_sin_espera(int hechos, int total) { return paso(hechos, total); }
    // True when the next paso may keep the run waiting (the user paused it): a run that holds locks
    // other workstations wait for lets them go before asking.
    virtual bool en_pausa() { return false; }
    virtual void fin(int /*hechos*/, int /*total*/) {}
};

}  // namespace kalma
