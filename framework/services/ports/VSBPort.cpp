/*
 * Carries serial traffic and commands over HID reports. For each open device a VSBThread runs a
 * reader that alternates between writing one queued report and reading one with a short wait;
 * send() and readReply() queue a Request and block until the reader completes it, all under
 * m_lock. Opening starts the reader first, then does a handshake and sets the baud rate through
 * those same calls. VSBPort keeps settings, listeners and name across reopens and makes a new
 * VSBThread for each open. getVsbPort() shares one port per device name through a registry.
 */
#include "framework/services/ports/VSBPort.h"

#include "framework/services/threads/Thread.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vorn {

namespace {

// How long one read waits, so that queued writes and stop are seen soon.
constexpr uint32_t kVsbReadSliceMs = 5;
// Reports that nobody has asked for yet are kept up to this number; beyond it readLoop() drops the
// oldest.
constexpr std::size_t kVsbReceivedLimit = 1024;
// Covers a whole send() with all its reports, not each report.
constexpr auto kVsbSendWait = std::chrono::milliseconds(5000);

// Forwards to the HID device behind the VSBDeviceIo interface, which is all that VSBThread knows
// of its device.
class HidVsbDevice : public VSBDeviceIo {
public:
    HidResult open(const String& path) override { return m_hid.open(path); }
    void close() override { m_hid.close(); }
    bool isOpen() const override { return m_hid.isOpen(); }
    uint32_t inputReportLength() const override { return m_hid.inputReportLength(); }
    uint32_t outputReportLength() const override { return m_hid.outputReportLength(); }
    void flushInput() override { m_hid.flushQueue(); }
    HidResult readReport(std::vector<uint8_t>& report, uint32_t timeoutMs) override {
        return m_hid.readReport(report, timeoutMs);
    }
    HidResult writeReport(const std::vector<uint8_t>& report) override { return m_hid.writeReport(report); }

private:
    HidOverlappedDevice m_hid;
};

// Steady clock: good for the time between two events, unaffected by changes to the system time,
// but not a time of day.
uint64_t vsbMicros() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

// Doubles as the list of supported rates: callers treat -1 as a refusal. Every value fits in the
// single byte that sendBaudCommand() gives it.
int vsbBaudDivisor(uint32_t baud) {
    switch (baud) {
        case 9600: return 207;
        case 14400: return 138;
        case 19200: return 103;
        case 28800: return 68;
        case 38400: return 51;
        case 57600: return 34;
        case 115200: return 16;
        default: return -1;
    }
}

uint32_t vsbStatusOfHid(HidResult result) {
    switch (static_cast<uint32_t>(result)) {
        case HidOk: return 0;
        case HidNotOpen:
        case HidOpenFailed: return vsb_status::kNotOpen;
        case HidTimeout: return vsb_status::kTimeout;
        default: return vsb_status::kFailed;
    }
}

std::unique_ptr<VSBDeviceIo> makeHidVsbDevice() { return std::make_unique<HidVsbDevice>(); }

// One blocked call, used in both directions: a send fills reports and counts with next and
// written, a reply sets wanted and receives payload. Fields are guarded by m_lock. It is held by
// shared pointer because the caller may time out and leave while the reader still has it.
struct VSBThread::Request {
    uint8_t kind = 0;
    std::vector<std::vector<uint8_t>> reports;
    std::size_t next = 0;
    bool done = false;
    uint32_t status = 0;
    std::size_t written = 0;
    std::vector<uint8_t> payload;
    std::size_t wanted = 0;
};

class VSBThread::Reader : public Thread {
public:
    explicit Reader(VSBThread& owner) : m_owner(owner) {}
    // Joins before m_keepGoing and the overrides that the running thread uses are destroyed.
    ~Reader() override { stopAndJoin(); }

protected:
    void run() override {
        setName("VSBThread");
        m_keepGoing = true;
        m_owner.readLoop(m_keepGoing);
    }
    // readLoop() tests the flag at the top of each round, so a round under way finishes its write
    // and its read first.
    void stopRequest() override { m_keepGoing = false; }

private:
    VSBThread& m_owner;
    std::atomic<bool> m_keepGoing{true};
};

VSBThread::VSBThread(VSBPort& port, std::unique_ptr<VSBDeviceIo> device)
    : m_port(port), m_device(std::move(device)), m_settings(VSBPort::defaultSettings()) {}

VSBThread::~VSBThread() { close(); }

void VSBThread::addListener(VSBListener listener) {
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    m_listeners.push_back(std::move(listener));
}

void VSBThread::setEncoderCallback(VSBEncoderCallback callback) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_encoderCallback = std::move(callback);
}

