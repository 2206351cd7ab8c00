#include "ecu/operations/EcuConnect.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/ports/EthernetDiscovery.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/parsers/VersionCode.h"

namespace vorncom {

namespace {
constexpr int kEthernetPort = 7;

bool isBelow(const std::string& text, const char* threshold) {
    return vorn::VersionCode(text) < vorn::VersionCode(std::string(threshold));
}

// Both ends trimmed of white space and zero bytes.
std::string trimVersion(const std::string& text) {
    auto blank = [](char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t a = 0, b = text.size();
    while (a < b && blank(text[a])) ++a;
    while (b > a && blank(text[b - 1])) --b;
    return text.substr(a, b - a);
}
}  // namespace

EcuConnect::EcuConnect(int reason) : EcuTransaction(vorn::tr("Connecting to ECU")), connectReason(reason) {
    closeConnectionOnFailure = true;
}

EcuConnect::~EcuConnect() = default;

bool EcuConnect::onStart() {
    resetRequestSignals();
    state &= ~(kIdentified | kSecurityRead | kIspEnabled);
    identifyAttempts = 0;
    IEcuTxnMediator* m = mediator.get();
    if (!m) return false;
    Ecu* session = ecu.get();
    if (session && session->comms() && (session->comms()->statusWord() & 0x01)) {
        if (CommsApi* api = commsApi()) api->resumeOpenConnection();
    } else {
        const std::optional<EcuPortDescription> port = m->connectionPort();
        if (!port) {
            postMessage(vorn::tr("Port could not be opened."), MsgError);
            finish(kInvalidPort);
            return false;
        }
        if (!(m = mediator.get()) || !m->prepareForConnecting()) {
            postMessage(vorn::tr("Failed to prepare for connecting."), MsgError);
            finish(ecu_error::kOperationFailed);
            return false;
        }
        if (port->name.isEmpty())
            postMessage(vorn::tr("Opening Connection..."), MsgInformation);
        else
            postMessage(vorn::tr("Opening Connection on %0...").arg(port->name), MsgInformation);
        if (!(m = mediator.get())) return false;
        ecu = m->calibration();
        session = ecu.get();
        if (!session) {
            postMessage(vorn::tr("Failed to open the connection: %1").arg(ecuErrorText(kInvalidPort)), MsgError);
            return false;
        }
        session->continueSecured = false;
        const EcuError err = session->open(this, m, *port);
        if (err != 0) {
            postMessage(vorn::tr("Failed to open the connection: %1").arg(ecuErrorText(err)), MsgError);
            return false;
        }
        expectedSerial = port->serialNumber;
        if (port->kind == kEthernetPort && !broadcastListener) {
            broadcastListener = std::make_unique<VEthernetBroadcastListener>();
            broadcastListener->ecuAdded.connect([this](const VEthernetBroadcast& b) { onBroadcast(b); }, this);
        }
    }
    if (Ecu* s = ecu.get()) s->calibrationSynchronised = false;
    identify();
    return true;
}

void EcuConnect::onBroadcast(const VEthernetBroadcast& broadcast) {
    if (broadcast.serialNumber == expectedSerial) return;
    postMessage(vorn::tr("Note: Detected ECU with serial number %1, trying to connect to %2")
                    .arg(uint64_t(broadcast.serialNumber))
                    .arg(uint64_t(expectedSerial)),
                MsgInformation);
    postMessage(vorn::tr("Note: %0").arg(broadcast.description()), MsgInformation);
}

void EcuConnect::finish(EcuError code) {
    vorn::RefCountedGuardedPtr<EcuTransaction> keep(this);
    EcuTransaction::finish(code);
    if (code != 0)
        if (IEcuTxnMediator* m = mediator.get()) m->closeConnection_i();
}

void EcuConnect::identify() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onIdentified(code); }, this);
    Ecu* session = ecu.get();
    IEcuComms* c = comms();
    if (!session || !c) {
        finish(kRequestNotCreated);
        return;
    }
    const int kind = session->portDescription().kind;
    if (kind == 0 || kind == 1 || kind == 4) (*requestSignals.guiMessage)(vorn::String(), 0, requestSignals.observerId);
    if (!attach(c->identify())) finish(kRequestNotCreated);
}

