/*
 * Reads HID reports on a worker thread, decodes them into states and posts each state to be sent
 * on as controller signals. open() finds the unit by its dev string and starts the thread; close()
 * stops it and waits. While the thread runs, the report buffer and the decoder belong to it, and
 * the thread itself closes the handle. Listeners are reached only through the posted delegate, not
 * from the reader.
 */
#include "app/base/controllers/ShuttleXpressController.h"

#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"

#include <chrono>
#include <string>

namespace vorn {

namespace {

double shuttleClockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr int kReadTimeoutMs = 10;
constexpr int kButtons = 5;

}  // namespace

String shuttleXpressDev(const HidDeviceEnumerator& unit) {
    String dev = unit.instanceId();
    return dev.isEmpty() ? unit.productName() : dev;
}

void shuttleXpressNames(std::vector<ControllerDeviceName>& names, RCPtr<HidDeviceInfoList> devices) {
    HidDeviceEnumerator unit = devices ? HidDeviceEnumerator(kShuttleXpressVendorId, kShuttleXpressProductId, devices)
                                       : HidDeviceEnumerator(kShuttleXpressVendorId, kShuttleXpressProductId);
    while (unit.next())
        names.push_back(ControllerDeviceName{unit.productName(), ControllerDeviceType::ShuttleXpress, shuttleXpressDev(unit)});
}

ShuttleXpressDecoder::ShuttleXpressDecoder(std::function<double()> clock)
    : m_clock(clock ? std::move(clock) : std::function<double()>(shuttleClockSeconds)) {
    // Needs m_clock to be set, as reset() reads the time.
    reset();
}

void ShuttleXpressDecoder::reset() {
    m_jogSeen = false;
    m_previousJog = 0;
    m_lastShuttle = 0;
    m_shuttleStart = m_clock();
}

std::optional<ShuttleXpressState> ShuttleXpressDecoder::report(const uint8_t* b, std::size_t length) {
    if (length < 6) return idle();
    ShuttleXpressState state;
    const auto shuttle = static_cast<int8_t>(b[1]);
    const uint8_t jog = b[2];
    // Each centre report restarts the time, so a ring value passes only once more than 0.1 s have
    // gone by since. With centre at 0 s, a 3 reported at 0.05 s is held back as 0 and comes from
    // idle() after 0.1 s; a 3 reported at 5 s passes at once.
    if (shuttle == 0) m_shuttleStart = m_clock();
    m_lastShuttle = shuttle;
    state.shuttle = elapsed() > kRepeatSeconds ? shuttle : int8_t(0);
    // The high four bits of byte 4 become buttons 0 to 3 and the low bit of byte 5 becomes button
    // 4: 0x20 and 0x01 give 0x12, buttons 1 and 4.
    state.buttons = ((b[4] >> 4) & 0x0Fu) | ((b[5] & 0x01u) << 4);
    // The first dial byte is only a starting point, since its absolute value says nothing about a
    // turn. After that, 250 to 3 gives +9 and 3 to 250 gives -9.
    if (!m_jogSeen) {
        m_jogSeen = true;
        m_previousJog = jog;
    } else if (jog != m_previousJog) {
        // The dial byte wraps: the shorter way round is the turn.
        state.jog = static_cast<int8_t>(static_cast<uint8_t>(jog - m_previousJog));
        m_previousJog = jog;
    }
    return state;
}

std::optional<ShuttleXpressState> ShuttleXpressDecoder::idle() {
    if (m_lastShuttle == 0 || elapsed() <= kRepeatSeconds) return std::nullopt;
    // Restarting the time spaces the repeats more than 0.1 s apart. The repeated state carries no
    // jog and no buttons.
    m_shuttleStart = m_clock();
    ShuttleXpressState state;
    state.shuttle = m_lastShuttle;
    return state;
}

ShuttleXpressController::ShuttleXpressController(const ControllerDeviceName& name, RCPtr<HidDeviceInfoList> devices)
    : m_devices(std::move(devices)) {
    m_info.name = name;
    m_info.encoders = 1;
    m_info.jogWheels = 1;
    m_info.buttons = kButtons;
}

ShuttleXpressController::~ShuttleXpressController() { close(); }

bool ShuttleXpressController::open() {
    close();
    HidDeviceEnumerator unit = m_devices
                                   ? HidDeviceEnumerator(kShuttleXpressVendorId, kShuttleXpressProductId, m_devices)
                                   : HidDeviceEnumerator(kShuttleXpressVendorId, kShuttleXpressProductId);
    while (unit.next()) {
        // The first matching unit that opens wins. One that fails to open leaves the search
        // running.
        if (isOpen() || shuttleXpressDev(unit) != m_info.name.dev) continue;
        platform::HidHandle* handle = platform::hidOpen(toNativePath(unit.devicePath()));
        if (!handle) continue;
        m_report.assign(platform::hidReportLengths(handle).input, 0);
        // The decoder needs six bytes to reach the last button.
        if (m_report.size() < 6) m_report.assign(6, 0);
        m_decoder.reset();
        // The handle and the flag must be set before the thread starts, because read() loads both
        // at once.
        m_handle = handle;
        m_running = true;
        m_reader = std::make_unique<std::thread>([this] { read(); });
    }
    return isOpen();
}

void ShuttleXpressController::close() {
    // The reader sees the flag after its current read, which has a 10 ms time-out, and clears
    // m_handle before it ends, so isOpen() is false after the join. Repeated calls do nothing. It
    // must not be called on the reader thread, which cannot join itself.
    m_running = false;
    if (m_reader) {
        if (m_reader->joinable()) m_reader->join();
        m_reader.reset();
    }
}

void ShuttleXpressController::read() {
    platform::HidHandle* handle = m_handle.load();
    while (m_running) {
        const int n = platform::hidReadReport(handle, m_report.data(), m_report.size(), kReadTimeoutMs);
        std::optional<ShuttleXpressState> state =
            n > 0 ? m_decoder.report(m_report.data(), static_cast<std::size_t>(n)) : m_decoder.idle();
        if (n < 0) {
            // An unplugged unit fails at once: do not spin on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(kReadTimeoutMs));
        }
        if (state) postStateChange(*state);
    }
    m_handle = nullptr;
    platform::hidClose(handle);
}

void ShuttleXpressController::postStateChange(const ShuttleXpressState& state) {
    // The posted state does not keep the controller alive; one destroyed before the delegate runs
    // is skipped. This needs the controller to be owned by a shared_ptr, otherwise the weak
    // pointer is empty.
    std::weak_ptr<ControllerDevice> weak = weak_from_this();
    postDelegate(
        [](const std::weak_ptr<ControllerDevice>& device, const ShuttleXpressState& s) {
            if (auto self = device.lock()) static_cast<ShuttleXpressController*>(self.get())->handleState(s);
        },
        weak, state);
}

void ShuttleXpressController::handleState(const ShuttleXpressState& state) {
    ControllerSignal signal;
    if (state.jog != 0) {
        signal.id.type = ControllerSignalType::Encoder;
        signal.delta = state.jog;
        m_listeners.notifySignal(this, signal);
    }
    if (state.shuttle != 0) {
        signal.id.type = ControllerSignalType::JogWheel;
        signal.delta = state.shuttle;
        m_listeners.notifySignal(this, signal);
    }
    // Keeps the ring's delta out of the button signals.
    signal.clear();
    for (int i = 0; i < kButtons; ++i) {
        if (!(state.buttons & (1u << i))) continue;
        signal.id.type = ControllerSignalType::Button;
        signal.id.index = static_cast<uint16_t>(i);
        signal.pressed = true;
        m_listeners.notifySignal(this, signal);
    }
}

}  // namespace vorn
