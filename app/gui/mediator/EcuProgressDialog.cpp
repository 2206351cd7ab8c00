#include "app/gui/mediator/EcuProgressDialog.h"

#include "app/base/core/StatusMessages.h"
#include "app/gui/mediator/EcuBaudRate.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/operations/EcuTransaction.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Label.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

EcuProgressDialog::EcuProgressDialog(wxWindow* parent, const String& title, const TransactionPtr& transaction)
    : gw::ProgressDialog(parent, title, gw::LogText, wxID_ANY, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, gw::Icon()) {
    if (transaction.isAlive()) {
        m_control = vorn::RefCountedGuardedPtr<vorncom::EcuTxnControl>(new vorncom::EcuTxnControl);
        transaction->setControl(m_control);
        // Reaches every transaction that shares the control, the ones
        // chained later included.
        aborted.connect(
            [control = vorn::GuardedPtr<vorncom::EcuTxnControl>(m_control.get())] {
                if (vorncom::EcuTxnControl* c = control.get()) c->abortAll();
            },
            this);
    }
    // Room for a status line that wraps once.
    gw::Label* status = detail();
    wxMemoryDC dc;
    dc.SetFont(status->GetFont());
    status->SetMinSize(wxSize(wxDefaultCoord, int(dc.GetCharHeight() * 2.2)));
    // The taller status line raises what the window needs at least. A
    // minimum below that lets a resize to it (a window manager makes one as
    // the dialog appears) squeeze the log under its scroll bars' own height,
    // and GTK then sizes a scroll bar negative.
    wxSize least = GetSizer()->ComputeFittingWindowSize(this);
    least.IncTo(GetMinSize());
    SetMinSize(least);
    Layout();
    SetSize(gw::scaleSize(this, 600, 600));
    Centre(wxBOTH);
}

EcuProgressDialog::~EcuProgressDialog() = default;

EcuProgressDialog* EcuProgressDialog::create(const String& firstLine, const TransactionPtr& transaction,
                                             const vorncom::EcuCommsSignals& signals, wxWindow* parent) {
    if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
    const String title = transaction.isAlive() ? transaction->title : String();
    auto* dialog = new EcuProgressDialog(parent, title, transaction);
    try {
        dialog->connectSignals(signals);
        dialog->addMessage(firstLine, 0, false);
        if (vorncom::EcuTransaction* t = transaction.get())
            dialog->aborted.connect([t] { t->abort(); }, t);
    } catch (...) {  // rethrown once the half-made window is gone
        dialog->Destroy();
        throw;
    }
    return dialog;
}

void EcuProgressDialog::connectSignals(const vorncom::EcuCommsSignals& signals) {
    signals.progress->connect([this](double fraction, int) { setProgress(fraction); }, this);
    signals.finished->connect([this](vorncom::EcuError code, int) { onFinished(code); }, this);
    signals.message->connect(
        [this](const String& text, vorncom::CommsMsgLevel level, int) { onMessage(text, level); }, this);
    signals.guiMessage->connect(
        [this](const String& text, vorncom::CommsMsgGui kind, int) { onGuiMessage(text, kind); }, this);
}

void EcuProgressDialog::setMediator(EcuMediator* mediator) { m_mediator = mediator; }

void EcuProgressDialog::onGuiMessage(const String&, vorncom::CommsMsgGui kind) {
    if (kind == 0) addBaudRateControls();
}

void EcuProgressDialog::addBaudRateControls() {
    if (m_baudRateControls) return;
    wxWindowUpdateLocker frozen(this);
    m_baudRateControls = new EcuBaudRateControls(this, m_mediator.get());
    GetSizer()->Add(m_baudRateControls, 0, wxEXPAND);
    const wxSize before = GetSize();
    GetSizer()->SetSizeHints(this);
    Layout();
    if (GetSize().x < before.x) SetSize(before.x, GetSize().y);
}

gw::Button* EcuProgressDialog::addChangeConnectionButton() {
    if (m_changeConnectionButton) return m_changeConnectionButton;
    m_changeConnectionButton = new gw::Button(this, tr("Change Connection..."));
    buttonSizer()->Insert(0, m_changeConnectionButton, 0, wxEXPAND);
    Layout();
    return m_changeConnectionButton;
}

void EcuProgressDialog::onMessage(const String& text, vorncom::CommsMsgLevel level) {
    if (level != vorncom::MsgStatus) m_lastCommsError = 0;
    switch (level) {
    case vorncom::MsgStatus:
        detail()->SetLabel(text);
        break;
    case vorncom::MsgWarning:
        m_hadWarnings = true;
        appendStyledText(text, level2Style());
        break;
    case vorncom::MsgError:
        m_hadErrors = true;
        appendStyledText(text, level1Style());
        break;
    default:
        addMessage(text, 0, false);
        break;
    }
}

void EcuProgressDialog::onCommsError(vorncom::EcuError error) {
    if (isFinished() || error == m_lastCommsError) return;
    const std::optional<StatusMessage> message = commsErrorMessage(int(error));
    if (!message) return;
    onMessage(message->text, vorncom::CommsMsgLevel(message->level));
    m_lastCommsError = error;
}

void EcuProgressDialog::onFinished(vorncom::EcuError code) {
    if (code != 0) {
        finish();
        detail()->SetLabel(String(tr("Error: %1")).arg(vorncom::ecuErrorText(code)));
        // An abort shows its result only for an instant.
        if (code & vorncom::ecu_error::kAborted) endAtOnce(wxID_ABORT);
        return;
    }
    if (m_hadErrors) {
        finish();
        detail()->SetLabel(tr("Succeeded (with errors - see log)"));
    } else if (m_hadWarnings) {
        finish();
        detail()->SetLabel(tr("Succeeded (with warnings - see log)"));
    } else {
        endAtOnce(wxID_OK);
    }
}

void EcuProgressDialog::endAtOnce(int code) {
    if (IsModal())
        endDialog(code);
    else if (IsShown())
        Close(false);
    else
        m_earlyEnd = code;
}

int EcuProgressDialog::ShowModal() {
    if (m_earlyEnd != 0) {
        const int code = m_earlyEnd;
        m_earlyEnd = 0;
        return code;
    }
    return gw::ProgressDialog::ShowModal();
}

bool EcuProgressDialog::Show(bool show) {
    if (show && m_earlyEnd != 0) {
        m_earlyEnd = 0;
        if (destroyOnClose()) Destroy();
        return false;
    }
    return gw::ProgressDialog::Show(show);
}