void EcuConnect::onIdentified(EcuError code) {
    pendingRequest = 0;
    if (code != 0) {
        finish(code);
        return;
    }
    vorn::GuardedPtr<EcuTransaction> self(this);
    Vyn* def = definition();
    IEcuComms* c = comms();
    EcuIdentity id = c ? c->identity() : EcuIdentity();
    id.setNumber("ConnectReason", connectReason);
    const bool noXcp = id.has("IsXcpIdentityNotSupported");
    if (!expectedIdentity.empty() && !id.matches(expectedIdentity)) {
        postMessage(vorn::tr("ECU identity mismatch."), MsgError);
        if (self) finish(kIncorrectEcuType);
        return;
    }
    if (!(options & kOptAlwaysResolve) && def && definitionIdentity(def).matches(id)) {
        if (checkDefinitionVersion()) {
            if (!self) return;
            if (Vyn* loaded = definition()) setDefinitionIdentity(loaded, id);
        }
        if (!self) return;
    } else {
        const EcuError b = resolveForIdentity(connectReason, false);
        if (!self) return;
        if (b != 0) {
            if (b == ecu_error::kBusy)
                identifyAttempts = 0;
            else if (b != ecu_error::kAbortedByUser && result == ecu_error::kNoCommandExecuted && !noXcp)
                retryIdentify();
            return;
        }
        if (Vyn* loaded = definition()) setDefinitionIdentity(loaded, id);
    }
    CommsApi* api = commsApi();
    if (api && api->engine()) api->engine()->onEcuDefinitionLoaded(definition());
    state |= kIdentified;
    IEcuTxnMediator* m = mediator.get();
    if (m) {
        Ecu* session = ecu.get();
        m->onIdentified(id, session ? session->portDescription().kind : -1, api ? api->transferRate() : 0);
    }
    if (!self) return;
    if ((m = mediator.get())) ecu = m->calibration();
    Ecu* session = ecu.get();
    if (session && session->vyn()) {
        const bool restricted = session->vyn()->constantFlag(vorn::String(L"ISP_RESTRICTED")) == 1;
        if (restricted && !(options & kOptAcceptIspRestricted)) {
            vorn::GuardedPtr<IEcuTxnMediator> held = mediator;
            finish(kIspRestricted);
            if (IEcuTxnMediator* mm = held.get()) mm->closeConnection_i();
            return;
        }
        afterIdentify();
        return;
    }
    IEcuComms* cc = session ? session->comms() : nullptr;
    if (cc && (cc->statusWord() & 0x01)) {
        postMessage(vorn::tr("ECU was reset due to identity mismatch."), MsgError);
        if (self) finish(kDefinitionError);
    }
}

void EcuConnect::retryIdentify() {
    if (identifyAttempts > 3) {
        finish(kDefinitionError);
        return;
    }
    ++identifyAttempts;
    identify();
}

void EcuConnect::afterIdentify() {
    if (ecu.get() && commsPassive()) {
        finish(0);
        return;
    }
    if (ispEnableNeeded())
        enableIsp();
    else
        securityOrContinue();
}

bool EcuConnect::ispEnableNeeded() const {
    const bool passive = commsPassive();
    return !passive && !(state & kIspEnabled) && (options & kOptEnableIsp);
}

bool EcuConnect::securityReadNeeded() const {
    const bool passive = commsPassive();
    Ecu* session = ecu.get();
    const bool continueSecured = session && session->continueSecured;
    return !passive && !continueSecured && !(state & kSecurityRead) && (options & kOptReadSecurity);
}

void EcuConnect::enableIsp() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onIspEnabled(code); }, this);
    Ecu* session = ecu.get();
    if (session && attach(session->writeIspEnable(1))) return;
    state |= kIspEnabled;
    securityOrContinue();
}

void EcuConnect::onIspEnabled(EcuError code) {
    pendingRequest = 0;
    Ecu* session = ecu.get();
    const bool continueSecured = session && session->continueSecured;
    if (!(code & ecu_error::kAborted) || !continueSecured) {
        if (session && session->vyn()) {
            if (code == 0)
                state |= kIspEnabled;
            else
                state &= ~kIspEnabled;
            if (continueSecured) state |= kIspEnabled;
            if ((state & kSecurityRead) && !securityReadNeeded())
                continueConnect();
            else
                readSecurity();
        } else {
            finish(ecu_error::kAborted);
        }
        return;
    }
    finish(code);
}

void EcuConnect::securityOrContinue() {
    if (securityReadNeeded())
        readSecurity();
    else
        continueConnect();
}

void EcuConnect::readSecurity() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onSecurity(code); }, this);
    IEcuComms* c = comms();
    if (c && attach(c->readSecurityStatus())) return;
    state |= kSecurityRead;
    continueConnect();
}

