#include "ecu/operations/EcuTransaction.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/threads/Timer.h"

#include <algorithm>

namespace vorncom {

// ---- IEcuTxnMediator ----

bool IEcuTxnMediator::runImmediately(EcuTransaction* transaction, const EcuCommsSignals& signals) {
    if (!transaction) return false;
    vorn::RefCountedGuardedPtr<EcuTransaction> keep(transaction);
    // Listed before it starts: a transaction that runs another one first
    // takes itself off the list again, one that ends at once is removed by
    // its own end.
    if (std::find_if(m_running.begin(), m_running.end(), [&](const auto& t) { return t.get() == transaction; }) ==
        m_running.end())
        m_running.push_back(keep);
    transaction->subTransactionRefused = false;
    if (transaction->start(this, signals)) return true;
    removeTransaction(transaction);
    // A transaction whose sub-transaction was refused has had its 17
    // reported already.
    if (!(keep.isAlive() && transaction->subTransactionRefused))
        (*signals.finished)(ecu_error::kOperationFailed, signals.observerId);
    return false;
}

void IEcuTxnMediator::transactionComplete(EcuTransaction* transaction, EcuError code) {
    const bool close = transaction && code != 0 && transaction->closeConnectionOnFailure;
    removeTransaction(transaction);
    if (close) closeConnection_i();
}

void IEcuTxnMediator::removeTransaction(EcuTransaction* transaction) {
    // Moved out first: the last reference may go, and its destructor must
    // not run inside the erase.
    std::vector<vorn::RefCountedGuardedPtr<EcuTransaction>> gone;
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (it->get() == transaction || !it->isAlive()) {
            gone.push_back(std::move(*it));
            it = m_running.erase(it);
        } else {
            ++it;
        }
    }
}

vorn::RefCountedGuardedPtr<Vyn> IEcuTxnMediator::definitionForIdentity(const EcuIdentity& identity) {
    return openVyn(identity);
}

// ---- helpers ----

bool identityFlag(const EcuIdentity& identity, const char* key) {
    return identity.isTrue(key);
}

uint64_t bytesToNumber(const std::vector<uint8_t>& bytes, bool bigEndian) {
    uint64_t v = 0;
    const std::size_t n = std::min<std::size_t>(bytes.size(), 8);
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t b = bigEndian ? bytes[i] : bytes[n - 1 - i];
        v = (v << 8) | b;
    }
    return v;
}

// ---- EcuTransaction ----

EcuTransaction::EcuTransaction(const vorn::String& title) : title(title) {
    restartTimer();
}

EcuTransaction::~EcuTransaction() = default;

void EcuTransaction::restartTimer() {
    timerStart = vorn::TickSource::system().milliseconds();
}

double EcuTransaction::elapsedSeconds() const {
    const uint32_t now = vorn::TickSource::system().milliseconds();
    return double(uint32_t(now - uint32_t(timerStart))) / 1000.0;
}

CommsApi* EcuTransaction::commsApi() const {
    Ecu* session = ecu.get();
    return session ? dynamic_cast<CommsApi*>(session->comms()) : nullptr;
}

IEcuComms* EcuTransaction::comms() const {
    Ecu* session = ecu.get();
    return session ? session->comms() : nullptr;
}

Vyn* EcuTransaction::definition() const {
    Ecu* session = ecu.get();
    return session ? session->vyn() : nullptr;
}

void EcuTransaction::takeEcu() {
    IEcuTxnMediator* m = mediator.get();
    ecu = m ? m->calibration() : nullptr;
}

bool EcuTransaction::start(IEcuTxnMediator* m, const EcuCommsSignals& observer) {
    mediator = m;
    takeEcu();
    signals = observer;
    resetRequestSignals();
    vorn::GuardedPtr<EcuTransaction> self(this);
    vorn::GuardedPtr<EcuTransaction> parentBefore = parent;
    if (abortRequested) {
        completed(ecu_error::kAborted, this);
        return false;
    }
    bool ok = false;
    try {
        ok = onStart();
    } catch (const vorn::Exception& e) {
        if (!self) return false;
        postMessage(e.message(), MsgError);
        if (self) finish(ecu_error::kException);
        return false;
    } catch (const std::exception& e) {
        if (!self) return false;
        postMessage(vorn::String::FromUTF8(e.what()), MsgError);
        if (self) finish(ecu_error::kException);
        return false;
    }
    if (self && ok && parent.get() == parentBefore.get()) notifyStarted();
    return ok;
}

