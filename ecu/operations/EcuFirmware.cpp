#include "ecu/operations/EcuFirmware.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/FirmwarePackage.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/operations/EcuConnect.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/streams/WholeFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vorncom {

namespace {

// The value the ECU wants in "ISP Enable Code" before it takes firmware;
// the simulated ECU checks the same byte.
constexpr uint8_t kIspEnableCode = 0xA5;
constexpr uint32_t kIdentifyRetryMs = 3000;
constexpr uint64_t kResetPromptAfterMs = 5000;
constexpr uint64_t kGiveUpAfterPromptMs = 15000;
constexpr uint32_t kBootloaderWaitMs = 2000;
constexpr char kMinCoProVersion[] = "00X35";
constexpr char kCoProRuleTarget[] = "02X00";
constexpr EcuError kGenericError = 45;
constexpr EcuError kFirmwareFileError = 58;

std::string trimmedText(const uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto blank = [](char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

std::string trimmed(const std::string& s) { return trimmedText(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

std::string ecuNameOf(const Vyn* definition) {
    if (!definition) return {};
    const std::string name = definitionIdentity(definition).name();
    return name.empty() ? vorn::toUtf8(definition->name()) : name;
}

uint64_t fileSize(const vorn::String& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(vorn::toFsPath(path), error);
    return error ? 0 : uint64_t(size);
}

}  // namespace

vorn::String formatByteCount(uint64_t bytes) {
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return vorn::String::Format("%llu B", static_cast<unsigned long long>(bytes));
    int unit = 0;
    double scale = 1024.0;
    while (unit < 3 && bytes >= uint64_t(scale * 1024.0)) {
        ++unit;
        scale *= 1024.0;
    }
    return vorn::String::Format("%.2f %s", double(bytes) / scale, kUnits[unit]);
}

bool isCoProBootloader(const Vyn* definition) {
    if (!definition) return false;
    const std::string name = ecuNameOf(definition);
    return (name.size() >= 3 && name.compare(name.size() - 3, 3, "CPB") == 0) ||
           definition->findConstant(vorn::String(L"COPRO_BOOTLOADER")) != nullptr;
}

// ---- EcuUploadFirmwareBase ----

EcuUploadFirmwareBase::EcuUploadFirmwareBase(const vorn::String& title, const vorn::String& path)
    : EcuTransaction(title), path(path) {}

namespace {

std::function<bool(const vorn::String&, EcuIdentity&)>& identityReader() {
    static std::function<bool(const vorn::String&, EcuIdentity&)> reader;
    return reader;
}

bool hasSuffix(const vorn::String& path, const wchar_t* suffix) {
    return vorn::String(path).Lower().EndsWith(vorn::String(suffix));
}

// The identity of a firmware file as far as this layer can read it; throws
// vorn::Exception when a package or the file cannot be read.
EcuIdentity firmwareFileIdentity(const vorn::String& path) {
    if (hasSuffix(path, L".finx")) return PgmFile(path).identity;
    if (hasSuffix(path, L".bin")) return FirmwareBinHeader(path).identity;
    if (identityReader()) {
        EcuIdentity identity;
        if (!identityReader()(path, identity)) return EcuIdentity();
        return identity;
    }
    std::vector<uint8_t> bytes;
    if (!vorn::readWholeFile(path, bytes)) throw vorn::Exception(vorn::tr("Cannot open \"%1\"").arg(path));
    EcuIdentity identity;
    if (bytes.empty()) return identity;
    if (!findIdentityObject(bytes.data(), bytes.data() + bytes.size(), identity)) identity = EcuIdentity();
    return identity;
}

}  // namespace

void EcuUploadFirmwareBase::setIdentityReader(std::function<bool(const vorn::String&, EcuIdentity&)> reader) {
    identityReader() = std::move(reader);
}

EcuIdentity EcuUploadFirmwareBase::readIdentityFromFile(const vorn::String& path) {
    try {
        return firmwareFileIdentity(path);
    } catch (const std::exception&) {
        return EcuIdentity();
    }
}

uint64_t EcuUploadFirmwareBase::nowMs() { return m_clock.now(); }

void EcuUploadFirmwareBase::startSingleShot(uint32_t milliseconds, std::function<void()> fired) {
    vorn::RefCountedGuardedPtr<vorn::TimerSingleShot> shot = vorn::TimerService::instance().singleShot(milliseconds);
    // Connected with this transaction as receiver: a shot due after it has
    // gone does nothing.
    shot->fired.connect(std::move(fired), this);
}

void EcuUploadFirmwareBase::identifyAgain() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { verifyName(code); }, this);
    IEcuComms* c = comms();
    if (!attach(c ? c->identify() : 0)) finish(kRequestNotCreated);
}

void EcuUploadFirmwareBase::scheduleIdentify() {
    startSingleShot(kIdentifyRetryMs, [this] {
        if (result == ecu_error::kNoCommandExecuted) identifyAgain();
    });
}

void EcuUploadFirmwareBase::verifyName(EcuError code) {
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code != 0) {
        if (IEcuTxnMediator* m = mediator.get()) m->closeConnection_i();
        if (self) finish(code);
        return;
    }
    IEcuComms* c = comms();
    const EcuIdentity current = c ? c->identity() : EcuIdentity();
    if (current.matches(targetIdentity) || current.withoutBuildKeys().matches(targetIdentity)) {
        const EcuError resolved = resolveForIdentity(2, false);
        if (!self) return;
        if (resolved == ecu_error::kBusy) {
            scheduleIdentify();
            return;
        }
        if (result != ecu_error::kNoCommandExecuted) return;  // ended by the resolution
        postMessage(vorn::tr("ECU name verified"), MsgInformation);
        if (self) finish(resolved);
        return;
    }
    const uint64_t now = nowMs();
    if (resetPrompted && now - waitStart > kGiveUpAfterPromptMs) {
        postMessage(vorn::tr("ECU name verification failed"), MsgError);
        if (!self) return;
        // finish may release the last reference to this transaction.
        const vorn::GuardedPtr<IEcuTxnMediator> keptMediator = mediator;
        finish(kIncorrectEcuType);
        if (IEcuTxnMediator* m = keptMediator.get()) m->closeConnection_i();
        return;
    }
    if (!resetPrompted && now - waitStart > kResetPromptAfterMs) {
        if (IEcuTxnMediator* m = mediator.get()) m->requestEcuReset(7);
        if (!self) return;
        resetPrompted = true;
        waitStart = nowMs();
    }
    scheduleIdentify();
}

bool EcuUploadFirmwareBase::checkCoProVersion(const std::string& current) {
    if (current.empty()) return true;
    const std::string name = ecuNameOf(definition());
    if (name.rfind("HX54", 0) != 0 && name.rfind("RX36", 0) != 0) return true;
    const std::string target = targetIdentity.version();
    if (!FirmwareVersion::isAtLeast(target, kCoProRuleTarget)) return true;
    FirmwareVersion parsed;
    if (FirmwareVersion::tryParse(current, parsed) && !FirmwareVersion::isAtLeast(current, kMinCoProVersion)) {
        postMessage(vorn::tr("%0 upgrade to version %1 failed: ECU must be running CoPro version of at least %2.  "
                             "Current CoPro: %3.")
                        .arg(trimmed(name))
                        .arg(target)
                        .arg(std::string(kMinCoProVersion))
                        .arg(current),
                    MsgError);
        return false;
    }
    return true;
}

// ---- EcuUploadFirmware ----

EcuUploadFirmware::EcuUploadFirmware(const vorn::String& path)
    : EcuUploadFirmwareBase(vorn::tr("Program Firmware (fin)"), path) {
    targetIdentity = readIdentityFromFile(path);
}

EcuUploadFirmware::EcuUploadFirmware(const vorn::String& path, const EcuIdentity& identity)
    : EcuUploadFirmwareBase(vorn::tr("Program Firmware (fin)"), path) {
    targetIdentity = identity;
}

bool EcuUploadFirmware::onStart() {
    if (!isEcuReady()) {
        finish(ecu_error::kUnspecified);
        return false;
    }
    Vyn* def = definition();
    if (skipIfSameBaseType) {
        if (!def) throw vorn::Exception(vorn::String("Invalid ECU definition pointer"));
        const EcuIdentity loaded = definitionIdentity(def);
        if (targetIdentity.matches(loaded) || targetIdentity.matches(loaded.withoutBuildKeys())) {
            vorn::GuardedPtr<EcuTransaction> self(this);
            postMessage(vorn::tr("Base ECU type is already %0, skipping upgrade...")
                            .arg(targetIdentity.displayNameOrUnknown()),
                        MsgInformation);
            if (self) finish(0);
            return true;
        }
    }
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (def) {
        readCoProVersion();
        if (self && result == ecu_error::kNoCommandExecuted && pendingRequest == 0) return false;
    } else {
        programImage();
    }
    return self && result == ecu_error::kNoCommandExecuted;
}

void EcuUploadFirmware::readCoProVersion() {
    Vyn* def = definition();
    VynItem* item = def ? def->findObjectByName(vorn::String(L"copro version")) : nullptr;
    EcuObject* object = item ? item->asEcuObject() : nullptr;
    if (!object) {
        enableIsp();
        return;
    }
    resetRequestSignals();
    requestSignals.operation->connect([this](const EcuOperation& op, int) { onCoProVersion(op); }, this);
    requestSignals.finished->connect([this](EcuError code, int) { failIfError(code); }, this);
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Reading CoPro version..."), MsgInformation);
    if (!self) return;
    EcuDataRef full = object->fullDataRef();
    if (const auto* text = dynamic_cast<const EcuString*>(object)) {
        full = text->baseDataRef();
        full.size = uint32_t(text->length()) * text->baseDataRef().size;
    }
    Ecu* session = ecu.get();
    // Without the read the start is refused; the mediator reports that.
    attach(session ? session->readRaw(full, -1) : 0);
}

void EcuUploadFirmware::onCoProVersion(const EcuOperation& op) {
    if (op.error != 0) {
        finish(op.error);
        return;
    }
    const std::string text = trimmedText(op.reply.data(), op.reply.size());
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::String("CoPro version: ") + vorn::String::FromUTF8(text.c_str()), MsgInformation);
    if (!self) return;
    bool pass = false;
    try {
        pass = checkCoProVersion(text);
    } catch (const vorn::Exception& e) {
        // A target or co-processor version not of the five-character form.
        postMessage(e.message(), MsgError);
        if (self) finish(ecu_error::kException);
        return;
    }
    if (!self) return;
    if (pass)
        enableIsp();
    else
        finish(kIspRestricted);
}

