#pragma once
// The comms engine: one object per connection to one ECU. Requests made on
// the GUI thread sit in three request lists and hand out operations into
// operation queues; one comms thread sends the queued operations through
// the gateway, and finished operations go back to their requests on the GUI
// thread through a posted message delegate.
//
// Locks: the engine lock (with the wake-up condition) over lists, queues,
// the operation pool and the exclusive request; the send lock over one
// send. The send lock is always taken before the engine lock.

#include "ecu/comms/engine/CommsFactory.h"
#include "ecu/comms/engine/DataListenerHandler.h"
#include "ecu/comms/engine/Gateway.h"
#include "ecu/comms/engine/WriteCache.h"
#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/comms/protocol/BlockXfer.h"
#include "ecu/comms/requests/RwRequest.h"
#include "ecu/comms/requests/SecurityRequest.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/EcuComms.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/services/system/DeviceChangeWatcher.h"
#include "framework/services/threads/Thread.h"
#include "framework/services/threads/Timer.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorncom {

class AddressIntervalSet;

// Bits of the engine's status word.
namespace comms_status {
constexpr uint32_t kConnected = 0x01;
constexpr uint32_t kDefinitionBound = 0x02;
constexpr uint32_t kSecured = 0x04;
constexpr uint32_t kErrors = 0x08;
constexpr uint32_t kUnstable = 0x10;
}  // namespace comms_status

struct EngineSettings {
    IEcuMediator* mediator = nullptr;
    AddressIntervalSet* listeners = nullptr;
    std::shared_ptr<vorn::vcap::Sink> traffic;
    // The clock of keep-alives, error spans and time stamps; tests drive it.
    const vorn::TickSource* ticks = nullptr;
    // Where the comms thread's device watcher hears of device arrivals and
    // removals (tests queue their own); empty: the device manager.
    vorn::DeviceChangeWatcher::SourceOpener deviceEvents;
    // The definition's protocol for a port type name (empty: its default).
    // Empty: the selection the definition keeps (definitionProtocol).
    std::function<ConnectionProtocol(const Vyn&, const std::string&)> protocolFor;
};

// The protocol a definition selects for a port type name (empty: its
// default selection). A definition that selects none (one built in code, or
// a file without a selection) gets the 13-bit protocol with lengths 2 and
// 2; a code no protocol has does as well.
ConnectionProtocol definitionProtocol(const Vyn& definition, const std::string& portTypeName);

namespace comms {
// Cuts a definition's read and write lengths to what the protocol and the
// port carry: 2 for the 13-bit protocol; the packet size less 4 for the
// extended one when the packet is larger than 4.
void narrowConnectionLengths(ConnectionProtocol& protocol, uint32_t maxPacketSize);
}  // namespace comms

// The engine interface the facade forwards to: the session's requests
// (EcuRequests, which the engine implements) and what only the engine's
// owner and the connect transaction ask of it.
class Comms : public vorn::GuardedObject, public EcuRequests {
public:
    ~Comms() override;

    virtual EcuError connect() = 0;
    virtual void disconnect(bool wait) = 0;
    virtual void onEcuDefinitionLoaded(Vyn* definition) = 0;
    virtual ConnectionProtocol protocol() = 0;
    virtual void setBaudRateDetection(bool on) = 0;
    virtual void resetThrottle() = 0;
    virtual uint64_t resumeOpenConnection() { return 0; }
    virtual uint64_t queuePriorityMessage(const CommsMessage& message, int32_t maxRetries) = 0;
    virtual void refreshDataListeners() = 0;
    virtual void processCompletions() = 0;
    virtual void setFastestMeasurementRate(unsigned ms) = 0;
    // The write cache operations are the requests' (EcuRequests): an engine
    // without a cache drops writes and has nothing pending.
    // Whether the data listeners' adjacent ranges may be read together.
    virtual void setReadOptimisation(bool) {}
    // programFirmwareFin on an engine made for the recovery of an ECU.
    virtual uint64_t programFirmwareFinForRecovery(const vorn::String& path, bool flag) = 0;

    uint32_t status() const { return m_status; }
    const EcuIdentity& identity() const { return m_identity; }
    const EcuIdentity& extendedIdentity() const { return m_extendedIdentity; }
    Vyn* definition() const { return m_definition.get(); }

protected:
    uint32_t m_status = 0;
    EcuIdentity m_identity;
    EcuIdentity m_extendedIdentity;
    vorn::RefCountedGuardedPtr<Vyn> m_definition;
};

