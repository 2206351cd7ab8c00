#pragma once
// The maker's pot box: four rotary encoders with push buttons, reported by
// the VSB interface it hangs on. Its events arrive on the port's thread and
// are handed to the GUI thread.

#include "app/base/controllers/ControllerDevice.h"
#include "framework/core/GuardedPtr.h"
#include "framework/services/ports/VSBPort.h"

namespace vorn {

class PotBoxController : public ControllerDevice, public GuardedObject {
public:
    // Binds to the shared VSB port whose device name is name.dev, opening it
    // when needed; without one the pot box exists but is not open.
    explicit PotBoxController(const ControllerDeviceName& name);
    ~PotBoxController() override;

    bool isOpen() const override;
    bool open() override { return isOpen(); }
    void close() override {}
    const ControllerDeviceInfo& deviceInfo() const override { return m_info; }
    void addListener(ControllerDeviceListener* listener) override { m_listeners.add(listener); }
    void removeListener(ControllerDeviceListener* listener) override { m_listeners.remove(listener); }
    void sendFeedback(const ControllerSignalID&, const ControllerFeedback&) override {}

    // On the GUI thread: the button first, then the turn.
    void handleEncoder(const VSBRotaryEncoder& encoder);

private:
    RefCountedGuardedPtr<VSBPort> m_port;
    ControllerListenerList m_listeners;
    ControllerDeviceInfo m_info;
};

}  // namespace vorn