CommsError VSBThread::configure(const SerialPortBase::Settings& settings) {
    return static_cast<CommsError>(setSerialSettings(settings));
}

uint32_t VSBThread::setSerialSettings(const SerialPortBase::Settings& settings) {
    // Checked before storing, so a refused rate leaves the previous settings in place.
    if (vsbBaudDivisor(settings.baud) < 0) return vsb_status::kSettings;
    m_settings = settings;
    // With no reader running nothing can be sent; the settings are just stored and the handshake
    // transmits them on open.
    if (!m_reader) return 0;
    return sendBaudCommand();
}

bool VSBThread::isOpen() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_device->isOpen();
}

// Goes false as soon as readLoop() meets a read error, while VSBPort::isOpen() stays true until
// the VSBThread is destroyed.
bool VSBThread::isRunning() const { return m_deviceOpen; }

String VSBThread::devicePath() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_devicePath;
}

void VSBThread::startThread() {
    // Set before the thread starts: a first read that fails at once clears the flag, and setting
    // it afterwards would hide that.
    m_deviceOpen = true;
    m_reader = std::make_unique<Reader>(*this);
    m_reader->start();
}

// Must be called without m_lock, which the loop needs to finish its round.
void VSBThread::stopThread() { m_reader.reset(); }  // stops and joins

CommsError VSBThread::open(const HidDeviceEnumerator& device) {
    if (!device.isValid()) return ErrorInvalidPort;
    return static_cast<CommsError>(open(device.devicePath()));
}

