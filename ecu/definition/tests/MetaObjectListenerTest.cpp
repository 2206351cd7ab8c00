#include "ecu/definition/MetaObjectListener.h"
#include "ecu/definition/Parameter.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorncom;
using namespace vorncom::test;

TEST(MetaObjectListener, NotifiesWatchersAndTheirChildren) {
    TestDefinition def;
    auto* rpm = def.add(new Parameter(def.vyn.get(), vorn::String("rpm"), {0x1080, 2, 0}));
    auto* tps = def.add(new Parameter(def.vyn.get(), vorn::String("tps"), {0x1090, 1, 0}));
    std::string calls;
    vorn::RefCountedGuardedPtr<MetaObjectListener> parent(
        new MetaObjectListener(rpm, [&](MetaObject* target) { calls += target == rpm ? "P" : "?"; }));
    vorn::RefCountedGuardedPtr<MetaObjectListener> first(new MetaObjectListener(nullptr, [&](MetaObject*) { calls += "1"; }));
    vorn::RefCountedGuardedPtr<MetaObjectListener> second(new MetaObjectListener(nullptr, [&](MetaObject*) { calls += "2"; }));
    parent->watch(rpm);
    parent->addChild(first.get());
    parent->addChild(second.get());

    parent->objectsChanged({ChangeDetail(0x1090, 1, 0)});
    EXPECT_EQ(calls, "") << "a change of an unwatched object runs nothing";
    (void)tps;
    parent->objectsChanged({ChangeDetail(0x1081, 1, 0)});
    EXPECT_EQ(calls, "P12");

    calls.clear();
    first = nullptr;  // destroyed: it leaves its parent
    parent->notify();
    EXPECT_EQ(calls, "P2");
    calls.clear();
    parent->removeChild(second.get());
    parent->notify();
    EXPECT_EQ(calls, "P");
}
