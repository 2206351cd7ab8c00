/*
 * Plays the ECU end of a link: a thread takes request bytes, answers them from a calibration image
 * and runs block transfers. Bytes pass through takeTransmitted and putReceived, which pick the
 * Ethernet listener, an external port or the in-process adapter. run dispatches on m_state:
 * idleState gathers one request, and a control byte only sets a transfer state, which the next
 * turn carries out. m_lock guards the image, the definition and the refs derived from it; it is
 * taken again while already held, so it must be recursive. Listener, external port and base baud
 * rate change only while the thread is stopped.
 */
#include "app/base/simulator/EcuSimulation.h"

#include "app/base/simulator/EcuSimEthernetListener.h"
#include "app/base/simulator/SimLogSource.h"

#include "ecu/definition/ComType.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/protocol/ProtocolFrames.h"
#include "ecu/session/Calibration.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/services/crypto/Crc16.h"
#include "framework/services/threads/FunctionThread.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace vorncom {
namespace {

using Clock = std::chrono::steady_clock;

constexpr EcuError kDefinitionFileError = 5;
constexpr EcuError kPortSettingsError = 3;

// There is no range check here: kind must be 0 or 1, which instance makes sure of before it comes
// here.
std::unique_ptr<EcuSimulation>& slot(int kind) {
    static std::unique_ptr<EcuSimulation> slots[2];
    return slots[kind];
}

// Check byte of the long read replies. Bytes 0x12 and 0x34 give 0x26, and a message XORed together
// with its own check byte gives 0. No bytes give 0.
uint8_t xor8(const uint8_t* bytes, std::size_t n) {
    uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i) x ^= bytes[i];
    return x;
}

// The output is emptied first, so an empty path or a file that does not open leaves an empty
// vector. run relies on this: it ignores the result for bootloader and firmware and then sends an
// image of zero blocks. An empty file that opens counts as read.
bool readWholeFile(const vorn::String& path, std::vector<uint8_t>& out) {
    out.clear();
    if (path.isEmpty()) return false;
    std::ifstream in(vorn::toFsPath(path), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Low byte first: 0x12345678 becomes 78 56 34 12. Used for the header words of the logger image,
// while the block count of a transfer goes out high byte first through appendBe32.
void appendLe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void appendBe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// Returns a block-transfer state to Idle however the transfer ends.
struct BackToIdle {
    explicit BackToIdle(std::atomic<SimState>& state) : state(state) {}
    // Runs on each return path, early refusals included. Without it the next turn of run would
    // enter the same transfer again instead of idleState. After endTransfer the state is Idle
    // already and this store changes nothing.
    ~BackToIdle() { state = SimState::Idle; }
    BackToIdle(const BackToIdle&) = delete;
    BackToIdle& operator=(const BackToIdle&) = delete;
    std::atomic<SimState>& state;
};

// Passes the thread's running flag to port calls that take a checker, so that their wait can be
// given up once the thread is told to stop. It holds a reference and must not outlive the thread.
class RunningCheck : public vorn::PortCanRunChecker {
public:
    explicit RunningCheck(const vorn::Thread& thread) : m_thread(thread) {}
    bool canRun() override { return m_thread.isRunning(); }

private:
    const vorn::Thread& m_thread;
};

}  // namespace

// ---- SimChannelRef ----

void SimChannelRef::take(const EcuObject* object) {
    // A null object leaves the ref invalid. Reads then give 0, writes do nothing and overlaps is
    // false, which is why callers can use channels a definition lacks without testing for them
    // first.
    reset();
    if (!object) return;
    ref = object->baseDataRef();
    codec = object->codec();
    // read and write pass the value through one EcuRaw, so a larger object is cut to what that
    // holds.
    if (ref.size > uint32_t(EcuRaw::kMaxSize)) ref.size = EcuRaw::kMaxSize;
}

bool SimChannelRef::overlaps(const EcuDataRef& range) const {
    return isValid() && ref.overlaps(range);
}

uint64_t SimChannelRef::read(EcuSimCal& image) const {
    if (!isValid()) return 0;
    EcuRaw raw;
    image.readBytes(raw, ref, nullptr);
    return codec.decode(raw);
}

void SimChannelRef::write(EcuSimCal& image, uint64_t value) const {
    if (!isValid()) return;
    // The encoded value is given the length of the ref, because writeRange below takes ref.size
    // bytes from it.
    const EcuRaw raw(codec.encode(value), int(ref.size));
    image.writeRange(ref, raw.data());
}

// ---- creation and life ----

// The comms thread asks for the simulation when it makes its port, the GUI
// thread when it sets one up or shows it: the slots are guarded.
std::mutex& slotLock() {
    static std::mutex lock;
    return lock;
}

// Makes the simulation on first use and keeps ownership in its slot; callers get a plain pointer
// that is good until destroyInstances. A kind other than 0 or 1 gives null.
EcuSimulation* EcuSimulation::instance(int kind) {
    if (kind != 0 && kind != 1) return nullptr;
    std::lock_guard lock(slotLock());
    auto& s = slot(kind);
    if (!s) s.reset(new EcuSimulation(kind));
    return s.get();
}

void EcuSimulation::destroyInstances() {
    for (int kind : {1, 0}) {
        // The instance leaves its slot under the lock but is stopped after the lock is released,
        // so that threads calling instance are not held up while the request thread is joined. A
        // later instance call makes a new simulation.
        std::unique_ptr<EcuSimulation> gone;
        {
            std::lock_guard lock(slotLock());
            gone = std::move(slot(kind));
        }
        if (gone) gone->stopAndJoin();
    }
}

// Unlike destroyInstances this leaves the simulations in their slots, so pointers stay good and
// start can be called again. The pointers are gathered under the lock and joined without it.
void EcuSimulation::stopInstances() {
    std::vector<EcuSimulation*> running;
    {
        std::lock_guard lock(slotLock());
        for (int kind : {1, 0})
            if (EcuSimulation* s = slot(kind).get()) running.push_back(s);
    }
    for (EcuSimulation* s : running) s->stopAndJoin();
}

EcuSimulation::EcuSimulation(int kind) : m_kind(kind), m_protocol() {
    ispImageReceived.connect(this, &EcuSimulation::onIspImageReceived);
}

EcuSimulation::~EcuSimulation() {
    // Joined first, because the request thread uses the listener and the members that are
    // destroyed after this.
    stopAndJoin();
    m_listener.reset();
    // release and not reset: the object is already being destroyed, and a reset would delete it a
    // second time.
    for (int k : {0, 1})
        if (slot(k).get() == this) (void)slot(k).release();
}

void EcuSimulation::start() {
    // The listener is rebuilt only while no thread uses it.
    if (isRunning()) stopAndJoin();
    // A started ECU answers again after a cut.
    m_silenced = false;
    if (m_kind == 1) {
        // Dropped before the new one is built, so that two listeners never exist side by side; the
        // assignment alone would build the new one first.
        m_listener.reset();
        m_listener = std::make_unique<EcuSimEthernetListener>(*this);
        m_listener->status = [this](const vorn::String& text) { showStatus(text); };
        std::lock_guard lock(m_lock);
        // Address, port and identity are handed over before the thread starts, since run starts
        // the listener before its first request.
        m_listener->setListenAddressText(m_listenAddress);
        m_listener->setAnnouncementPort(m_announcementPort);
        refreshListenerIdentityLocked();
    }
    vorn::Thread::start();
}

void EcuSimulation::stopRequest() {
    if (m_listener) m_listener->stop();
}

// Takes effect at the next start, when the listener is rebuilt; a listener that is already running
// keeps its address.
void EcuSimulation::setListenAddress(const vorn::String& text) {
    std::lock_guard lock(m_lock);
    m_listenAddress = text;
}

vorn::String EcuSimulation::listenAddress() const {
    std::lock_guard lock(m_lock);
    return m_listenAddress;
}

// Only records the path for the listener's identity. The definition itself comes through
// setDefinition.
void EcuSimulation::setDefinitionFile(const vorn::String& path) {
    std::lock_guard lock(m_lock);
    m_definitionFile = path;
    refreshListenerIdentityLocked();
}

// The caller holds m_lock, since definition, image and serial number ref are read here. Without a
// listener or a definition it does nothing, so the setters can call it in any order. A definition
// that has no serial number passes an empty byte list.
void EcuSimulation::refreshListenerIdentityLocked() {
    if (!m_listener) return;
    const Vyn* definition = m_definition.get();
    if (!definition) return;
    std::vector<uint8_t> serial;
    if (m_serialNumberRef.isValid()) serial = m_image.readRange(m_serialNumberRef.ref);
    m_listener->setIdentity(definition->name(), definition->version(), definition->identity().has("VlsVersion"),
                            serial, definition->identity().toJson(), m_definitionFile);
}

bool EcuSimulation::engineHistoryWriteEnabled() {
    std::lock_guard lock(m_lock);
    // A definition without this channel leaves writing enabled; with it, only the exact enable
    // value does.
    if (!m_ehlEditEnable.isValid()) return true;
    return int64_t(m_ehlEditEnable.read(m_image)) == sim::kEhlEditEnableValue;
}

// ---- raw internal logs ----

void EcuSimulation::setLoggingSetups(std::shared_ptr<const IInternalLoggingSetups> setups) {
    std::lock_guard lock(m_lock);
    m_loggingSetups = std::move(setups);
}

void EcuSimulation::setTemporaryFileNamer(TemporaryFileNamer namer) {
    std::lock_guard lock(m_lock);
    m_temporaryFileNamer = std::move(namer);
}

// Copies what the writers need under m_lock and then works on the copy, so requests and definition
// changes go on while the log is made. The caller blocks until the task is joined; the completion
// gets its own copy of the result later, as a posted delegate.
CreateRawLogResult EcuSimulation::createLog(const CreateRawLogRequest& request) {
    RawLogSnapshot snapshot;
    TemporaryFileNamer namer;
    {
        std::lock_guard lock(m_lock);
        namer = m_temporaryFileNamer;
        snapshot.setups = m_loggingSetups;
        const Vyn* definition = m_definition.get();
        snapshot.definitionBigEndian = definition && definition->isBigEndian();
        const IInternalLoggingSetup* setup = m_loggingSetups ? m_loggingSetups->setup(0) : nullptr;
        for (int i = 0; setup && definition && i < setup->slotCount(); ++i) {
            const EcuComCode* code = setup->slot(i);
            // An unused slot holds a default code. It is left out, as is a code that names no
            // channel, but i stays the slot number, so the objects of the snapshot can have gaps.
            if (!code || *code == EcuComCode()) continue;
            const Parameter* object = definition->channelAtComCode(*code);
            if (!object) continue;
            SimChannelRef ref;
            ref.take(object);
            snapshot.objects[i] =
                RawLogObjectValue{ref.read(m_image), object->effectiveByteOrder() == kByteOrderBig};
        }
    }
    CreateRawLogResult result;
    // The writers run on a task of their own; the simulation answers
    // requests meanwhile.
    vorn::FunctionThread task(vorn::String("RawLog Thread"), [&] {
        RawLogGenerator generator(std::move(snapshot), request.duration, namer);
        result = generator.run();
    });
    // The task captures locals by reference, so it has to be joined before this method returns.
    task.start();
    task.join();
    if (request.completion)
        vorn::postDelegate([completion = request.completion, result] { completion(result); });
    return result;
}

// ---- log playback ----

bool EcuSimulation::openLog(const vorn::String& path) {
    // Playback stops before the file is tried: when the open fails, the earlier log is still
    // loaded but no longer playing. The file is read without m_lock, which is taken only to bind
    // the log and swap it in.
    stopLog();
    auto source = std::make_unique<SimLogSource>();
    if (!source->open(path)) return false;
    std::lock_guard lock(m_lock);
    source->bind(m_definition.get());
    m_log = std::move(source);
    m_playing = false;
    m_paths[kPlaybackLog] = path;
    return true;
}

bool EcuSimulation::playLog() {
    std::lock_guard lock(m_lock);
    if (!m_log) return false;
    m_playing = true;
    m_playStart = Clock::now();
    // No elapsed time equals -1, so the first tick writes its sample even when it comes within the
    // same millisecond. Playing again begins at the start of the log.
    m_lastPlayMs = -1;
    return true;
}

void EcuSimulation::stopLog() {
    std::lock_guard lock(m_lock);
    // The values written last stay in the image, and the log stays loaded for the next playLog.
    m_playing = false;
}

bool EcuSimulation::isPlaying() const {
    std::lock_guard lock(m_lock);
    return m_playing;
}

// Samples are chosen by elapsed time and not by counting ticks: ticks at 3 ms and 17 ms write the
// samples for 3 and 17 and skip those between. Further ticks within one millisecond return early,
// so fast polling does not repeat the work.
void EcuSimulation::playbackTick() {
    std::lock_guard lock(m_lock);
    if (!m_playing || !m_log) return;
    const int64_t t = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_playStart).count();
    if (t == m_lastPlayMs) return;
    m_lastPlayMs = t;
    for (const vorn::RCPtr<LogDataOutput>& output : m_log->outputs()) {
        if (!output->isBound()) continue;
        const int n = int(output->ref.size);
        const EcuRaw value(output->codec.encode(output->rawSample(uint64_t(t))), n);
        // The mask goes through the same codec and length as the value, so that its bits line up
        // with the encoded bytes.
        const EcuRaw mask(output->codec.encode(output->valueMask), n);
        m_image.writeMasked(output->ref, value, mask, 0, 0);
    }
}

