/*
 * Connects a checkable control to its optional value script. The script object is made when a text
 * is first set; until then the session is only remembered and state changes and clicks go nowhere.
 * An empty text keeps the object but counts as no script when the state changes or the user
 * clicks.
 */
#include "app/views/controls/ScriptCheckableControl.h"

#include "app/scripting/base/ScriptContext.h"

namespace vorn {

// The script holds a pointer to this object as its owner, so it is destroyed while the owner's
// members are still intact.
ScriptCheckable::~ScriptCheckable() { m_valueScript.reset(); }

const String& ScriptCheckable::defaultScript() {
    static const String text(
        L"function onClick(checked)\n"
        L"{\n"
        L"    // Add your click handler code here.\n"
        L"    // This will be called if the user clicked the control.\n"
        L"}\n"
        L"function onSetValue(checked)\n"
        L"{\n"
        L"    // Add your change event handler code here.\n"
        L"    // This will be called if the user clicked the control or if a script changed the value.\n"
        L"}\n"
        L"function onGetValue(checked)\n"
        L"{\n"
        L"    // This function (if provided) is called to determine the state of the control.\n"
        L"    // If you access options/channels etc then this function will be called again\n"
        L"    // if their state changes.  This makes it possible to represent the state of an\n"
        L"    // option for example via a checkbox.\n"
        L"    return checked; // nothing accessed - return stored state\n"
        L"}\n");
    return text;
}

void ScriptCheckable::setScript(const String& text) {
    if (m_valueScript) {
        m_valueScript->setScript(text);
    } else {
        // Made even for an empty text, which keeps a script set to empty apart from one never set.
        // The stored session is handed over after the text, since it may have arrived before any
        // script existed.
        m_valueScript = std::make_unique<ValueScript>(this, m_ownerView);
        m_valueScript->setScript(text);
        m_valueScript->setSession(m_session);
    }
    scriptChanged();
}

String ScriptCheckable::script() const { return m_valueScript ? m_valueScript->script() : String(); }

String ScriptCheckable::scriptErrorText() const { return m_valueScript ? m_valueScript->errorText() : String(); }

void ScriptCheckable::setScriptSession(ObjectModelSession* session) {
    if (session == m_session) return;
    // Remembered even without a script, for the one that may be set later.
    m_session = session;
    if (m_valueScript) m_valueScript->setSession(session);
}

void ScriptCheckable::scriptError(const String& message) {
    jscript::JSError error;
    error.owner = this;
    error.message = message;
    jscript::postScriptError(error);
}

void ScriptCheckable::stateChanged() {
    if (m_valueScript && !m_valueScript->script().isEmpty()) m_valueScript->setValue(valueForScript());
}

void ScriptCheckable::userClicked() {
    // The handler is optional: a script that defines only onGetValue is valid.
    if (m_valueScript && !m_valueScript->script().isEmpty())
        m_valueScript->callOptional(String(L"onClick"), {valueForScript()});
}

}  // namespace vorn
