#pragma once
// The native object behind the scripts' global "app", one per main frame:
// it carries the depth of the undo scopes scripts opened, so that a script
// groups its edits into one undo step and cannot close a scope another part
// of the program opened, and it posts the operations that must not run
// inside a script (connecting to the ECU, verifying the calibration) to
// the event loop, so they start after the script has returned or paused.
// GUI thread.

#include "app/scripting/base/AppScriptClass.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>

namespace vorn {
class UndoHandler;
}

class AppScript : public jscript::AppScriptOperations {
public:
    // The history is the application's (it outlives this); connect and
    // verify are the main frame's operations, run later when asked.
    AppScript(vorn::UndoHandler& history, std::function<void()> connect, std::function<void()> verify);
    ~AppScript() override;
    AppScript(const AppScript&) = delete;
    AppScript& operator=(const AppScript&) = delete;

    void requestConnect() override;
    void requestVerify() override;

    // Opens a macro of that name: the script's edits until the matching end
    // become one undo step.
    void beginUndoScope(const vorn::String& name) override;
    // Closes the innermost scope a script opened; vorn::Exception
    // "app.endUndoScope() called without matching app.beginUndoScope()"
    // when none is open, the history untouched.
    void endUndoScope() override;
    int undoScopeDepth() const { return m_undoDepth; }

private:
    vorn::UndoHandler& m_history;
    std::function<void()> m_connect;
    std::function<void()> m_verify;
    vorn::Signal<> m_connectRequest;
    vorn::Signal<> m_verifyRequest;
    int m_undoDepth = 0;
};
