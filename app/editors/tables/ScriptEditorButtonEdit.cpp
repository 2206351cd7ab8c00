/*
 * Shows a script in a read-only field and edits it in a modal dialog. The button runs openEditor,
 * which copies the target's script into the dialog, stores the result on OK, refreshes the field
 * through showText and then emits finished. The target is a raw pointer, valid only while m_owner
 * is alive, so m_owner is tested before the target is used.
 */
#include "app/editors/tables/ScriptEditorButtonEdit.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/button.h>
#include <wx/sizer.h>

using vorn::String;

ScriptEditDialog::ScriptEditDialog(wxWindow* parent, const String& title, const String& text)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetName(wxT("ScriptEditDialog"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_editor = new vorn::gui::wx::CodeEditor(this);
    m_editor->SetText(text);
    m_editor->SetMinSize(FromDIP(wxSize(480, 300)));
    column->Add(m_editor, 1, wxEXPAND | wxALL, FromDIP(5));
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, vorn::tr("&Ok")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, vorn::tr("&Cancel")));
    buttons->Realize();
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(5));
    SetSizerAndFit(column);
}

String ScriptEditDialog::text() const { return String(m_editor->GetText()); }

ScriptEditorButtonEdit::ScriptEditorButtonEdit(wxWindow* parent, IScriptable* target, vorn::GuardedObject* owner,
                                               const String& title, long style)
    : ButtonEdit(parent, String(), wxT("..."), style), m_target(target), m_owner(owner), m_title(title) {
    SetName(wxT("ScriptEditorButtonEdit"));
    textField()->SetEditable(false);
    showText();
    // The handler holds a guarded pointer, so a click delivered after this control is gone does
    // nothing.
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
    String text = m_owner ? m_target->scriptText() : String();
    if (m_textRule) {
        // A rule receives the whole script, line breaks included; the cut to the first line
        // applies only without one.
        textField()->setText(m_textRule(text));
        return;
    }
    // "a\r\nb" is cut at the line feed to "a\r", and the carriage return is then removed, leaving
    // "a".
    const int end = text.Find(L'\n');
    if (end != wxNOT_FOUND) text = String(text.Left(size_t(end)));
    text.Replace(wxT("\r"), wxEmptyString);
    textField()->setText(text);
}

bool ScriptEditorButtonEdit::openEditor() {
    if (!m_owner) return false;
    vorn::GuardedPtr<ScriptEditorButtonEdit> self(this);
    ScriptEditDialog dialog(this, m_title, m_target->scriptText());
    const bool accepted = dialog.ShowModal() == wxID_OK;
    // ShowModal runs its own event loop, in which this control can be destroyed; no member may be
    // touched after that.
    if (!self) return false;
    // The owner can also go away while the dialog is open, so the test at the top does not cover
    // this write.
    if (accepted && m_owner) {
        m_target->setScript(dialog.text());
        showText();
    }
    // The signal carries true for a cancelled dialog, the opposite sense of the return value.
    finished(!accepted);
    return accepted && m_owner;
}