void EcuTransaction::notifyStarted() {
    vorn::GuardedPtr<EcuTransaction> self(this);
    started(this);
    if (!self) return;
    if (IEcuTxnMediator* m = mediator.get()) m->transactionStarted(this);
}

void EcuTransaction::emitCompleted(EcuError code) {
    completed(code, this);
}

void EcuTransaction::resetRequestSignals() {
    // The old record may still be reported on by a request that has run its
    // course; it must no longer steer this transaction.
    requestSignals.operation->disconnect(this);
    requestSignals.progress->disconnect(this);
    requestSignals.finished->disconnect(this);
    requestSignals.message->disconnect(this);
    requestSignals.error->disconnect(this);
    requestSignals.guiMessage->disconnect(this);
    requestSignals = EcuCommsSignals();
    requestSignals.operation->connect(
        [this](const EcuOperation& op, int) { (*signals.operation)(op, signals.observerId); }, this);
    requestSignals.progress->connect(
        [this](double v, int) {
            lastProgress = v;
            (*signals.progress)(v, signals.observerId);
        },
        this);
    requestSignals.message->connect(
        [this](const vorn::String& text, CommsMsgLevel level, int) {
            vorn::GuardedPtr<EcuTransaction> self(this);
            messagePosted(this, text, level);
            if (self) (*signals.message)(text, level, signals.observerId);
        },
        this);
    requestSignals.error->connect([this](EcuError code, int) { (*signals.error)(code, signals.observerId); }, this);
    requestSignals.guiMessage->connect(
        [this](const vorn::String& text, CommsMsgGui kind, int) {
            (*signals.guiMessage)(text, kind, signals.observerId);
        },
        this);
    requestSignals.finished->connect([this](EcuError, int) { pendingRequest = 0; }, this);
}

void EcuTransaction::postMessage(const vorn::String& text, CommsMsgLevel level) {
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (IEcuTxnMediator* m = mediator.get()) {
        m->log(text, level);
        if (level != MsgStatus) m->statusMessage(text, level);
    }
    if (self) (*signals.message)(text, level, signals.observerId);
}

void EcuTransaction::finish(EcuError code) {
    vorn::RefCountedGuardedPtr<EcuTransaction> keep(this);
    result = code;
    pendingRequest = 0;
    completed(code, this);
    if (!keep.isAlive()) return;
    IEcuTxnMediator* m = mediator.get();
    if (next && code == 0) {
        vorn::RefCountedGuardedPtr<EcuTransaction> following = next;
        const EcuCommsSignals observer = signals;
        if (m) m->runImmediately(following.get(), observer);
        if (following.isAlive()) following->parent.reset();
        next.reset();
        if ((m = mediator.get())) m->transactionComplete(this, 0);
        return;
    }
    if (code != 0) (*signals.error)(code, signals.observerId);
    (*signals.finished)(code, signals.observerId);
    if (EcuTransaction* p = parent.get()) {
        vorn::RefCountedGuardedPtr<EcuTransaction> keepParent(p);
        p->next.reset();
        p->finish(code);
        parent.reset();
    }
    if ((m = mediator.get())) {
        m->transactionComplete(this, code);
        // The transactions waiting for this one never run now: none of them
        // may stay listed as running.
        for (vorn::RefCountedGuardedPtr<EcuTransaction> waiting = next; waiting && (m = mediator.get());
             waiting = waiting->next)
            m->removeTransaction(waiting.get());
        if (!(m = mediator.get())) return;
        if (code == ecu_error::kException && next) {
            // Ended with this chain, which has reported its end already.
            vorn::RefCountedGuardedPtr<EcuTransaction> following = next;
            next.reset();
            following->parent.reset();
            following->signals = EcuCommsSignals();
            following->finish(ecu_error::kException);
        }
    }
}

void EcuTransaction::failIfError(EcuError code) {
    if (code != 0) finish(code);
}

void EcuTransaction::onEeCommitDone(EcuError code) {
    if (code != 0)
        postMessage(vorn::tr("EE commit failed."), MsgError);
    else
        postMessage(vorn::tr("EE commit completed."), MsgInformation);
    finish(code);
}

bool EcuTransaction::abortThis() {
    if (result == ecu_error::kNoCommandExecuted) abortRequested = true;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (Ecu* session = ecu.get(); session && pendingRequest != 0) session->cancelRequest(pendingRequest);
    if (!self) return true;
    if (next) {
        vorn::RefCountedGuardedPtr<EcuTransaction> following = next;
        if (following->abortThis()) abortRequested = true;
    }
    return abortRequested;
}

