// The working copy against the session's calibration: differences, Apply's
// writes, outside changes and the log reset, with bit fields sharing a byte.

#include "app/logging/internal/base/LogSetupComparison.h"
#include "app/logging/internal/testsupport/FakeLoggingSetup.h"

#include "ecu/testsupport/definition/MemoryCalibration.h"

#include <gtest/gtest.h>

namespace {

using intlog::test::FakeLoggingSetup;

// Two separate calibrations, with the set-up bound to the working one. The set-up's objects are
// only names, ranges and masks, so one list serves to read both sides. The set-up keeps a
// reference to the working calibration, which is therefore declared before it and destroyed after
// it.
struct Pair {
    Pair() : working(nullptr), session(nullptr), setup(working, 2, 0, true) {
        setup.addChannel("RPM", 0x100, 2);
    }
    uint8_t byte(vorncom::ICalibration& c, uint32_t address) {
        uint8_t b = 0;
        c.peek({address, 1, 0}, &b, nullptr);
        return b;
    }
    void poke(vorncom::ICalibration& c, uint32_t address, uint8_t value) {
        c.write({address, 1, 0}, vorncom::EcuRaw(value, 1), 2, 1);
    }
    vorncom::test::MemoryCalibration working;
    vorncom::test::MemoryCalibration session;
    FakeLoggingSetup setup;
};

TEST(LogSetupComparison, BitFieldsCountOnlyTheirOwnBits) {
    struct Case {
        const char* what;
        uint8_t workingFlags, sessionFlags;
        bool all, erasing;
    } cases[] = {
        {"same", 0x00, 0x00, false, false},
        {"log always only (bit 1): a condition that keeps the log", 0x02, 0x00, true, false},
        {"log wrap (bit 0) erases", 0x01, 0x00, true, true},
        {"other bits of the shared byte", 0x7C, 0x00, false, false},
        {"the reset bit is no set-up value", 0x80, 0x00, false, false},
    };
    // A fresh pair for each case, so no flags carry over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p;
        p.poke(p.working, FakeLoggingSetup::kFlags, c.workingFlags);
        p.poke(p.session, FakeLoggingSetup::kFlags, c.sessionFlags);
        // Both calls see the same bytes and differ only in their masks. Flags 0x02 against 0x00
        // count under "log always", which is in the full list but not in the erasing one, hence
        // true and then false. 0x7C covers bits 2 to 6, which no mask includes.
        EXPECT_EQ(intlog::changesDiffer(&p.working, &p.session, p.setup.allObjects()), c.all);
        EXPECT_EQ(intlog::changesDiffer(&p.working, &p.session, p.setup.erasingObjects()), c.erasing);
    }
    Pair p;
    // The log rate has mask 0, so its whole byte is compared. With either calibration null there
    // is nothing to compare, and the answer is false.
    p.poke(p.working, FakeLoggingSetup::kLogRate, 5);
    EXPECT_TRUE(intlog::changesDiffer(&p.working, &p.session, p.setup.erasingObjects()));
    EXPECT_FALSE(intlog::changesDiffer(nullptr, &p.session, p.setup.erasingObjects()));
    EXPECT_FALSE(intlog::changesDiffer(&p.working, nullptr, p.setup.erasingObjects()));
}

TEST(LogSetupComparison, ApplyWritesOnlyDifferingObjectsInOneBatchKeepingForeignBits) {
    Pair p;
    // Binding writes the slot's code into the working calibration only. Together with the "log
    // always" bit this makes the two differing objects expected below.
    p.setup.bind(1, "RPM");
    p.poke(p.working, FakeLoggingSetup::kFlags, 0x02);   // log always on
    p.poke(p.session, FakeLoggingSetup::kFlags, 0x40);   // a bit that belongs to no set-up object
    int notifications = 0;
    std::size_t changedRanges = 0;
    // Counts signals apart from ranges: two objects written must still arrive as a single
    // notification.
    p.session.dataChanged.connect([&](const vorncom::ICalibration::Changes& changes) {
        ++notifications;
        changedRanges += changes.size();
    });
    EXPECT_EQ(intlog::copyDifferences(p.working, p.session, p.setup.allObjects()), 2);
    EXPECT_EQ(notifications, 1);
    EXPECT_GE(changedRanges, 1u);
    // The session's own 0x40 stays and 0x02 comes from the working copy, giving 0x42.
    EXPECT_EQ(p.byte(p.session, FakeLoggingSetup::kFlags), 0x42);
    EXPECT_FALSE(intlog::changesDiffer(&p.working, &p.session, p.setup.allObjects()));
    EXPECT_EQ(intlog::copyDifferences(p.working, p.session, p.setup.allObjects()), 0);
}

TEST(LogSetupComparison, OutsideChangesPickTheObjectsTheyTouch) {
    Pair p;
    // Slot 1 covers 0x1008 to 0x100F, so a single changed byte at 0x1009 is enough to pick it.
    // Nothing in the set-up lies at 0x5000.
    const std::vector<vorncom::ChangeDetail> changes{{int32_t(FakeLoggingSetup::kSlots + 9), 1, 0},
                                                     {0x5000, 4, 0}};
    const auto touched = intlog::objectsTouched(p.setup.allObjects(), changes);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0].name, "log code 1");
    // Another address space touches nothing.
    EXPECT_TRUE(intlog::objectsTouched(p.setup.allObjects(), {{int32_t(FakeLoggingSetup::kSlots), 8, 1}}).empty());
    // The flags byte holds three objects.
    EXPECT_EQ(intlog::objectsTouched(p.setup.allObjects(), {{int32_t(FakeLoggingSetup::kFlags), 1, 0}}).size(), 2u);
}

TEST(LogSetupComparison, LogResetSetsOnlyTheResetBits) {
    Pair p;
    // Both set-up bits are on beforehand, so the result 0x83 shows that the reset adds 0x80 and
    // clears nothing. A default-constructed raw value is refused.
    p.poke(p.session, FakeLoggingSetup::kFlags, 0x03);
    ASSERT_TRUE(p.setup.resetObject());
    EXPECT_TRUE(intlog::writeLogReset(p.session, *p.setup.resetObject(), p.setup.resetValue()));
    EXPECT_EQ(p.byte(p.session, FakeLoggingSetup::kFlags), 0x83);
    EXPECT_FALSE(intlog::writeLogReset(p.session, *p.setup.resetObject(), vorncom::EcuRaw()));
}

}  // namespace