// ---- set-up ----

void EcuSimulation::setDefinition(const std::string& portName, Vyn* definition, const ConnectionProtocol& protocol) {
    // Rebuilds the refs and tables taken from the definition. The whole rebuild holds m_lock, and
    // handleMemoryRequest holds it for a whole request, so a memory request sees either the old
    // set or the new one.
    std::lock_guard lock(m_lock);
    m_secstat.reset();
    m_regions.clear();
    m_transferRegions.clear();
    m_definition = definition;
    if (!definition) return;
    // Setting the same definition again keeps the image contents; only another definition replaces
    // them.
    if (m_image.vyn() != definition) {
        m_image.takeDefinition(definition);
        // A definition the program's session shares keeps naming the
        // session; the simulation reads and writes its image explicitly.
        if (!definition->calibration()) definition->setCalibration(&m_image);
    }
    m_secstat.take(definition->findChannelByName(vorn::String(L"secstat")));
    m_portName = portName;
    m_protocol = protocol;
    for (int i = 0; i < 6; ++i) {
        // A missing password character gets kNoEcuAddress. It can never match a request, because
        // idleState refuses reads and writes that carry this address.
        const SecurityChar* c = definition->securityChar(i);
        m_passwordChars[std::size_t(i)] = c ? c->baseDataRef() : EcuDataRef{kNoEcuAddress, 0, 0};
    }
    // A password begun under the old definition must not count towards the new one.
    m_passwordPosition = 0;
    m_passwordMatched = false;
    m_streamTable = StreamTableRef{};
    const DataStream* stream = definition->dataStream();
    const EcuLogBuffer* logBuffer = definition->logBuffer();
    // The data stream comes first and the log buffer is the fallback. Both are taken only when
    // they have entries, since serveLogBuffer walks the table by its entry count.
    if (stream && stream->dataRef().address != kNoEcuAddress && stream->sampleCount() > 0) {
        m_streamTable.base = stream->dataRef();
        m_streamTable.entries = stream->sampleCount();
        m_streamTable.byteOrder = stream->effectiveByteOrder();
    } else if (logBuffer && logBuffer->entryCount() > 0) {
        m_streamTable.base = logBuffer->baseDataRef();
        m_streamTable.entries = logBuffer->entryCount();
        m_streamTable.byteOrder = logBuffer->effectiveByteOrder();
    }
    // A stored size of 1 is taken as 2, as the engine takes it when it
    // writes the table.
    m_streamTable.elementSize = std::clamp<uint32_t>(m_streamTable.base.size, 2, 8);
    m_transferRegions.clear();
    for (int i = 0; i < definition->regions().count(); ++i) {
        const Region* r = definition->region(i);
        if (!r) continue;
        // m_regions serves the security gate and saveCalibration. m_transferRegions holds just the
        // non-empty regions stored in a calibration, and its order defines the byte stream of
        // block transfers in both directions, so a change of order moves data to other addresses.
        m_regions.push_back(r->fullRef());
        if (r->isStoredInCalibration() && r->length() > 0) m_transferRegions.push_back(r->fullRef());
    }
    m_fixed0.take(definition->ecuRegister(0));
    m_fixed1.take(definition->ecuRegister(1));
    m_comok.take(definition->findChannelByName(vorn::String(L"comok")));
    // Looked up as a channel first and then as an option. When neither exists the ref is invalid,
    // and receiveIspImage then takes an image without an enable code.
    const EcuObject* isp = definition->findChannelByName(vorn::String(L"ISP Enable Code"));
    if (!isp) isp = definition->findOption(vorn::String(L"ISP Enable Code"));
    m_ispEnable.take(isp);
    const Parameter* runTime = definition->findChannelByName(vorn::String(L"Run Time"));
    m_runTime.take(runTime);
    m_runTimeFactor = 1.0;
    m_runTimeOffset = 0.0;
    if (runTime) {
        // idleState inverts value = A * raw + B to store the run time, so only these two terms are
        // used. A factor of 0 is replaced by 1 below, as idleState divides by it.
        const RationalFunction scaling = runTime->scaling();
        m_runTimeFactor = scaling.A().toDouble();
        m_runTimeOffset = scaling.B().toDouble();
        if (m_runTimeFactor == 0.0) m_runTimeFactor = 1.0;
    }
    m_featureCtrl.take(definition->fixedString(Vyn::kFeatureControl));
    m_ftrAck.take(definition->findChannelByName(vorn::String(L"FTR_ACK")));
    m_spaces.clear();
    std::vector<Vyn::Blob> blobs;
    definition->blobs(blobs);
    for (const Vyn::Blob& blob : blobs) {
        // A request carries the index in the high four bits of one byte, so only 0 to 15 can be
        // addressed. The vector grows to the highest index: a single blob with index 3 makes four
        // entries. Negative sizes become 0.
        if (blob.index < 0 || blob.index > 15) continue;
        if (m_spaces.size() <= std::size_t(blob.index)) m_spaces.resize(std::size_t(blob.index) + 1);
        m_spaces[std::size_t(blob.index)].size = uint32_t(std::max(blob.size, 0));
    }
    const Parameter* qvBaudEx = definition->findChannelByName(vorn::String(L"QvBaudEx"));
    m_qvBaudEx.take(qvBaudEx);
    m_baudMap.clear();
    m_baudFunction = RationalFunction();
    m_baudTable = vorn::RCPtr<FunctionTable>();
    // With an enumeration the rates come from its texts: an entry with value 3 and text 115200
    // maps 3 to 115200. Otherwise handleQvBaudEx computes the rate through the function table or
    // the scaling.
    if (qvBaudEx) {
        if (const Enumeration* e = qvBaudEx->enumeration()) {
            for (const Enumeration::Entry& entry : e->entries()) {
                const std::string text(entry.text.utf8_str());
                // Texts that are not plain digits are no rates and are skipped. At most nine
                // digits are taken, so stol does not throw and the result fits: 999999999 is below
                // the 32-bit limit of 2147483647.
                if (text.empty() || text.size() > 9 ||
                    !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    continue;
                const int32_t code =
                    entry.value.isFloating() ? int32_t(entry.value.toDouble()) : entry.value.toInt();
                m_baudMap[code] = int32_t(std::stol(text));
            }
        } else {
            m_baudFunction = qvBaudEx->scaling();
            if (const FunctionTable* table = qvBaudEx->functionTable())
                m_baudTable = vorn::RCPtr<FunctionTable>(new FunctionTable(*table));
        }
    }
    m_ehlEditEnable.take(definition->findChannelByName(vorn::String(L"EHL Edit Enable")));
    const EcuString* serial = definition->serialNumberString();
    m_serialNumberRef.reset();
    if (serial) m_serialNumberRef.ref = serial->baseDataRef();
    // The serial number may have been set before there was a definition, when it could only be
    // remembered. It reaches the new image here, before the listener identity is read back from
    // that image.
    writeSerialNumberLocked();
    if (m_log) m_log->bind(definition);
    refreshListenerIdentityLocked();
}

Vyn* EcuSimulation::definition() const {
    std::lock_guard lock(m_lock);
    return m_definition.get();
}

// The header is kept twice: in the image, where the host reads it, and in m_header, which
// blockSize and blockChecksum use. A host write to the header area changes the image alone and
// leaves block size and checksum kind as they were.
void EcuSimulation::setHeader(const EcuSimHeader& header) {
    std::lock_guard lock(m_lock);
    m_image.writeRange(EcuDataRef{sim::kHeaderAddress, uint32_t(sim::kHeaderSize), 0}, header.bytes.data());
    m_header = header;
}

EcuSimHeader EcuSimulation::header() const {
    std::lock_guard lock(m_lock);
    return m_header;
}

void EcuSimulation::setSerialNumber(uint32_t low, uint32_t high) {
    std::lock_guard lock(m_lock);
    m_serialNumber = (uint64_t(high) << 32) | low;
    writeSerialNumberLocked();
    refreshListenerIdentityLocked();
}

// Stores the number high byte first in the length the definition gives, up to eight bytes. A
// shorter field keeps the low end: with four bytes, 0x0000000112345678 is stored as 12 34 56 78.
// In a longer field only the first eight bytes are written. The caller holds m_lock.
void EcuSimulation::writeSerialNumberLocked() {
    if (!m_definition.get() || !m_serialNumberRef.isValid()) return;
    const uint32_t n = std::min<uint32_t>(m_serialNumberRef.ref.size, 8);
    std::vector<uint8_t> bytes(n);
    for (uint32_t i = 0; i < n; ++i) bytes[i] = uint8_t(m_serialNumber >> (8 * (n - 1 - i)));
    m_image.writeRange(EcuDataRef{m_serialNumberRef.ref.address, n, m_serialNumberRef.ref.extension}, bytes.data());
}

void EcuSimulation::setFilePath(FilePath which, const vorn::String& path) {
    std::lock_guard lock(m_lock);
    m_paths[std::size_t(which)] = path;
}

vorn::String EcuSimulation::filePath(FilePath which) const {
    std::lock_guard lock(m_lock);
    return m_paths[std::size_t(which)];
}

// The request thread uses the port without a lock, so it is stopped while the port changes. Null
// goes back to the in-process adapter. A last rate of 0 makes the next switch or reset set the
// rate on the new port, even when it equals the old port's.
void EcuSimulation::setExternalPort(std::unique_ptr<comms::Port> port) {
    const bool wasRunning = isRunning();
    if (wasRunning) stopAndJoin();
    m_externalPort = std::move(port);
    m_lastBaud = 0;
    if (wasRunning) start();
}

// Appends to the bytes already there. On false the vector may still hold what did arrive; the
// block receivers look at this rest to tell a lone abort or end byte from a broken block.
bool EcuSimulation::takeTransmitted(std::vector<uint8_t>& bytes, uint32_t count) {
    if (m_listener) return m_listener->takeRequestBytes(bytes, count, [this] { return isRunning(); });
    if (!m_externalPort) return comms::PortAdapter::takeTransmitted(bytes, count);
    RunningCheck canRun(*this);
    return m_externalPort->readAppend(bytes, count, canRun) == ecu_error::kSuccess;
}

bool EcuSimulation::putReceived(const std::vector<uint8_t>& bytes) {
    if (m_listener) {
        m_listener->deliverReplyBytes(bytes);
        return true;
    }
    if (!m_externalPort) return comms::PortAdapter::putReceived(bytes);
    return m_externalPort->write(bytes) == ecu_error::kSuccess;
}

// The listener drops its pending bytes without using the time, the flag or the checker; those
// matter to the two port branches alone.
void EcuSimulation::clearTransmitted(uint32_t ms, bool flag, vorn::PortCanRunChecker& canRun) {
    if (m_listener) {
        m_listener->discardPending();
        return;
    }
    if (!m_externalPort) {
        comms::PortAdapter::clearTransmitted(ms, flag, canRun);
        return;
    }
    m_externalPort->drain(ms, flag, canRun);
}

void EcuSimulation::showStatus(const vorn::String& text) {
    // The delegate may run after the simulation is gone. The guarded pointer is then null and the
    // text is dropped.
    vorn::GuardedPtr<vorn::Thread> self(this);
    vorn::postDelegate(
        [self](const vorn::String& message) {
            if (auto* t = self.get()) static_cast<EcuSimulation*>(t)->statusText(message);
        },
        text);
}

// ---- baud switching ----

void EcuSimulation::handleQvBaudEx() {
    if (!m_externalPort) return;
    const uint64_t raw = m_qvBaudEx.read(m_image);
    int64_t baud = 0;
    if (!m_baudMap.empty()) {
        const auto found = m_baudMap.find(int32_t(raw));
        if (found == m_baudMap.end()) {
            resetQvBaudEx();
            return;
        }
        baud = found->second;
    } else {
        const Var x{int64_t(raw)};
        const Var value = m_baudTable ? m_baudTable->lookup(x) : m_baudFunction.evaluate(x);
        baud = value.isFloating() ? int64_t(value.toDouble()) : int64_t(value.toInt());
    }
    if (baud <= 0) {
        resetQvBaudEx();
        return;
    }
    // The port is left alone when the rate does not change, so a host that repeats the write
    // causes no new switch and no status text.
    if (baud == m_lastBaud.load()) return;
    m_externalPort->setBaudRate(int(baud));
    m_lastBaud = int32_t(baud);
    showStatus(vorn::String(("Simulator baud rate set to " + std::to_string(baud)).c_str()));
}

void EcuSimulation::resetQvBaudEx() {
    // Only an idle simulation goes back to the base rate, so a running block transfer keeps the
    // rate it began with.
    if (!m_externalPort || m_state.load() != SimState::Idle) return;
    if (m_baudRate == m_lastBaud.load()) return;
    m_externalPort->setBaudRate(m_baudRate);
    m_lastBaud = m_baudRate;
    showStatus(vorn::String(("Simulator baud rate reset to " + std::to_string(m_baudRate)).c_str()));
}

void EcuSimulation::loadCalibration(const vorn::String& path) {
    try {
        CalibrationMessages messages;
        // The file is read before m_lock is taken, so requests are answered meanwhile and only the
        // copy into the image makes them wait. A null result leaves the image as it was.
        vorn::RefCountedGuardedPtr<Calibration> file = Calibration::loadFile(path, messages);
        if (!file.get()) return;
        std::lock_guard lock(m_lock);
        m_image.copyFrom(*file.get());
    } catch (const std::exception&) {
        // An unreadable file or one without an installed definition leaves
        // the image as it was.
    }
}

void EcuSimulation::saveCalibration(const vorn::String& path) {
    try {
        std::lock_guard lock(m_lock);
        Vyn* definition = m_definition.get();
        if (!definition) return;
        // A new calibration is filled region by region from the image, so the saved file holds
        // what the host has written so far. Regions without an address or a length are passed
        // over.
        vorn::RefCountedGuardedPtr<Calibration> file = Calibration::create(definition);
        for (const EcuDataRef& region : m_regions) {
            if (region.address == kNoEcuAddress || region.size == 0) continue;
            const std::vector<uint8_t> bytes = m_image.readRange(region);
            const std::vector<uint8_t> states(bytes.size(), 0);
            file->writeWithState(region, bytes.data(), states.data(), 1);
        }
        file->save(path);
    } catch (const std::exception&) {
    }
}

// ---- security ----

void EcuSimulation::raiseSecuredChanged(bool secured) {
    vorn::GuardedPtr<vorn::Thread> self(this);
    vorn::postDelegate(
        [self](bool value) {
            if (auto* t = self.get()) static_cast<EcuSimulation*>(t)->securedChanged(value);
        },
        secured);
}

// With a secstat channel the state is bit 0x80 of its value in the image, which host writes can
// change; m_secured then only remembers the last state seen. When secstat goes from 0x80 to 0x00,
// the next call raises securedChanged(false) once. Without the channel the last state set counts.
bool EcuSimulation::isSecured() {
    std::lock_guard lock(m_lock);
    if (m_definition.get() && m_secstat.isValid()) {
        const bool now = (m_secstat.read(m_image) & 0x80) != 0;
        if (now != m_secured) {
            m_secured = now;
            raiseSecuredChanged(now);
        }
    }
    return m_secured;
}

void EcuSimulation::setSecured(bool secured) {
    std::lock_guard lock(m_lock);
    if (secured == m_secured) return;
    // Stored before secstat is written, so the next isSecured finds both equal and does not raise
    // the change a second time.
    m_secured = secured;
    if (m_secstat.isValid()) {
        uint64_t value = m_secstat.read(m_image);
        // Only bit 0x80 changes: 0x83 becomes 0x03 on unlocking and 0x83 again on locking.
        value = secured ? (value | 0x80) : (value & ~uint64_t(0x80));
        m_secstat.write(m_image, value);
    }
    raiseSecuredChanged(secured);
}

// ---- block settings ----

uint32_t EcuSimulation::blockSize(bool programmingKind) const {
    const EcuSimHeader h = header();
    const uint8_t flags = h.bytes[sim::kHeaderFlagsByte];
    if ((flags & 0xF0) == sim::kHeaderValidNibble && (flags & sim::kHeaderBlockSizeFlag)) {
        switch (h.bytes[sim::kHeaderBlockSizeByte]) {
        case 0: return 256;
        case 1: return 128;
        case 2: return 64;
        case 3: return 512;
        default: return 0;
        }
    }
    return programmingKind ? 64 : 256;
}

// The low byte of a CRC when the header asks for it, otherwise the byte sum modulo 256: 0xF0 and
// 0x20 give 0x10. Sent and received blocks both use it, so the two directions agree on the kind.
uint8_t EcuSimulation::blockChecksum(const uint8_t* bytes, std::size_t n) const {
    const uint8_t flags = header().bytes[sim::kHeaderFlagsByte];
    if ((flags & 0xF0) == sim::kHeaderValidNibble && (flags & sim::kHeaderCrcFlag))
        return uint8_t(vorn::crc16Ccitt(bytes, n));
    uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum = uint8_t(sum + bytes[i]);
    return sum;
}

std::vector<uint8_t> EcuSimulation::ispImage() const {
    std::lock_guard lock(m_lock);
    return m_ispImage;
}

// With a set-up path the image is a 44-byte header, the set-up and, when a path is given, the log.
// With a log path alone the log file goes out as it is. When a named file cannot be read, or no
// path is set, the default image is built.
std::vector<uint8_t> EcuSimulation::loggerImage() const {
    const vorn::String setupPath = filePath(kRawSetup);
    const vorn::String logPath = filePath(kRawLog);
    std::vector<uint8_t> setup, log;
    bool ok = true;
    if (!setupPath.isEmpty()) {
        ok = readWholeFile(setupPath, setup) && (logPath.isEmpty() || readWholeFile(logPath, log));
        if (ok) {
            // The signature ends in 0x1A like every internal-log start text,
            // and the set-up follows the 44-byte header.
            static const char kSignature[] = "ECU LOG AND SETUP 00v01\x1A";
            // The signature without its ending null is 24 bytes, and the five 32-bit words after
            // it bring the header to 44.
            std::vector<uint8_t> image(kSignature, kSignature + 24);
            // The log follows the set-up, so a set-up of 100 bytes puts it at 144; 0 stands for no
            // log. The 64-bit offset is stored as two words, the low one first.
            const uint64_t logOffset = logPath.isEmpty() ? 0 : 44 + setup.size();
            appendLe32(image, 44);
            appendLe32(image, 0);
            appendLe32(image, 1);
            appendLe32(image, uint32_t(logOffset));
            appendLe32(image, uint32_t(logOffset >> 32));
            image.insert(image.end(), setup.begin(), setup.end());
            image.insert(image.end(), log.begin(), log.end());
            return image;
        }
    } else if (!logPath.isEmpty()) {
        if (readWholeFile(logPath, log)) return log;
    }
    // The default image: fifteen channels that all name Run Time.
    std::vector<uint8_t> image(sim::kDefaultLoggerImageSize, 0);
    static const char kTitle[] = "ECU LOGGING FILE V0.01";
    std::copy(kTitle, kTitle + 22, image.begin());
    // The comms side's log reader expects its signatures to end in 0x1A.
    image[22] = 0x1A;
    image[23] = 15;
    image[24] = 4;
    image[25] = 4;
    // Stays 0 when the definition has no Run Time or its address has no two-byte code; the fifteen
    // entries are then written with code 0.
    uint16_t code = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_runTime.isValid()) {
            try {
                code = EcuComCode::fromDataRef(m_runTime.ref).toCc16();
            } catch (const std::exception&) {
                code = 0;
            }
        }
    }
    for (int i = 0; i < 15; ++i) {
        // Entries of four bytes start at 26, right after the bytes set above, with the code high
        // byte first. The last one ends at byte 85, so the image size must be at least 86.
        uint8_t* entry = image.data() + 26 + 4 * i;
        entry[0] = uint8_t(code >> 8);
        entry[1] = uint8_t(code);
        entry[2] = 0;
        entry[3] = i < 7 ? 1 : 8;
    }
    return image;
}

