#include "ecu/comms/engine/VornComms.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/requests/BlockXferRequest.h"
#include "ecu/comms/requests/IdentifyRequest.h"
#include "ecu/comms/requests/BlobRequest.h"
#include "ecu/comms/requests/XferCalRequest.h"
#include "ecu/comms/requests/PctlRequest.h"
#include "ecu/comms/requests/TransferRateSwitchRequest.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace vorncom {

Comms::~Comms() = default;

ConnectionProtocol definitionProtocol(const Vyn& definition, const std::string& portTypeName) {
    const ProtocolChoice choice = definition.protocolSelectionFor(portTypeName);
    if (choice.code < 0 || choice.code > 2)
        return ConnectionProtocol(ConnectionProtocol::fromCode(0).protocol, 2, 2, true);
    ConnectionProtocol p = ConnectionProtocol::fromCode(choice.code);
    p.readLength = choice.readLength;
    p.writeLength = choice.writeLength;
    return p;
}

namespace comms {

bool VornCommsCanRunChecker::canRun() {
    return m_engine->isRunning();
}

// The comms thread: the engine's run loop on a vorn::Thread; a stop request
// wakes every wait of the loop.
class VornComms::CommsThread : public vorn::Thread {
public:
    explicit CommsThread(VornComms& engine) : m_engine(engine) {}
    ~CommsThread() override { stopAndJoin(); }

protected:
    void run() override { m_engine.run(); }
    void stopRequest() override { m_engine.requestStop(); }

private:
    VornComms& m_engine;
};

namespace {
constexpr int kPoolGrowth = 64;
constexpr int kMaxBatch = 14;
constexpr int kBatchBytes = 64;
constexpr int kCompletedLimit = 256;
constexpr int kDrainLimit = 1026;
}  // namespace

VornComms::VornComms(const EngineSettings& settings, std::shared_ptr<CommsFactory> factory)
    : m_mediator(settings.mediator),
      m_listeners(settings.listeners),
      m_factory(factory),
      m_ticks(settings.ticks ? settings.ticks : &vorn::TickSource::system()),
      m_deviceEvents(settings.deviceEvents),
      m_protocolFor(settings.protocolFor),
      m_gateway(factory, settings.traffic),
      m_comok(this) {
    m_writeCache = std::make_unique<WriteCache>(
        this, &m_comok, [this] { return m_gateway.protocol(); },
        [this](const Operation& op) {
            if (m_mediator) m_mediator->onOperationError(0, op);
        });
    if (m_listeners) {
        DataListenerHandler::Links links;
        links.protocol = [this] { return m_gateway.protocol(); };
        links.maxMessageSize = [this] { return m_maxPacketSize; };
        links.comok = &m_comok;
        links.ticks = m_ticks;
        m_listenerHandler = std::make_unique<DataListenerHandler>(this, m_listeners, links);
    }
    m_stampStartUs = m_ticks->microseconds();
    m_rateStart = nowMs();
    for (int i = 0; i < kPoolGrowth; ++i) {
        m_allOperations.push_back(std::make_unique<Operation>());
        m_freeOperations.push_back(m_allOperations.back().get());
    }
}

VornComms::~VornComms() {
    // Going away, the engine runs no handlers of its requests.
    m_destroying = true;
    try {
        disconnect(true);
    } catch (...) {  // destructor: the engine goes away in any case
    }
    m_thread.reset();
    // Requests still listed are deleted unreported.
    m_identifyList.requests.clear();
    m_priorityList.requests.clear();
    m_normalList.requests.clear();
    m_gateway.close();
}

// ---------------------------------------------------------------- life cycle

EcuError VornComms::connect() {
    if (m_thread) throw vorn::InternalException(vorn::String("VornComms::connect called on running instance"));
    if (m_gateway.hasPort()) throw vorn::InternalException(vorn::String("VornComms::connect called on open instance"));
    // What the last link left (its operations, a cached piece in flight)
    // is settled before a new one begins, so nothing of it is sent on the
    // new link or holds a new write back.
    vorn::GuardedPtr<VornComms> self(this);
    settleEndedLink();
    if (!self.get()) return ecu_error::kDisconnected;
    m_pendingStatus |= comms_status::kConnected;
    setStatus(m_pendingStatus);
    m_threadEnded = false;
    m_running = true;
    m_gateway.setCanRun(true);
    m_thread = std::make_unique<CommsThread>(*this);
    m_thread->start();
    return 0;
}

void VornComms::disconnect(bool wait) {
    if (m_running.load() && m_mediator) m_mediator->statusMessage(0, vorn::tr("Disconnecting..."), MsgInformation);
    if (wait) {
        stopThread();
        // The caller closes now (the frame, the program, an abort): what was
        // in flight is answered before it returns, not on a later pass that
        // might never come.
        vorn::GuardedPtr<VornComms> self(this);
        settleEndedLink();
        if (!self.get()) return;
        if (m_pendingStatus & comms_status::kConnected) {
            m_pendingStatus &= ~comms_status::kConnected;
            setStatus(m_pendingStatus);
        }
    } else {
        requestStop();
        scheduleProcessing();
    }
}

void VornComms::requestStop() {
    m_running = false;
    m_gateway.setCanRun(false);
    std::lock_guard<std::mutex> lock(m_lock);
    m_wakeUp.notify_all();
}

void VornComms::stopThread() {
    if (!m_thread) return;
    m_joining = true;
    requestStop();
    m_thread->join();
    m_joining = false;
    m_thread.reset();
    if (m_mediator) m_mediator->log(vorn::tr("Connection closed"), MsgInformation);
}

void VornComms::setStatus(uint32_t status) {
    if (status == m_status) return;
    const bool fell = (m_status & comms_status::kConnected) && !(status & comms_status::kConnected);
    m_status = status;
    if (m_mediator) m_mediator->onCommsStatusChanged(m_status);
    if (fell) onDisconnected();
}

void VornComms::onDisconnected() {
    if (!m_mediator) return;
    m_mediator->statusMessage(0, vorn::tr("Disconnected"), MsgInformation);
    m_mediator->onRequestFinished(0, ecu_error::kDisconnected);
}

void VornComms::engineMessage(const vorn::String& text, CommsMsgLevel level) {
    if (!m_mediator) return;
    m_mediator->log(text, level);
    m_mediator->statusMessage(0, text, level);
}

void VornComms::onEcuDefinitionLoaded(Vyn* definition) {
    if (definition && m_definition.get() == definition) return;
    vorn::String readText, writeText;
    {
        // The send lock first: the port and the protocol are the comms
        // thread's while it sends or opens.
        const std::unique_lock<std::recursive_mutex> send = takeSendLock();
        std::lock_guard<std::mutex> lock(m_lock);
        if (!definition) {
            m_definitionReady = 0;
            m_pendingRateChange = 0;
            m_definition = nullptr;
            m_gateway.setProtocol(ConnectionProtocol::fromCode(0));
            m_comok.reset();
            m_ispDecoder = ChannelDecoder();
            m_ispAttempts = 0;
            m_security.reset();
            m_throttleLevel = 0;
            m_pendingStatus &= ~comms_status::kDefinitionBound;
        } else {
            ConnectionProtocol p = protocolFor(*definition, std::string());
            if (Port* port = m_gateway.port()) {
                p = protocolFor(*definition, port->typeName());
                ConnectionProtocol narrowed = p;
                narrowConnectionLengths(narrowed, m_maxPacketSize);
                if (narrowed.readLength != p.readLength)
                    readText = vorn::tr(
                                   "Protocol read length (%0) incorrectly specified in ECU definition file.  "
                                   "Restricted to %1")
                                   .arg(p.readLength)
                                   .arg(narrowed.readLength);
                if (narrowed.writeLength != p.writeLength)
                    writeText = vorn::tr(
                                    "Protocol write length (%0) incorrectly specified in ECU definition file.  "
                                    "Restricted to %1")
                                    .arg(p.writeLength)
                                    .arg(narrowed.writeLength);
                p = narrowed;
            }
            m_gateway.setProtocol(p);
            m_pendingRateChange = 0;
            m_definitionTransferRate = m_transferRate.load();
            m_definition = definition;
            m_comok.reset();
            m_comok.bind(definition);
            m_ispDecoder = ChannelDecoder();
            m_ispAttempts = 0;
            if (const MetaObject* isp = definition->findChannel(vorn::String("isp enable code"), NameMatch())) {
                m_ispDecoder = ChannelDecoder(isp);
                m_ispAttempts = 10;
            }
            m_security.reset();
            m_security.bind(*definition);
            m_throttleLevel = 0;
            m_definitionReady = 1;
            m_pendingStatus |= comms_status::kDefinitionBound;
        }
    }
    if (m_listenerHandler) {
        if (definition && definition->hasDataStream())
            m_listenerHandler->configure(*definition->dataStream());
        else
            m_listenerHandler->unconfigure();
    }
    if (!readText.empty()) engineMessage(readText, MsgInformation);
    if (!writeText.empty()) engineMessage(writeText, MsgInformation);
    if (m_mediator)
        m_mediator->log(definition ? vorn::String("Comms: ECU definition loaded")
                                   : vorn::String("Comms: ECU definition reset"),
                        MsgInformation);
    setStatus(m_pendingStatus);
}

ConnectionProtocol VornComms::protocolFor(const Vyn& definition, const std::string& portTypeName) const {
    if (m_protocolFor) return m_protocolFor(definition, portTypeName);
    return definitionProtocol(definition, portTypeName);
}

void VornComms::setBaudRateDetection(bool on) {
    m_baudSearch = on;
    m_fixedIdentificationRate = 0;
}

void VornComms::changeBaudRate(unsigned rate) {
    if (m_status & comms_status::kDefinitionBound) {
        m_pendingRateChange = rate;
    } else {
        m_baudSearch = false;
        m_fixedIdentificationRate = rate;
    }
}

double VornComms::operationsPerSecond() {
    if (m_rates.empty()) return 0;
    double sum = 0;
    for (double r : m_rates) sum += r;
    return sum / double(m_rates.size());
}

VornCommsRequest* VornComms::findRequest(uint64_t id) {
    if (id == 0) return nullptr;
    for (auto& entry : m_requestTable)
        if (entry.first == id) return entry.second;
    return nullptr;
}

void VornComms::cancelRequest(uint64_t id) {
    VornCommsRequest* request = findRequest(id);
    if (request && !request->isComplete()) request->cancel();
}

EcuCommsSignals* VornComms::attachSignals(uint64_t id, const EcuCommsSignals& signals) {
    VornCommsRequest* request = findRequest(id);
    if (!request) return nullptr;
    request->attachObserver(signals);
    return const_cast<EcuCommsSignals*>(&request->signals());
}

uint64_t VornComms::queuePriorityMessage(const CommsMessage& message, int32_t maxRetries) {
    if (m_passive || !m_mediator) return 0;
    auto request = std::make_unique<RwRequest>(this, m_mediator->nextRequestId(), message, -1,
                                               [this] { return m_gateway.protocol(); });
    if (maxRetries >= 0) request->maxRetries = maxRetries;
    return enqueueRequest(std::move(request), ListKind::Priority);
}

uint64_t VornComms::queueMessage(const CommsMessage& message, int32_t maxRetries, int32_t chunkLimit) {
    if (m_passive || !m_mediator) return 0;
    auto request = std::make_unique<RwRequest>(this, m_mediator->nextRequestId(), message, chunkLimit,
                                               [this] { return m_gateway.protocol(); });
    if (maxRetries >= 0) request->maxRetries = maxRetries;
    return enqueueRequest(std::move(request), ListKind::Normal);
}

uint64_t VornComms::programEe() {
    if (m_passive || !m_mediator) return 0;
    return enqueueRequest(std::make_unique<PctlRequest>(this, m_mediator->nextRequestId(), m_definition.get(), m_ticks),
                          ListKind::Normal);
}

uint64_t VornComms::setTransferRate(unsigned rate) {
    Vyn* definition = m_definition.get();
    if (!definition || !m_mediator) return 0;
    const Parameter* channel = definition->findChannelByName(vorn::String("QVBaudEx"));
    if (!channel) return 0;
    // The rate the channel can hold may differ from the one asked for; the
    // switch tries both.
    const Var raw = channel->realToRaw(Var(double(int32_t(rate))));
    const int32_t effective = int32_t(std::lround(channel->rawToReal(raw).toDouble()));
    const EcuRaw encoded = ChannelDecoder(channel).encode(uint64_t(int64_t(std::llround(raw.toDouble()))));
    SmallBuffer data;
    data.assign(encoded.data(), encoded.size());
    return enqueueRequest(std::make_unique<TransferRateSwitchRequest>(
                              this, m_mediator->nextRequestId(), channel->dataRef(), data, int32_t(rate), effective,
                              [this](unsigned r) { applyRateChange(r); }),
                          ListKind::Normal);
}

namespace {
// The blob's frame sizes from the definition's "BLOB_RW_SIZE" rows.
BlobRequest::ChunkSource blobChunks(const vorn::RefCountedGuardedPtr<Vyn>& definition, const vorn::String& name) {
    return [definition, name](BlobRequest::Direction d) {
        int r = 0, w = 0;
        if (definition.get()) definition->blobReadWriteSize(name, &r, &w);
        return uint32_t(std::max(d == BlobRequest::kRead ? r : w, 0));
    };
}
}  // namespace

uint64_t VornComms::writeBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data) {
    if (m_passive || !m_mediator) return 0;
    return enqueueRequest(std::make_unique<BlobRequest>(this, m_mediator->nextRequestId(), blob, BlobRequest::kWrite,
                                                        std::move(data), blobChunks(m_definition, blob.name)),
                          ListKind::Normal);
}

