#pragma once
// The comms factory of the port the user selected: read from the port
// settings, one factory kind per port kind (serial, FTDI, the simulator),
// handed to the comms engine when it opens the connection and shared by the
// engine and the mediator.

#include "ecu/comms/engine/CommsFactory.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>

namespace vorn {
class ISettings;
struct PortTextKey;
}  // namespace vorn

namespace vorncom {

// What every factory takes from the port settings.
struct PortCommsSettings {
    vorn::String selectedName;
    int32_t selectedType = -1;
    // 0.0: no multiplier (the option is off).
    double timeoutMultiplier = 0.0;
    int32_t spare = 0;
    // The caller fills it from the kind's own baud key.
    uint32_t baud = 0;
};

// Reads "port/selected_type", "port/selected_name", the multiplier's switch
// and, only when it is on, the multiplier.
PortCommsSettings readPortSettings(const vorn::ISettings& settings);

// The factories of the three kinds. The port name is read from the given
// key ("port/com/name" for serial, "port/ftdi/serial" for FTDI).
std::shared_ptr<CommsFactory> makeSerialPortFactory(const PortCommsSettings& record, const vorn::ISettings& settings,
                                                    const vorn::PortTextKey& nameKey);
std::shared_ptr<CommsFactory> makeFtdiPortFactory(const PortCommsSettings& record, const vorn::ISettings& settings,
                                                  const vorn::PortTextKey& nameKey);
// The simulator's factory (EcuSimPortFactory) with the record's settings.
std::shared_ptr<CommsFactory> makeEcuSimPortFactory(const PortCommsSettings& record);

// Serial (0) and FTDI (4) with their baud rates and, for serial, the RTS
// pulse; null for every other kind.
std::shared_ptr<CommsFactory> makeSerialOrFtdiPortFactory(const vorn::ISettings& settings);

// By "port/selected_type": the simulator (3), serial or FTDI; null for the
// others, which the caller reports. cancelled, when given, is set false: no
// question is asked here.
std::shared_ptr<CommsFactory> makePortFactory(const vorn::ISettings& settings, bool* cancelled = nullptr);
// makePortFactory over the application's user settings.
std::shared_ptr<CommsFactory> makeUserPortFactory(bool* cancelled = nullptr);

// A request for a serial or FTDI factory, as the port-settings visitor
// passes it on: the holder carries the store and receives the factory.
struct PortFactoryHolder {
    const vorn::ISettings* settings = nullptr;
    std::shared_ptr<CommsFactory> result;
};
struct PortFactoryRequest {
    int kind = 0;
    int code = 100;
    PortFactoryHolder* holder = nullptr;
    // makeSerialOrFtdiPortFactory over the holder's store; the result
    // replaces the holder's (also by nothing). Whether a factory was made.
    bool make();
};

}  // namespace vorncom
