#pragma once
// A framework push button with a click script of its own. The script may
// define "onClick()", run once for each click of the user after the click's
// event has been handled (posted, so that it may close the button's page),
// and "onTimer()", run on the button's timer events until a call finds it
// missing. It sees "window", "view" and "button" (the owner view), "app",
// "ecu", "vyn" and "def". ValueScript compiles and runs it once the button has a
// session with an ECU; a script set while a file whose scripts may not run
// is read is kept as text and runs nothing. While the script has an error
// the button shows "warning.png" and the error as its tip. GUI thread only.

#include "app/base/controls/ValueScript.h"
#include "app/base/scripting/Scriptable.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Icon.h"

#include <memory>

class ObjectModelSession;

namespace vorn {

class ScriptButton : public gui::wx::Button, public IScriptable, public IValueScript {
public:
    // ownerView: the view that made the button, the script's "view".
    ScriptButton(wxWindow* parent, const wxString& label, GuardedObject* ownerView);
    ~ScriptButton() override;

    // ---- IScriptable ----
    // An empty text drops the value script; scriptChanged follows either way.
    void setScript(const String& text) override;
    const String& script() const override;
    const String& defaultScript() const override;
    String title() const override { return m_title; }
    jscript::Context* scriptContext() const override;

    // The script editor's caption; nothing shown changes.
    void setScriptTitle(const String& title) { m_title = title; }
    // The session whose ECU the script reads and writes; kept for a script
    // set later, and followed: null once it is gone.
    void setScriptSession(ObjectModelSession* session);
    ObjectModelSession* scriptSession() const { return m_session.get(); }
    bool hasValueScript() const { return m_valueScript != nullptr; }
    ValueScript* valueScript() const { return m_valueScript.get(); }
    // Why the script does not run (it failed to compile or to run); empty
    // while it has no error.
    String scriptErrorText() const;

    // The picture shown while the script has no error.
    void setButtonIcon(const gui::wx::Icon& icon);
    const gui::wx::Icon& buttonIcon() const { return m_icon; }
    // The tip shown while the script has no error.
    void setButtonToolTip(const String& text);

    // ---- IValueScript ----
    jscript::ScriptValue valueForScript() const override { return jscript::ScriptValue::undefined(); }
    void takeScriptValue(const jscript::ScriptValue&) override {}
    void scriptLoaded() override { showState(); }
    void scriptUnloaded() override {}
    void scriptError(const jscript::JSError& error) override;

    // Clicks whose "onClick" call is still queued.
    int clicksPending() const { return m_clicksPending; }

private:
    void userClicked();
    void timerFired();
    // The picture and the tip for the script's state.
    void showState();

    GuardedObject* m_ownerView;
    FollowedSession m_session;
    std::unique_ptr<ValueScript> m_valueScript;
    String m_title;
    gui::wx::Icon m_icon;
    String m_toolTip;
    int m_clicksPending = 0;
    bool m_timerCallsStopped = false;
    // What script() hands out.
    mutable String m_scriptText;
};

}  // namespace vorn