uint64_t VornComms::readBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data) {
    if (m_passive || !m_mediator) return 0;
    return enqueueRequest(std::make_unique<BlobRequest>(this, m_mediator->nextRequestId(), blob, BlobRequest::kRead,
                                                        std::move(data), blobChunks(m_definition, blob.name)),
                          ListKind::Normal);
}

uint64_t VornComms::readCalibration(ICalibration* calibration) {
    if (m_passive || !m_mediator || !calibration) return 0;
    m_comok.forceRecheck();
    return enqueueRequest(std::make_unique<XferCalRequest>(this, m_mediator->nextRequestId(),
                                                           vorn::RefCountedGuardedPtr<ICalibration>(calibration),
                                                           XferCalRequest::kRead),
                          ListKind::Normal);
}

uint64_t VornComms::writeCalibration(ICalibration* calibration, bool afterClear) {
    if (m_passive || !m_mediator || !calibration) return 0;
    return enqueueRequest(
        std::make_unique<XferCalRequest>(this, m_mediator->nextRequestId(),
                                         vorn::RefCountedGuardedPtr<ICalibration>(calibration),
                                         afterClear ? XferCalRequest::kWriteAfterClear : XferCalRequest::kWrite),
        ListKind::Normal);
}

uint64_t VornComms::clearCalibration(ICalibration* calibration) {
    if (m_passive || !m_mediator || !calibration) return 0;
    return enqueueRequest(std::make_unique<XferCalRequest>(this, m_mediator->nextRequestId(),
                                                           vorn::RefCountedGuardedPtr<ICalibration>(calibration),
                                                           XferCalRequest::kClear),
                          ListKind::Normal);
}

