#pragma once
// Errors of scripts: the list model the script-error window shows, and the
// process-wide statics the scripting code shares. Script threads append to
// the pending list under the lock and raise errorsPending through the
// application's call-after queue; the one slot connected at start-up moves
// the pending errors into the model on the GUI thread.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Mutex.h"
#include "framework/core/Signal.h"
#include "framework/services/parsers/ErrorRecord.h"

#include <atomic>
#include <vector>

namespace vorn::parsers {

struct ScriptErrorTraits : FieldTraits<ScriptErrorTraits, ErrorRecord> {
    ScriptErrorTraits();
};

class ScriptErrorListModel : public VectorModel<ErrorRecord, ScriptErrorTraits> {
public:
    // Appends the errors as one block of rows and announces it once.
    void append(std::vector<ErrorRecord>&& errors);
};

struct ScriptErrorStatics {
    // Raised when errors wait in pending.
    Signal<> errorsPending;
    Mutex lock;
    std::vector<ErrorRecord> pending;
    std::atomic<int> flag{0};
    // The single-instance script windows (console, error list, debugger).
    GuardedPtr<GuardedObject> scriptWindows[3];
    // The asynchronous-script monitor scopes, innermost last.
    std::vector<const void*> asyncMonitorScopes;
};

// Both exist, empty, before the program starts.
ScriptErrorStatics& scriptErrorStatics();
ScriptErrorListModel& scriptErrorListModel();

// The slot of errorsPending: under the lock, moves every pending error into
// the list model and clears the pending list.
void flushPendingScriptErrors();

}  // namespace vorn::parsers
