#pragma once
// Makes the port of one connection and tells the engine the port settings
// it needs: the type code (7 Ethernet), the time-out multiplier, the ECU id
// followed by discovery broadcasts and the name shown to the user.

#include "ecu/comms/ports/Port.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>

namespace vorncom {

class CommsFactory {
public:
    virtual ~CommsFactory() = default;

    virtual int portType() const = 0;
    // Values of 0.1 or less are ignored.
    virtual double timeoutMultiplier() const { return 1.0; }
    virtual uint32_t ecuId() const { return 0; }
    virtual vorn::String portName() const = 0;
    // A new, closed port; null when none can be made.
    virtual std::unique_ptr<comms::Port> createPort() = 0;
};

}  // namespace vorncom
