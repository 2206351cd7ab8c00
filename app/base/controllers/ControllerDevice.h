#pragma once
// The device interface every control surface implements: its identity, its
// signals and the listeners that receive them.

#include "ecu/definition/Var.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>

namespace vorn {

enum class ControllerSignalType : uint8_t {
    Unknown = 0,
    Encoder = 1,
    EncoderButton = 2,
    Button = 3,
    CC = 4,
    JogWheel = 5,
};
// "Unknown", "Encoder", ...; "Unknown" for values outside the table.
const char* signalTypeName(ControllerSignalType type);

enum class ControllerDeviceType : uint32_t {
    Unknown = 0,
    VornPotBox = 1,
    Midi = 2,
    HID = 3,
    ShuttleXpress = 4,
};
const char* deviceTypeName(ControllerDeviceType type);

struct ControllerSignalID {
    ControllerSignalType type = ControllerSignalType::Unknown;
    uint8_t channel = 0;
    uint16_t index = 0;
    uint32_t reserved = 0;

    friend bool operator==(const ControllerSignalID&, const ControllerSignalID&) = default;
};
static_assert(sizeof(ControllerSignalID) == 8);

struct ControllerDeviceName {
    String name;
    ControllerDeviceType type = ControllerDeviceType::Unknown;
    String dev;

    // One physical device: the shown name may differ.
    bool sameDevice(const ControllerDeviceName& other) const { return type == other.type && dev == other.dev; }
};

struct ControllerDeviceInfo {
    ControllerDeviceName name;
    uint16_t channels = 1;
    uint16_t encoders = 0;
    uint16_t jogWheels = 0;
    uint16_t encoderButtons = 0;
    uint16_t buttons = 0;
    uint16_t ccs = 0;
};

struct ControllerSignal {
    ControllerSignalID id;
    vorncom::Var value;   // empty when the control has no absolute value
    vorncom::Var centre;  // the middle of value's range, empty otherwise
    int32_t delta = 0;
    bool pressed = false;
    uint32_t extra[2] = {0, 0};

    void clear() { *this = ControllerSignal(); }
};

struct ControllerFeedback {
    double value = 0.0;  // 0..1, or -0.5..+0.5 when zero-centred
    bool zeroCentred = false;
};

class ControllerDeviceListener;

class ControllerDevice : public std::enable_shared_from_this<ControllerDevice> {
public:
    virtual ~ControllerDevice() = default;
    virtual bool isOpen() const = 0;
    // (Re)opens the hardware; true when the device is usable afterwards.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual const ControllerDeviceInfo& deviceInfo() const = 0;
    virtual void addListener(ControllerDeviceListener* listener) = 0;
    virtual void removeListener(ControllerDeviceListener* listener) = 0;
    // Shows a value on the control the id names; devices without indicators
    // ignore it.
    virtual void sendFeedback(const ControllerSignalID& id, const ControllerFeedback& feedback) = 0;
};

class ControllerDeviceListener {
public:
    virtual ~ControllerDeviceListener() = default;
    virtual void deviceOpened(ControllerDevice* device) = 0;
    virtual void signalReceived(ControllerDevice* device, const ControllerSignal& signal) = 0;
};

// The listeners of one device. A listener may add or remove listeners,
// itself included, from inside a notification: removal then only blanks the
// entry, and the outermost notification compacts the list.
class ControllerListenerList {
public:
    ControllerListenerList() = default;
    ControllerListenerList(const ControllerListenerList&) = delete;
    ControllerListenerList& operator=(const ControllerListenerList&) = delete;
    ~ControllerListenerList();

    void add(ControllerDeviceListener* listener);
    void remove(ControllerDeviceListener* listener);
    void notifyOpened(ControllerDevice* device);
    void notifySignal(ControllerDevice* device, const ControllerSignal& signal);
    // Live (non-blank) entries, for tests and diagnostics.
    int size() const;

private:
    struct Node {
        ControllerDeviceListener* listener;
        Node* next;
    };
    template <class F>
    void notify(F&& call);
    void compact();

    Node* m_head = nullptr;
    bool m_dispatching = false;
};

}  // namespace vorn
