#pragma once
// What internal logging lends the rest of the program: the log download
// window for Logging > Read Internal Log, the check of the session's log
// list that firmware programming and the download run, and the answer to
// whether the session's ECU logs internally. GUI thread only.

namespace vorncom {
class Ecu;
}

// -1 the definition has no log list (or none that reads), 0 its list does
// not validate, 1 it does; nothing is filled in.
int checkInternalLogList(vorncom::Ecu& session);
// Whether the session's definition has an internal logging set-up.
bool hasInternalLogging(vorncom::Ecu& session);

// Fills the hook slots above; the capability query keeps the answers of the
// query it replaces for everything but internal logging.
void installInternalLoggingHooks();