uint64_t VornComms::downloadUnsecureData(ICalibration* calibration) {
    if (m_passive || !m_mediator || !calibration) return 0;
    return enqueueRequest(std::make_unique<DownloadUnsecureDataRequest>(
                              this, m_mediator->nextRequestId(), vorn::RefCountedGuardedPtr<ICalibration>(calibration),
                              [this] { return m_gateway.protocol(); }, [this] { m_comok.forceRecheck(); }),
                          ListKind::Normal);
}

void VornComms::releaseExclusive() {
    std::lock_guard<std::mutex> lock(m_lock);
    Request* exclusive = m_exclusive.load();
    if (exclusive && exclusive->isComplete()) {
        m_exclusive = nullptr;
        m_resetThrottle = true;
    }
}

void VornComms::storeIdentity(const IdentityBlock& block, const EcuIdentity& identity, const EcuIdentity& extended) {
    m_identityBlock = block;
    m_identity = identity;
    m_extendedIdentity = extended;
}

uint64_t VornComms::identify() {
    if (!m_mediator) return 0;
    auto request = std::make_unique<IdentifyRequest>(
        this, m_mediator->nextRequestId(),
        [this](const IdentityBlock& block, const EcuIdentity& identity, const EcuIdentity& extended) {
            storeIdentity(block, identity, extended);
        });
    return enqueueRequest(std::move(request), ListKind::Identify);
}

uint64_t VornComms::readSecurityStatus() {
    if (m_passive || !m_mediator) return 0;
    return enqueueRequest(std::make_unique<SecurityRequest>(this, m_mediator->nextRequestId(), m_security),
                          ListKind::Normal);
}

uint64_t VornComms::sendPassword(const std::string& password) {
    if (m_passive || !m_mediator || !m_definition.get()) return 0;
    return enqueueRequest(std::make_unique<WritePasswordRequest>(this, m_mediator->nextRequestId(), m_definition.get(),
                                                                 WritePasswordRequest::Mode::Write, password),
                          ListKind::Normal);
}

uint64_t VornComms::clearPassword() {
    if (m_passive || !m_mediator || !m_definition.get() || (m_status & comms_status::kSecured)) return 0;
    return enqueueRequest(std::make_unique<WritePasswordRequest>(this, m_mediator->nextRequestId(), m_definition.get(),
                                                                 WritePasswordRequest::Mode::Clear, std::string()),
                          ListKind::Normal);
}

uint64_t VornComms::destroySecureCalibration() {
    if (m_passive || !m_mediator || !m_definition.get() || !(m_status & comms_status::kSecured)) return 0;
    return enqueueRequest(
        std::make_unique<WritePasswordRequest>(this, m_mediator->nextRequestId(), m_definition.get(),
                                               WritePasswordRequest::Mode::DestroySecureCalibration, std::string()),
        ListKind::Priority);
}

uint64_t VornComms::blockTransfer(int operation, const vorn::String& path, uint32_t flags, int fileType,
                                  bool refusable, ListKind list) {
    if ((refusable && m_passive) || !m_mediator) return 0;
    return enqueueRequest(
        std::make_unique<BlockXferRequest>(this, m_mediator->nextRequestId(), path, operation, flags, fileType), list);
}

uint64_t VornComms::programFirmwareFin(const vorn::String& path, bool) {
    return blockTransfer(BlockXferRequest::kProgramFirmwareFin, path, 0, -1, true);
}

uint64_t VornComms::programFirmwareFinForRecovery(const vorn::String& path, bool) {
    // An ECU being recovered is never identified, so no definition gets
    // bound and the normal list would never be served: the programming
    // waits in the identify list, which is served without one.
    return blockTransfer(BlockXferRequest::kProgramFirmwareFin, path, 0, -1, true, ListKind::Identify);
}

uint64_t VornComms::programFirmwareBin(const vorn::String& path) {
    return blockTransfer(BlockXferRequest::kProgramFirmwareBin, path, 0, -1, true);
}

uint64_t VornComms::downloadInternalLog(const vorn::String& path, bool option) {
    return blockTransfer(BlockXferRequest::kDownloadInternalLog, path, option ? 1 : 0, -1, true);
}

uint64_t VornComms::eraseLog() {
    return blockTransfer(BlockXferRequest::kEraseLog, vorn::String(), 1, -1, true);
}

uint64_t VornComms::downloadBootloaderFin(const vorn::String& path) {
    return blockTransfer(BlockXferRequest::kDownloadBootloaderFin, path, 0, -1, true);
}

uint64_t VornComms::downloadApplicationFin(const vorn::String& path) {
    return blockTransfer(BlockXferRequest::kDownloadApplicationFin, path, 0, -1, true);
}

uint64_t VornComms::downloadCoProcessorBootloader(const vorn::String& path) {
    return blockTransfer(BlockXferRequest::kDownloadCoProcessorBootloader, path, 0, -1, true);
}

uint64_t VornComms::downloadCoProcessorApplication(const vorn::String& path) {
    return blockTransfer(BlockXferRequest::kDownloadCoProcessorApplication, path, 0, -1, true);
}

uint64_t VornComms::uploadEngineHistoryLog(const vorn::String& path) {
    return blockTransfer(BlockXferRequest::kUploadEngineHistoryLog, path, 0, -1, true);
}