bool EcuTransaction::abort() {
    if (EcuTransaction* p = parent.get()) return p->abort();
    vorn::RefCountedGuardedPtr<EcuTransaction> keep(this);
    return abortThis();
}

bool EcuTransaction::runSubTransaction(const vorn::RefCountedGuardedPtr<EcuTransaction>& sub) {
    if (!sub) return false;
    if (closeConnectionOnFailure)
        sub->closeConnectionOnFailure = true;
    else
        closeConnectionOnFailure = sub->closeConnectionOnFailure;
    sub->setNext(this);
    resetRequestSignals();
    IEcuTxnMediator* m = mediator.get();
    if (!m) return false;
    vorn::RefCountedGuardedPtr<EcuTransaction> keep(this);
    const EcuCommsSignals observer = signals;
    const bool r = m->runImmediately(sub.get(), observer);
    if ((m = mediator.get())) m->removeTransaction(this);
    subTransactionRefused = !r;
    return r;
}

void EcuTransaction::setNext(const vorn::RefCountedGuardedPtr<EcuTransaction>& t) {
    if (t) {
        t->closeConnectionOnFailure = closeConnectionOnFailure;
        if (next && next.get() != t.get()) {
            vorn::RefCountedGuardedPtr<EcuTransaction> old = next;
            t->setNext(old);
        }
    }
    next = t;
    if (t) {
        if (control.isAlive())
            t->setControl(control);
        else
            control = t->control;
        if (t->parent.get() != this) t->parent = this;
    }
}

void EcuTransaction::setControl(const vorn::RefCountedGuardedPtr<EcuTxnControl>& c) {
    auto apply = [&c](EcuTransaction* t) {
        t->m_controlConnection.disconnect();
        t->control = c;
        if (c) t->m_controlConnection = c->abortAll.connect([t] { t->abort(); }, t);
    };
    apply(this);
    for (EcuTransaction* p = parent.get(); p; p = p->parent.get()) apply(p);
    for (EcuTransaction* n = next.get(); n; n = n->next.get()) apply(n);
}

bool EcuTransaction::isEcuReady() const {
    IEcuComms* c = comms();
    return c && (c->statusWord() & 0x13) == 3;
}

bool EcuTransaction::hasEcuDefinition() const {
    return definition() != nullptr;
}

bool EcuTransaction::needsSynchronise() const {
    if (ecu.get() && commsPassive()) return false;
    Ecu* session = ecu.get();
    return !(isEcuReady() && session && session->calibration() && session->calibrationSynchronised);
}

bool EcuTransaction::attach(uint64_t id) {
    pendingRequest = id;
    if (id == 0) return false;
    if (Ecu* session = ecu.get()) session->attachSignals(id, requestSignals);
    return true;
}

uint64_t EcuTransaction::queueRead(const EcuDataRef& ref, int observerId) {
    IEcuComms* c = comms();
    if (!c) return 0;
    CommsMessage message;
    message.type = CommsMessage::kRead;
    message.dataRef = ref;
    requestSignals.observerId = observerId;
    const uint64_t id = c->queueMessage(message, -1, -1);
    attach(id);
    return id;
}

uint64_t EcuTransaction::queueWrite(const EcuDataRef& ref, const std::vector<uint8_t>& bytes, int observerId) {
    IEcuComms* c = comms();
    if (!c) return 0;
    CommsMessage message;
    message.type = CommsMessage::kWrite;
    message.dataRef = ref;
    message.data.assign(bytes.data(), uint32_t(bytes.size()));
    requestSignals.observerId = observerId;
    const uint64_t id = c->queueMessage(message, -1, -1);
    attach(id);
    return id;
}

// ---- EE commit ----

bool EcuTransaction::commsPassive() const {
    CommsApi* api = commsApi();
    return api && api->isPassive();
}

uint64_t EcuTransaction::requestProgramEe() {
    CommsApi* api = commsApi();
    return api ? api->programEe() : 0;
}

bool EcuTransaction::startEeCommit() {
    if (!hasEcuDefinition()) return false;
    postMessage(vorn::tr("Program EE..."), MsgInformation);
    resetRequestSignals();
    // Without a status object to wait on, the commit ends with the program
    // request's own code, and through onEeCommitDone, so that a write or a
    // clear still ends with its own result.
    requestSignals.finished->connect(
        [this](EcuError code, int) {
            vorn::GuardedPtr<EcuTransaction> self(this);
            if (!startEeWait() && self) onEeCommitDone(code);
        },
        this);
    return attach(requestProgramEe());
}

