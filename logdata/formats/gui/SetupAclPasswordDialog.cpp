/*
 * Decides whether a right on a protected log or set-up is already held and, if not, asks for a
 * password. requestRight() tests the access list first and builds the dialog on the stack when
 * that test fails. The dialog passes the typed text to the list's unlock(), and the grant travels
 * back through m_grant, which requestRight() reads after ShowModal(). The gate class forwards to
 * the same functions, so its callers and direct callers take one path.
 */
#include "logdata/formats/gui/SetupAclPasswordDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace yev {

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::tr;

namespace {

// Zeroes through a volatile pointer, because plain writes to a string about to be cleared could be
// optimised away. This has to precede clear(), which sets the size to 0 and would leave the loop
// nothing to do.
void wipe(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

}  // namespace

// The access list is kept by reference and has to outlive the dialog; the right is copied. The
// controls belong to the dialog as their wxWidgets parent, so nothing here deletes them.
SetupAclPasswordDialog::SetupAclPasswordDialog(wxWindow* parent, const SetupAclInterface& acl,
                                               const std::string& right, const String& message)
    : gw::Dialog(parent, tr("Password Required"), wxDEFAULT_DIALOG_STYLE, wxID_ANY, "SetupAclPasswordDialog"),
      m_acl(acl),
      m_right(right) {
    m_message = new gw::IconLabel(this, gw::findThemedPng(String("lock.png")),
                                  message.empty() ? tr("A password is required to access this file.") : message);
    auto* passwordLabel = new gw::Label(this, tr("Password"));
    // wxTE_PROCESS_ENTER brings Enter to the field itself; otherwise it would go to the default
    // button, which is disabled while the field is empty.
    m_passwordEdit = new gw::TextEdit(this, String(), wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    m_passwordEdit->setPasswordMode(true);
    m_error = new gw::IconLabel(this, gw::findThemedPng(String("error.png")), tr("Invalid password"));
    m_error->SetForegroundColour(*wxRED);
    // Hidden before Fit(), so the first size reserves no room for it; accept() enlarges the window
    // if needed.
    m_error->Hide();
    m_showPassword = new gw::CheckBox(this, tr("Show Password"));
    m_okButton = gw::createOkButton(this);
    m_cancelButton = gw::createCancelButton(this);
    m_okButton->SetDefault();

    m_passwordEdit->textChanged.connect([this](String) { updateOk(); }, this);
    // Enter submits even an empty field, which a group made for the empty
    // password accepts.
    m_passwordEdit->enterPressed.connect([this](String) { accept(); }, this);
    m_showPassword->toggled.connect([this](bool on) { m_passwordEdit->setPasswordMode(!on); }, this);

    const int gap = 5;
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_message, 0, wxEXPAND | wxBOTTOM, gap * 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(passwordLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_passwordEdit, 1, wxEXPAND);
    box->Add(row, 0, wxEXPAND | wxBOTTOM, gap);
    box->Add(m_error, 0, wxEXPAND | wxBOTTOM, gap);
    box->Add(m_showPassword, 0, wxEXPAND | wxBOTTOM, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_okButton, 0, wxRIGHT, gap);
    buttons->Add(m_cancelButton, 0);
    box->Add(buttons, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(box, 1, wxEXPAND | wxALL, gap * 2);
    SetSizer(outer);
    SetMinSize(gw::scaleSize(this, 320, 140));
    Fit();
    Centre(wxBOTH);
    m_passwordEdit->SetFocus();
    // No change signal has come for the initially empty field, so the button's state is set by
    // hand.
    updateOk();
}

SetupAclPasswordDialog::~SetupAclPasswordDialog() = default;

void SetupAclPasswordDialog::updateOk() { m_okButton->Enable(!m_passwordEdit->GetValue().empty()); }

void SetupAclPasswordDialog::accept() {
    const wxString typed = m_passwordEdit->GetValue();
    const wxScopedCharBuffer bytes = typed.utf8_str();
    std::string password(bytes.data(), bytes.length());
    m_grant = m_acl.unlock(password);
    wipe(password);
    m_passwordEdit->clearValue();
    m_passwordEdit->setCommittedText(String());
    // Matches OK to the emptied field without relying on the clearing to raise textChanged.
    updateOk();
    if (!m_grant.empty() && m_acl.grantHasRight(m_right, m_grant)) {
        addGrant(m_grant);
        gw::Dialog::accept();
        return;
    }
    // A group without the right counts as a wrong password.
    m_grant = SetupAclGrant();
    if (!m_error->IsShown()) {
        m_error->Show();
        // Grows the height but never shrinks it: with a fitting height of 160, a window 140 high
        // becomes 160 and one 200 high stays.
        const wxSize fitting = GetSizer()->ComputeFittingWindowSize(this);
        if (fitting.y > GetSize().y) SetSize(GetSize().x, fitting.y);
    }
    Layout();
    m_passwordEdit->SetFocus();
}

bool requestRight(const SetupAclInterface* acl, const std::string& right, const String& message) {
    if (!acl || acl->hasRight(right)) return true;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    SetupAclPasswordDialog dialog(top, *acl, right, message);
    return dialog.ShowModal() == wxID_OK && !dialog.grant().empty();
}

bool SetupAclAccessGate::isProtected(SetupAclInterface& acl) { return acl.isProtected(); }

bool SetupAclAccessGate::hasRight(SetupAclInterface& acl, const std::string& right) { return acl.hasRight(right); }

bool SetupAclAccessGate::requestRight(SetupAclInterface& acl, const std::string& right, const String& prompt) {
    // The qualifier is needed: inside the class the plain name finds the member, which takes a
    // reference, not a pointer.
    return yev::requestRight(&acl, right, prompt);
}

void installSetupAclAccessGate() {
    // The gate is installed by address, so it has to outlive this call; calling again installs the
    // same object.
    static SetupAclAccessGate gate;
    setLogAccessGate(&gate);
}

}  // namespace yev