uint32_t VSBThread::open(const String& devicePath) {
    close();
    const HidResult opened = m_device->open(devicePath);
    if (opened != HidOk) return vsbStatusOfHid(opened);
    if (vsbBaudDivisor(m_settings.baud) < 0) {
        close();
        return vsb_status::kSettings;
    }
    // The handshake needs the reader running, because send() and readReply() are completed by
    // readLoop() alone.
    startThread();
    if (const uint32_t status = handshake(devicePath); status != 0) {
        close();
        return status;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_devicePath = devicePath;
    return 0;
}

// Greets the device as a running program and, failing a full reply, as a boot loader; the kind
// byte of the answer tells which one is there. The caller closes the device when this returns an
// error.
uint32_t VSBThread::handshake(const String& path) {
    const uint8_t hello[] = {2};
    uint32_t status = send(vsb_kind::kCommand, hello, 1);
    if (status != 0) return status;
    uint8_t reply[13];
    uint8_t kind = 0;
    std::size_t got = 0;
    // Any nonzero status leads to the second greeting, and that includes a reply of fewer than 13
    // bytes, which readReply() flags as short.
    if (readReply(vsb_kind::kAny, reply, sizeof reply, &kind, &got) != 0) {
        status = send(vsb_kind::kBoot, hello, 1);
        if (status != 0) return status;
        status = readReply(vsb_kind::kAny, reply, sizeof reply, &kind, &got);
        if (status != 0) return status;
    }
    if (kind == vsb_kind::kBoot) {
        // The device is in its boot mode: tell it to start its program, and
        // open it again once it has come back.
        const uint8_t run[] = {1};
        send(vsb_kind::kBoot, run, 1);
        // The reader uses m_device without the lock, so it has to be gone before the device is
        // closed and reopened.
        stopThread();
        m_device->close();
        m_deviceOpen = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        HidResult reopened = m_device->open(path);
        if (reopened != HidOk) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // With the first try that makes up to 51 attempts. The sleeps add up to at most 500 +
            // 200 + 50 * 20 = 1700 ms, and the calling thread is blocked for all of it.
            for (int attempt = 0; attempt < 50 && reopened != HidOk; ++attempt) {
                reopened = m_device->open(path);
                if (reopened != HidOk) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (reopened != HidOk) return vsbStatusOfHid(reopened);
        }
        {
            // Left-over reports from before the restart could otherwise be taken for the answer to
            // the baud command.
            std::lock_guard<std::mutex> lock(m_lock);
            m_received.clear();
        }
        startThread();
    } else {
        std::lock_guard<std::mutex> lock(m_lock);
        m_received.clear();
    }
    return sendBaudCommand();
}

uint32_t VSBThread::sendBaudCommand() {
    const int divisor = vsbBaudDivisor(m_settings.baud);
    if (divisor < 0) return vsb_status::kSettings;
    // The third byte carries the divisor: for 38400 baud the command is 6, '6', 51, 0. The device
    // confirms by returning 6 as the first of at least two bytes.
    const uint8_t command[] = {6, '6', static_cast<uint8_t>(divisor), 0};
    if (const uint32_t status = send(vsb_kind::kCommand, command, sizeof command); status != 0) return status;
    uint8_t reply[2] = {};
    uint8_t kind = 0;
    std::size_t got = 0;
    if (const uint32_t status = readReply(vsb_kind::kCommand, reply, sizeof reply, &kind, &got); status != 0)
        return status;
    return reply[0] == 6 ? 0 : vsb_status::kFailed;
}

void VSBThread::close() {
    // Stops the reader before taking m_lock; the other way round, the join would wait for a thread
    // that waits for the lock.
    stopThread();
    std::lock_guard<std::mutex> lock(m_lock);
    m_devicePath = String();
    m_device->close();
    m_deviceOpen = false;
    // Wakes callers still blocked in send() or readReply(), which would otherwise sit out their
    // time-outs.
    releaseAllLocked(vsb_status::kClosed);
}

// The caller holds m_lock. Requests leave the lists here, but each blocked caller has its own
// shared pointer and reads the status from it after waking.
void VSBThread::releaseAllLocked(uint32_t status) {
    for (auto* list : {&m_pending, &m_waiting}) {
        for (const auto& request : *list) {
            request->done = true;
            request->status |= status;
        }
        list->clear();
    }
    m_sendDone.notify_all();
    m_replyDone.notify_all();
}

// Blocks until the reader has written every report or the wait runs out. A call from the reader
// thread itself, such as from a listener, could not be served and would last the full 5000 ms.
uint32_t VSBThread::send(uint8_t kind, const uint8_t* data, std::size_t length) {
    std::unique_lock<std::mutex> lock(m_lock);
    const std::size_t outLength = m_device->outputReportLength();
    // Serial reports spend three bytes on a leading 0, the kind and the count. A length of 3 or
    // less leaves no room for data and would make the piece size below zero or wrap around.
    if (!m_device->isOpen() || !m_reader || outLength <= 3) return vsb_status::kNotOpen;
    auto request = std::make_shared<Request>();
    request->kind = kind;
    if (kind == vsb_kind::kSerial) {
        const std::size_t piece = outLength - 3;
        // With 65-byte reports a piece is 62 bytes, so 150 bytes become 62, 62 and 26. The extra
        // condition lets a zero length through once, which sends a single report with count 0.
        for (std::size_t at = 0; at < length || (length == 0 && at == 0); at += piece) {
            const std::size_t n = std::min(piece, length - at);
            std::vector<uint8_t> report{0, kind, static_cast<uint8_t>(n)};
            report.insert(report.end(), data + at, data + at + n);
            request->reports.push_back(std::move(report));
            if (length == 0) break;
        }
    } else {
        // Other kinds go out as one report without a count byte. The data must not exceed
        // outLength - 3 bytes, or the check at the end reports a failure even though the report
        // was written.
        std::vector<uint8_t> report{0, kind};
        report.insert(report.end(), data, data + length);
        request->reports.push_back(std::move(report));
    }
    m_pending.push_back(request);
    // The wait releases m_lock, which the reader needs to pick up the request.
    if (!m_sendDone.wait_for(lock, kVsbSendWait, [&] { return request->done; })) {
        // Marking it done makes the reader ignore the request if it is writing one of its reports
        // at this moment.
        request->done = true;
        request->status |= vsb_status::kTimeout;
        std::erase(m_pending, request);
    }
    uint32_t status = request->status;
    // Detects a partial send: of 150 bytes in 62-byte pieces, two written reports cover 124 and
    // fail, three cover 186 and pass.
    if (request->written * (outLength - 3) < length) status |= vsb_status::kFailed;
    return status;
}

// Waits for a report of the given kind, or of any kind but input with kAny, and copies up to
// length bytes that follow its kind byte. Fewer bytes are still delivered, with kShort added to
// the status.
uint32_t VSBThread::readReply(uint8_t kind, uint8_t* buffer, std::size_t length, uint8_t* kindReceived,
                              std::size_t* lengthReceived) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_device->isOpen() || !m_reader) return vsb_status::kNotOpen;
    auto request = std::make_shared<Request>();
    request->kind = kind;
    request->wanted = length;
    m_waiting.push_back(request);
    // The answer may have arrived before this call and be waiting in m_received, so it is matched
    // at once.
    dispatchLocked();
    // With the default time-outs of 40 ms and 3 ms per byte, a 13-byte reply gets 40 + 13 * 3 + 60
    // = 139 ms.
    const auto timeout = std::chrono::milliseconds(m_settings.readTimeoutMs + length * m_settings.readTimeoutPerByteMs + 60);
    if (!m_replyDone.wait_for(lock, timeout, [&] { return request->done; })) {
        request->done = true;
        request->status |= vsb_status::kTimeout;
    }
    // dispatchLocked() leaves completed requests in the list, so the caller takes its own out in
    // every case.
    std::erase(m_waiting, request);
    const std::size_t n = std::min(request->payload.size(), length);
    if (n > 0) std::copy_n(request->payload.begin(), n, buffer);
    if (kindReceived) *kindReceived = request->kind;
    if (lengthReceived) *lengthReceived = n;
    uint32_t status = request->status;
    if (n < length) status |= vsb_status::kShort;
    return status;
}

