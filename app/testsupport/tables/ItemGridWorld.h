#pragma once
// The world of the item-grid, script and channel-handler tests: a definition
// built in code (calibration memory "Main" at 0x1000, live memory "Ram" at
// 0x8000), the channels "RPM" (0x8000), "Load" (0x8002) and "Coolant"
// (0x8004, 2 bytes, x 0.5), the options "Idle Control" (0x1010), "boost
// control" (0x1011) and "Launch" (0x1012, read-only), the 16 x 12 "Fuel"
// map at 0x1100, an in-memory calibration, and an ECU session object whose
// comms facade is not connected (its listener list takes registrations,
// and the tests hand it data blocks themselves).

#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/GuardedPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tables_test {

struct ItemGridWorld {
    // The session's comms facade: the given one (a test's own, that answers
    // some questions itself), else a plain one.
    explicit ItemGridWorld(std::unique_ptr<vorncom::CommsApi> facade = nullptr);
    ~ItemGridWorld();

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    vorncom::Parameter* coolant = nullptr;
    vorncom::Option* idle = nullptr;
    vorncom::Option* boost = nullptr;
    vorncom::Option* launch = nullptr;
    vorncom::Map* fuel = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<vorncom::Ecu> ecuObject;
    vorncom::Ecu& ecu;
    vorncom::CommsApi& comms;
    std::unique_ptr<editors_test::TestSession> session;

    // Hands a block of live bytes to the listeners, as the comms engine
    // does when a read comes back.
    void deliver(uint32_t address, std::vector<uint8_t> bytes);
    // Runs the deferred calls posted so far (and those they post).
    void runDeferred();
    int deferredCount() const { return int(deferred.size()); }
    std::vector<std::function<void()>> deferred;
};

}  // namespace tables_test