uint64_t VornComms::downloadEngineHistoryLog(const vorn::String& path) {
    return blockTransfer(BlockXferRequest::kDownloadEngineHistoryLog, path, 0, -1, true);
}

uint64_t VornComms::writeEcuFile(int fileType, const vorn::String& path) {
    return blockTransfer(BlockXferRequest::kWriteEcuFile, path, 0, fileType, false);
}

uint64_t VornComms::readEcuFile(int fileType, const vorn::String& path) {
    return blockTransfer(BlockXferRequest::kReadEcuFile, path, 0, fileType, false);
}

uint64_t VornComms::readEcuFileRange(int fileType, const vorn::String& path, uint64_t offset, uint64_t length) {
    if (!m_mediator) return 0;
    return enqueueRequest(
        std::make_unique<BlockXferRequest>(this, m_mediator->nextRequestId(), path, offset, length, 0, fileType),
        ListKind::Normal);
}

uint64_t VornComms::controlCommand(int fileType) {
    return blockTransfer(BlockXferRequest::kEraseEcuFile, vorn::String(), 0, fileType, false);
}

void VornComms::setBatching(bool on) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_gateway.setBatching(on);
}

uint64_t VornComms::enqueueRequest(std::unique_ptr<VornCommsRequest> request, ListKind list) {
    const uint64_t id = request->id();
    m_requestTable.emplace_back(id, request.get());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        RequestList& target = list == ListKind::Identify   ? m_identifyList
                              : list == ListKind::Priority ? m_priorityList
                                                           : m_normalList;
        target.requests.push_back(std::move(request));
    }
    scheduleProcessing();
    return id;
}

void VornComms::forgetEcuState() {
    m_comok.reset();
    std::lock_guard<std::mutex> lock(m_lock);
    m_ispDecoder = ChannelDecoder();
    m_ispAttempts = 0;
    m_security.reset();
}

void VornComms::applyRateChange(unsigned rate) {
    if (rate == 0) rate = m_definitionTransferRate;
    if (rate == 0) return;
    m_pendingRateChange = rate;
    handleBaudChangeRequest();
}

void VornComms::decodeReply(std::vector<uint8_t>& bytes) {
    const ConnectionProtocol cp = m_gateway.protocol();
    m_decodeScratch.clear();
    if (cp.protocol) cp.protocol->parseFrame(cp, bytes, nullptr, &m_decodeScratch);
    bytes.assign(m_decodeScratch.data(), m_decodeScratch.data() + m_decodeScratch.size());
}

void VornComms::writeCached(const EcuDataRef& ref, const uint8_t* bytes) {
    if (ref.size == 0) return;
    m_writeCache->write(ref, bytes);
    scheduleProcessing();
}

void VornComms::flushWriteCache() {
    m_writeCache->flush();
}

bool VornComms::isWritePending(const EcuDataRef& ref) {
    return m_writeCache->isPending(ref);
}

bool VornComms::isWriteCacheEmpty() {
    return m_writeCache->isEmpty();
}

void VornComms::setWriteCaching(bool on) {
    m_writeCache->setEnabled(on);
}

void VornComms::refreshDataListeners() {
    if (m_listenerHandler) m_listenerHandler->reset();
}

void VornComms::setFastestMeasurementRate(unsigned ms) {
    if (m_listenerHandler) m_listenerHandler->setBaseInterval(ms);
}

void VornComms::setReadOptimisation(bool on) {
    if (m_listenerHandler) m_listenerHandler->setMerge(on);
}

int VornComms::askIgnoreCorruptedData() {
    return m_mediator ? m_mediator->askIgnoreCorruptedData() : 0;
}

// ------------------------------------------------------------ request reports

void VornComms::requestOperation(uint64_t id, const EcuOperation& op) {
    if (m_mediator) m_mediator->onRequestOperation(id, op);
}

void VornComms::requestError(uint64_t id, EcuError error) {
    if (!m_mediator) return;
    if (auto sink = m_mediator->trafficMonitor(); sink && sink->isActive()) {
        const std::string text = vorn::toStdString(ecuErrorText(error));
        vorn::vcap::RecordHeader header;
        header.type = 5;
        vorn::vcap::PayloadSpan span{text.data(), text.size()};
        sink->write(header, &span, 1);
    }
    m_mediator->onRequestError(id, error);
}

void VornComms::requestMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) {
    if (!m_mediator) return;
    m_mediator->log(text, level);
    m_mediator->statusMessage(id, text, level);
}

void VornComms::requestProgress(uint64_t id, double fraction) {
    if (m_mediator) m_mediator->onRequestProgress(id, fraction);
}

void VornComms::requestFinished(uint64_t id, EcuError error) {
    if (m_mediator) m_mediator->onRequestFinished(id, error);
}

// ------------------------------------------------------------- the pump (GUI)

Operation* VornComms::takeOperation() {
    if (m_freeOperations.empty()) {
        for (int i = 0; i < kPoolGrowth; ++i) {
            m_allOperations.push_back(std::make_unique<Operation>());
            m_freeOperations.push_back(m_allOperations.back().get());
        }
    }
    Operation* op = m_freeOperations.back();
    m_freeOperations.pop_back();
    return op;
}

void VornComms::giveBack(Operation* op) {
    m_freeOperations.push_back(op);
}

void VornComms::initOperation(Operation& op, Request& owner, OperationQueue& q) {
    op.message = CommsMessage();
    op.reply.clear();
    op.error = ecu_error::kNoCommandExecuted;
    op.timeStamp = 0;
    op.timeout = 0;
    op.owner = &owner;
    op.queue = &q;
    op.tag = -1;
    op.retryCount = 0;
    op.offset = -1;
    op.needsCommsOk = true;
    op.portState = 0;
}

void VornComms::dropOperations(VornCommsRequest& request) {
    const std::unique_lock<std::recursive_mutex> send = takeSendLock();
    std::lock_guard<std::mutex> lock(m_lock);
    purgeOperations(request);
}

