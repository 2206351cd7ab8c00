// The mediator's watches on the working calibration: the ECU's "Auto EE"
// option (Auto Store) with the question that offers to switch it on, the
// "ECU Not Online" notification, the limits validator with its
// notification, the end of the synchronisation, and the new-calibration
// wizard's result.

#include "app/gui/mediator/EcuMediator.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/mediator/EcuMediatorHost.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Vyn.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"

#include <wx/app.h>

#include <algorithm>
#include <exception>

using vorn::String;
using vorncom::EcuError;
namespace logging = vorn::logging;
namespace gw = vorn::gui::wx;

namespace {

// Without an app object the name is empty, so the titles built from it still form but with nothing
// in place of %0.
String appName() { return String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()); }

// A handle keeps the notification object alive after it has left the screen, so a non-null pointer
// alone doesn't tell whether it still shows. Membership in the controller's list decides; a null
// handle counts as not shown.
bool listed(const std::shared_ptr<gw::Notification>& handle) {
    if (!handle) return false;
    const auto& shown = gw::NotificationController::instance().notifications();
    return std::find(shown.begin(), shown.end(), handle) != shown.end();
}

// One handle for the whole process, so several mediators share a single limits notice. The "not
// online" notice is kept per mediator instead.
std::shared_ptr<gw::Notification>& limitsNoticeHandle() {
    static std::shared_ptr<gw::Notification> handle;
    return handle;
}

}  // namespace

// ---- new calibration ----

void EcuMediator::newCalibration() {
    logging::info(String("EcuMediator::newCalibration"));
    // The connection stays while the wizard is open: a cancelled wizard
    // leaves the user where they were. The ECU's link ends only when a new
    // calibration is made to take the current one's place.
    try {
        // Thrown inside the try so that a missing wizard ends in the same log entry and message
        // box as a wizard that fails.
        if (!m_newCalibrationWizard) throw vorn::Exception(String("No new-calibration wizard"));
        const vorn::GuardedPtr<EcuMediator> self(this);
        m_newCalibrationWizard(dialogParent(),
                               [self](bool success, const vorn::RefCountedGuardedPtr<vorncom::ICalibration>& made) {
                                   EcuMediator* m = self.get();
                                   if (!m || !success || !made.isAlive()) return;
                                   // The old link is ended before the calibration is swapped, so
                                   // setCal never runs with the previous connection still open.
                                   m->closeConnection();
                                   m->setCal(String(), made);
                               });
    } catch (const std::exception& e) {
        logging::error(String("EcuMediator::newCalibration: ") + vorn::exceptionText(e));
        vorn::appMessageBox(vorn::tr("Could not create new calibration."), wxOK | wxICON_ERROR, dialogParent());
    }
}

// ---- auto store ----

bool& EcuMediator::autoStoreNeverAsk() {
    // Lives as long as the process and is shared by every mediator. It is not saved, which is why
    // the check box promises silence only until a restart.
    static bool neverAsk = false;
    return neverAsk;
}

// Finds the option once and remembers the outcome, a miss included: the separate flag tells "not
// looked up yet" from "looked up and absent". The pointer comes from the definition it was found
// in, so the flag has to be cleared whenever that definition changes.
vorncom::Option* EcuMediator::autoEeObject() {
    if (m_autoEeLookedUp) return m_autoEeObject;
    m_autoEeLookedUp = true;
    m_autoEeObject = nullptr;
    vorncom::Vyn* definition = m_ecu ? m_ecu->vyn() : nullptr;
    if (definition) {
        // Exact case, without aliases.
        const vorncom::NameMatch exact{true, false};
        m_autoEeObject = definition->findOption(String("Auto EE"), exact);
        if (!m_autoEeObject) m_autoEeObject = definition->findOption(String("Auto EE wrt"), exact);
    }
    return m_autoEeObject;
}

// A missing option, a missing ECU and an undefined value all read as off. Callers that must tell
// "off" from "no such option" have to test autoEeObject() first, as toggleAutoStore and
// checkAutoStore do.
bool EcuMediator::autoStoreState() {
    vorncom::Option* option = autoEeObject();
    if (!option || !m_ecu) return false;
    vorncom::Var real;
    option->getReal(real, vorncom::SiteIndex::empty(), nullptr, m_ecu.get());
    return real.isDefined() && real.toDouble() != 0.0;
}

