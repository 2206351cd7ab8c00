#pragma once
// The JavaScript of one sequence step: a step's condition script or the
// script of a Script step. It runs the script's "run" function on the GUI
// thread as an asynchronous script (watched, pausable and cancellable
// through its monitor) with the globals "item" and "sequencer" bound to
// the step and its environment, then reports the call's code and result.

#include "app/base/scripting/AsyncScript.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

namespace vorn {

class IScriptable;
class SeqItem;
class SequencerEnv;

class SeqScript : public jscript::AsyncScript {
public:
    // owner: the scriptable part of the step, the owner of its errors.
    SeqScript(const IScriptable* owner, SeqItem* item, SequencerEnv* env);
    ~SeqScript() override;

    SeqItem* item() const { return m_item.get(); }
    SequencerEnv* env() const { return m_env.get(); }

    // The script's text. Set while a document is read whose scripts may
    // not run (ScriptDocumentScope), the text is kept but never runs: each
    // call ends CompileFailed, as an empty script's does.
    void setScriptText(const String& text);
    bool blocked() const { return m_blocked; }

    // Runs the function after the current event, through the call-after
    // queue; a cancel before then ends it as Cancelled without running.
    void runLater();
    // Calls "run" inside a monitor scope and emits finished.
    void runNow();
    // Cancels a pending or running call.
    void cancel();
    bool pending() const { return m_pending; }

    // The base's finished signal carries the call's AsyncScript::ErrorCode
    // and what "run" returned.
    const Signal<> runRequest;

protected:
    void addGlobals(jscript::Context& context) override;

private:
    GuardedPtr<SeqItem> m_item;
    GuardedPtr<SequencerEnv> m_env;
    bool m_pending = false;
    bool m_cancelled = false;
    bool m_blocked = false;
};

}  // namespace vorn
