#pragma once
// The in-place editor of a script held by a scriptable object (a channel
// row's "f(x)" cell): a read-only field showing the script's first line and
// a "..." button that opens the script in a code editor in a modal dialog.
// OK stores the edited text in the object (an empty text removes the
// script); Cancel leaves it as it was. Running scripts is not this
// editor's business.
//
// GUI thread only.

#include "app/editors/tables/base/ParameterHandler.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/ButtonEdit.h"

#include <wx/dialog.h>

#include <functional>

namespace vorn::gui::wx {
class CodeEditor;
}

// The modal dialog behind the button: a code editor over the text, OK and
// Cancel.
class ScriptEditDialog : public wxDialog {
public:
    ScriptEditDialog(wxWindow* parent, const vorn::String& title, const vorn::String& text);

    vorn::String text() const;
    vorn::gui::wx::CodeEditor* editor() const { return m_editor; }

private:
    vorn::gui::wx::CodeEditor* m_editor = nullptr;
};

class ScriptEditorButtonEdit : public vorn::gui::wx::ButtonEdit {
public:
    // The owner guards the target: once it is gone the editor writes
    // nothing.
    ScriptEditorButtonEdit(wxWindow* parent, IScriptable* target, vorn::GuardedObject* owner,
                           const vorn::String& title, long style = 0);

    // Runs the dialog; true when OK stored a text.
    bool openEditor();
    // How the field shows the script (without one: its first line); shows
    // it again at once.
    void setTextRule(std::function<vorn::String(const vorn::String&)> rule);
    // Shows the target's script again.
    void showText();
    const vorn::String& title() const { return m_title; }

    // The user confirmed or cancelled the dialog.
    vorn::Signal<bool> finished;

private:
    IScriptable* m_target;
    vorn::GuardedPtr<vorn::GuardedObject> m_owner;
    vorn::String m_title;
    std::function<vorn::String(const vorn::String&)> m_textRule;
};