namespace comms {

class VornComms;

// A queue of operations in order of arrival; its free room, the window, is
// 16 less its count.
class OperationQueue {
public:
    int count() const { return int(m_items.size()); }
    int window() const { return count() >= 16 ? 0 : 16 - count(); }
    bool empty() const { return m_items.empty(); }

private:
    friend class VornComms;
    std::deque<Operation*> m_items;
};

// Answers the engine's running flag to blocking port calls.
class VornCommsCanRunChecker : public vorn::PortCanRunChecker {
public:
    explicit VornCommsCanRunChecker(VornComms* engine) : m_engine(engine) {}
    bool canRun() override;

private:
    VornComms* m_engine;
};

class VornComms : public Comms, public RequestEngine {
public:
    VornComms(const EngineSettings& settings, std::shared_ptr<CommsFactory> factory);
    ~VornComms() override;

    // ---- Comms ----
    EcuError connect() override;
    void disconnect(bool wait) override;
    void onEcuDefinitionLoaded(Vyn* definition) override;
    ConnectionProtocol protocol() override { return m_gateway.protocol(); }
    void setBaudRateDetection(bool on) override;
    void changeBaudRate(unsigned rate) override;
    unsigned transferRate() override { return m_transferRate.load(); }
    unsigned definitionTransferRate() override { return m_definitionTransferRate; }
    void resetThrottle() override { m_resetThrottle = true; }
    double operationsPerSecond() override;
    void cancelRequest(uint64_t id) override;
    EcuCommsSignals* attachSignals(uint64_t id, const EcuCommsSignals& signals) override;
    uint64_t queuePriorityMessage(const CommsMessage& message, int32_t maxRetries) override;
    uint64_t queueMessage(const CommsMessage& message, int32_t maxRetries, int32_t chunkLimit) override;
    void refreshDataListeners() override;
    void processCompletions() override;
    void setBatching(bool on) override;
    bool isPassive() override { return m_passive; }
    void setFastestMeasurementRate(unsigned ms) override;
    void setReadOptimisation(bool on) override;
    uint64_t programEe() override;
    uint64_t setTransferRate(unsigned rate) override;
    uint64_t writeBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data) override;
    uint64_t readBlob(const Vyn::Blob& blob, std::shared_ptr<std::vector<uint8_t>> data) override;
    uint64_t readCalibration(ICalibration* calibration) override;
    uint64_t writeCalibration(ICalibration* calibration, bool afterClear) override;
    uint64_t clearCalibration(ICalibration* calibration) override;
    uint64_t downloadUnsecureData(ICalibration* calibration) override;
    // Null when the engine was given no data-listener set.
    DataListenerHandler* listenerHandler() { return m_listenerHandler.get(); }
    void writeCached(const EcuDataRef& ref, const uint8_t* bytes) override;
    void flushWriteCache() override;
    bool isWritePending(const EcuDataRef& ref) override;
    bool isWriteCacheEmpty() override;
    void setWriteCaching(bool on) override;
    WriteCache& writeCache() { return *m_writeCache; }

    uint64_t identify() override;
    uint64_t readSecurityStatus() override;
    uint64_t sendPassword(const std::string& password) override;
    uint64_t clearPassword() override;
    uint64_t destroySecureCalibration() override;
    uint64_t programFirmwareFin(const vorn::String& path, bool unused) override;
    uint64_t programFirmwareFinForRecovery(const vorn::String& path, bool flag) override;
    uint64_t programFirmwareBin(const vorn::String& path) override;
    uint64_t downloadInternalLog(const vorn::String& path, bool option) override;
    uint64_t eraseLog() override;
    uint64_t downloadBootloaderFin(const vorn::String& path) override;
    uint64_t downloadApplicationFin(const vorn::String& path) override;
    uint64_t downloadCoProcessorBootloader(const vorn::String& path) override;
    uint64_t downloadCoProcessorApplication(const vorn::String& path) override;
    uint64_t uploadEngineHistoryLog(const vorn::String& path) override;
    uint64_t downloadEngineHistoryLog(const vorn::String& path) override;
    uint64_t writeEcuFile(int fileType, const vorn::String& path) override;
    uint64_t readEcuFile(int fileType, const vorn::String& path) override;
    uint64_t readEcuFileRange(int fileType, const vorn::String& path, uint64_t offset, uint64_t length) override;
    uint64_t controlCommand(int fileType) override;

