/*
 * Checks how a map lays its sites out in calibration bytes, how maps and tables report fuel use
 * and dependencies, and how a table decides whether its lookup is inverted. A test builds a
 * definition, adds objects to it and links them through the index the definition gave them. The
 * site test attaches the definition before it writes, then compares the raw bytes as well as the
 * values read back. The other tests ask the objects directly and attach nothing.
 */
#include "ecu/definition/Table.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

using namespace vorncom;
using namespace vorncom::test;

namespace {

vorn::String tt(const char* s) { return vorn::String(s); }

// Gives the axis computed values, start + index * step: a start of 1000 and a step of 1000 make
// site 2 read 3000.
void computedAxis(Axis& axis, int count, double start, double step) {
    axis.setCount(count);
    axis.setFixedStart(Var(start));
    axis.setFixedOffset(Var(step));
}

}  // namespace

TEST(Map, SitesReachTheirBytesInOrder) {
    TestDefinition def(kByteOrderBig);
    auto* map = def.add(new Map(def.vyn.get(), tt("ignition"), {0x1020, 2, 0}));
    computedAxis(map->xAxis(), 3, 1000, 1000);
    computedAxis(map->yAxis(), 2, 20, 20);
    map->setMultiplier(Var(0.5));
    map->setFloatingPoint(true);
    def.attach();
    EXPECT_EQ(map->siteCount(), 6);
    // Y runs fastest, so the byte offset is (x * 2 + y) * 2 for two Y sites of two bytes: site
    // (2,1) lands at (2 * 2 + 1) * 2 = 10.
    const struct {
        uint32_t x, y;
        double real;
        std::size_t offset;
    } cells[] = {{0, 0, 1.5, 0}, {0, 1, 2.0, 2}, {1, 0, 100.0, 4}, {2, 1, 32767.5, 10}};
    for (const auto& c : cells) {
        ASSERT_TRUE(map->setReal(Var(c.real), SiteIndex{c.x, c.y}));
        // The multiplier 0.5 makes raw twice the real value; 32767.5 gives 65535, the top of the
        // 16-bit range.
        const uint16_t raw = static_cast<uint16_t>(c.real * 2);
        EXPECT_EQ(def.bytes()[0x20 + c.offset], raw >> 8) << c.x << "," << c.y;
        EXPECT_EQ(def.bytes()[0x20 + c.offset + 1], raw & 0xFF) << c.x << "," << c.y;
    }
    // Read only after the last write, so a write that spilled into a neighbouring site would show.
    for (const auto& c : cells) EXPECT_DOUBLE_EQ(map->getReal(SiteIndex{c.x, c.y}).toDouble(), c.real);
    uint8_t status = 0;
    map->getRaw(SiteIndex{2, 1}, &status, nullptr);
    EXPECT_NE(status, 0) << "a written value marks its state";
    EXPECT_DOUBLE_EQ(map->axis(0)->getReal(SiteIndex{2}).toDouble(), 3000.0);
    EXPECT_DOUBLE_EQ(map->axis(1)->getReal(SiteIndex{1}).toDouble(), 40.0);
}

TEST(Map, KindFuelTestAndDependencies) {
    TestDefinition def;
    auto* map = def.add(new Map(def.vyn.get(), tt("Fuel Throttle"), {0x1020, 1, 0}));
    EXPECT_TRUE(map->isFuelMap());
    map->setName(tt("fuel trim"));
    EXPECT_FALSE(map->isFuelMap());
    map->setAttribute(tt("fuel"), tt(""));
    EXPECT_TRUE(map->isFuelMap());
    EXPECT_TRUE(map->setMapKind(127));
    EXPECT_FALSE(map->setMapKind(128));
    EXPECT_EQ(map->mapKind(), 127);

    auto* rpm = def.add(new TestValue(def.vyn.get(), tt("RPM"), {0x1080, 2, 0}, kObjChannel));
    map->yAxis().setSourceIndex(rpm->vynIndex());
    // Three dependencies of the map itself come first, then seven for an axis: X holds 3 to 9 and
    // Y starts at 10.
    EXPECT_EQ(map->dependencyCount(), 3 + 7 + 7);
    EXPECT_EQ(map->dependency(3), nullptr) << "the X axis has no channel";
    EXPECT_EQ(map->dependency(10), rpm) << "the Y axis's first dependency";

    auto* table = def.add(new Table(def.vyn.get(), tt("t"), {0x1040, 1, 0}));
    table->xAxis().setSourceIndex(rpm->vynIndex());
    EXPECT_EQ(table->dependency(3), rpm);
    EXPECT_EQ(table->text(2).ToStdString(), "Table");
}

TEST(Table, InvertedLookupDecision) {
    // Without the attribute, use as an axis decides. With it, the text wins: "false" turns
    // inversion off even for an axis table, while "maybe" and "1" turn it on.
    const struct {
        const char* attribute;  // null: none
        bool usedAsAxis;
        bool expected;
    } cases[] = {{nullptr, true, true}, {nullptr, false, false}, {"false", true, false}, {"maybe", false, true},
                 {"1", false, true}};
    for (const auto& c : cases) {
        TestDefinition def;
        auto* table = def.add(new Table(def.vyn.get(), tt("axis values"), {0x1000, 1, 0}));
        computedAxis(table->xAxis(), 4, 0, 1);
        if (c.attribute) table->setAttribute(tt("invert_lookup"), tt(c.attribute));
        auto* map = def.add(new Map(def.vyn.get(), tt("m"), {0x1020, 1, 0}));
        if (c.usedAsAxis) {
            map->xAxis().setKind(Axis::kFlagged | Axis::kTableAxis);
            map->xAxis().setSourceIndex(table->vynIndex());
        }
        EXPECT_EQ(table->isInvertLookup(), c.expected) << (c.attribute ? c.attribute : "(none)") << c.usedAsAxis;
        if (!c.usedAsAxis && !c.attribute) {
            // The table becomes an axis only after the first question, so the earlier answer has
            // to stand.
            map->xAxis().setKind(Axis::kFlagged | Axis::kTableAxis);
            map->xAxis().setSourceIndex(table->vynIndex());
            EXPECT_FALSE(table->isInvertLookup()) << "the answer is worked out once";
        }
    }
}
