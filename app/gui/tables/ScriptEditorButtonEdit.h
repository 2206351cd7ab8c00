#pragma once
// The in-place editor of a script held by a scriptable object (a channel
// row's "f(x)" cell): a read-only field showing a summary of the script and
// a "..." button that opens the object's script editor window. The window
// lives on its own and writes the object itself; the in-place edit ends
// when it opens.
//
// GUI thread only.

#include "app/base/scripting/Scriptable.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/ButtonEdit.h"

#include <functional>

class ScriptEditorButtonEdit : public vorn::gui::wx::ButtonEdit {
public:
    // The owner guards the target: once it is gone the button opens
    // nothing.
    ScriptEditorButtonEdit(wxWindow* parent, vorn::IScriptable* target, vorn::GuardedObject* owner,
                           const vorn::String& title, long style = 0);

    // Opens the target's editor window; false when the target is gone or
    // the program has no editor.
    bool openEditor();
    // How the field shows the script (without one: its summary); shows it
    // again at once.
    void setTextRule(std::function<vorn::String(const vorn::String&)> rule);
    // Shows the target's script again.
    void showText();
    const vorn::String& title() const { return m_title; }

    // The in-place edit is over (cancelled: nothing was opened).
    vorn::Signal<bool> finished;

private:
    vorn::IScriptable* m_target;
    vorn::GuardedPtr<vorn::GuardedObject> m_owner;
    vorn::String m_title;
    std::function<vorn::String(const vorn::String&)> m_textRule;
};