void VornComms::purgeOperations(Request& request) {
    for (QueueIndex i : {kCompleted, kIdentifyQ, kExclusiveQ, kPriorityQ, kNormalQ, kListenerQ}) {
        auto& items = m_queues[i].m_items;
        for (auto it = items.begin(); it != items.end();) {
            if ((*it)->owner == &request) {
                giveBack(*it);
                it = items.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void VornComms::scheduleProcessing() {
    if (CommsApi::isExternalPump()) {
        m_guiPending = 1;
        CommsApi::markPumpRequested();
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_guiPending.load() != 0) return;
    m_guiPending = 1;
    vorn::GuardedPtr<VornComms> self(this);
    vorn::postDelegate([self] {
        if (VornComms* engine = self.get()) engine->processCompletions();
    });
}

void VornComms::processCompletions() {
    if (m_processingDepth++ > 0) {
        --m_processingDepth;
        return;
    }
    vorn::GuardedPtr<VornComms> self(this);
    auto finish = [&] {
        if (self.get()) {
            updateStatus();
            std::lock_guard<std::mutex> lock(m_lock);
            m_guiPending = 0;
            m_wakeUp.notify_all();
            --m_processingDepth;
        }
    };
    try {
        drainCompleted();
        if (self.get() && m_threadEnded.load())
            returnStrandedOperations();
        else if (self.get())
            serveRequests();
    } catch (...) {  // rethrown once the pass is finished
        finish();
        throw;
    }
    finish();
}

void VornComms::drainCompleted() {
    vorn::GuardedPtr<VornComms> self(this);
    for (int n = 0; n < kDrainLimit;) {
        Operation* op = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto& items = m_queues[kCompleted].m_items;
            if (items.empty()) return;
            op = items.front();
            items.pop_front();
        }
        m_transferRate = op->portState;
        vorn::GuardedPtr<Request> owner(op->owner);
        bool retry = false;
        if (Request* r = owner.get()) r->onReply(*op, retry);
        if (!self.get()) return;  // a handler closed the engine; the pool went with it
        if (!owner.get()) {
            std::lock_guard<std::mutex> lock(m_lock);
            giveBack(op);
            continue;
        }
        if (op->error != 0 && m_mediator) {
            auto* vr = dynamic_cast<VornCommsRequest*>(owner.get());
            m_mediator->onRequestError(vr ? vr->id() : 0, op->error);
            if (!self.get()) return;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (retry && op->queue && !m_threadEnded.load()) {
                ++op->retryCount;
                op->queue->m_items.push_back(op);
            } else {
                giveBack(op);
            }
        }
        ++m_processed;
        ++n;
    }
}

void VornComms::returnStrandedOperations() {
    vorn::GuardedPtr<VornComms> self(this);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto& completed = m_queues[kCompleted].m_items;
        // The comms-OK poll's reads stay: it counts them out on the comms
        // thread, and a reconnect sends them.
        for (QueueIndex i : {kIdentifyQ, kExclusiveQ, kPriorityQ, kNormalQ}) {
            for (Operation* op : m_queues[i].m_items) {
                op->error = ecu_error::kDisconnected;
                completed.push_back(op);
            }
            m_queues[i].m_items.clear();
        }
        // Periodic listener reads wait for no one; failing them would only
        // count against the stream table.
        for (Operation* op : m_queues[kListenerQ].m_items) giveBack(op);
        m_queues[kListenerQ].m_items.clear();
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_queues[kCompleted].m_items.empty()) break;
        }
        drainCompleted();
        if (!self.get()) return;
    }
    // A request that retries its failed pieces would wait for a link that
    // is gone, and whatever waits on it with it.
    endPendingRequests(ecu_error::kDisconnected);
    if (!self.get()) return;
    // A cached piece whose exchange was cut short by the close asked to be
    // sent again, which no link will do: it is given up now rather than
    // left in flight, where it would hold back every later write; so is
    // every edit the link did not take yet.
    m_writeCache->connectionEnded();
}

void VornComms::settleEndedLink() {
    if (m_destroying) return;
    // Inside a pass the pass itself returns them once its handler is done.
    if (!m_threadEnded.load() || m_processingDepth > 0) return;
    ++m_processingDepth;
    vorn::GuardedPtr<VornComms> self(this);
    struct Depth {
        vorn::GuardedPtr<VornComms>& self;
        ~Depth() {
            if (VornComms* engine = self.get()) --engine->m_processingDepth;
        }
    } depth{self};
    returnStrandedOperations();
}

void VornComms::endPendingRequests(EcuError code) {
    vorn::GuardedPtr<VornComms> self(this);
    std::vector<vorn::GuardedPtr<VornCommsRequest>> pending;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (RequestList* list : {&m_identifyList, &m_priorityList, &m_normalList})
            for (const auto& r : list->requests)
                if (!r->isComplete()) pending.emplace_back(r.get());
    }
    // A completion handler may queue further requests or close the engine.
    for (const auto& p : pending) {
        if (VornCommsRequest* r = p.get(); r && !r->isComplete()) r->connectionEnded(code);
        if (!self.get()) return;
    }
}

void VornComms::serveRequests() {
    Request* exclusive = m_exclusive.load();
    if (!(exclusive && exclusive->suspendsPolling())) serveRequest(m_comok, m_queues[kComokQ], true);
    if (exclusive) {
        if (exclusive->isComplete()) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_exclusive = nullptr;
            m_resetThrottle = true;
        } else {
            fillWindow(*exclusive, m_queues[kExclusiveQ]);
            return;
        }
    }
    serveList(m_identifyList, m_queues[kIdentifyQ]);
    if (m_definitionReady.load()) {
        serveList(m_normalList, m_queues[kNormalQ]);
        serveList(m_priorityList, m_queues[kPriorityQ]);
        // The write cache shares the normal queue's window.
        int w;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            w = m_queues[kNormalQ].window();
        }
        while (w > 0 && m_writeCache->hasWork() && serveRequest(*m_writeCache, m_queues[kNormalQ], false)) --w;
        // The data listener handler writes its stream table from its own
        // queue; its periodic reads come from the comms thread.
        if (m_listenerHandler) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                w = m_queues[kListenerQ].window();
            }
            while (w > 0 && m_listenerHandler->hasWork() &&
                   serveRequest(*m_listenerHandler, m_queues[kListenerQ], false))
                --w;
        }
    }
}

void VornComms::serveList(RequestList& list, OperationQueue& q) {
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (auto it = list.requests.begin(); it != list.requests.end();) {
            VornCommsRequest* r = it->get();
            if (r->hasThreadWork() || !r->isComplete()) {
                ++it;
                continue;
            }
            if (m_exclusive.load() == r) {
                m_exclusive = nullptr;
                m_resetThrottle = true;
            }
            std::erase_if(m_requestTable, [r](const auto& e) { return e.second == r; });
            // No operation of the request may be in flight while it goes.
            lock.unlock();
            {
                const std::unique_lock<std::recursive_mutex> send = takeSendLock();
                std::lock_guard<std::mutex> relock(m_lock);
                purgeOperations(*r);
                it = list.requests.erase(it);
            }
            lock.lock();
        }
    }
    int w;
    std::vector<VornCommsRequest*> requests;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        w = q.window();
        for (auto& r : list.requests) requests.push_back(r.get());
    }
    for (VornCommsRequest* r : requests) {
        if (w <= 0) break;
        while (w > 0 && r->hasWork() && serveRequest(*r, q, false)) --w;
        if (r->blocksQueue()) break;
    }
}

bool VornComms::serveRequest(Request& request, OperationQueue& q, bool ignoreExclusive) {
    if (!request.hasWork()) return false;
    Operation* op;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!ignoreExclusive && m_exclusive.load() != &request) {
            if (m_exclusive.load()) return false;
            if (request.wantsExclusive()) {
                m_exclusive = &request;
                return false;
            }
        }
        op = takeOperation();
    }
    initOperation(*op, request, q);
    const bool queued = request.nextOperation(*op);
    std::lock_guard<std::mutex> lock(m_lock);
    if (queued)
        q.m_items.push_back(op);
    else
        giveBack(op);
    return queued;
}

