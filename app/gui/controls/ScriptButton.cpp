/*
 * Connects a push button to its optional ValueScript: clicks are queued and later run onClick,
 * timer events run onTimer at once, and each change of text, session or error goes through
 * showState, which picks the icon and the tip. The session is kept even without a script, so a
 * script set later starts with it. The error text lives in the value script, so dropping the
 * script also drops the warning.
 */
#include "app/gui/controls/ScriptButton.h"

#include "app/base/scripting/ScriptContext.h"
#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/timer.h>

namespace vorn {

ScriptButton::ScriptButton(wxWindow* parent, const wxString& label, GuardedObject* ownerView)
    : gui::wx::Button(parent, label), m_ownerView(ownerView) {
    // Connected first, so the script runs before the owner hears of the click.
    clicked.connect([this] { userClicked(); }, static_cast<const GuardedObject*>(this));
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { timerFired(); });
}

// Reset here while the icon and tip members still exist: they are declared after the value script
// and would otherwise be destroyed before it.
ScriptButton::~ScriptButton() { m_valueScript.reset(); }

const String& ScriptButton::defaultScript() const {
    static const String text(
        L"function onClick()\n"
        L"{\n"
        L"    // Add your click handler code here.\n"
        L"    // This will be called each time the user clicks the button.\n"
        L"}\n");
    return text;
}

void ScriptButton::setScript(const String& text) {
    m_timerCallsStopped = false;
    if (text.isEmpty()) {
        m_valueScript.reset();
    } else if (m_valueScript) {
        m_valueScript->setScript(text);
    } else {
        m_valueScript = std::make_unique<ValueScript>(this, m_ownerView);
        // The global and the text are in place before the session is handed over, since a session
        // can start the script.
        m_valueScript->addViewGlobal(String(L"button"));
        m_valueScript->setScript(text);
        m_valueScript->setSession(m_session.get());
    }
    showState();
    scriptChanged();
}

// The returned reference is to a member that the next call overwrites, so a caller that needs the
// old text copies it.
const String& ScriptButton::script() const {
    m_scriptText = m_valueScript ? m_valueScript->script() : String();
    return m_scriptText;
}

jscript::Context* ScriptButton::scriptContext() const {
    return m_valueScript ? m_valueScript->context() : nullptr;
}

void ScriptButton::setScriptSession(ObjectModelSession* session) {
    if (session == m_session.get()) return;
    m_session = FollowedSession(session);
    if (m_valueScript) m_valueScript->setSession(session);
    showState();
}

String ScriptButton::scriptErrorText() const { return m_valueScript ? m_valueScript->errorText() : String(); }

void ScriptButton::setButtonIcon(const gui::wx::Icon& icon) {
    m_icon = icon;
    showState();
}

void ScriptButton::setButtonToolTip(const String& text) {
    m_toolTip = text;
    showState();
}

void ScriptButton::scriptError(const jscript::JSError& error) {
    postValueScriptError(error, static_cast<const IScriptable*>(this));
    showState();
}

void ScriptButton::userClicked() {
    if (!m_valueScript) return;
    // Later, once per click: the handler may close the page that holds the
    // button, or the button itself.
    ++m_clicksPending;
    postDelegate([self = GuardedPtr<GuardedObject>(static_cast<GuardedObject*>(this)), this] {
        if (!self) return;
        --m_clicksPending;
        // The script is looked up when the call runs, not at the click: one replaced in between
        // gets the call, and one removed gets none.
        if (m_valueScript) m_valueScript->callOptional(String(L"onClick"), {});
    });
}

void ScriptButton::timerFired() {
    if (!m_valueScript || m_timerCallsStopped) return;
    // A script without the handler is not asked again until it is set anew.
    if (!m_valueScript->callOptional(String(L"onTimer"), {})) m_timerCallsStopped = true;
}

// An error takes both places, icon and tip; the stored ones return once it is gone. The icon and a
// non-empty tip are set only when they differ from what is shown.
void ScriptButton::showState() {
    const String error = scriptErrorText();
    const gui::wx::Icon shown = error.isEmpty() ? m_icon : gui::wx::findThemedPng("warning.png");
    if (!(shown == icon())) setIcon(shown);
    const String tip = error.isEmpty() ? m_toolTip : error;
    if (tip.isEmpty())
        UnsetToolTip();
    else if (String(GetToolTipText()) != tip)
        SetToolTip(tip);
}

}  // namespace vorn