void EcuUploadFirmware::enableIsp() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onIspEnabled(code); }, this);
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Enabling ISP..."), MsgInformation);
    if (!self) return;
    Ecu* session = ecu.get();
    if (!attach(session ? session->writeIspEnable(kIspEnableCode) : 0)) {
        postMessage(vorn::tr("Could not create ISP Enable request.  Is the \"ISP Enable Code\" channel missing in the "
                             "VYN file?."),
                    MsgError);
        if (self) finish(kRequestNotCreated);
    }
}

void EcuUploadFirmware::onIspEnabled(EcuError code) {
    pendingRequest = 0;
    if (code != 0) {
        finish(code);
        return;
    }
    programImage();
}

void EcuUploadFirmware::programImage() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onUploaded(code); }, this);
    restartTimer();
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(targetIdentity.empty()
                    ? vorn::tr("Programming Firmware...")
                    : vorn::String(vorn::tr("Programming %0 Firmware...").arg(targetIdentity.displayNameOrUnknown())),
                MsgInformation);
    if (!self) return;
    IEcuComms* c = comms();
    if (!attach(c ? c->programFirmwareFin(path, false) : 0)) finish(kRequestNotCreated);
}

void EcuUploadFirmware::onUploaded(EcuError code) {
    const double seconds = elapsedSeconds();
    pendingRequest = 0;
    if (code != 0) {
        finish(code);
        return;
    }
    vorn::GuardedPtr<EcuTransaction> self(this);
    const vorn::String name = targetIdentity.empty() ? vorn::String("firmware") : targetIdentity.displayNameOrUnknown();
    postMessage(vorn::tr("Programmed %0 in %1 seconds.").arg(name).arg(seconds, 'g'), MsgInformation);
    if (!self) return;
    IEcuTxnMediator* m = mediator.get();
    if (restoreBaudRate != 0 && m) {
        const unsigned current = m->currentBaudRate();
        if (current != 0 && current != restoreBaudRate) {
            postMessage(vorn::tr("Setting baudrate to %1.").arg(restoreBaudRate), MsgInformation);
            if ((m = mediator.get())) m->changeBaudRate(restoreBaudRate);
            if (!self) return;
        }
    }
    if ((m = mediator.get()) && !m->requestEcuReset(2)) {
        if (self) finish(ecu_error::kAbortedByUser);
        return;
    }
    if (!self) return;
    if (!targetIdentity.empty() && verifyIdentity) {
        waitStart = nowMs();
        postMessage(vorn::tr("Checking updated ECU identity is \"%0\"").arg(targetIdentity.displayNameOrUnknown()),
                    MsgInformation);
        if (self) identifyAgain();
        return;
    }
    finish(0);
}