    // ---- RequestEngine ----
    void dropOperations(VornCommsRequest& request) override;
    void requestOperation(uint64_t id, const EcuOperation& op) override;
    void requestError(uint64_t id, EcuError error) override;
    void requestMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) override;
    void requestProgress(uint64_t id, double fraction) override;
    void requestFinished(uint64_t id, EcuError error) override;

    // ---- used by requests and the thread ----
    enum class ListKind { Identify, Priority, Normal };
    // Takes ownership; the request's id.
    uint64_t enqueueRequest(std::unique_ptr<VornCommsRequest> request, ListKind list);
    void scheduleProcessing();
    void forgetEcuState();
    // Comms thread: applies a transfer rate at once (0: the rate recorded
    // when the definition was bound).
    void applyRateChange(unsigned rate);
    // Replaces a frame by the data the protocol finds in it (empty: none).
    void decodeReply(std::vector<uint8_t>& bytes);
    // Drops a completed exclusive request at once, so that the other
    // requests are served in the same pass.
    void releaseExclusive();
    int askIgnoreCorruptedData();
    bool isRunning() const { return m_running.load(); }
    bool threadEnded() const { return m_threadEnded.load(); }
    ComokRequest& comok() { return m_comok; }
    Gateway& gateway() { return m_gateway; }
    IEcuMediator* mediator() const { return m_mediator; }
    bool transportChecksData() const { return m_transportChecksData; }
    bool allowsBatching() const { return m_allowsBatching; }
    bool supportsStreaming() const { return m_supportsStreaming; }
    int streamWindow() const { return m_streamWindow; }
    uint32_t maxPacketSize() const { return m_maxPacketSize; }
    bool baudSearch() const { return m_baudSearch; }
    uint32_t fixedIdentificationRate() const { return m_fixedIdentificationRate; }
    int throttleLevel() const { return m_throttleLevel.load(); }
    int consecutiveErrors() const { return m_consecutiveErrors.load(); }
    // The identify request's result hook: keeps the identity block and the
    // identities it built (GUI thread).
    void storeIdentity(const IdentityBlock& block, const EcuIdentity& identity, const EcuIdentity& extended);
    // The identity block of the last identification; none before (GUI
    // thread). Block transfers take their block size and check from it.
    const std::optional<IdentityBlock>& identityBlock() const { return m_identityBlock; }
    SecurityState& securityState() { return m_security; }

    // The port could not be opened (first failure or a later one); GUI
    // thread.
    void onPortOpenFailed(bool first, const vorn::String& portName);
    // A text of the engine itself: log, then status message with id 0.
    void engineMessage(const vorn::String& text, CommsMsgLevel level);

    // Keep-alive probe message: a 13-bit read of the first identity byte.
    static constexpr uint32_t kKeepAliveAddress = 0x1F00;
    static constexpr uint32_t kKeepAliveInterval = 100;