// receiveIspImage raises this through a posted delegate, so it does not run on the request thread
// and can join it. The image is written while the thread is stopped, and the start at the end
// brings the simulation back even when the write throws.
void EcuSimulation::onIspImageReceived() {
    stopAndJoin();
    m_state = SimState::Idle;
    try {
        const vorn::String path = vorn::appDataPath(vorn::String(L"SimISP.fin"));
        const std::vector<uint8_t> image = ispImage();
        std::ofstream out(vorn::toFsPath(path), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    } catch (const std::exception&) {
        // The simulation runs on with its old definition.
    }
    start();
}

// ---- port-adapter side ----

EcuError EcuSimulation::open() {
    if (!definition()) return kDefinitionFileError;
    if (!isRunning()) return kPortSettingsError;
    return ecu_error::kSuccess;
}

EcuError EcuSimulation::reopen() {
    return open();
}

EcuError EcuSimulation::close() {
    return ecu_error::kSuccess;
}

int EcuSimulation::baudRate() const {
    return m_baudRate;
}

void EcuSimulation::setBaudRate(int rate) {
    // The request thread reads the base rate without a lock, so it is stopped for the change. The
    // restart also applies the rate: run calls resetQvBaudEx, which sets it on an external port.
    if (isRunning()) {
        stopAndJoin();
        m_baudRate = rate;
        start();
    } else {
        m_baudRate = rate;
    }
}

std::string EcuSimulation::typeName() const {
    return m_portName;
}

int EcuSimulation::typeCode() const {
    return 3;
}

void EcuSimulation::onReceive() {
    // Pacing: a host that polls without pause gets the CPU back now and then.
    const auto now = Clock::now();
    if (now - m_paceMark > std::chrono::milliseconds(100)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The mark is taken after the pause, so the next pause comes more than 100 ms after this
        // one has ended: steady polling gives up about 10 ms in every 110.
        m_paceMark = Clock::now();
    }
    playbackTick();
}

// ---- request loop ----

bool EcuSimulation::take(uint32_t count) {
    if (count == 0) return true;
    return takeTransmitted(m_request, count);
}

uint8_t EcuSimulation::takeOne(bool& got) {
    std::vector<uint8_t> one;
    got = takeTransmitted(one, 1);
    return got ? one[0] : 0;
}

void EcuSimulation::send(const std::vector<uint8_t>& bytes) {
    // After a cut the requests are still taken and carried out, but no reply leaves until the next
    // start clears the flag.
    if (m_silenced.load()) return;
    putReceived(bytes);
}

void EcuSimulation::sendByte(uint8_t byte) {
    send(std::vector<uint8_t>{byte});
}

void EcuSimulation::endTransfer(uint8_t byte) {
    // Idle before the host can see the byte that ends the transfer: a host
    // that acts on it at once finds the simulation out of the transfer.
    m_state = SimState::Idle;
    sendByte(byte);
}

void EcuSimulation::refuse() {
    std::lock_guard lock(m_lock);
    send(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF});
    // Each refusal sets the counter back. handleControlByte accepts a control byte only at 0 and
    // requestDone counts down by one, so with a reset value of 2 the host would need two served
    // requests before it could start a transfer. Without a comok channel the counter reads as 0
    // and holds nothing back.
    m_comok.write(m_image, sim::kComokReset);
}

