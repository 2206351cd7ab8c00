/*
 * Plays out a log download from fixed texts and values: starting it arms a one-shot timer, whose
 * handler reports the last block, full progress and the closing messages, then finishes with 0.
 */
#include "app/base/intlog/FakeDownloadLogTransaction.h"

#include "ecu/comms/requests/EcuCommsSignals.h"
#include "framework/core/String.h"
#include "framework/core/Translator.h"

namespace qvcore {

FakeDownloadLogTransaction::FakeDownloadLogTransaction() : EcuTransaction(vorn::tr("Download Log")) {}

bool FakeDownloadLogTransaction::onStart() {
    // The rest waits for the timer, so onStart has returned true before finish is called.
    m_timer = vorn::TimerService::instance().singleShot(10);
    m_timer->fired.connect(this, &FakeDownloadLogTransaction::onTimer);
    postMessage(vorn::tr("Receiving Log..."), vorncom::MsgInformation);
    return true;
}

void FakeDownloadLogTransaction::onTimer() {
    // Handlers run by the calls below may destroy this transaction, so keep is checked before
    // members are used again.
    vorn::RefCountedGuardedPtr<EcuTransaction> keep(this);
    m_timer.reset();
    (*signals.message)(vorn::tr("Block %0 of %1...").arg(256).arg(256), vorncom::MsgStatus, signals.observerId);
    if (!keep.isAlive()) return;
    (*signals.progress)(1.0, signals.observerId);
    if (!keep.isAlive()) return;
    postMessage(vorn::tr("Log download completed."), vorncom::MsgInformation);
    if (!keep.isAlive()) return;
    postMessage(vorn::tr("Read log in %1 seconds.").arg(vorn::String(L"2.3")), vorncom::MsgInformation);
    if (!keep.isAlive()) return;
    // Comes last: no member is touched afterwards, so no check follows.
    finish(0);
}

}  // namespace qvcore