void VornComms::fillWindow(Request& request, OperationQueue& q) {
    int w;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        w = q.window();
    }
    while (w-- > 0 && serveRequest(request, q, false)) {
    }
}

void VornComms::updateStatus() {
    const uint32_t now = nowMs();
    const uint32_t elapsed = now - m_rateStart;
    if (elapsed > 1000) {
        m_rateStart = now;
        m_rates.push_back(double(m_processed.exchange(0)) / (double(elapsed) / 1000.0));
        if (m_rates.size() > 5) m_rates.pop_front();
    }
    if (m_threadEnded.load()) {
        stopThread();
        m_definitionReady = 0;
        m_pendingStatus &= ~(comms_status::kDefinitionBound | comms_status::kConnected);
    }
    const int errors = m_consecutiveErrors.load();
    const bool flagged = m_errorSeen.load();
    const uint32_t span = m_errorSpan.load();
    const bool reconnected = m_reconnected.exchange(false);
    const bool unstable = reconnected || (errors > 3 && span > 500);
    bool recent;
    if (errors > 0 || flagged) {
        recent = true;
        m_lastErrorTime = now;
        m_hadErrorTime = true;
    } else {
        recent = m_hadErrorTime && now - m_lastErrorTime < 500;
    }
    m_pendingStatus &= ~(comms_status::kErrors | comms_status::kUnstable | comms_status::kSecured);
    if (m_security.locked) m_pendingStatus |= comms_status::kSecured;
    if (recent) m_pendingStatus |= comms_status::kErrors;
    if (unstable) m_pendingStatus |= comms_status::kUnstable;
    m_errorSeen = false;
    setStatus(m_pendingStatus);
}

void VornComms::postToGui(std::function<void(VornComms&)> f) {
    vorn::GuardedPtr<VornComms> self(this);
    vorn::postDelegate([self, f] {
        if (VornComms* engine = self.get()) f(*engine);
    });
}

void VornComms::onPortOpenFailed(bool first, const vorn::String& portName) {
    VornCommsRequest* request = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_identifyList.requests.empty()) request = m_identifyList.requests.front().get();
    }
    if (!request) return;
    if (first) {
        const bool noRetry = !CommsApi::hotplugEnabled() && m_factory->portType() != port_type::kEthernet;
        const vorn::String text =
            noRetry ? vorn::tr("Cannot open port %0.\nNot retrying since hotplugging is disabled in the port settings.")
                          .arg(portName)
                    : vorn::tr("Cannot open port %0.  Retrying...").arg(portName);
        request->reportMessage(text, MsgStatus);
    }
    request->reportProgress(-1);
}

// ------------------------------------------------------------ comms thread

uint64_t VornComms::stampMicros() const {
    return (m_ticks->microseconds() - m_stampStartUs);
}

void VornComms::waitFor(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_wakeUp.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_running.load(); });
}

void VornComms::run() {
    vorn::Thread::setName(vorn::String("VornComms Thread"));
    try {
        runImpl();
    } catch (...) {  // thread boundary: an exception ends the session, never the process
    }
    try {
        m_gateway.close();
    } catch (...) {  // thread boundary: the thread ends whatever the port says
    }
    m_running = false;
    m_gateway.setCanRun(false);
    m_definitionReady = 0;
    m_threadEnded = true;
    // Let a posted cycle run first, so the hand-over below is not lost; a
    // GUI thread that is joining us does its own status update instead.
    for (int i = 0; i < 3000 && m_guiPending.load() != 0 && !m_joining.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scheduleProcessing();
}

void VornComms::runImpl() {
    // The device watcher lives on this thread: made, started, pumped (in
    // hotplug) and stopped here, also when the loop ends by an exception.
    m_deviceChanged = false;
    vorn::DeviceChangeWatcher watcher(m_deviceEvents ? m_deviceEvents
                                                     : vorn::DeviceChangeWatcher::SourceOpener(&vorn::openSystemDeviceEvents));
    const vorn::SignalConnection changed = watcher.changed.connect([this] { m_deviceChanged = true; });
    watcher.start();
    struct Watching {
        vorn::DeviceChangeWatcher*& slot;
        ~Watching() { slot = nullptr; }
    } watching{m_watcher = &watcher};
    m_roundRobin = m_controlCount = 0;
    m_throttleLevel = 0;
    m_throttleCountdown = 0;
    m_consecutiveErrors = 0;
    m_errorSeen = false;
    m_errorSpan = 0;
    m_reconnected = false;
    initialOpenPort();
    m_lastGoodTime = nowMs();
    while (m_running.load()) {
        hotplug();
        if (!m_running.load()) break;
        handleBaudChangeRequest();
        throttle();
        if (m_running.load()) runCycle();
    }
}

void VornComms::initialOpenPort() {
    bool first = true;
    while (m_running.load()) {
        if (m_resetThrottle.exchange(false)) {
            m_throttleLevel = 0;
            m_throttleCountdown = 0;
        }
        // A factory may make its port on the GUI thread, which takes the send
        // lock itself (a definition handed over): the port is made before
        // the lock is taken, and only opened under it.
        std::unique_ptr<Port> made;
        if (!m_gateway.hasPort()) made = m_factory->createPort();
        if (std::lock_guard<std::recursive_mutex> send(m_sendLock); m_gateway.openWith(std::move(made)) == 0) break;
        waitFor(500);
        if (m_running.load()) {
            const vorn::String name = m_gateway.portName();
            postToGui([first, name](VornComms& e) { e.onPortOpenFailed(first, name); });
            first = false;
        }
    }
    if (Port* port = m_gateway.port()) {
        m_transportChecksData = port->transportChecksData();
        m_allowsBatching = port->allowsBatching();
        m_supportsStreaming = port->supportsStreaming();
        m_streamWindow = port->streamWindow();
        (void)port->typeName();
        m_portTypeCode = port->typeCode();
        const int packet = port->maxPacketSize();
        m_maxPacketSize = packet == 0 ? 0xFFFF : uint32_t(packet);
    }
}

void VornComms::hotplug() {
    const int errors = m_consecutiveErrors.load();
    if (m_factory->portType() == port_type::kEthernet) return;  // re-addressing comes with discovery
    if (!CommsApi::hotplugEnabled()) return;
    if (m_deviceChanged && errors == 0) m_deviceChanged = false;
    if (m_watcher) m_watcher->pumpMessages();  // its changes set m_deviceChanged
    if (!m_deviceChanged || errors == 0) return;
    m_deviceChanged = false;
    if (m_gateway.portGone() == 0) return;
    countError(31);  // Port changed
    clearQueue(m_queues[kListenerQ]);
    m_throttleLevel = 0;
    while (m_running.load()) {
        m_deviceChanged = false;
        if (std::lock_guard<std::recursive_mutex> send(m_sendLock); m_gateway.open() == 0) {
            m_reconnected = true;
            return;
        }
        waitFor(500);
    }
}

void VornComms::handleBaudChangeRequest() {
    const uint32_t rate = m_pendingRateChange.exchange(0);
    if (rate == 0 || rate == m_gateway.transferRate()) return;
    m_gateway.setTransferRate(rate);
    const vorn::String text = vorn::tr("Baudrate changed to %0").arg(rate);
    postToGui([text](VornComms& e) {
        if (e.m_mediator) e.m_mediator->statusMessage(0, text, MsgInformation);
    });
}

void VornComms::throttle() {
    if (m_exclusive.load()) return;
    int completed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        completed = m_queues[kCompleted].count();
    }
    const bool throttling = CommsApi::commsThrottlingEnabled();
    if (completed <= kCompletedLimit) {
        if (!throttling) return;
        if (m_throttleCountdown > 0)
            --m_throttleCountdown;
        else {
            m_throttleLevel = std::max(0, m_throttleLevel.load() - 1);
            m_throttleCountdown = 4000;
        }
        return;
    }
    if (throttling) {
        m_throttleCountdown = 4000;
        m_throttleLevel = std::min(m_throttleLevel.load() + 2, 20);
    }
    // The GUI side falls behind: stop sending until it took everything.
    while (m_running.load()) {
        scheduleProcessing();
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_queues[kCompleted].empty()) break;
        m_wakeUp.wait_for(lock, std::chrono::milliseconds(100));
        if (m_queues[kCompleted].empty()) break;
    }
}