// Returns the outcome of the ECU write alone. It is false when no write was attempted, even though
// the working copy may have been changed.
bool EcuMediator::setAutoStore(bool on) {
    logging::info(String("EcuMediator::setAutoStore"));
    // Taken before autoEeObject(), which sets this flag; read after that call it would always be
    // true.
    const bool cached = m_autoEeLookedUp;
    vorncom::Option* option = autoEeObject();
    bool result = false;
    if (!cached || commsConnected()) {
        if (option && m_ecu && m_ecu->calibration().get()) {
            const String text = on ? vorn::tr("Turning on Auto Store") : vorn::tr("Turning off Auto Store");
            // The write carries the raw value while the working copy is set by its real value, so
            // 1.0 or 0.0 is converted here and passed unconverted to setReal below.
            const vorncom::Var raw = option->rawFromReal(vorncom::Var(on ? 1.0 : 0.0), vorncom::SiteIndex::empty(),
                                                         m_ecu->calibration().get());
            TransactionPtr write(new vorncom::EcuWriteValues(option, {raw}));
            result = runWithProgress(write, text);
        }
    }
    // The working copy follows at once; the ECU gets it through the write.
    if (option && m_ecu && m_ecu->calibration().get())
        option->setReal(vorncom::Var(on ? 1.0 : 0.0), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode,
                        m_ecu->calibration().get());
    // Comes after the working copy is set, so that panes reading the option see the new state. It
    // runs whether or not the write succeeded.
    if (m_host) m_host->refreshEcuStatePanes();
    return result;
}

void EcuMediator::toggleAutoStore() {
    if (autoEeObject()) setAutoStore(!autoStoreState());
}

// Asks once per period of being off. If the user switches the option off, that change overlaps the
// option itself, so nothing is asked, but the on-to-off step clears m_autoStoreAsked. The next
// change to another object, with the ECU connected, brings the question; later ones don't until
// the option has been on and off again.
void EcuMediator::checkAutoStore(const std::vector<vorncom::ChangeDetail>& changes) {
    vorncom::Option* option = autoEeObject();
    if (!option) return;
    const bool on = autoStoreState();
    if (!on && commsConnected() && !m_autoStoreAsked && !vorncom::dataRefOverlapsAny(*option, changes)) {
        // m_autoStoreAsked is set only when the question opens, so several changes in a row can
        // each post this. The extra calls are dropped there while the dialog is up.
        vorn::postDelegate([self = vorn::GuardedPtr<EcuMediator>(this)] {
            if (EcuMediator* m = self.get()) m->askToTurnOnAutoEE();
        });
    }
    if (on != m_autoStoreOn) {
        m_autoStoreOn = on;
        if (!on) m_autoStoreAsked = false;
    }
}

void EcuMediator::askToTurnOnAutoEE() {
    if (autoStoreNeverAsk() || m_autoStoreDialog) return;
    logging::info(String("EcuMediator::askToTurnOnAutoEE"));
    // Set on showing, not on answering, so closing the dialog without a choice also counts as
    // asked.
    m_autoStoreAsked = true;
    gw::TaskDialogParams params;
    params.title = String(vorn::tr("Auto Store is off - %0")).arg(appName());
    params.mainInstruction = vorn::tr("Turn on Auto Store?");
    params.content = vorn::tr("Changes to the calibration are currently not permanently stored.");
    params.icon = gw::findThemedPng(String("warning.48x48.png"));
    gw::TaskDialogButton turnOn, leaveOff;
    turnOn.id = wxID_OK;
    turnOn.label = vorn::tr("Turn on Auto Store");
    turnOn.icon = gw::findThemedPng(String("go.png"));
    turnOn.note = vorn::tr("Changes to the calibration will be persistent.");
    leaveOff.id = wxID_CANCEL;
    leaveOff.label = vorn::tr("Leave Auto Store off");
    leaveOff.icon = gw::findThemedPng(String("cross.png"));
    leaveOff.note =
        vorn::tr("You will lose any changes following ECU reset -\nunless you 'Store Changes in ECU' from the ECU menu.");
    params.commandButtons = {turnOn, leaveOff};
    params.checkBoxText = String(vorn::tr("Don't ask again until %0 is restarted")).arg(appName());
    wxWindow* parent = dialogParent();
    auto* dialog = new gw::TaskDialog(parent, params);
    dialog->SetName("AutoStoreQuestion");
    m_autoStoreDialog = dialog;
    dialog->setDestroyOnClose(true);
    // Shown modeless: the call returns at once and the answer arrives through the signals
    // connected below.
    dialog->Show(true);
    // Out of the way in the frame's bottom-right corner.
    if (parent) {
        const wxRect frame = parent->GetScreenRect();
        const wxSize size = dialog->GetSize();
        // Keeps an 11 pixel margin. With a frame at x 100, 1200 wide, and a dialog 400 wide, the
        // left edge is 100 + 1200 - 400 - 11 = 889.
        dialog->Move(frame.x + frame.width - size.x - 11, frame.y + frame.height - size.y - 11);
    }
    const vorn::GuardedPtr<gw::TaskDialog> guard(dialog);
    // The check box is read on closing rather than on accepting, so it also counts when the user
    // leaves Auto Store off. The dialog destroys itself on close, hence the guarded pointer.
    dialog->closed.connect(
        [guard] {
            if (gw::TaskDialog* d = guard.get(); d && d->isChecked()) autoStoreNeverAsk() = true;
        },
        this);
    dialog->accepted.connect(
        [this] {
            // Set ahead of the write. If the option still reads off at the next checkAutoStore,
            // that counts as a switch to off and allows the question again.
            m_autoStoreOn = true;
            setAutoStore(true);
        },
        this);
}