void EcuSimulation::requestDone() {
    std::lock_guard lock(m_lock);
    const uint64_t comok = m_comok.read(m_image);
    if (comok != 0) m_comok.write(m_image, comok - 1);
    // Start of the quiet time after which run puts an external port back to the base rate; only
    // completed requests restart it.
    m_idleMark = Clock::now();
}

void EcuSimulation::discardPending() {
    RunningCheck canRun(*this);
    clearTransmitted(20, false, canRun);
}

void EcuSimulation::run() {
    vorn::Thread::setName(vorn::String(L"EcuSimulation Thread"));
    {
        std::lock_guard lock(m_lock);
        m_passwordPosition = 0;
        m_passwordMatched = false;
    }
    // Idle has to be set before the call to resetQvBaudEx, which otherwise returns at once. The
    // last rate of 0 makes that call set the base rate even if an earlier run ended with the same
    // one.
    m_state = SimState::Idle;
    m_comok.write(m_image, sim::kComokReset);
    m_lastBaud = 0;
    resetQvBaudEx();
    m_runTimeStart = Clock::now();
    m_idleMark = Clock::now();
    try {
        if (m_listener) m_listener->start();
        while (isRunning()) {
            // A host that starts anew at the base rate would not be understood while the port
            // still runs at a switched rate, so a quiet time ends the switch.
            if (m_externalPort && Clock::now() - m_idleMark > m_baudResetIdle) resetQvBaudEx();
            switch (m_state.load()) {
            case SimState::Idle: idleState(); break;
            case SimState::ReceiveCalibrationBlocks: receiveCalibrationBlocks(); break;
            case SimState::ReceiveIspImage: receiveIspImage(); break;
            case SimState::SendCalibrationBlocks: sendCalibrationBlocks(); break;
            // The image is built anew for each transfer, so changed set-up and log paths count
            // from the next one on.
            case SimState::ServeLoggerMemory: sendImage(loggerImage(), false); break;
            case SimState::SendBootloader: {
                std::vector<uint8_t> image;
                readWholeFile(filePath(kBootloader), image);
                sendImage(image, true);
                break;
            }
            case SimState::SendFirmware: {
                std::vector<uint8_t> image;
                readWholeFile(filePath(kFirmware), image);
                sendImage(image, true);
                break;
            }
            default:
                // Going back to Idle matters here: with the state left as it is, each further turn
                // would end in this branch and refuse again.
                refuse();
                m_state = SimState::Idle;
                break;
            }
        }
    } catch (const std::exception&) {
        // Reached only when an exception ends the loop; an ordinary stop does not raise stopped.
        // The exception stays inside the thread, and the signal goes out as a posted delegate.
        vorn::GuardedPtr<vorn::Thread> self(this);
        vorn::postDelegate([self] {
            if (auto* t = self.get()) static_cast<EcuSimulation*>(t)->stopped();
        });
    }
}