void EcuConnect::onSecurity(EcuError code) {
    pendingRequest = 0;
    if (code == kEcuSecured) {
        state &= ~kSecurityRead;
        unlock();
        return;
    }
    if (code != 0) {
        finish(code);
        return;
    }
    state |= kSecurityRead;
    if (!(state & kIspEnabled) && ispEnableNeeded())
        enableIsp();
    else
        continueConnect();
}

bool EcuConnect::sendPassword(const std::string& text) {
    // Whatever the password write reports, a new security read judges it.
    return requestThenReadSecurity([&text](IEcuComms& c) { return c.sendPassword(text); });
}

bool EcuConnect::requestThenReadSecurity(const std::function<uint64_t(IEcuComms&)>& start) {
    resetRequestSignals();
    requestSignals.finished->connect(
        [this](EcuError, int) {
            pendingRequest = 0;
            readSecurity();
        },
        this);
    IEcuComms* c = comms();
    return c && attach(start(*c));
}

void EcuConnect::unlock() {
    vorn::GuardedPtr<EcuTransaction> self(this);
    while (passwordIndex < int(passwords.size())) {
        const vorn::String text = passwords[std::size_t(passwordIndex)];
        ++passwordIndex;
        if (text.isEmpty()) continue;
        if (sendPassword(text.toAnsi())) return;
    }
    IEcuTxnMediator* m = mediator.get();
    if (!(state & kStoredPasswordTried)) {
        state |= kStoredPasswordTried;
        const vorn::String stored = m ? m->storedPassword() : vorn::String();
        if (!self) return;
        if (!stored.isEmpty() && sendPassword(stored.toAnsi())) return;
    }
    if (!(state & kBlankPasswordTried)) {
        state |= kBlankPasswordTried;
        if (sendPassword(std::string(6, '\0'))) return;
    }
    vorn::String text;
    int choice = 1;
    if ((m = mediator.get())) m->askPassword(text, choice, connectReason);
    if (!self) return;
    if (choice == 2) {
        if (requestThenReadSecurity([](IEcuComms& c) { return c.destroySecureCalibration(); })) return;
        finish(kRequestNotCreated);
        return;
    }
    if (choice == 3) {
        if (Ecu* session = ecu.get()) session->continueSecured = true;
        continueConnect();
        return;
    }
    if (!text.isEmpty() && choice != 1) {
        if (!sendPassword(text.toAnsi())) finish(kRequestNotCreated);
        return;
    }
    finish(ecu_error::kAbortedByUser);
}

void EcuConnect::continueConnect() {
    if (ispEnableNeeded()) {
        enableIsp();
        return;
    }
    readSerialNumber(0);
}

// ---- serial number and co-processor version ----

void EcuConnect::readSerialNumber(int index) {
    Ecu* session = ecu.get();
    Vyn* def = definition();
    if (!session || !def) {
        finish(kDefinitionError);
        return;
    }
    const EcuString* object = def->serialNumberString();
    const EcuDataRef base = object ? object->baseDataRef() : EcuDataRef{kNoEcuAddress, 1, 0};
    if (base.address == kNoEcuAddress) {
        coProStep();
        return;
    }
    const int count = object->length();
    const uint32_t size = base.size;
    if (index < count) {
        if (serialNumber.empty()) serialNumber.reserve(std::size_t(count) * size);
        if (index == 0) postMessage(vorn::tr("Reading serial number..."), MsgInformation);
        resetRequestSignals();
        requestSignals.operation->connect([this](const EcuOperation& op, int i) { onSerialElement(op, i); }, this);
        requestSignals.finished->connect([this](EcuError code, int) { failIfError(code); }, this);
        if (!queueRead(EcuDataRef{base.address + uint32_t(index) * size, size, 0}, index))
            finish(kRequestNotCreated);
        return;
    }
    session->setSerialNumber(serialNumber);
    postMessage(vorn::tr("Read serial number successfully."), MsgInformation);
    coProStep();
}

void EcuConnect::onSerialElement(const EcuOperation& op, int index) {
    pendingRequest = 0;
    if (op.error != 0) {
        postMessage(vorn::tr("Failed to read serial number."), MsgError);
        finish(op.error);
        return;
    }
    serialNumber.insert(serialNumber.end(), op.reply.data(), op.reply.data() + op.reply.size());
    readSerialNumber(index + 1);
}

void EcuConnect::coProStep() {
    if (!readCoProVersion()) finishCoProChecks();
}