namespace {
EcuObject* statProgEe(Vyn* definition) {
    if (!definition) return nullptr;
    MetaObject* item = definition->findChannelByName(vorn::String(L"Stat Prog EE"));
    return item ? item->asEcuObject() : nullptr;
}
}  // namespace

bool EcuTransaction::startEeWait() {
    if (!hasEcuDefinition()) return false;
    eeStatusObject = statProgEe(definition());
    if (!eeStatusObject) return false;
    postMessage(vorn::tr("Waiting for ECU to commit data to non-volatile storage..."), MsgInformation);
    resetRequestSignals();
    connectEeWait();
    return queueRead(eeStatusObject->baseDataRef(), -1) != 0;
}

void EcuTransaction::connectEeWait() {
    requestSignals.operation->connect([this](const EcuOperation& op, int) { onEeWaitOperation(op); }, this);
    // A failed status read ends the commit, not the operation's result.
    requestSignals.finished->connect(
        [this](EcuError code, int) {
            if (code != 0) onEeCommitDone(code);
        },
        this);
}

void EcuTransaction::onEeWaitOperation(const EcuOperation& op) {
    eeStatusObject = statProgEe(definition());
    if (!eeStatusObject) {
        onEeCommitDone(ecu_error::kUnspecified);
        return;
    }
    if (op.error != 0) return;
    const std::vector<uint8_t> bytes(op.reply.data(), op.reply.data() + op.reply.size());
    const uint64_t raw = eeStatusObject->codec().decode(bytesToNumber(bytes, false));
    if (raw != 0) {
        // Polled again at once, on a fresh record so that the finished
        // report of this read does not end the wait.
        const EcuDataRef ref = eeStatusObject->baseDataRef();
        resetRequestSignals();
        connectEeWait();
        if (queueRead(ref, -1) == 0) onEeCommitDone(kRequestNotCreated);
        return;
    }
    onEeCommitDone(0);
}

// ---- definition resolution ----

EcuError EcuTransaction::resolveForIdentity(int reason, bool finishWhenNone) {
    IEcuComms* c = comms();
    EcuIdentity copy = c ? c->identity() : EcuIdentity();
    copy.setNumber("ConnectReason", reason);
    return resolveDefinition(copy, finishWhenNone);
}

EcuError EcuTransaction::resolveDefinition(const EcuIdentity& identity, bool finishWhenNone) {
    vorn::GuardedPtr<EcuTransaction> self(this);
    IEcuTxnMediator* m = mediator.get();
    if (!m) return ecu_error::kOperationFailed;
    try {
        Vyn* current = definition();
        vorn::RefCountedGuardedPtr<Vyn> found = m->definitionForIdentity(identity);
        if (!self) return ecu_error::kAbortedByUser;
        if (!found) {
            if (finishWhenNone) finish(kDefinitionError);
            return kDefinitionError;
        }
        if (found.get() != current) {
            if (current) {
                const std::string a = definitionIdentity(current).version();
                const std::string b = definitionIdentity(found.get()).version();
                if (!a.empty() && a == b) return 0;
            }
            if (!(m = mediator.get()) || !m->confirmDefinitionChange()) {
                if (self) finish(ecu_error::kAbortedByUser);
                return ecu_error::kAbortedByUser;
            }
        }
        if (!self || !(m = mediator.get())) return ecu_error::kAbortedByUser;
        m->setVyn(found.get());
        if (self) takeEcu();
        return 0;
    } catch (const EcuInstallationInProgress&) {
        return ecu_error::kBusy;
    } catch (const EcuInstallationCancelledException&) {
        if (IEcuComms* c = self ? comms() : nullptr) c->disconnect(false);
        if ((m = mediator.get())) m->closeConnection_i();
        if (self) finish(ecu_error::kAbortedByUser);
        return ecu_error::kAbortedByUser;
    } catch (const vorn::Exception&) {
        if ((m = mediator.get())) m->closeConnection_i();
        if (self) finish(ecu_error::kException);
        return ecu_error::kException;
    }
}

bool EcuTransaction::checkDefinitionVersion() {
    try {
        IEcuTxnMediator* m = mediator.get();
        Vyn* current = definition();
        IEcuComms* c = comms();
        if (!m || !current || !c) return false;
        const EcuIdentity identity = c->identity();
        EcuFirmwareInfo info;
        m->firmwareInfoForIdentity(identity, info);
        const std::string loaded = definitionIdentity(current).version();
        const std::string wanted = vorn::toUtf8(info.version);
        if (!loaded.empty() && !wanted.empty() && loaded != wanted) return resolveDefinition(identity) == 0;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vorncom