// ---- EcuProgramPGM ----

EcuProgramPGM::EcuProgramPGM(const vorn::String& path) : EcuTransaction(vorn::tr("Program ECU Firmware")), path(path) {}

bool EcuProgramPGM::onStart() {
    resetRequestSignals();
    try {
        firmwareFileIdentity(path);
    } catch (const std::exception& e) {
        vorn::GuardedPtr<EcuTransaction> self(this);
        postMessage(vorn::tr("Failed to ready ECU identity from firmware file: ") + vorn::String::FromUTF8(e.what()),
                    MsgError);
        if (self) finish(kFirmwareFileError);
        return false;
    }
    requestSignals.finished->connect(
        [this](EcuError code, int) {
            pendingRequest = 0;
            finish(code);
        },
        this);
    restartTimer();
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Programming ECU..."), MsgInformation);
    if (!self) return false;
    IEcuComms* c = comms();
    if (!attach(c ? c->programFirmwareFin(path, false) : 0)) {
        finish(kRequestNotCreated);
        return false;
    }
    return true;
}

// ---- EcuUploadCoProcessorFirmware ----

EcuUploadCoProcessorFirmware::EcuUploadCoProcessorFirmware(const vorn::String& path)
    : EcuUploadFirmwareBase(vorn::tr("Program Firmware (bin)"), path) {
    targetIdentity = readIdentityFromFile(path);
    verifyIdentity = false;
}

