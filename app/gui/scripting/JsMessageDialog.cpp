/*
 * Collects printed script text in a read-only field of a single window. print() finds the window
 * through a weak reference or makes it, appends the text and shows it; the constructor registers
 * the window and the destructor takes it out again.
 */
#include "app/gui/scripting/JsMessageDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/app.h>
#include <wx/weakref.h>

namespace {

constexpr const char* kGeometryKey = "JsMessageDialog/geometry";

// Reads as null once the window is destroyed, for instance together with its parent, so print()
// never writes to a dead window.
wxWeakRef<JsMessageDialog>& current() {
    static wxWeakRef<JsMessageDialog> window;
    return window;
}

}  // namespace

JsMessageDialog::JsMessageDialog(wxWindow* parent)
    : CustomDialog(parent, vorn::tr("Script"), wxString()) {
    SetWindowStyleFlag(wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    setContentOrientation(wxVERTICAL);
    m_edit = new vorn::gui::wx::RichTextEdit(this, wxString(), wxTE_MULTILINE | wxTE_READONLY);
    m_edit->SetName(wxT("edit"));
    m_edit->SetMinSize(wxSize(360, 200));
    addWindow(m_edit, 1, wxEXPAND | wxALL, 5);
    vorn::gui::wx::CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.label = vorn::tr("&Ok");
    ok.flags = vorn::gui::wx::CustomDialogButton::Default;
    ok.alignment = wxALIGN_RIGHT;
    vorn::gui::wx::Button* button = addButton(ok);
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("JsMessageDialog/edit"), m_edit);
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("JsMessageDialog/okButton"), static_cast<wxWindow*>(button));
    setFitOnShow(false);
    // Closing only hides the window, which keeps the text for the next print.
    setDestroyOnClose(false);
    Fit();
    setGeometryKey(vorn::String(kGeometryKey));
    current() = this;
}

JsMessageDialog::~JsMessageDialog() {
    if (current().get() == this) current() = nullptr;
}

JsMessageDialog* JsMessageDialog::instance() { return current().get(); }

void JsMessageDialog::print(const vorn::String& text) {
    JsMessageDialog* window = current().get();
    if (!window) window = new JsMessageDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    // The line break comes first: printing "a" and then "b" into a new window gives an empty line,
    // "a" and "b".
    window->m_edit->AppendText(wxString(wxT("\n")) + text);
    window->Show(true);
}