void EcuSimulation::idleState() {
    // The lock covers this block alone. It must not be held during the blocking take below, or the
    // setters would wait until the host sends something.
    if (std::lock_guard lock(m_lock); m_runTime.isValid()) {
        // Milliseconds times 1000 over 1000000 gives seconds. 2500 ms is 2.5, and with a factor of
        // 0.5 and an offset of 0 the raw value stored is 5.
        const double elapsed =
            double(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_runTimeStart).count()) *
            1000.0 / 1000000.0;
        m_runTime.write(m_image, uint64_t(int64_t((elapsed - m_runTimeOffset) / m_runTimeFactor)));
    }
    m_request.clear();
    if (slowComms.load()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // When no byte comes this returns to run, which can then notice a stop or the quiet time.
    if (!take(1)) {
        if (m_request.empty()) return;
    }
    // The Ethernet listener and an external port do not pass the in-process
    // port's read hook: a playing log moves on with every request instead.
    if (m_listener || m_externalPort) playbackTick();
    // One-shot switches that imitate line errors on the first byte of a request. A dropped byte
    // leaves the request empty, so the host's second byte is taken as the first of the next one; a
    // doubled byte shifts the rest of the frame by one.
    if (dropNextByte.load() && !m_request.empty()) {
        m_request.erase(m_request.begin());
        dropNextByte = 0;
    } else if (repeatNextByte.load() && !m_request.empty()) {
        m_request.insert(m_request.begin(), m_request.front());
        repeatNextByte = 0;
    }
    if (m_request.empty()) return;
    ConnectionProtocol cp;
    {
        std::lock_guard lock(m_lock);
        // Copied under the lock, because setDefinition may replace the protocol while this request
        // is still being gathered.
        cp = m_protocol;
    }
    const IProtocol* protocol = cp.protocol;
    if (!protocol) {
        refuse();
        return;
    }
    CommsMessage header;
    protocol->parseFrame(cp, m_request, &header, nullptr);
    int missing = 0;
    // The frame's length shows only as its bytes arrive, so each round takes the bytes reported
    // missing and parses again. When they do not come in time, the partial frame is refused and is
    // cleared at the next idleState.
    while (protocol->requestIncomplete(cp, header, m_request, missing)) {
        if (!take(uint32_t(missing))) {
            refuse();
            return;
        }
        protocol->parseFrame(cp, m_request, &header, nullptr);
    }
    if ((header.type == message_type::kRead || header.type == message_type::kWrite) &&
        header.dataRef.address == kNoEcuAddress) {
        refuse();
        return;
    }
    // Only a rejected control byte gives false. What follows it is thrown away, so that it is not
    // parsed as the next request.
    if (!handleRequest(header)) discardPending();
}

bool EcuSimulation::handleRequest(const CommsMessage& header) {
    switch (header.type) {
    case message_type::kRead:
    case message_type::kWrite: handleMemoryRequest(header); return true;
    case frames::kBlobRead:
    case frames::kBlobWrite:
    case frames::kBlobEnd: handleAddressSpace(header); return true;
    default: return handleControlByte();
    }
}