private:
    class CommsThread;
    friend class CommsThread;

    struct RequestList {
        std::list<std::unique_ptr<VornCommsRequest>> requests;
    };
    enum QueueIndex { kCompleted, kIdentifyQ, kComokQ, kExclusiveQ, kPriorityQ, kNormalQ, kListenerQ, kQueueCount };

    // ---- life cycle ----
    void requestStop();
    void stopThread();
    void setStatus(uint32_t status);
    ConnectionProtocol protocolFor(const Vyn& definition, const std::string& portTypeName) const;
    void onDisconnected();
    VornCommsRequest* findRequest(uint64_t id);
    uint64_t blockTransfer(int operation, const vorn::String& path, uint32_t flags, int fileType, bool refusable,
                           ListKind list = ListKind::Normal);

    // ---- pump (GUI) ----
    void drainCompleted();
    // After the comms thread ended: every operation still queued (but the
    // comms-OK poll's and the listener's periodic reads) goes back to its
    // request as failed with "Disconnected", since nothing will send it any
    // more (pieces of the write cache would otherwise stay pending).
    void returnStrandedOperations();
    // Once the comms thread has ended, and outside a processing pass: its
    // operations returned and the write cache's pieces settled.
    void settleEndedLink();
    // Completes every listed request that is still pending with the code.
    void endPendingRequests(EcuError code);
    void serveRequests();
    void serveList(RequestList& list, OperationQueue& queue);
    bool serveRequest(Request& request, OperationQueue& queue, bool ignoreExclusive);
    void fillWindow(Request& request, OperationQueue& queue);
    void purgeOperations(Request& request);
    void updateStatus();
    Operation* takeOperation();  // under the lock
    void giveBack(Operation* op);  // under the lock
    void initOperation(Operation& op, Request& owner, OperationQueue& queue);
    OperationQueue& queue(QueueIndex i) { return m_queues[i]; }

    // ---- comms thread ----
    void run();
    void runImpl();
    void initialOpenPort();
    void hotplug();
    void handleBaudChangeRequest();
    void throttle();
    void runCycle();
    EcuError serviceOnce();
    // The send lock for a caller on another thread than the comms thread's
    // pass: it gets the next turn. While an ECU does not answer, each pass
    // waits out a time-out, and the lock (no mutex is fair) could pass from
    // one pass to the next for as long as the link stays down.
    std::unique_lock<std::recursive_mutex> takeSendLock();
    void letWaitingSendersIn();
    EcuError sendPending(OperationQueue& queue, CommsMessage* last, bool batch);
    EcuError execute(Operation& op);
    void serveThreadWork();
    bool serveThreadRequest(Request& request, OperationQueue& queue);
    bool enableIsp();
    void countError(EcuError code);
    void clearErrors();
    void clearQueue(OperationQueue& queue);
    void waitFor(uint32_t ms);
    void postToGui(std::function<void(VornComms&)> f);
    uint64_t stampMicros() const;
    uint32_t nowMs() const { return m_ticks->milliseconds(); }

    IEcuMediator* m_mediator;
    AddressIntervalSet* m_listeners;
    std::shared_ptr<CommsFactory> m_factory;
    const vorn::TickSource* m_ticks;
    vorn::DeviceChangeWatcher::SourceOpener m_deviceEvents;
    vorn::DeviceChangeWatcher* m_watcher = nullptr;  // the comms thread's, while it runs
    std::function<ConnectionProtocol(const Vyn&, const std::string&)> m_protocolFor;
    Gateway m_gateway;
    uint32_t m_pendingStatus = 0;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_threadEnded{false};
    std::atomic<bool> m_joining{false};
    std::unique_ptr<CommsThread> m_thread;
    std::mutex m_lock;
    std::condition_variable m_wakeUp;
    std::recursive_mutex m_sendLock;
    // Callers outside the comms thread waiting for the send lock: the comms
    // thread takes it again straight after each pass, so it lets them in
    // first (takeSendLock, letWaitingSendersIn).
    std::atomic<int> m_sendWaiters{0};
    std::atomic<int> m_definitionReady{0};
    std::optional<IdentityBlock> m_identityBlock;

    std::vector<std::unique_ptr<Operation>> m_allOperations;
    std::vector<Operation*> m_freeOperations;
    std::atomic<Request*> m_exclusive{nullptr};
    ComokRequest m_comok;
    std::unique_ptr<WriteCache> m_writeCache;
    std::unique_ptr<DataListenerHandler> m_listenerHandler;
    SecurityState m_security;
    RequestList m_identifyList, m_priorityList, m_normalList;
    std::vector<std::pair<uint64_t, VornCommsRequest*>> m_requestTable;
    std::array<OperationQueue, kQueueCount> m_queues;
    std::atomic<int> m_guiPending{0};
    Operation m_keepAlive;

    uint32_t m_lastKeepAlive = 0;
    uint64_t m_stampStartUs;
    int m_roundRobin = 0;
    int m_controlCount = 0;
    int m_credit = 0;
    int m_processingDepth = 0;
    bool m_destroying = false;

    bool m_transportChecksData = false;
    bool m_allowsBatching = false;
    bool m_supportsStreaming = false;
    int m_streamWindow = 1;
    uint32_t m_maxPacketSize = 8;
    int m_portTypeCode = -1;

    bool m_baudSearch = false;
    uint32_t m_fixedIdentificationRate = 0;
    std::atomic<uint32_t> m_transferRate{0};
    uint32_t m_definitionTransferRate = 0;
    std::atomic<uint32_t> m_pendingRateChange{0};

    std::atomic<int> m_throttleLevel{0};
    int m_throttleCountdown = 0;
    std::atomic<bool> m_resetThrottle{false};

    std::atomic<uint32_t> m_processed{0};
    uint32_t m_rateStart = 0;
    std::deque<double> m_rates;

    bool m_deviceChanged = false;  // comms thread only
    std::atomic<int> m_consecutiveErrors{0};
    std::atomic<bool> m_errorSeen{false};
    uint32_t m_lastGoodTime = 0;
    std::atomic<uint32_t> m_errorSpan{0};
    std::atomic<bool> m_reconnected{false};
    bool m_passive = false;
    ChannelDecoder m_ispDecoder;  // under the engine lock
    std::atomic<int> m_ispAttempts{0};
    SmallBuffer m_decodeScratch;
    uint32_t m_lastErrorTime = 0;
    bool m_hadErrorTime = false;
};

}  // namespace comms
}  // namespace vorncom