void VornComms::runCycle() {
    if (m_resetThrottle.exchange(false)) {
        m_throttleLevel = 0;
        m_throttleCountdown = 0;
    }
    const bool throttling = CommsApi::commsThrottlingEnabled() && m_throttleLevel.load() > 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(500 * (throttling ? m_throttleLevel.load() : 0));
    EcuError r = serviceOnce();
    if (r == 1) {
        std::this_thread::yield();
        hotplug();
        r = serviceOnce();
        if (r == 1) {
            if (CommsApi::isExternalPump()) {
                m_guiPending = 1;
                CommsApi::markPumpRequested();
            } else {
                scheduleProcessing();
                std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
            }
            return;
        }
    }
    scheduleProcessing();
    if (r == 0)
        clearErrors();
    else
        countError(r);
    if (!m_exclusive.load() && throttling) std::this_thread::sleep_until(deadline);
}

std::unique_lock<std::recursive_mutex> VornComms::takeSendLock() {
    m_sendWaiters.fetch_add(1, std::memory_order_acq_rel);
    std::unique_lock<std::recursive_mutex> lock(m_sendLock);
    m_sendWaiters.fetch_sub(1, std::memory_order_acq_rel);
    return lock;
}

void VornComms::letWaitingSendersIn() {
    // Only between passes, holding nothing: a waiter that has the lock
    // counts no more, and it keeps the lock only for a short change.
    while (m_sendWaiters.load(std::memory_order_acquire) > 0) std::this_thread::yield();
}

EcuError VornComms::serviceOnce() {
    letWaitingSendersIn();
    // The whole pass holds the send lock: the GUI side deletes a swept
    // request (the exclusive one too) only under it, so the requests this
    // pass asks stay alive, and the protocol does not change under it.
    std::lock_guard<std::recursive_mutex> pass(m_sendLock);
    EcuError r = 1;
    bool idle = false;
    const bool batch = m_allowsBatching;
    serveThreadWork();
    Request* exclusive = m_exclusive.load();
    if (!(exclusive && exclusive->suspendsPolling())) {
        if (m_consecutiveErrors.load() != 0) {
            idle = !m_passive;
        } else {
            sendPending(m_queues[kPriorityQ], nullptr, batch);
            r = sendPending(m_queues[kComokQ], nullptr, false);
            if (r == 0) return 0;
        }
    }
    CommsMessage last;
    last.type = 0;
    if (exclusive) {
        if (idle) {
            std::lock_guard<std::mutex> lock(m_lock);
            Request* still = m_exclusive.load();
            idle = still && still->allowsPolling();
        }
        if (!idle) return sendPending(m_queues[kExclusiveQ], nullptr, batch);
    } else {
        r = sendPending(m_queues[kIdentifyQ], &last, batch);
        if (r == 1 && !idle) {
            enableIsp();
            if (m_controlCount >= 64) {
                m_controlCount = 0;
                m_credit = 0;
            } else if (m_definitionReady.load()) {
                for (int tries = 0; tries < 2 && r == 1; ++tries) {
                    if (m_roundRobin > 1) m_roundRobin = 0;
                    OperationQueue& q = m_roundRobin == 0 ? m_queues[kNormalQ] : m_queues[kListenerQ];
                    ++m_roundRobin;
                    r = sendPending(q, &last, batch);
                }
            }
            if (r == 1) {
                if (m_credit > 0) --m_credit;
            } else {
                m_credit = 4;
                const ConnectionProtocol cp = m_gateway.protocol();
                const bool control = last.type != 0 && cp.protocol && cp.protocol->isControl(cp, last);
                m_controlCount = control ? m_controlCount + 1 : 0;
            }
        }
        if (r == 1 && m_credit == 0) {
            std::this_thread::yield();
            idle = true;
        }
        if ((r & ecu_error::kReplyRejected) && r != 1 && last.type != message_type::kRead && !m_passive)
            m_comok.forceRecheck();
    }
    if (!idle) return r;
    if (m_passive) return r;
    const uint32_t now = nowMs();
    if (now - m_lastKeepAlive <= kKeepAliveInterval) {
        std::this_thread::yield();
        return r;
    }
    m_lastKeepAlive = now;
    m_keepAlive.message = CommsMessage();
    m_keepAlive.message.type = message_type::kRead;
    m_keepAlive.message.dataRef = EcuDataRef{kKeepAliveAddress, 1, 0};
    m_keepAlive.message.flags = CommsMessage::kShortForm;
    m_keepAlive.owner = nullptr;
    {
        std::lock_guard<std::recursive_mutex> send(m_sendLock);
        r = m_gateway.exchange(m_keepAlive, 0);
    }
    scheduleProcessing();
    return r;
}

void VornComms::serveThreadWork() {
    Request* exclusive = m_exclusive.load();
    if (!(exclusive && exclusive->suspendsPolling())) serveThreadRequest(m_comok, m_queues[kComokQ]);
    if (exclusive) {
        bool work = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            Request* still = m_exclusive.load();
            work = still && still->hasThreadWork();
        }
        if (work) serveThreadRequest(*exclusive, m_queues[kExclusiveQ]);
    }
    if (m_listenerHandler && m_definitionReady.load() && !m_exclusive.load()) {
        // Each call hands out a due read and re-times it, so this ends.
        for (int n = 0; n < 16 && serveThreadRequest(*m_listenerHandler, m_queues[kListenerQ]); ++n) {
        }
    }
}

