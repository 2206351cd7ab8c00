#pragma once
// A small definition built in code for the walks, the find tests and the
// aspect tests.

#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/GuardedPtr.h"

namespace browser_test {

inline vorn::String S(const char* text) { return vorn::String(text); }

using vorncom::EcuDataRef;
using vorncom::Vyn;

// Options "Idle" at 0x1000 and "Mode" at 0x1001, channels "RPM" at 0x8000
// and "MAP_A" at 0x8002 (a modifier of map 1, alias "Manifold"), table
// "Boost" at 0x1010 (8 bytes), maps "Fuel Map" at 0x1040 (4 x 3, 2 bytes
// each: to 0x1058) and "map" at 0x1080 (2 x 2).
struct WalkDefinition {
    explicit WalkDefinition(const char* name = "WALK") : vyn(new Vyn()) {
        Vyn* d = vyn.get();
        d->setName(S(name));
        d->regions().append(new vorncom::Region(d, 256, EcuDataRef{0x1000, 1, 0},
                                                EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, S("Main"), 0));
        d->regions().append(new vorncom::Region(d, 64, EcuDataRef{0x8000, 1, 0},
                                                EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, S("Ram"), 5));
        idle = static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(d, S("Idle"), {0x1000, 1, 0})));
        mode = static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(d, S("Mode"), {0x1001, 1, 0})));
        rpm = static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(d, S("RPM"), {0x8000, 2, 0})));
        mapA = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, S("MAP_A"), {0x8002, 2, 0})));
        mapA->setModifierMapIndex(1);
        mapA->addAlias(S("Manifold"));
        boost = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, S("Boost"), {0x1010, 1, 0})));
        boost->xAxis().setCount(8);
        fuel = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, S("Fuel Map"), {0x1040, 2, 0})));
        fuel->xAxis().setCount(4);
        fuel->yAxis().setCount(3);
        small = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, S("map"), {0x1080, 1, 0})));
        small->xAxis().setCount(2);
        small->yAxis().setCount(2);
    }
    vorn::RefCountedGuardedPtr<Vyn> vyn;
    vorncom::Option *idle = nullptr, *mode = nullptr;
    vorncom::Parameter *rpm = nullptr, *mapA = nullptr;
    vorncom::Table* boost = nullptr;
    vorncom::Map *fuel = nullptr, *small = nullptr;
};

}  // namespace browser_test