bool EcuConnect::readCoProVersion() {
    Vyn* def = definition();
    VynItem* item = def ? def->findObjectByName(vorn::String(L"copro version")) : nullptr;
    EcuObject* object = item ? item->asEcuObject() : nullptr;
    if (!object) return false;
    resetRequestSignals();
    requestSignals.operation->connect([this](const EcuOperation& op, int) { onCoProVersion(op); }, this);
    requestSignals.finished->connect([this](EcuError code, int) { failIfError(code); }, this);
    postMessage(vorn::tr("Reading CoPro version..."), MsgInformation);
    EcuDataRef full = object->fullDataRef();
    if (const auto* text = dynamic_cast<const EcuString*>(object)) {
        // A string's elements are its characters.
        full = text->baseDataRef();
        full.size = uint32_t(text->length()) * text->baseDataRef().size;
    }
    if (!queueRead(full, -1)) {
        postMessage(vorn::tr("Cannot create CoPro version read request."), MsgError);
        finish(kRequestNotCreated);
    }
    return true;
}

void EcuConnect::onCoProVersion(const EcuOperation& op) {
    pendingRequest = 0;
    if (op.error != 0) {
        finish(op.error);
        return;
    }
    const std::string text(reinterpret_cast<const char*>(op.reply.data()), op.reply.size());
    const std::string shown = text.substr(0, text.find('\0'));
    postMessage(vorn::String("CoPro version: ") + vorn::String::FromUTF8(shown.c_str()), MsgInformation);
    if (Ecu* session = ecu.get()) session->coProVersionText = text;
    finishCoProChecks();
}

void EcuConnect::finishCoProChecks() {
    vorn::GuardedPtr<EcuTransaction> self(this);
    checkCoProOutdated();
    if (!self) return;
    applyCommsOptimisations();
    if (self) finish(0);
}

void EcuConnect::checkCoProOutdated() {
    Ecu* session = ecu.get();
    Vyn* def = definition();
    if (!session || !def) return;
    const std::string current = trimVersion(session->coProVersionText);
    if (current.empty()) return;
    const vorn::VersionCode version(current);
    if (!version.isValid()) {
        postMessage(vorn::tr("CoPro version parse failed"), MsgWarning);
        return;
    }
    const std::string minimum = vorn::toUtf8(def->minCoproVersion());
    const vorn::VersionCode lowest(minimum);
    if (lowest.isValid() && version < lowest)
        postMessage(vorn::tr("CoPro version %0 is outdated and may have compatibility issues with %1.  Upgrading "
                             "to at least CoPro version %2 is recommended.")
                        .arg(current)
                        .arg(definitionIdentity(def).displayNameOrUnknown())
                        .arg(minimum),
                    MsgWarning);
}

EcuConnect::Optimisations EcuConnect::optimisationsFor(int s, const std::string& identityName,
                                                       const std::string& text) {
    Optimisations o;
    o.read = s != 2;
    o.write = s != 2;
    if (s != 0) return o;
    const bool legacy = identityName == "RX36_M";
    if (text.empty() && !legacy) return o;
    if (!vorn::VersionCode(text).isValid()) return o;
    if (isBelow(text, legacy ? "02S12" : "03x00")) {
        o.read = false;
        o.write = false;
        o.messages.push_back(
            "Disabling comms read/write optimizations due to legacy CoPro firmware.  This will result in less "
            "efficient bandwidth usage.");
    }
    if (isBelow(text, legacy ? "04S01" : "01x07")) {
        o.packets = false;
        o.messages.push_back(std::string("Disabling multiple command packets due to legacy CoPro firmware (< ") +
                             (legacy ? "04S01" : "01x07") +
                             ").  This will result in less efficient bandwidth usage.");
    }
    return o;
}

void EcuConnect::applyCommsOptimisations() {
    Ecu* session = ecu.get();
    Vyn* def = definition();
    if (!session || !def) return;
    const EcuIdentity identity = definitionIdentity(def);
    if (!identity.isVynDefinition()) return;
    const Optimisations o = optimisationsFor(def->commsReadOptimize(), identity.name(), session->coProVersionText);
    vorn::GuardedPtr<EcuTransaction> self(this);
    for (const std::string& text : o.messages) {
        postMessage(vorn::tr(text.c_str()), MsgInformation);
        if (!self) return;
    }
    CommsApi* api = commsApi();
    if (!api || !api->engine()) return;
    api->engine()->setReadOptimisation(o.read);
    api->engine()->setWriteCaching(o.write);
    api->setBatching(o.packets);
}

}  // namespace vorncom
