/*
 * Shows a script as read-only text beside a button that opens its editor. m_target is a plain
 * pointer, so showText() and openEditor() test m_owner before they use it.
 */
#include "app/gui/tables/ScriptEditorButtonEdit.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"

using vorn::String;

ScriptEditorButtonEdit::ScriptEditorButtonEdit(wxWindow* parent, vorn::IScriptable* target,
                                               vorn::GuardedObject* owner, const String& title, long style)
    : ButtonEdit(parent, String(), wxT("..."), style), m_target(target), m_owner(owner), m_title(title) {
    SetName(wxT("ScriptEditorButtonEdit"));
    textField()->SetEditable(false);
    showText();
    button()->SetMinSize(wxSize(FromDIP(18), button()->GetMinSize().GetHeight()));
    // The guarded pointer, not this, is captured, so a click delivered after the control is gone
    // does nothing.
    vorn::GuardedPtr<ScriptEditorButtonEdit> self(this);
    button()->clicked.connect([self] {
        if (self) self->openEditor();
    });
}

void ScriptEditorButtonEdit::setTextRule(std::function<String(const String&)> rule) {
    m_textRule = std::move(rule);
    showText();
}

void ScriptEditorButtonEdit::showText() {
    const String text = m_owner ? m_target->script() : String();
    textField()->setText(m_textRule ? m_textRule(text) : vorn::scriptSummary(text));
}

bool ScriptEditorButtonEdit::openEditor() {
    const bool opened = m_owner && vorn::openScriptEditor(*m_target);
    // The signal carries "cancelled", hence the negation: true means no editor opened.
    finished(!opened);
    return opened;
}
