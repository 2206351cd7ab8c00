#pragma once
// The comms factory of the port kind "Simulator": each port it makes is a
// proxy over the serial simulation's port-adapter side, so destroying the
// port leaves the simulation alone. The simulation belongs to the GUI
// thread, so the proxy is always made there, also when the comms thread
// asks for the port. A simulation that is not running is started through
// the starter the simulator window registers; without one the port's open
// reports "Port settings error".

#include "app/base/simulator/VornCommsFactory.h"
#include "ecu/comms/ports/Port.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vorncom {

class EcuSimulation;

class EcuSimPortFactory : public VornCommsFactory, public vorn::GuardedObject {
public:
    using Starter = std::function<void(EcuSimulation&)>;

    // What the port selection hands every factory; the last two words are
    // carried unchanged.
    struct Settings {
        vorn::String portName = vorn::String("ECU Simulator");
        int32_t portType = comms::port_type::kSimulator;
        // 0: no multiplier.
        double timeoutMultiplier = 0.0;
        int32_t word1 = 0;
        uint32_t word2 = 0;
    };

    EcuSimPortFactory();
    explicit EcuSimPortFactory(const Settings& settings);
    EcuSimPortFactory(const EcuSimPortFactory&) = delete;
    EcuSimPortFactory& operator=(const EcuSimPortFactory&) = delete;
    ~EcuSimPortFactory() override;

    // The window's way of starting the simulation (definition, header,
    // start); empty removes it.
    static void setStarter(Starter starter);

    int portType() const override { return m_settings.portType; }
    double timeoutMultiplier() const override { return m_settings.timeoutMultiplier; }
    vorn::String portName() const override { return m_settings.portName; }
    const Settings& settings() const { return m_settings; }

    // A new, closed port over EcuSimulation::instance(0), owned by the
    // caller and made on the GUI thread: from any other thread through a
    // synchronous message delegate (vorn::SendDelegateFailure, naming the
    // delegate's type, when it does not run or the start failed).
    std::unique_ptr<comms::Port> createPort() override;
    // GUI thread only: makes the proxy (starting the simulation first) and
    // keeps it until createPort hands it over.
    void createProxy();
    // Deletes a made port nobody took.
    void release();

private:
    Settings m_settings;
    std::atomic<comms::Port*> m_created{nullptr};
    vorn::Signal<> m_createRequest;
};

}  // namespace vorncom