// Goes through the received reports in order: input reports become encoder events, others go to
// the oldest open request that fits, and the rest are kept in order for later calls. The caller
// holds m_lock, on the reader thread or in readReply().
void VSBThread::dispatchLocked() {
    bool completed = false;
    std::deque<std::vector<uint8_t>> kept;
    while (!m_received.empty()) {
        std::vector<uint8_t> report = std::move(m_received.front());
        m_received.pop_front();
        if (report.size() < 2) continue;
        const uint8_t kind = report[1];
        if (kind == vsb_kind::kInput) {
            // Limits the device's count to the bytes present: a 65-byte report that claims 70
            // states yields 62.
            const std::size_t count = report.size() > 2 ? std::min<std::size_t>(report[2], report.size() - 3) : 0;
            // New entries start at 0, so an encoder whose first state is 0 raises no event.
            if (m_encoderStates.size() < count) m_encoderStates.resize(count, 0);
            for (std::size_t i = 0; i < count; ++i) {
                const uint8_t state = report[3 + i];
                if (state == m_encoderStates[i]) continue;
                m_encoderStates[i] = state;
                if (!m_encoderCallback) continue;
                VSBRotaryEncoder event;
                event.owner = &m_port;
                event.index = static_cast<int>(i);
                // The low six bits are the steps, 0x40 the direction, 0x80 the button: 0x43 gives
                // delta +3, 0x03 gives -3, and 0x83 gives -3 with the button down.
                const int steps = state & 0x3F;
                event.delta = (state & 0x40) ? steps : -steps;
                event.button = (state & 0x80) ? 1 : 0;
                event.timeUs = vsbMicros();
                // Runs with m_lock held, so the callback must not call methods that take it, such
                // as send() or isOpen().
                m_encoderCallback(event);
            }
            continue;
        }
        auto it = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const auto& request) {
            // Completed requests stay listed until their caller wakes, so done is tested to keep a
            // second report from overwriting the first answer.
            return !request->done && (request->kind == kind || request->kind == vsb_kind::kAny);
        });
        if (it == m_waiting.end()) {
            kept.push_back(std::move(report));
            continue;
        }
        Request& request = **it;
        // Tells a caller that asked for any kind which one it got.
        request.kind = kind;
        if (report.size() >= 2 + request.wanted)
            request.payload.assign(report.begin() + 2, report.begin() + 2 + static_cast<std::ptrdiff_t>(request.wanted));
        else
            request.payload.assign(report.begin() + 2, report.end());
        request.done = true;
        completed = true;
    }
    m_received = std::move(kept);
    // Several callers may share this condition variable, and each checks its own request, so all
    // are woken.
    if (completed) m_replyDone.notify_all();
}