// True means that the request has been answered here and the caller must stop. While secured, the
// header area stays open, writes to the password characters are compared and not stored, and
// addresses inside the definition's regions are refused. Other addresses pass through to the
// normal handling.
bool EcuSimulation::handleSecurityGate(uint32_t address, bool write, bool checksummed) {
    if (!isSecured() || (address >= sim::kHeaderAddress && address <= sim::kHeaderAreaEnd)) return false;
    if (write) {
        for (int i = 0; i < 6; ++i) {
            if (m_passwordChars[std::size_t(i)].address != address) continue;
            const uint8_t d = m_request.size() > 3 ? m_request[3] : 0;
            {
                std::lock_guard lock(m_lock);
                int p = m_passwordPosition & 0x7F;
                // After characters 0 and 1, a write to 4 sets the position back to 0 and is not
                // compared. A write to 0 at the same point counts as the first character of a new
                // attempt.
                if (i != p) {
                    // A write out of order restarts the sequence; one to the
                    // first character also begins the new sequence, so that a
                    // host can try a second password after a wrong one.
                    m_passwordPosition = 0;
                    p = 0;
                }
                // A character out of order changes nothing more, but it still gets the echo below
                // like one in order.
                if (i != p) {
                } else if (i == 5 && d == 0xFF) {
                    // The ECU wipes its memory and stays locked.
                    m_image.clearMemory();
                    // The wipe clears secstat with the rest of the memory, so the lock bit is
                    // written again after it. Position 6 matches no character, so the next
                    // password write starts over.
                    if (m_secstat.isValid()) m_secstat.write(m_image, 0x80);
                    m_passwordPosition = 6;
                } else {
                    uint8_t stored = 0;
                    const EcuDataRef& c = m_passwordChars[std::size_t(i)];
                    m_image.readRange(EcuDataRef{c.address, 1, c.extension}, &stored);
                    const bool matched = stored == d;
                    // One wrong character spoils the attempt until character 0 begins a new one;
                    // later matches cannot repair it. The reply is the same in both cases.
                    m_passwordMatched = (i == 0) ? matched : (m_passwordMatched && matched);
                    m_passwordPosition = uint8_t(i + 1);
                    if (i == 5 && m_passwordMatched) setSecured(false);
                }
            }
            std::vector<uint8_t> reply = m_request;
            if (checksummed && reply.size() >= 4) {
                const uint8_t last = reply.back();
                // A long write is answered with its first three bytes and its check byte, the same
                // form handleMemoryRequest uses for a write it has carried out.
                reply.resize(4);
                reply[3] = last;
            }
            send(reply);
            requestDone();
            return true;
        }
    }
    std::lock_guard lock(m_lock);
    for (const EcuDataRef& region : m_regions) {
        if (region.size == 0) continue;
        // The end is computed in 64 bits: a region at 0xFFFFF000 of size 0x1000 ends at
        // 0x100000000, which would wrap to 0 in 32 bits and match nothing.
        if (address >= region.address && uint64_t(address) < uint64_t(region.address) + region.size) {
            refuse();
            return true;
        }
    }
    return false;
}

// Serves one read or write from the image. The order counts: the security gate first, then the
// reply is prepared and the image changed, then the side effects of the written address, and the
// reply last. Paths that refuse return before requestDone, since a refusal resets the comok
// counter and does not count it down.
void EcuSimulation::handleMemoryRequest(const CommsMessage& header) {
    // Definition swaps from the GUI thread wait for the request.
    std::lock_guard lock(m_lock);
    const bool write = header.type == message_type::kWrite;
    const bool checksummed = (header.flags & CommsMessage::kLongForm) != 0;
    uint32_t address = header.dataRef.address;
    uint32_t size = header.dataRef.size;
    const uint16_t extension = header.dataRef.extension;
    if (handleSecurityGate(address, write, checksummed)) return;
    const std::vector<uint8_t>& rq = m_request;
    if (rq.size() < 2) {
        refuse();
        return;
    }
    std::vector<uint8_t> reply(4, 0);
    reply[0] = rq[0];
    reply[1] = rq[1];
    if (!write) {
        if (checksummed) {
            // Three leading bytes repeated from the request, the data and one check byte: a read
            // of 8 bytes gives 12. The short replies are four bytes long, with a word at 2 and 3
            // or a single byte at 3.
            reply.resize(std::size_t(size) + 4);
            reply[2] = rq.size() > 2 ? rq[2] : 0;
            m_image.readRange(EcuDataRef{address, size, extension}, reply.data() + 3);
            reply.back() = xor8(reply.data(), reply.size() - 1);
        } else if (size == 2) {
            m_image.readRange(EcuDataRef{address, 2, extension}, reply.data() + 2);
        } else if (size == 1) {
            reply[2] = 0;
            m_image.readRange(EcuDataRef{address, 1, extension}, reply.data() + 3);
        } else {
            refuse();
            return;
        }
    } else {
        if (rq.size() < 4) {
            refuse();
            return;
        }
        reply[3] = rq[3];
        if (m_fixed0.isValid() && address == m_fixed0.ref.address) {
            // The ECU clears the first fixed register, then takes its
            // checksums, then stores the value in the second one.
            const std::vector<uint8_t> zeros(m_fixed0.ref.size, 0);
            m_image.writeRange(m_fixed0.ref, zeros.data());
            m_image.updateChecksums();
            if (m_fixed1.isValid()) {
                // From here on address and size name the second register, so the common write
                // below stores the host's value there and the later overlap tests see the real
                // target.
                address = m_fixed1.ref.address;
                size = m_fixed1.ref.size;
            }
        }
        // With readOnly set a long write is refused, while a short one is answered with the stored
        // bytes in place of the host's, so the host can see that nothing was taken.
        const bool locked = readOnly.load() != 0;
        if (checksummed) {
            if (locked) {
                refuse();
                return;
            }
            reply[2] = rq[2];
            reply[3] = rq.back();
            // Three leading bytes and the check byte are not data: a request of 12 bytes carries
            // 8. When fewer data bytes came than the size says, the rest is written as zeros,
            // because data has the full size.
            const uint32_t n = std::min<uint32_t>(size, uint32_t(rq.size() > 4 ? rq.size() - 4 : 0));
            std::vector<uint8_t> data(size, 0);
            std::copy(rq.begin() + 3, rq.begin() + 3 + n, data.begin());
            m_image.writeRange(EcuDataRef{address, size, extension}, data.data());
        } else if (size == 2) {
            if (locked) {
                m_image.readRange(EcuDataRef{address, 2, extension}, reply.data() + 2);
            } else {
                reply[2] = rq[2];
                m_image.writeRange(EcuDataRef{address, 2, extension}, rq.data() + 2);
            }
        } else {
            if (locked)
                m_image.readRange(EcuDataRef{address, 1, extension}, reply.data() + 3);
            else
                m_image.writeRange(EcuDataRef{address, 1, extension}, rq.data() + 3);
        }
        const EcuDataRef written{address, size, extension};
        // After a write that touches FTR_ACK its first byte becomes 1, whatever the host sent. It
        // has to come after the write above, which would overwrite it. Definitions that lack
        // either of the two channels skip this.
        if (m_ftrAck.isValid() && m_featureCtrl.isValid() && m_ftrAck.overlaps(written)) {
            const uint8_t one = 1;
            m_image.writeRange(EcuDataRef{m_ftrAck.ref.address, 1, m_ftrAck.ref.extension}, &one);
        }
        // The switch comes before the reply, which already goes out at the
        // new rate.
        if (m_qvBaudEx.overlaps(written)) handleQvBaudEx();
    }
    if (!write) {
        // A cut read gets no reply, is not recorded and does not count down comok, so the test
        // comes before all three.
        if (cutsRead(EcuDataRef{address, size, extension})) return;
        noteServedRead(EcuDataRef{address, size, extension});
    }
    send(reply);
    requestDone();
}

// Serves the given number of bytes from the range and then falls silent. With 16 bytes allowed,
// two 8-byte reads inside the range are answered, and the third is cut together with all replies
// after it, until the next start.
void EcuSimulation::cutAfterServing(const EcuDataRef& range, uint64_t bytes) {
    std::lock_guard lock(m_lock);
    m_cutRange = range;
    m_cutLeft = bytes;
}

bool EcuSimulation::cutsRead(const EcuDataRef& read) {
    std::lock_guard lock(m_lock);
    if (!m_cutRange || m_cutRange->extension != read.extension) return false;
    // Only the part of a read that lies inside the range counts. The ends are 64-bit sums, so a
    // range that reaches the top of the address space does not wrap.
    const uint64_t start = std::max<uint64_t>(read.address, m_cutRange->address);
    const uint64_t end = std::min<uint64_t>(uint64_t(read.address) + read.size,
                                            uint64_t(m_cutRange->address) + m_cutRange->size);
    if (end <= start) return false;
    if (end - start <= m_cutLeft) {
        m_cutLeft -= end - start;
        return false;
    }
    // The cut happens once: with the range gone, reads after a restart are served without a limit.
    m_cutRange.reset();
    m_silenced = true;
    return true;
}

