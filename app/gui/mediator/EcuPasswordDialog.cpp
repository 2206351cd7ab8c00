#include "app/gui/mediator/EcuPasswordDialog.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/sizer.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

EcuPasswordDialog::EcuPasswordDialog(wxWindow* parent, const String& title, int mode, vorncom::Ecu* ecu)
    : gw::Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY, "EcuPasswordDialog"),
      m_mode(mode),
      m_ecu(ecu) {
    if (mode != Unlock && mode != Set) throw vorn::Exception(String("EcuPasswordDialog: Invalid mode"));
    const bool set = mode == Set;
    m_message = new gw::IconLabel(this, gw::findThemedPng(String("lock.48x48.png")),
                                  set ? tr("Enter a new password for this ECU.")
                                      : tr("The ECU is secured.\n\nEnter the password to unlock the ECU."));
    if (set)
        m_warning = new gw::IconLabel(this, gw::findThemedPng(String("warning.png")),
                                      tr("Always back up your calibration to the PC before setting a password.\n"
                                         "If the password is lost, the calibration cannot be recovered from the ECU."));
    m_passwordLabel = new gw::Label(this, tr("Password"));
    m_passwordEdit = new gw::TextEdit(this, String(), wxTE_PASSWORD);
    m_passwordEdit->setPasswordMode(true);
    m_passwordEdit->SetMaxLength(kMaxLength);
    if (set) {
        m_confirmLabel = new gw::Label(this, tr("Confirm Password"));
        m_confirmEdit = new gw::TextEdit(this, String(), wxTE_PASSWORD);
        m_confirmEdit->setPasswordMode(true);
        m_confirmEdit->SetMaxLength(kMaxLength);
        m_mismatch = new gw::IconLabel(this, gw::findThemedPng(String("error.png")), tr("Passwords do not match."));
        m_mismatch->SetForegroundColour(*wxRED);
        m_mismatch->Hide();
    }
    m_defaultCheck = new gw::CheckBox(this, tr("Set as Default Password"));
    m_defaultCheck->SetToolTip(tr("Default password is stored on this PC and will be attempted for any "
                                  "connections to secured ECUs."));
    if (!set) {
        m_clearButton = new gw::Button(this, tr("Clear Calibration"));
        m_channelsButton = new gw::Button(this, tr("View Channels Only"));
    }
    m_okButton = gw::createOkButton(this);
    m_cancelButton = gw::createCancelButton(this);

    m_passwordEdit->textChanged.connect([this](String) { checkMatch(); }, this);
    m_passwordEdit->enterPressed.connect(
        [this](String) {
            if (m_confirmEdit)
                m_confirmEdit->SetFocus();
            else
                accept();
        },
        this);
    if (m_confirmEdit) {
        m_confirmEdit->textChanged.connect([this](String) { checkMatch(); }, this);
        m_confirmEdit->enterPressed.connect([this](String) { accept(); }, this);
    }
    if (m_clearButton) m_clearButton->clicked.connect([this] { endWith(ClearCalibration); }, this);
    if (m_channelsButton) m_channelsButton->clicked.connect([this] { endWith(ViewChannelsOnly); }, this);

    const int gap = 5;
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_message, 0, wxEXPAND | wxBOTTOM, gap * 2);
    auto* fields = new wxFlexGridSizer(2, gap, gap);
    fields->AddGrowableCol(1);
    fields->Add(m_passwordLabel, 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_passwordEdit, 1, wxEXPAND);
    if (m_confirmEdit) {
        fields->Add(m_confirmLabel, 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(m_confirmEdit, 1, wxEXPAND);
    }
    box->Add(fields, 0, wxEXPAND | wxBOTTOM, gap);
    if (m_mismatch) box->Add(m_mismatch, 0, wxEXPAND | wxBOTTOM, gap);
    box->Add(m_defaultCheck, 0, wxEXPAND | wxBOTTOM, gap);
    if (m_warning) box->Add(m_warning, 0, wxEXPAND | wxBOTTOM, gap);
    if (m_clearButton) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(m_clearButton, 1, wxRIGHT, gap);
        row->Add(m_channelsButton, 1);
        box->Add(row, 0, wxEXPAND | wxBOTTOM, gap);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_okButton, 0, wxRIGHT, gap);
    buttons->Add(m_cancelButton, 0);
    box->Add(buttons, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(box, 1, wxEXPAND | wxALL, gap * 2);
    SetSizer(outer);
    Fit();
    SetSize(wxSize(gw::scaleSize(this, 300, 0).x, GetSize().y));
    Centre(wxBOTH);
    m_passwordEdit->SetFocus();
    checkMatch();
}

EcuPasswordDialog::~EcuPasswordDialog() = default;

String EcuPasswordDialog::password() const { return m_passwordEdit->text(); }

bool EcuPasswordDialog::setAsDefault() const { return m_defaultCheck->GetValue(); }

bool EcuPasswordDialog::passwordsMatch() const {
    return !m_confirmEdit || m_passwordEdit->text() == m_confirmEdit->text();
}

void EcuPasswordDialog::checkMatch() {
    const bool match = passwordsMatch();
    if (m_mismatch && m_mismatch->IsShown() == match) {
        m_mismatch->Show(!match);
        // The message takes a line of its own: the dialog grows for it.
        const int height = GetSizer()->ComputeFittingWindowSize(this).y;
        if (height > GetSize().y) SetSize(GetSize().x, height);
        Layout();
    }
    m_okButton->Enable(match);
}

void EcuPasswordDialog::accept() {
    if (password().empty() || !passwordsMatch()) return;
    m_result = PasswordEntered;
    gw::Dialog::accept();
}

void EcuPasswordDialog::reject() {
    m_result = Cancelled;
    gw::Dialog::reject();
}

void EcuPasswordDialog::endWith(int result) {
    m_result = result;
    gw::Dialog::accept();
}