// Body of the reader thread. Each round writes at most one report and then reads at most one, so a
// long send does not hold up reception. Device I/O and listeners run without m_lock, which callers
// need to queue their requests.
void VSBThread::readLoop(const std::atomic<bool>& keepGoing) {
    m_device->flushInput();
    std::vector<uint8_t> report;
    while (keepGoing) {
        // The next report of the oldest request waiting to be written.
        std::shared_ptr<Request> writing;
        std::vector<uint8_t> out;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (const auto& request : m_pending)
                if (!request->done) {
                    writing = request;
                    out = request->reports[request->next];
                    break;
                }
        }
        if (writing) {
            // Pads the report with zeros to the full length the device expects.
            out.resize(m_device->outputReportLength(), 0);
            const HidResult written = m_device->writeReport(out);
            std::lock_guard<std::mutex> lock(m_lock);
            // The sender may have timed out during the write; its request is then finished and
            // must not be counted further.
            if (!writing->done) {
                if (written == HidOk) {
                    ++writing->written;
                    if (++writing->next == writing->reports.size()) writing->done = true;
                } else {
                    writing->status |= vsb_status::kFailed;
                    writing->done = true;
                }
                if (writing->done) {
                    std::erase(m_pending, writing);
                    m_sendDone.notify_all();
                }
            }
        }
        const HidResult result = m_device->readReport(report, kVsbReadSliceMs);
        if (result == HidTimeout) {
            std::lock_guard<std::mutex> lock(m_lock);
            dispatchLocked();
            continue;
        }
        if (result != HidOk) {
            // The device went away: the registry reopens the port on next use.
            m_port.traceEvent(ErrorIo);
            // Cleared before the waiting callers are released, so that they find isRunning() false
            // when they wake.
            m_deviceOpen = false;
            std::lock_guard<std::mutex> lock(m_lock);
            releaseAllLocked(vsb_status::kFailed);
            return;
        }
        m_port.traceData(MonitoredPort::Receive, report.data(), report.size(), 0);
        std::vector<VSBListener> listeners;
        {
            std::lock_guard<std::mutex> lock(m_listenersMutex);
            // Works on a copy so that a listener can call addListener() without blocking on the
            // mutex; one added meanwhile gets the next report.
            listeners = m_listeners;
        }
        // Listeners see every report, input and replies included, before it is matched to a
        // request. The pointer is valid during the call, as the buffer is reused for the next
        // read.
        for (const VSBListener& listener : listeners) listener(report.data(), report.size());
        std::lock_guard<std::mutex> lock(m_lock);
        m_received.push_back(report);
        if (m_received.size() > kVsbReceivedLimit) m_received.pop_front();
        dispatchLocked();
    }
}

SerialPortBase::Settings VSBPort::defaultSettings() {
    SerialPortBase::Settings settings;
    settings.baud = 38400;
    return settings;
}

VSBPort::VSBPort() : m_settings(defaultSettings()) {}

VSBPort::VSBPort(const SerialPortBase::Settings& settings) : m_settings(settings) {}

VSBPort::~VSBPort() { close(); }

CommsError VSBPort::open(const String& deviceName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Releases the old device first, since this may be a reopen of the same one.
    m_thread.reset();
    if (m_settings.baud == 0) return ErrorInvalidSettings;
    const HidDeviceEnumerator device = findVsbDevice(deviceName);
    if (!device.isValid()) return ErrorInvalidPort;
    auto thread = std::make_unique<VSBThread>(*this);
    // Listeners, encoder callback and settings are handed over before the open, so reports that
    // arrive during the handshake already reach them.
    for (const VSBListener& listener : m_listeners) thread->addListener(listener);
    thread->setEncoderCallback(m_encoderCallback);
    CommsError flags = thread->configure(m_settings);
    if (flags != ErrorNone) return flags;
    flags = thread->open(device);
    if (flags != ErrorNone) return flags;
    // Thread and name are stored after full success. A failed open leaves the port closed but
    // keeps the last good name for reopen().
    m_thread = std::move(thread);
    m_deviceName = deviceName;
    return ErrorNone;
}

