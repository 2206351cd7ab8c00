#pragma once
// The process-wide slots through which a lower layer reaches code above it
// (a factory, a set of hooks, an interface the higher layer registers at
// start-up). Each slot names itself here once, beside its storage, so that
// start-up can tell which are still empty once every registration has run:
// a command behind an empty slot would do nothing, so the program leaves it
// out and the log says which slots nobody filled.
// Registrations are static initialisers; the queries run on the GUI thread.

#include "framework/core/String.h"

#include <vector>

namespace vorn {

class HookSlot {
public:
    // Whether the slot holds something now.
    using FilledQuery = bool (*)();
    // Adds the slot to the process's list; name and query live as long as
    // the program (a literal and a function).
    HookSlot(const char* name, FilledQuery filled);
    ~HookSlot();
    HookSlot(const HookSlot&) = delete;
    HookSlot& operator=(const HookSlot&) = delete;

    const char* name() const { return m_name; }
    bool filled() const { return m_filled && m_filled(); }

private:
    const char* m_name;
    FilledQuery m_filled;
};

// Every slot of the process, in the order of registration.
std::vector<const HookSlot*> hookSlots();
// The names of the slots that hold nothing now, sorted.
std::vector<String> emptyHookSlots();
// One debug line per empty slot ("Hook slot empty: <name>"): how many.
int logEmptyHookSlots();

}  // namespace vorn
