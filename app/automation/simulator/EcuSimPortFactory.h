#pragma once
// The port factory of the port kind "Simulator": each port it makes is a
// proxy over the serial simulation's port-adapter side, so destroying the
// port leaves the simulation alone. A simulation that is not running is
// started through the starter the simulator window registers; without one
// the port's open reports "Port settings error".

#include "ecu/comms/ports/Port.h"

#include <functional>
#include <memory>

namespace vorncom {

class EcuSimulation;

class EcuSimPortFactory {
public:
    using Starter = std::function<void(EcuSimulation&)>;

    // The window's way of starting the simulation (definition, header,
    // start); empty removes it.
    static void setStarter(Starter starter);

    // A new, closed port over EcuSimulation::instance(0).
    std::unique_ptr<comms::Port> createPort();
};

}  // namespace vorncom