void VSBPort::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread.reset();
}

bool VSBPort::isOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread != nullptr;
}

bool VSBPort::isRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread && m_thread->isRunning();
}

CommsError VSBPort::reopen() {
    String name;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied in its own scope because open() locks the same mutex, which is not recursive.
        name = m_deviceName;
    }
    return open(name);
}

void VSBPort::addListener(VSBListener listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also kept in the port, as every open() creates a new VSBThread that needs the whole list.
    m_listeners.push_back(listener);
    if (m_thread) m_thread->addListener(std::move(listener));
}

void VSBPort::setEncoderCallback(VSBEncoderCallback callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_encoderCallback = callback;
    if (m_thread) m_thread->setEncoderCallback(std::move(callback));
}

String VSBPort::deviceName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceName;
}

HidDeviceEnumerator VSBPort::findVsbDevice(const String& serial) {
    return findVsbDevice(serial, RCPtr<HidDeviceInfoList>(new HidDeviceInfoList));
}

// Stops on the first match; when none is found the loop runs the enumerator to its end, and open()
// tells the cases apart by isValid().
HidDeviceEnumerator VSBPort::findVsbDevice(const String& serial, RCPtr<HidDeviceInfoList> devices) {
    HidDeviceEnumerator enumerator(kVsbVendorId, kVsbProductId, std::move(devices));
    while (enumerator.next())
        if (enumerator.serialNumber() == serial) break;
    return enumerator;
}

std::vector<String> VSBPort::listVsbDevices() { return listVsbDevices(RCPtr<HidDeviceInfoList>(new HidDeviceInfoList)); }

std::vector<String> VSBPort::listVsbDevices(RCPtr<HidDeviceInfoList> devices) {
    std::vector<String> serials;
    HidDeviceEnumerator enumerator(kVsbVendorId, kVsbProductId, std::move(devices));
    while (enumerator.next()) serials.push_back(enumerator.serialNumber());
    return serials;
}

namespace {

// Ports in use by name. The mutex guards the list and is held by getVsbPort() throughout.
struct VsbRegistry {
    std::mutex mutex;
    std::vector<RefCountedGuardedPtr<VSBPort>> ports;

    // Entries that only the registry still holds.
    void dropUnused() {
        // A count of 1 is the registry's own reference. Erasing the entry destroys the port, which
        // closes its device and joins its reader.
        std::erase_if(ports, [](const RefCountedGuardedPtr<VSBPort>& port) {
            return !port || port->refCount() <= 1;
        });
    }
};

VsbRegistry& registry() {
    static VsbRegistry* instance = new VsbRegistry;  // outlives every user at exit
    return *instance;
}

}  // namespace

// Returns the shared port for a name, opening it on first use. A port its users have let go of
// stays open until the next call here, for whatever name.
RefCountedGuardedPtr<VSBPort> getVsbPort(const String& deviceName, CommsError& flags) {
    VsbRegistry& r = registry();
    // Held across the open and its handshake, so two callers asking for the same name cannot both
    // try to open the device.
    std::lock_guard<std::mutex> lock(r.mutex);
    flags = ErrorNone;
    // A port that only the registry still holds is closed and replaced.
    r.dropUnused();
    RefCountedGuardedPtr<VSBPort> found;
    for (const auto& port : r.ports)
        if (port->deviceName() == deviceName) {
            found = port;
            break;
        }
    if (!found) {
        RefCountedGuardedPtr<VSBPort> port(new VSBPort);
        flags = port->open(deviceName);
        // A port that failed to open is not registered; it goes away with the local reference and
        // the next call starts afresh.
        if (flags != ErrorNone) return {};
        r.ports.push_back(port);
        return port;
    }
    // If the reopen fails, the port is still returned and stays registered, so callers must check
    // flags and not just the pointer. The next call tries again.
    if (!found->isRunning()) flags = found->reopen();
    return found;
}

}  // namespace vorn