bool EcuUploadCoProcessorFirmware::onStart() {
    if (!isEcuReady()) {
        finish(ecu_error::kUnspecified);
        return false;
    }
    vorn::GuardedPtr<EcuTransaction> self(this);
    begin();
    return self && result == ecu_error::kNoCommandExecuted;
}

vorn::String EcuUploadCoProcessorFirmware::displayName() const {
    return targetIdentity.empty() ? vorn::String("Co-Processor") : targetIdentity.displayNameOrUnknown();
}

void EcuUploadCoProcessorFirmware::begin() {
    if (targetIdentity.empty()) {
        try {
            targetIdentity = firmwareFileIdentity(path);
        } catch (const std::exception&) {
        }
    }
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Programming %0 Firmware...").arg(displayName()), MsgInformation);
    if (!self) return;
    Vyn* def = definition();
    Parameter* channel = def ? def->findChannelByName(vorn::String(L"CoProResetBoot")) : nullptr;
    if (!channel) {
        sendBinary();
        return;
    }
    const uint64_t size = fileSize(path);
    postMessage(vorn::tr("Firmware image size: %0").arg(formatByteCount(size)), MsgInformation);
    if (!self) return;
    uint64_t max = kDefaultMaxImageSize;
    if (const Vyn::Constant* limit = def->findConstant(vorn::String(L"COPRO_ISP_MAX_SIZE_BYTES"));
        limit && limit->size() > 1) {
        unsigned long long n = 0;
        if ((*limit)[1].ToULongLong(&n, 10)) max = n;
    }
    postMessage(vorn::tr("Max image size without reset: %0").arg(formatByteCount(max)), MsgInformation);
    if (!self) return;
    if (size > max) {
        postMessage(vorn::tr("Checking support for bootloader reset..."), MsgInformation);
        if (!self) return;
        resetRequestSignals();
        requestSignals.operation->connect([this](const EcuOperation& op, int) { onResetBootValue(op); }, this);
        requestSignals.finished->connect([this](EcuError code, int) { failIfError(code); }, this);
        if (!queueRead(channel->baseDataRef(), -1)) finish(kRequestNotCreated);
        return;
    }
    postMessage(vorn::tr("Bootloader reset not required"), MsgInformation);
    if (self) sendBinary();
}

