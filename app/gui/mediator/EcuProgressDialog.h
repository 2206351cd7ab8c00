#pragma once
// The progress dialog of one ECU transaction: the transaction's title as
// window title, the lines it posts in the log, its status lines on the
// status label, its progress on the bar. Abort reaches the transaction and
// every one chained to it through the control the dialog hands over. When
// the transaction ends the dialog shows the result and waits for OK, or
// closes at once after a clean success or an abort. GUI thread only.

#include "ecu/comms/requests/EcuCommsSignals.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/shell/ProgressDialog.h"

namespace vorncom {
class EcuTransaction;
class EcuTxnControl;
}  // namespace vorncom
namespace vorn::gui::wx {
class Button;
}
class EcuBaudRateControls;
class EcuMediator;

class EcuProgressDialog : public vorn::gui::wx::ProgressDialog {
public:
    using TransactionPtr = vorn::RefCountedGuardedPtr<vorncom::EcuTransaction>;

    EcuProgressDialog(wxWindow* parent, const vorn::String& title, const TransactionPtr& transaction);
    ~EcuProgressDialog() override;

    // The dialog of the transaction, unshown, following the signals record,
    // with the first line in its log; Abort asks the transaction to abort.
    // A null parent: the application's top window.
    static EcuProgressDialog* create(const vorn::String& firstLine, const TransactionPtr& transaction,
                                     const vorncom::EcuCommsSignals& signals, wxWindow* parent = nullptr);
    // Progress, messages and the end of the record reach the dialog while
    // it lives.
    void connectSignals(const vorncom::EcuCommsSignals& signals);

    void onFinished(vorncom::EcuError code);
    void onMessage(const vorn::String& text, vorncom::CommsMsgLevel level);
    // A comms error met while the work runs, logged as the status messages
    // show it (a time-out a warning, others errors), once for a row of the
    // same error; nothing once the work has ended.
    void onCommsError(vorncom::EcuError error);
    // Kind 0 asks for the baud-rate controls; the text and other kinds are
    // not shown.
    void onGuiMessage(const vorn::String& text, vorncom::CommsMsgGui kind);

    // Once: the baud-rate controls below the log, acting on the mediator
    // set with setMediator. The dialog never gets narrower for them.
    void addBaudRateControls();
    EcuBaudRateControls* baudRateControls() const { return m_baudRateControls; }
    // "Change Connection..." at the left of the button row, made once; the
    // caller connects its click.
    vorn::gui::wx::Button* addChangeConnectionButton();
    vorn::gui::wx::Button* changeConnectionButton() const { return m_changeConnectionButton; }
    void setMediator(EcuMediator* mediator);

    // An end that came before the dialog was shown is the end of its first
    // showing.
    int ShowModal() override;
    bool Show(bool show = true) override;

    const vorn::RefCountedGuardedPtr<vorncom::EcuTxnControl>& control() const { return m_control; }
    bool hadErrors() const { return m_hadErrors; }
    bool hadWarnings() const { return m_hadWarnings; }
    // While set the dialog stays open when the comms report the disconnect.
    bool keepOpenOnDisconnect() const { return m_keepOpenOnDisconnect; }
    void setKeepOpenOnDisconnect(bool keep) { m_keepOpenOnDisconnect = keep; }

private:
    // Ends the dialog as the transaction's end asks: a modal showing with
    // the code, a modeless one closed as by the user.
    void endAtOnce(int code);

    EcuBaudRateControls* m_baudRateControls = nullptr;
    vorn::gui::wx::Button* m_changeConnectionButton = nullptr;
    vorn::GuardedPtr<EcuMediator> m_mediator;
    vorn::RefCountedGuardedPtr<vorncom::EcuTxnControl> m_control;
    bool m_hadErrors = false;
    bool m_hadWarnings = false;
    bool m_keepOpenOnDisconnect = true;
    // The comms error logged last, until another line is logged; 0 for none.
    vorncom::EcuError m_lastCommsError = 0;
    // The code a dialog that ended before it was shown ends its showing
    // with; 0 for none.
    int m_earlyEnd = 0;
};
