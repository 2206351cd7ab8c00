/*
 * Keeps a running list of failed ECU transfers in a single tool window. The constructor builds the
 * controls and enters the window in g_commsFailureWindow, through which instance() and existing()
 * find it. addFailure() appends to the string model, which the grid displays, and may show the
 * window. Closing goes through onClose(), which either hides the window or gives up the pointer
 * and lets wx destroy it.
 */
#include "app/gui/mediator/CommsFailureDialog.h"

#include "app/base/session/CommsFailureText.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/statline.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

// Does not own the window, which wx deletes. Set at the end of the constructor, cleared by a
// forced close or the destructor.
CommsFailureDialog* g_commsFailureWindow = nullptr;

void assignFailureHelp(const char* id, wxWindow* window) {
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure(id), window);
}

}  // namespace

CommsFailureDialog::CommsFailureDialog(wxWindow* parent)
    : gw::Frame(parent, tr("Comms Failures"), wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      m_messages(std::make_unique<Messages>()) {
    SetName("CommsFailureDialog");
    auto* panel = new gw::Panel(this);
    m_warningLabel = new gw::IconLabel(panel, gw::findThemedPng(String("warning.48x48.png")),
                                       tr("Errors were encountered communicating with the ECU"));
    m_messagesList = new gw::ModelGridAuto(panel, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    // The grid gets a bare pointer while m_messages keeps ownership, so the destructor has to
    // detach it.
    m_messagesList->setModel(m_messages.get());
    m_dontShowAgainCheck = new gw::CheckBox(panel, tr("Don't show again"));
    m_verifyButton = new gw::Button(panel, tr("Verify ECU"));
    m_clearButton = new gw::Button(panel, tr("Clear Messages"));
    m_okButton = gw::createOkButton(panel);
    auto* divider = new wxStaticLine(panel);

    assignFailureHelp("CommsFailureDialog/warningLabel", m_warningLabel);
    assignFailureHelp("CommsFailureDialog/verifyButton", m_verifyButton);
    assignFailureHelp("CommsFailureDialog/clearButton", m_clearButton);
    assignFailureHelp("CommsFailureDialog/messagesList", m_messagesList);
    assignFailureHelp("CommsFailureDialog/dontShowAgainCheck", m_dontShowAgainCheck);
    assignFailureHelp("CommsFailureDialog/okButton", m_okButton);

    const int gap = 5;
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_warningLabel, 0, wxEXPAND);
    box->AddSpacer(gap);
    box->Add(m_messagesList, 1, wxEXPAND);
    box->AddSpacer(gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_verifyButton, 0);
    buttons->AddSpacer(gap);
    buttons->Add(m_clearButton, 0);
    box->Add(buttons, 0, wxEXPAND);
    box->AddSpacer(gap);
    box->Add(divider, 0, wxEXPAND);
    box->AddSpacer(gap);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_dontShowAgainCheck, 0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer(1);
    bottom->Add(m_okButton, 0);
    box->Add(bottom, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(box, 1, wxEXPAND | wxALL, gap);
    panel->SetSizer(outer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);

    SetSize(gw::scaleSize(this, 500, 500));
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &CommsFailureDialog::onClose, this);
    // Close(false) sends a close event that can be vetoed, so OK ends in the hiding branch of
    // onClose().
    m_okButton->clicked.connect([this] { Close(false); }, this);
    m_clearButton->clicked.connect([this] { m_messages->clear(); }, this);
    // m_verify is read at the click, so the handler may be set or replaced after construction;
    // without one the click does nothing.
    m_verifyButton->clicked.connect(
        [this] {
            if (m_verify) m_verify();
        },
        this);
    g_commsFailureWindow = this;
}

CommsFailureDialog::~CommsFailureDialog() {
    // The child windows are destroyed by the base class, after m_messages is gone, so the grid
    // must drop the model here.
    if (m_messagesList) m_messagesList->setModel(nullptr);
    // After a forced close the pointer may already name a newer window, which this one must not
    // clear.
    if (g_commsFailureWindow == this) g_commsFailureWindow = nullptr;
}

CommsFailureDialog* CommsFailureDialog::instance() {
    // The result of new is not stored because the constructor sets g_commsFailureWindow itself.
    if (!g_commsFailureWindow) new CommsFailureDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    return g_commsFailureWindow;
}

CommsFailureDialog* CommsFailureDialog::existing() { return g_commsFailureWindow; }

void CommsFailureDialog::onClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        // The user only hides the list: it stays for the rest of the run.
        event.Veto();
        Hide();
        return;
    }
    // Gone at once: a failure reported during the shutdown makes a new one.
    if (g_commsFailureWindow == this) g_commsFailureWindow = nullptr;
    // Skipping passes the event to the default wx handler, which destroys the window.
    event.Skip();
}

void CommsFailureDialog::addFailure(const vorncom::CommsMessage& record, const vorncom::Vyn* definition) {
    // Inserting at count() appends. The line is kept even when the box is ticked; the tick only
    // stops the window from being shown.
    m_messages->insert(m_messages->count(), commsFailureLine(record, definition));
    if (!m_dontShowAgainCheck->GetValue()) Show();
}