void EcuUploadCoProcessorFirmware::onResetBootValue(const EcuOperation& op) {
    Vyn* def = definition();
    Parameter* channel = def ? def->findChannelByName(vorn::String(L"CoProResetBoot")) : nullptr;
    if (!channel) {
        finish(kGenericError);
        return;
    }
    if (op.error != 0) return;  // the finished report ends it
    const std::vector<uint8_t> bytes(op.reply.data(), op.reply.data() + op.reply.size());
    const uint64_t value = channel->codec().decode(bytesToNumber(bytes, false));
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (value == 0) {
        postMessage(vorn::tr("Bootloader reset not supported"), MsgError);
        if (self) finish(ecu_error::kOperationNotSupported);
        return;
    }
    postMessage(vorn::tr("Resetting to bootloader..."), MsgInformation);
    if (!self) return;
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onResetWritten(code); }, this);
    IEcuComms* c = comms();
    CommsMessage message;
    message.type = CommsMessage::kWrite;
    message.dataRef = channel->baseDataRef();
    const uint64_t encoded = channel->codec().encode(kBootloaderResetCode);
    std::vector<uint8_t> data(message.dataRef.size);
    for (std::size_t i = 0; i < data.size() && i < 8; ++i) data[i] = uint8_t(encoded >> (8 * i));
    message.data.assign(data.data(), uint32_t(data.size()));
    // 255: no reply is awaited, the co-processor resets while answering.
    message.checksumMode = 0xFF;
    if (!attach(c ? c->queueMessage(message, -1, -1) : 0)) finish(kRequestNotCreated);
}

void EcuUploadCoProcessorFirmware::onResetWritten(EcuError) {
    // The co-processor resets while it answers the write: the code tells
    // nothing.
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Waiting for reset..."), MsgInformation);
    if (!self) return;
    if (IEcuTxnMediator* m = mediator.get()) m->onIdentified(EcuIdentity(), -1, 0);
    if (!self) return;
    startSingleShot(kBootloaderWaitMs, [this] {
        if (result == ecu_error::kNoCommandExecuted) checkBootloader();
    });
}

void EcuUploadCoProcessorFirmware::checkBootloader() {
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Checking for bootloader..."), MsgInformation);
    if (!self) return;
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onBootloaderIdentified(code); }, this);
    IEcuComms* c = comms();
    if (!attach(c ? c->identify() : 0)) finish(kRequestNotCreated);
}