// ---- the record of served reads ----

std::chrono::microseconds SimServedReads::meanInterval() const {
    if (count < 2) return std::chrono::microseconds(0);
    // Three reads have two gaps: at 0, 10 and 30 ms the mean is 30 / 2 = 15 ms. Fewer than two
    // reads have no gap and give 0.
    return std::chrono::duration_cast<std::chrono::microseconds>(last - first) / int64_t(count - 1);
}

void EcuSimulation::recordServedReads(bool on) {
    std::lock_guard lock(m_servedLock);
    // Switching in either direction empties the record, so the counts have to be fetched before
    // recording is turned off.
    m_served.clear();
    m_recordReads = on;
}

SimServedReads EcuSimulation::servedReads(uint32_t address, uint16_t extension) const {
    std::lock_guard lock(m_servedLock);
    // Extension and address share one 64-bit key: extension 1 and address 0x100 give 0x100000100.
    // The size is not part of it, so reads of different lengths from one start address are counted
    // together.
    const auto found = m_served.find(uint64_t(extension) << 32 | address);
    return found == m_served.end() ? SimServedReads() : found->second;
}

void EcuSimulation::noteServedRead(const EcuDataRef& ref) {
    if (!m_recordReads.load()) return;
    const auto now = Clock::now();
    std::lock_guard lock(m_servedLock);
    // Tested again under the lock, since recording may have been turned off between the first test
    // and here. The first test spares requests the lock while nothing is recorded.
    if (!m_recordReads.load()) return;
    SimServedReads& reads = m_served[uint64_t(ref.extension) << 32 | ref.address];
    if (reads.count++ == 0) reads.first = now;
    reads.last = now;
}

void EcuSimulation::handleAddressSpace(const CommsMessage& header) {
    std::lock_guard lock(m_lock);
    const std::vector<uint8_t>& rq = m_request;
    if (header.type == frames::kBlobEnd) {
        send(rq);
        requestDone();
        return;
    }
    // The high four bits of the second byte select the space, so 0x20 means space 2.
    const std::size_t index = rq.size() > 1 ? rq[1] >> 4 : 0;
    if (index >= m_spaces.size() || rq.size() < 6) {
        refuse();
        return;
    }
    AddressSpace& space = m_spaces[index];
    // The memory is set up with zeros on first use and then keeps what the host writes until
    // setDefinition clears the spaces.
    if (!space.used) {
        space.bytes.assign(space.size, 0);
        space.used = true;
    }
    // Kept in 64 bits so that address plus size cannot wrap past the bounds test below.
    const uint64_t address = header.dataRef.address;
    const uint64_t size = header.dataRef.size;
    if (address + size > space.bytes.size()) {
        refuse();
        return;
    }
    std::vector<uint8_t> reply;
    // Room for the whole reply at once (GCC's -O3 also misreads an insert
    // into the six-byte vector as out of bounds).
    reply.reserve(6 + size_t(size) + 1);
    reply.assign(rq.begin(), rq.begin() + 6);
    if (header.type == frames::kBlobWrite) {
        std::copy(rq.begin() + 6, rq.begin() + 6 + std::ptrdiff_t(size), space.bytes.begin() + std::ptrdiff_t(address));
        // A write is answered with the six leading bytes and the request's own last byte, without
        // the data. A read carries the data and a new check byte: 16 bytes of data make a reply of
        // 23.
        reply.push_back(rq.back());
    } else {
        // Sized first and copied into: GCC 12 at -O3 takes an insert at
        // the end here for a write past the six bytes it first holds.
        reply.resize(6 + std::size_t(size));
        std::copy(space.bytes.begin() + std::ptrdiff_t(address), space.bytes.begin() + std::ptrdiff_t(address + size),
                  reply.begin() + 6);
        reply.push_back(xor8(reply.data(), reply.size()));
    }
    send(reply);
    requestDone();
}

// Reads the first byte as a set of bits. For a transfer it only sets the state: run carries it out
// on its next turn, when m_request still holds this one byte, as the receivers expect. While the
// simulation is secured, or comok has not counted down to 0, control bytes are refused.
bool EcuSimulation::handleControlByte() {
    std::lock_guard lock(m_lock);
    if (isSecured() || m_comok.read(m_image) != 0) {
        refuse();
        return false;
    }
    const uint8_t b = m_request.front();
    // 0x60 to 0x7F ask for the log buffer from the entry in the low five bits, so 0x63 starts at
    // entry 3. This has to be tested before bit 0x10, which is set in 0x70 to 0x7F as well.
    if ((b & 0xE0) == 0x60) {
        serveLogBuffer(b & 0x1F);
        return true;
    }
    if (b & 0x10) {
        // 0x14 starts the reception of a calibration and 0x10 that of an ISP image, whose old
        // contents are dropped at once.
        if (b & 0x04) {
            m_state = SimState::ReceiveCalibrationBlocks;
        } else {
            std::lock_guard lock(m_lock);
            m_ispImage.clear();
            m_state = SimState::ReceiveIspImage;
        }
        return true;
    }
    if ((b & 0x4F) == 0) {
        refuse();
        return false;
    }
    // 0x02 sends the firmware, 0x06 the bootloader, 0x04 the calibration and 0x01 the logger
    // memory. A byte such as 0x80, without any of the bits in 0x4F, has been refused above.
    if (b & 0x02) {
        if (m_state == SimState::Idle) m_state = (b & 0x04) ? SimState::SendBootloader : SimState::SendFirmware;
    } else if (b & 0x04) {
        m_state = SimState::SendCalibrationBlocks;
    } else if (m_state == SimState::Idle) {
        m_state = SimState::ServeLoggerMemory;
    }
    return true;
}

// The table holds codes that name places in the image. The reply is the control byte followed by
// the current bytes of each named place, from the asked entry to the end of the table, with no
// check byte. Elements that are 0 or name no address add nothing, so the reply can be shorter than
// the table suggests.
void EcuSimulation::serveLogBuffer(int entry) {
    std::lock_guard lock(m_lock);
    const StreamTableRef& table = m_streamTable;
    if (table.base.address == kNoEcuAddress || entry >= table.entries) {
        refuse();
        return;
    }
    const uint32_t n = table.elementSize;
    const ByteCodec order(table.byteOrder, int(n));
    std::vector<uint8_t> reply{m_request.front()};
    for (int i = entry; i < table.entries; ++i) {
        uint8_t raw[8] = {};
        // Elements lie one after another: with four-byte elements, entry 2 is read at base + 8.
        m_image.readRange(EcuDataRef{table.base.address + uint32_t(i) * n, n, table.base.extension}, raw);
        const uint64_t value = order.decode(EcuRaw::fromBytes(raw, int(n)));
        if (value == 0) continue;
        const EcuDataRef named = EcuComCode::fromForm(uint32_t(value), int(n)).toDataRef();
        if (named.address == kNoEcuAddress || named.size == 0) continue;
        const std::vector<uint8_t> bytes = m_image.readRange(named);
        reply.insert(reply.end(), bytes.begin(), bytes.end());
        noteServedRead(named);
    }
    send(reply);
    requestDone();
}

// ---- block transfers ----

bool EcuSimulation::waitForGo(bool refuseWhenQuiet) {
    while (isRunning()) {
        bool got = false;
        const uint8_t b = takeOne(got);
        if (!got) {
            if (refuseWhenQuiet) {
                discardPending();
                refuse();
                return false;
            }
            continue;
        }
        if (b == sim::kBlockGo) {
            sendByte(sim::kBlockGo);
            return true;
        }
        refuse();
        return false;
    }
    return false;
}

std::vector<EcuDataRef> EcuSimulation::transferRegions() const {
    std::lock_guard lock(m_lock);
    // Handed out as a copy, so a definition set during a transfer does not change the regions or
    // the total length the transfer began with.
    return m_transferRegions;
}

// Treats the regions as one continuous stream and splits a block where a region ends. With regions
// of 100 and 50 bytes, 20 bytes at position 90 put 10 at the end of the first and 10 at the start
// of the second. Bytes past the last region are dropped.
void EcuSimulation::writeTransferBytes(const std::vector<EcuDataRef>& regions, uint64_t position,
                                       const uint8_t* bytes, uint64_t n) {
    for (const EcuDataRef& region : regions) {
        if (n == 0) return;
        if (position >= region.size) {
            position -= region.size;
            continue;
        }
        const uint32_t take = uint32_t(std::min<uint64_t>(n, region.size - position));
        m_image.writeRange(EcuDataRef{region.address + uint32_t(position), take, region.extension}, bytes);
        bytes += take;
        n -= take;
        position = 0;
    }
}

