#pragma once
// What internal logging lends the rest of the program: the log download
// window for Logging > Read Internal Log, the set-up window for Logging >
// ECU Internal Logging Setup, the check of the session's log list that
// firmware programming and the download run, and the answer to whether the
// session's ECU logs internally. GUI thread only.

#include "app/gui/intlog/InternalLoggingSetupDialog.h"

class Session;
class wxWindow;

namespace vorncom {
class Ecu;
}

// -1 the definition has no log list (or none that reads), 0 its list does
// not validate, 1 it does; nothing is filled in.
int checkInternalLogList(vorncom::Ecu& session);
// Whether the session's definition has an internal logging set-up; no
// session has none.
bool hasInternalLogging(vorncom::Ecu* session);

// The set-up window's binding for the session's ECU: a working ECU with a
// copy of the definition and of the calibration and no comms, so that an
// edit reaches the session (and a connected ECU) only when the user applies
// it; the window's history records every edit of it. No set-up without a
// session, a definition or a set-up that reads.
InternalLoggingBinding internalLoggingBinding(Session* session);
// The one set-up window: destroys the one opened before, then opens a new
// one on the owner for the session, shown and raised.
InternalLoggingSetupDialog* openInternalLoggingSetup(wxWindow* owner, Session* session);

// Fills the hook slots above; the capability query keeps the answers of the
// query it replaces for everything but internal logging.
void installInternalLoggingHooks();