void EcuUploadCoProcessorFirmware::onBootloaderIdentified(EcuError code) {
    pendingRequest = 0;
    if (code != 0) {
        finish(code);
        return;
    }
    vorn::GuardedPtr<EcuTransaction> self(this);
    IEcuComms* c = comms();
    const EcuIdentity identity = c ? c->identity() : EcuIdentity();
    Vyn* def = definition();
    if (!(def && definitionIdentity(def).matches(identity))) {
        IEcuTxnMediator* m = mediator.get();
        vorn::RefCountedGuardedPtr<Vyn> found;
        try {
            if (m) found = m->definitionForIdentity(identity);
        } catch (const std::exception&) {
            found.reset();
        }
        if (!self) return;
        if (!found) {
            finish(kDefinitionError);
            return;
        }
        if (!(m = mediator.get()) || !m->confirmDefinitionChange()) {
            if (self) finish(ecu_error::kAbortedByUser);
            return;
        }
        m->setVyn(found.get());
        if (!self) return;
        ecu = m->calibration();
        Ecu* session = ecu.get();
        CommsApi* api = commsApi();
        m->onIdentified(identity, session ? session->portDescription().kind : -1, api ? api->transferRate() : 0);
        if (!self) return;
        // Loading the definition took the link down: nothing can follow, so
        // end here rather than wait for an abort that may never come.
        if (!isEcuReady()) {
            finish(ecu_error::kDisconnected);
            return;
        }
        def = definition();
    }
    if (!isCoProBootloader(def)) {
        postMessage(vorn::tr("Bootloader reset failed - loaded VYN file does not appear to be a bootloader VYN "
                             "//[META,COPRO_BOOTLOADER]."),
                    MsgError);
        if (self) finish(kIncorrectEcuType);
        return;
    }
    postMessage(vorn::tr("Bootloader confirmed.  Programming..."), MsgInformation);
    if (self) sendBinary();
}

void EcuUploadCoProcessorFirmware::sendBinary() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onBinarySent(code); }, this);
    restartTimer();
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Sending Binary..."), MsgInformation);
    if (!self) return;
    IEcuComms* c = comms();
    if (!attach(c ? c->programFirmwareBin(path) : 0)) finish(kRequestNotCreated);
}

void EcuUploadCoProcessorFirmware::onBinarySent(EcuError code) {
    const double seconds = elapsedSeconds();
    pendingRequest = 0;
    vorn::GuardedPtr<EcuTransaction> self(this);
    if (code != 0) {
        postMessage(vorn::tr("Failed programming %0.").arg(displayName()), MsgError);
        if (self) finish(code);
        return;
    }
    postMessage(vorn::tr("Programmed %0 in %1 seconds.").arg(displayName()).arg(seconds, 'g'), MsgInformation);
    if (!self) return;
    if (targetIdentity.empty()) {
        postMessage(vorn::tr("Re-connecting to ECU.  This may take several seconds."), MsgInformation);
        if (!self) return;
        vorn::RefCountedGuardedPtr<EcuTransaction> reconnect(new EcuConnect(0));
        if (next) {
            vorn::RefCountedGuardedPtr<EcuTransaction> following = next;
            next.reset();
            following->parent.reset();
            reconnect->setNext(following);
        }
        setNext(reconnect);
        finish(0);
        return;
    }
    waitStart = nowMs();
    identifyAgain();
}

// ---- EcuBriskoRecoverECU ----

EcuBriskoRecoverECU::EcuBriskoRecoverECU(const vorn::String& path, const EcuIdentity& identity)
    : EcuTransaction(vorn::tr("Recover ECU")), path(path), identity(identity) {}

bool EcuBriskoRecoverECU::onStart() {
    resetRequestSignals();
    requestSignals.finished->connect([this](EcuError code, int) { onRecoveryDone(code); }, this);
    restartTimer();
    vorn::GuardedPtr<EcuTransaction> self(this);
    postMessage(vorn::tr("Recovering ECU..."), MsgInformation);
    if (!self) return false;
    IEcuTxnMediator* m = mediator.get();
    const std::optional<EcuPortDescription> port = m ? m->connectionPort() : std::nullopt;
    if (!self) return false;
    Ecu* session = ecu.get();
    const uint64_t id = (session && port && (m = mediator.get())) ? session->recover(path, m, *port, identity) : 0;
    if (!attach(id)) {
        finish(kRequestNotCreated);
        return false;
    }
    return true;
}

void EcuBriskoRecoverECU::onRecoveryDone(EcuError code) {
    pendingRequest = 0;
    // Whatever the result, the recovery engine is not left connected.
    if (IEcuComms* c = comms()) c->disconnect(false);
    finish(code);
}

}  // namespace vorncom
