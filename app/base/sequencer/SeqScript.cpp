#include "app/base/sequencer/SeqScript.h"

#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptTrust.h"
#include "app/base/sequencer/SeqItem.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "framework/core/Settings.h"

namespace vorn {

SeqScript::SeqScript(const IScriptable* owner, SeqItem* item, SequencerEnv* env)
    : jscript::AsyncScript(owner), m_item(item), m_env(env) {
    runRequest.connect([this] { runNow(); }, this);
}

SeqScript::~SeqScript() = default;

void SeqScript::setScriptText(const String& text) {
    m_blocked = !text.empty() && !jscript::scriptsMayRunHere();
    setSource(text);
}

void SeqScript::runLater() {
    m_cancelled = false;
    m_pending = true;
    callAfter(runRequest);
}

void SeqScript::runNow() {
    m_pending = false;
    Variant result;
    if (m_cancelled) {
        m_cancelled = false;
        finished(int(Cancelled), result);
        return;
    }
    if (m_blocked) {
        finished(int(CompileFailed), result);
        return;
    }
    GuardedPtr<SeqScript> alive(this);
    ErrorCode code = Success;
    {
        jscript::AsyncScriptMonitorScope scope(*this);
        code = callFunction(String("run"), result);
    }
    if (alive) finished(int(code), result);
}

void SeqScript::cancel() {
    if (m_pending) m_cancelled = true;
    requestCancel();
}

void SeqScript::addGlobals(jscript::Context& context) {
    // The step and its environment; the view and its page join them once
    // the sequencer is shown in one.
    if (SeqItem* step = m_item.get()) jscript::defineRegisteredObject(context, String("item"), String("SequencerItem"), step);
    if (SequencerEnv* env = m_env.get())
        jscript::defineRegisteredObject(context, String("sequencer"), String("Sequencer"), env);
}

}  // namespace vorn