bool VornComms::serveThreadRequest(Request& request, OperationQueue& q) {
    if (!request.hasThreadWork()) return false;
    Operation* op;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        op = takeOperation();
        if (q.window() == 0) {
            giveBack(op);
            return false;
        }
    }
    initOperation(*op, request, q);
    const bool queued = request.nextThreadOperation(*op);
    std::lock_guard<std::mutex> lock(m_lock);
    if (queued)
        q.m_items.push_back(op);
    else
        giveBack(op);
    return queued;
}

EcuError VornComms::execute(Operation& op) {
    if (op.message.type == message_type::kCustom) {
        m_gateway.setTimeout(op.timeout);
        op.error = op.owner ? op.owner->executeCustom(op) : ecu_error::kOperationNotSupported;
        return op.error;
    }
    return m_gateway.exchange(op, op.timeout);
}

EcuError VornComms::sendPending(OperationQueue& q, CommsMessage* last, bool batch) {
    std::lock_guard<std::recursive_mutex> send(m_sendLock);
    OperationQueue* source = &q;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (source != &m_queues[kComokQ] && !source->empty() && source->m_items.front()->needsCommsOk &&
            m_comok.ok() == 0)
            source = &m_queues[kComokQ];
    }
    if (!batch) {
        Operation* op;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (source->empty()) return 1;
            op = source->m_items.front();
        }
        if (op->portState) m_gateway.setTransferRate(op->portState);
        if (last) *last = op->message;
        uint64_t t0 = stampMicros();
        const EcuError r = execute(*op);
        const uint64_t t1 = stampMicros();
        if (t1 - t0 > 800000) t0 = t1;
        bool keep = false, flush = false;
        if (op->owner) op->owner->threadNotify(*op, keep, flush);
        if (keep) return r;
        op->timeStamp = t0;
        op->portState = m_gateway.transferRate();
        std::lock_guard<std::mutex> lock(m_lock);
        source->m_items.pop_front();
        m_queues[kCompleted].m_items.push_back(op);
        if (flush) {
            for (Operation* rest : source->m_items) giveBack(rest);
            source->m_items.clear();
        }
        return r;
    }

    std::vector<Operation*> items;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const int limit = m_gateway.batchingAllowed() ? kMaxBatch : 1;
        const ConnectionProtocol cp = m_gateway.protocol();
        int requestBytes = 0, replyBytes = 0;
        for (Operation* op : source->m_items) {
            if (int(items.size()) >= limit) break;
            if (!items.empty() && op->portState != items.back()->portState) break;
            const bool batchable = (op->message.type == message_type::kRead || op->message.type == message_type::kWrite) &&
                                   (op->message.flags & CommsMessage::kBatchable);
            if (!batchable) {
                if (items.empty()) items.push_back(op);
                break;
            }
            const bool duplicate = std::any_of(items.begin(), items.end(), [op](Operation* o) {
                return o->message.dataRef.address == op->message.dataRef.address &&
                       o->message.dataRef.size == op->message.dataRef.size &&
                       o->message.dataRef.extension == op->message.dataRef.extension;
            });
            if (duplicate) break;
            const int req = cp.protocol ? cp.protocol->requestLength(cp, op->message, op->message.data.size()) : 0;
            const int rep = cp.protocol ? cp.protocol->replyLength(cp, op->message) : 0;
            if (!items.empty() && (requestBytes + req > kBatchBytes || replyBytes + rep > kBatchBytes)) break;
            requestBytes += req;
            replyBytes += rep;
            items.push_back(op);
        }
    }
    if (items.empty()) return 1;
    if (items.front()->portState) m_gateway.setTransferRate(items.front()->portState);
    EcuError r;
    if (items.size() == 1) {
        if (last) *last = items.front()->message;
        r = execute(*items.front());
    } else {
        r = m_gateway.exchangeMany(items.data(), int(items.size()));
    }
    const uint64_t stamp = stampMicros();
    std::vector<Operation*> done;
    for (Operation* op : items) {
        bool keep = false, flush = false;
        if (op->owner) op->owner->threadNotify(*op, keep, flush);
        if (keep) {
            ++op->retryCount;
            continue;
        }
        op->timeStamp = stamp;
        op->portState = m_gateway.transferRate();
        done.push_back(op);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    for (Operation* op : done) {
        auto& src = source->m_items;
        src.erase(std::find(src.begin(), src.end(), op));
        m_queues[kCompleted].m_items.push_back(op);
    }
    return r;
}

bool VornComms::enableIsp() {
    if (m_passive) return true;
    ChannelDecoder decoder;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        decoder = m_ispDecoder;
    }
    if (m_ispAttempts.load() == 0 || !decoder.isValid() || m_comok.ok() == 0) return true;
    std::lock_guard<std::recursive_mutex> send(m_sendLock);
    Operation read;
    read.message.type = message_type::kRead;
    read.message.dataRef = decoder.dataRef();
    if (m_gateway.exchange(read, 100) != 0) return false;
    --m_ispAttempts;
    if (int64_t(decoder.decode(read.reply)) != 0) {  // enabled already
        m_ispAttempts = 0;
        return true;
    }
    Operation write;
    write.message.type = message_type::kWrite;
    write.message.dataRef = EcuDataRef{decoder.dataRef().address, 1, decoder.dataRef().extension};
    const uint8_t one = 1;
    write.message.data.assign(&one, 1);
    const bool ok = m_gateway.exchange(write, 100) == 0;
    if (ok) m_ispAttempts = 0;
    return ok;
}

void VornComms::countError(EcuError code) {
    if (m_consecutiveErrors.load() == 0) m_ispAttempts = 10;
    const uint32_t now = nowMs();
    m_errorSpan = now - m_lastGoodTime;
    if (m_consecutiveErrors.load() < 16) {
        ++m_consecutiveErrors;
        m_errorSeen = true;
    }
    if ((code & ecu_error::kSend) && !(code & ecu_error::kTimeout)) {
        waitFor(50);
        m_deviceChanged = true;
    }
}

void VornComms::clearErrors() {
    m_consecutiveErrors = 0;
    m_errorSpan = 0;
    m_lastGoodTime = nowMs();
}

void VornComms::clearQueue(OperationQueue& q) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (Operation* op : q.m_items) giveBack(op);
    q.m_items.clear();
}

// Narrows a definition's protocol lengths to what the protocol and the port
// carry: 2 for the 13-bit protocol, the packet size less the 4-byte header
// for the extended one.
void narrowConnectionLengths(ConnectionProtocol& p, uint32_t maxPacketSize) {
    const int code = p.code();
    if (code == 0) {
        p.readLength = std::min(p.readLength, 2);
        p.writeLength = std::min(p.writeLength, 2);
    } else if (code == 1 && maxPacketSize > 4) {
        const int limit = int(maxPacketSize - 4);
        p.readLength = std::min(p.readLength, limit);
        p.writeLength = std::min(p.writeLength, limit);
    }
}

}  // namespace comms
}  // namespace vorncom