void EcuSimulation::receiveCalibrationBlocks() {
    // The transfer runs inside this call; the state is Idle again after it.
    const BackToIdle idle(m_state);
    const uint32_t blockSize = this->blockSize(false);
    const std::vector<EcuDataRef> regions = transferRegions();
    uint64_t total = 0;
    for (const EcuDataRef& region : regions) total += region.size;
    // The request still holds just the control byte; the three bytes taken here are the block
    // count, high byte first.
    if (m_request.size() != 1 || !take(3) || blockSize == 0 || total == 0) {
        refuse();
        return;
    }
    const uint32_t count = (uint32_t(m_request[1]) << 16) | (uint32_t(m_request[2]) << 8) | m_request[3];
    // The host must announce the exact number of blocks, rounded up: 1000 bytes in blocks of 256
    // need 4. Any other count means that the two sides disagree about regions or block size, and
    // nothing is written.
    if (count != (total + blockSize - 1) / blockSize) {
        refuse();
        return;
    }
    send(m_request);
    if (!waitForGo(false)) return;
    uint64_t position = 0;
    while (isRunning()) {
        if (position >= total) {
            endTransfer(sim::kBlockEnd);
            return;
        }
        std::vector<uint8_t> block;
        // The first byte is taken on its own, then blockSize more: the rest of the data and the
        // checksum. An abort or end byte counts as such only when nothing complete follows it,
        // because a full block may begin with the same value.
        const bool first = takeTransmitted(block, 1);
        const bool rest = first && takeTransmitted(block, blockSize);
        if (!rest) {
            discardPending();
            if (first && (block[0] == sim::kBlockAbort || block[0] == sim::kBlockEnd)) {
                endTransfer(block[0]);
                return;
            }
            // Silence between blocks is no error; only a block that has begun and breaks off is
            // asked for again.
            if (!first) continue;
            sendByte(sim::kBlockRepeat);
            continue;
        }
        // The position has not moved yet, so the repeated block goes to the same place.
        if (blockChecksum(block.data(), blockSize) != block[blockSize]) {
            sendByte(sim::kBlockRepeat);
            continue;
        }
        // The last block is padded by the host and only its real part is written: with 1000 bytes
        // in blocks of 256 the fourth starts at 768 and gives 232.
        const uint64_t length = std::min<uint64_t>(blockSize, total - position);
        writeTransferBytes(regions, position, block.data(), length);
        position += length;
        // The last block gets no go byte; the end byte sent at the top of the loop acknowledges
        // it.
        if (position < total) sendByte(sim::kBlockGo);
    }
}

void EcuSimulation::receiveIspImage() {
    const BackToIdle idle(m_state);
    const uint32_t blockSize = this->blockSize(true);
    if (m_request.size() != 1 || !take(3) || blockSize == 0) {
        refuse();
        return;
    }
    const uint32_t count = (uint32_t(m_request[1]) << 16) | (uint32_t(m_request[2]) << 8) | m_request[3];
    const uint64_t total = uint64_t(count) * blockSize;
    // Tested before the buffer is made, because the count comes from the host and can have 24
    // bits.
    if (total > sim::kMaxIspImage) {
        refuse();
        return;
    }
    bool enabled = true;
    {
        std::lock_guard lock(m_lock);
        enabled = !m_ispEnable.isValid() || uint8_t(m_ispEnable.read(m_image)) == sim::kIspEnableValue;
    }
    if (!enabled) {
        refuse();
        return;
    }
    {
        std::lock_guard lock(m_lock);
        // Made in full length and filled with zeros at the start, so each block is copied to its
        // own offset and a transfer that ends early leaves zeros behind the last block received.
        m_ispImage.assign(std::size_t(total), 0);
    }
    send(m_request);
    if (m_externalPort) m_externalPort->setTimeout(100);
    if (!waitForGo(true)) return;
    uint32_t i = 0;
    while (isRunning()) {
        // The received signal is posted only here, with all blocks in place. An abort, an end byte
        // from the host or the early end below does not raise it, so a partial image is neither
        // saved nor followed by a restart.
        if (i == count) {
            vorn::GuardedPtr<vorn::Thread> self(this);
            vorn::postDelegate([self] {
                if (auto* t = self.get()) static_cast<EcuSimulation*>(t)->ispImageReceived();
            });
            endTransfer(sim::kBlockEnd);
            return;
        }
        std::vector<uint8_t> block;
        if (!takeTransmitted(block, blockSize + 1)) {
            discardPending();
            if (block.size() == 1 && (block[0] == sim::kBlockAbort || block[0] == sim::kBlockEnd)) {
                endTransfer(block[0]);
                return;
            }
            // A broken block is asked for again; when nothing came at all, the loop just waits on.
            if (!block.empty()) sendByte(sim::kBlockRepeat);
            continue;
        }
        if (blockChecksum(block.data(), blockSize) != block[blockSize]) {
            sendByte(sim::kBlockRepeat);
            continue;
        }
        // Rejects a set number of good blocks to make the host repeat them. The index i does not
        // move, so the repeated block lands at the same offset.
        if (repeatReceivedBlocks.load() > 0) {
            --repeatReceivedBlocks;
            sendByte(sim::kBlockRepeat);
            continue;
        }
        {
            std::lock_guard lock(m_lock);
            // Block i starts at i * blockSize: with blocks of 64, block 3 goes to byte 192. The
            // checksum at the end of the block is not copied.
            std::copy(block.begin(), block.begin() + blockSize, m_ispImage.begin() + std::ptrdiff_t(i) * blockSize);
        }
        ++i;
        // Ends the transfer ahead of time after the set number of blocks, to let a host meet an
        // ECU that stops early; 0 turns this off.
        if (endReceiveAfter.load() != 0 && i == endReceiveAfter.load() && i < count) {
            endTransfer(sim::kBlockEnd);
            return;
        }
        if (i < count) sendByte(sim::kBlockGo);
    }
}

void EcuSimulation::sendCalibrationBlocks() {
    const BackToIdle idle(m_state);
    std::vector<uint8_t> image;
    // Joins the regions in the order in which writeTransferBytes splits them, so a calibration
    // read out and sent back lands at the same addresses.
    for (const EcuDataRef& region : transferRegions()) {
        const std::vector<uint8_t> bytes = m_image.readRange(region);
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    sendImage(image, false);
}

// The host drives this transfer: it gets the block count and then one block for each go or repeat
// byte. It also ends it, with an end or abort byte that is echoed; the simulation does not leave
// by itself after the last block, and a go past the end gets a block of zeros.
void EcuSimulation::sendImage(const std::vector<uint8_t>& image, bool programmingKind) {
    const BackToIdle idle(m_state);
    const uint32_t blockSize = this->blockSize(programmingKind);
    if (blockSize == 0) {
        refuse();
        return;
    }
    std::vector<uint8_t> count;
    // Rounded up: 1000 bytes in blocks of 256 give 4, sent as 00 00 00 04. An empty image gives 0.
    appendBe32(count, uint32_t((image.size() + blockSize - 1) / blockSize));
    send(count);
    std::size_t position = 0, previous = 0;
    while (isRunning()) {
        bool got = false;
        const uint8_t b = takeOne(got);
        if (!got) continue;
        if (b == sim::kBlockAbort || b == sim::kBlockEnd) {
            endTransfer(b);
            return;
        }
        if (b == sim::kBlockRepeat) {
            // previous is the start of the block sent last. After the first block of 256, position
            // is 256 and previous 0; a repeat sends 0 again, and the go after it continues at 256.
            // A repeat before any go sends the first block.
            position = previous;
        } else if (b != sim::kBlockGo) {
            // Not the host's handshake: the host is not (or no longer) in
            // this transfer, as after a stray start byte or "nothing to
            // download". Leave it with a refusal, so the next request is
            // served instead of swallowed.
            discardPending();
            refuse();
            return;
        }
        // Starts as zeros, so a short last block is padded to full length, and the checksum covers
        // the padding too.
        std::vector<uint8_t> block(blockSize, 0);
        if (position < image.size()) {
            const std::size_t n = std::min<std::size_t>(blockSize, image.size() - position);
            std::copy(image.begin() + std::ptrdiff_t(position), image.begin() + std::ptrdiff_t(position + n),
                      block.begin());
        }
        block.push_back(blockChecksum(block.data(), blockSize));
        // Spoils the checksum of a set number of blocks so that the host has to ask for them
        // again. XOR with a value other than 0 always changes the byte, and the repeated block is
        // good once the counter is used up.
        if (corruptSentBlocks.load() > 0) {
            --corruptSentBlocks;
            block.back() = uint8_t(block.back() ^ 0x5A);
        }
        send(block);
        previous = position;
        position += blockSize;
    }
}

}  // namespace vorncom
