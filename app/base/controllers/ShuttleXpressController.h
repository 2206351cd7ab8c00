#pragma once
// The Contour ShuttleXpress jog/shuttle unit over HID: a worker thread reads
// its reports and hands each decoded state to the GUI thread, where it
// becomes controller signals.

#include "app/base/controllers/ControllerDevice.h"
#include "framework/core/GuardedPtr.h"
#include "framework/services/ports/Hid.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vorn {

inline constexpr int kShuttleXpressVendorId = 0x0B33;
inline constexpr int kShuttleXpressProductId = 0x0020;

// Appends one name per unit present; devices replaces the system's list.
void shuttleXpressNames(std::vector<ControllerDeviceName>& names, RCPtr<HidDeviceInfoList> devices = {});
// What tells a unit apart: the instance part of its path, else its product
// string.
String shuttleXpressDev(const HidDeviceEnumerator& unit);

struct ShuttleXpressState {
    int8_t jog = 0;       // detents since the last state
    int8_t shuttle = 0;   // ring position, 0 at centre
    uint32_t buttons = 0; // bits 0 to 4

    friend bool operator==(const ShuttleXpressState&, const ShuttleXpressState&) = default;
};

// The reader's bookkeeping, apart from the thread so that it runs on any
// clock: jog steps from the wrapping dial byte, the shuttle repeated while
// it is held off centre.
class ShuttleXpressDecoder {
public:
    // Seconds; a steady clock unless one is given.
    explicit ShuttleXpressDecoder(std::function<double()> clock = {});

    // Forgets the dial and the ring, as after opening.
    void reset();
    // One report (report ID first); a report too short to hold the buttons
    // counts as none.
    std::optional<ShuttleXpressState> report(const uint8_t* bytes, std::size_t length);
    // No report within the read time-out: the held ring's repeat when due.
    std::optional<ShuttleXpressState> idle();

    static constexpr double kRepeatSeconds = 0.1;

private:
    double elapsed() const { return m_clock() - m_shuttleStart; }

    std::function<double()> m_clock;
    double m_shuttleStart = 0.0;
    uint8_t m_previousJog = 0;
    bool m_jogSeen = false;
    int8_t m_lastShuttle = 0;
};

class ShuttleXpressController : public ControllerDevice {
public:
    // devices replaces the system's HID list (tests).
    explicit ShuttleXpressController(const ControllerDeviceName& name, RCPtr<HidDeviceInfoList> devices = {});
    ~ShuttleXpressController() override;

    bool isOpen() const override { return m_handle.load() != nullptr; }
    bool open() override;
    void close() override;
    const ControllerDeviceInfo& deviceInfo() const override { return m_info; }
    void addListener(ControllerDeviceListener* listener) override { m_listeners.add(listener); }
    void removeListener(ControllerDeviceListener* listener) override { m_listeners.remove(listener); }
    void sendFeedback(const ControllerSignalID&, const ControllerFeedback&) override {}

    // On the GUI thread: the signals of one state, dial first, then the
    // ring, then each held button.
    void handleState(const ShuttleXpressState& state);

private:
    void read();
    void postStateChange(const ShuttleXpressState& state);

    ControllerDeviceInfo m_info;
    RCPtr<HidDeviceInfoList> m_devices;
    std::atomic<platform::HidHandle*> m_handle{nullptr};
    std::atomic<bool> m_running{false};
    std::unique_ptr<std::thread> m_reader;
    std::vector<uint8_t> m_report;
    ShuttleXpressDecoder m_decoder;
    ControllerListenerList m_listeners;
};

}  // namespace vorn
