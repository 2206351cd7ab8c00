#pragma once
// Device arrival and removal as typed signals, for the port list (on the GUI
// thread), the comms engine (on its own thread) and ports that watch the
// device they hold open. Each user makes its own notifier; every signal is
// raised on the thread that called create(). On the GUI thread the event
// loop watches the monitor; any other thread calls pumpMessages() from its
// own loop.
//
// Events come from the device manager (platform/DeviceMonitor.h). There are
// no drive letters and no "remove pending" query here, so volumeArrived,
// volumeRemoved and removePending are never raised.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/platform/DeviceMonitor.h"
#include "framework/platform/File.h"

#include <cstdint>
#include <functional>
#include <memory>

class wxEventLoopSource;

namespace vorn {

// Where a notifier's events come from: the device manager, or a test's.
class IDeviceEventSource {
public:
    virtual ~IDeviceEventSource() = default;
    // Readable while an event waits; -1 when there is nothing to watch.
    virtual int descriptor() const = 0;
    // Takes the next waiting event; false when none waits.
    virtual bool next(platform::DeviceEvent& event) = 0;
};

// The device manager's events; throws WinApiException "Failed to create
// DeviceNotifier server window" with the system's code when there are none.
std::unique_ptr<IDeviceEventSource> openSystemDeviceEvents();

class DeviceNotifier : public GuardedObject {
public:
    using SourceOpener = std::function<std::unique_ptr<IDeviceEventSource>()>;

    // Listens to the device manager once created.
    DeviceNotifier();
    // Listens to what the opener gives (it may throw as openSystemDeviceEvents).
    explicit DeviceNotifier(SourceOpener opener);
    ~DeviceNotifier() override;
    DeviceNotifier(const DeviceNotifier&) = delete;
    DeviceNotifier& operator=(const DeviceNotifier&) = delete;

    // Starts over: destroy(), then opens the events on the calling thread,
    // which from now on raises the signals.
    void create();
    // Stops listening and drops every registration.
    void destroy();
    bool isCreated() const { return m_source != nullptr; }

    // Watches an open device node: its removal raises handleRemoved with the
    // handle. False without create(), while a handle is registered, or for a
    // handle that is no device (logged).
    bool registerHandle(platform::NativeFile handle);
    void unregisterHandle();
    // Arrival and removal of every device. False without create() or when
    // registered already.
    bool registerAllInterfaces();

    // Handles one waiting event on the calling thread; false when there is
    // none or the notifier is not created.
    bool pumpMessages();

    Signal<> devicesChanged;
    Signal<> deviceArrived;
    Signal<unsigned short, unsigned short, const String&> usbDeviceArrived;  // vendor, product, instance id
    Signal<> removePending;
    // The registered handle, or kInvalidFile for a removal of any device.
    Signal<platform::NativeFile> handleRemoved;
    Signal<unsigned short, unsigned short, const String&> usbDeviceRemoved;
    Signal<char> volumeArrived;
    Signal<char> volumeRemoved;
    // A device of the sound subsystem came or went (MIDI ports come and go
    // with them); raised with all interfaces registered.
    Signal<> soundDeviceChanged;

private:
    class Watch;

    void dispatch(const platform::DeviceEvent& event);

    SourceOpener m_opener;
    std::unique_ptr<IDeviceEventSource> m_source;
    std::unique_ptr<Watch> m_watch;
    std::unique_ptr<wxEventLoopSource> m_loopSource;
    platform::NativeFile m_handle;
    uint64_t m_handleDevice = 0;
    bool m_allInterfaces = false;
};

// The vendor and product ids and the instance id in a device-interface name
// such as \\?\USB#VID_0403&PID_6001#A1B2C3#{guid}: 0x0403, 0x6001 and
// USB\VID_0403&PID_6001\A1B2C3. False when the name holds no USB ids.
bool usbIdsFromInterfaceName(const String& name, unsigned short& vendor, unsigned short& product,
                             String& instanceId);

// The same instance id made from the device manager's ids and serial number
// (or, for a device without one, its place on the bus: "1-1.2").
String usbInstanceId(unsigned short vendor, unsigned short product, const String& serial);

}  // namespace vorn
