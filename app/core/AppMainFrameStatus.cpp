// What the main frame's status bar shows and does (the ECU's panes, the
// freeze, the coarse edit, the auto-store, PC logging), and the hand-offs
// that reach the GUI thread from other threads: status messages and the
// opening of a definition.

#include "app/base/core/PcLoggingServices.h"
#include "app/base/session/Session.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/install/EcuInfo.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/MessageDelegate.h"

#include <wx/statusbr.h>
#include <wx/thread.h>

#include <memory>

using namespace vorn;

// ---- status bar -------------------------------------------------------------------

void AppMainFrame::showProgress(double fraction) {
    if (m_statusBar) m_statusBar->progress(fraction);
}

// Passes one raw status word on to three receivers. The action and the session get it wrapped as
// CommsStatus, the information panel gets the bare number, and a window not yet created is skipped
// because ecuInfoDialog() is then null.
void AppMainFrame::commsStatusChanged(uint32_t status) {
    // Disconnect only means something while a connection is there.
    if (m_actions) m_actions->disconnect.setEnabled(vorncom::CommsStatus{status}.isConnected());
    if (m_session) m_session->commsStatusChanged(vorncom::CommsStatus{status});
    if (qvcore::EcuInfoDialog* info = ecuInfoDialog()) info->panel()->commsStatusChanged(status);
}

// Only state 1 counts as an error. Any other state, or no mediator at all, reads as no error.
bool AppMainFrame::eeChecksumError() const { return m_ecuMediator && m_ecuMediator->checksumErrorState() == 1; }

bool AppMainFrame::freezeOn() const {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    return ecu && ecu->calibration().get() && ecu->freeze;
}

// Without a calibration freezeOn() is false, so this asks for true and setFreeze() turns it down.
void AppMainFrame::toggleFreeze() { setFreeze(!freezeOn()); }

void AppMainFrame::setFreeze(bool on) {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    // Nothing to freeze without a calibration.
    if (!ecu || !ecu->calibration().get() || ecu->freeze == on) {
        // The request changed nothing, but the menu item may already show it. The item goes back
        // to the real state: checked with no calibration loaded, it is unchecked again.
        if (m_actions && m_actions->toggleFreeze.isChecked() != freezeOn())
            m_actions->toggleFreeze.setChecked(freezeOn());
        return;
    }
    // The flag is set before the item and the listeners hear of it, so whoever asks freezeOn()
    // from there gets the new value. A handler that calls setFreeze(on) again stops at the
    // equality test above.
    ecu->freeze = on;
    if (m_actions && m_actions->toggleFreeze.isChecked() != on) m_actions->toggleFreeze.setChecked(on);
    freezeChanged();
}

String AppMainFrame::freezeShortcutText() const {
    if (!m_actions) return String();
    return m_actions->toggleFreeze.acceleratorText();
}

void AppMainFrame::toggleCoarseEdit() {
    m_coarseEdit = !m_coarseEdit;
    coarseEditChanged();
}

// Three answers: -1 when there is no mediator or it offers no auto-store, otherwise 0 for off and
// 1 for on. A caller must not read the result as a plain bool, since -1 would count as on.
int AppMainFrame::autoStoreState() const {
    if (!m_ecuMediator || !m_ecuMediator->hasAutoStore()) return -1;
    return m_ecuMediator->autoStoreState() ? 1 : 0;
}

void AppMainFrame::setAutoStore(bool on) {
    if (m_ecuMediator && m_ecuMediator->hasAutoStore()) m_ecuMediator->setAutoStore(on);
}

bool AppMainFrame::canStoreChanges() const {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    if (!ecu || !ecu->calibration().get()) return false;
    // The mediator needs no further test, as the ECU came from it. The link must be connected and
    // identified and not offline: connected and identified with the offline bit also set still
    // gives false.
    const uint32_t status = m_ecuMediator->commsStatus();
    return (status & vorncom::CommsStatus::kConnected) && (status & vorncom::CommsStatus::kIdentified) &&
           !(status & vorncom::CommsStatus::kOffline);
}

void AppMainFrame::storeChanges() {
    if (m_ecuMediator) m_ecuMediator->commitCalibration();
}

void AppMainFrame::startPcLogging() {
    // The commands are bound only while the logging services are there.
    if (!m_actions || !pcLoggingServices()) return;
    // Triggers the same action object the command uses, so a start from a script and one from the
    // menu run the same handlers.
    vorn::gui::wx::ActionEventArgs args;
    args.action = &m_actions->pcLoggingStart;
    m_actions->pcLoggingStart.trigger(args);
}

void AppMainFrame::stopPcLogging() {
    if (!m_actions || !pcLoggingServices()) return;
    vorn::gui::wx::ActionEventArgs args;
    args.action = &m_actions->pcLoggingStop;
    m_actions->pcLoggingStop.trigger(args);
}

void AppMainFrame::refreshEcuStatePanes() {
    if (!m_statusBar) return;
    m_statusBar->setEcu(m_session.get());
    m_statusBar->Refresh();
}

// ---- hand-offs ---------------------------------------------------------------

bool AppMainFrame::openVyn(const vorncom::EcuIdentity& identity, std::chrono::milliseconds timeout) {
    if (!wxThread::IsMain()) {
        // The result slot outlives a send that timed out: the delegate may
        // still run later.
        auto result = std::make_shared<bool>(false);
        // The delegate can run after this call has given up, so it holds a guarded pointer and its
        // own copies of the identity and the result slot. If the frame is gone by then, the slot
        // keeps its false.
        vorn::GuardedPtr<AppMainFrame> self(this);
        auto open = [self, identity, result] {
            if (AppMainFrame* frame = self.get()) *result = frame->openVyn(identity);
        };
        // A send that fails throws, so the caller can tell "no answer in time" from a definition
        // that did not open.
        if (!MessageDelegateServer::instance().send(makeMessageDelegate(open), timeout))
            throw SendDelegateFailure(String("AppMainFrame::openVyn"));
        return *result;
    }
    // On the GUI thread the timeout plays no part. With no opener set nothing is opened, and the
    // answer is just whether the definition is installed.
    if (m_vynOpener) return m_vynOpener(identity);
    return vorncom::isEcuDefinitionInstalled(identity);
}

void AppMainFrame::statusMessage(const String& text, int level, bool flag) {
    if (wxThread::IsMain()) {
        showStatusMessage(text, level, flag);
        return;
    }
    // The lambda carries copies of the text and values and a proxy of the signal in place of the
    // frame pointer, since it runs after this call has returned.
    postDelegate([proxy = SignalProxy<String, int, bool>(statusSignal), text, level, flag] { proxy(text, level, flag); });
}

void AppMainFrame::commsMessage(const String& text, vorncom::CommsMsgLevel level, bool flag) {
    statusMessage(text, static_cast<int>(level), flag);
}

// The sink comes first. The plain status bar shows the text alone, without level and flag, and
// with neither of them the message is lost.
void AppMainFrame::showStatusMessage(const String& text, int level, bool flag) {
    if (m_statusSink)
        m_statusSink->statusMessage(text, level, flag);
    else if (GetStatusBar())
        GetStatusBar()->SetStatusText(text, 0);
}