// ---- not online ----

void EcuMediator::showNotOnlineNotice() {
    // Repeated calls add nothing while the notice shows; once it is gone, the next call raises a
    // new one.
    if (listed(m_notOnlineNotice)) return;
    m_notOnlineNotice = gw::notifyWarning(
        vorn::tr("<b>ECU Not Online</b><br/>Writes to the ECU can't be performed if the ECU is offline."));
}

// ---- limits ----

bool& EcuMediator::limitsNoticeDismissed() {
    // Silences the notice only. validateLimits goes on limiting values after it is set.
    static bool dismissed = false;
    return dismissed;
}

std::shared_ptr<gw::Notification> EcuMediator::limitsNotice() {
    return listed(limitsNoticeHandle()) ? limitsNoticeHandle() : nullptr;
}

// Callers must use the returned result, not the requested value. The notice is a side effect that
// doesn't alter the result.
vorncom::LimitsValidatorResult EcuMediator::validateLimits(const vorncom::Var& requested,
                                                           const vorncom::EcuObject& object) {
    const vorncom::LimitsValidatorResult result =
        vorncom::applyLimits(requested, object, vorncom::objectLimits(object), m_extendedLimits,
                             m_ecu ? m_ecu->calibration().get() : nullptr);
    if (result.limited) showLimitsViolationNotification();
    return result;
}

void EcuMediator::showLimitsViolationNotification() {
    if (limitsNoticeDismissed() || limitsNotice()) return;
    gw::NotificationAction enable, dismiss;
    enable.label = vorn::tr("Enable Extended Limits");
    enable.closesNotification = true;
    // The handle is static, so the notice can outlive this mediator; the action then does nothing.
    enable.callback = [self = vorn::GuardedPtr<EcuMediator>(this)] {
        if (EcuMediator* m = self.get()) m->enableExtendedLimits();
    };
    dismiss.label = vorn::tr("Dismiss Until Restart");
    dismiss.closesNotification = true;
    dismiss.callback = [] { limitsNoticeDismissed() = true; };
    limitsNoticeHandle() = gw::notifyWarning(
        vorn::tr("<b>Limits Exceeded</b><br/>Value(s) could not be set because they exceeded allowed limits.<br/>"
                 "Enabling extended limits will allow setting values out of range."),
        {enable, dismiss});
}

void EcuMediator::enableExtendedLimits() {
    // One-way switch: a repeated call returns before the signal, so listeners hear of the change
    // once. The flag is set before signalling, so they already read the new state.
    if (m_extendedLimits) return;
    m_extendedLimits = true;
    extendedLimitsChanged(true);
    if (m_host) m_host->updateActionStates();
}

// ---- synchronisation ----

bool EcuMediator::calibrationSynchronized(bool handled) {
    // Takes the current state as the baseline, so checkAutoStore compares later changes with this
    // calibration and not with what was there before.
    m_autoStoreOn = autoStoreState();
    if (handled) return m_autoStoreOn;
    if (m_ecu) m_ecu->calibrationSynchronised = true;
    // The report comes from inside the comms engine's pass over its replies,
    // which serves no other request until it returns: the scanner's modal
    // loop (and whatever waits inside it, a client's read) would stall every
    // ECU operation behind it. The file is looked for once the pass is over.
    vorn::postDelegate([self = vorn::GuardedPtr<EcuMediator>(this)] {
        EcuMediator* mediator = self.get();
        if (!mediator) return;
        // The scan ends in a pick for the user: with nobody there to pick
        // (a run for automation, a client's work or call) it is not started.
        if (vorn::unattendedRun()) {
            logging::info(String("EcuMediator::openMatchingCal: no scan, nobody is there to pick a file"));
            return;
        }
        mediator->openMatchingCal();
    });
    return true;
}

// Code 0 arrives as "not handled", which marks the ECU synchronised and posts the file search. Any
// other code only refreshes the Auto Store state.
void EcuMediator::onCalibrationSynchronised(EcuError code) { calibrationSynchronized(code != 0); }
