/*
 * Checks where an Axis takes its breakpoints from and how a value is placed among them.
 * Breakpoints come from a fixed start and offset, from option objects read out of the calibration,
 * or from the bytes of a table, and the AxisPosition functions turn a value into a breakpoint
 * index and a signed fraction. TestDefinition supplies the definition and its memory, where
 * bytes()[0] answers to address 0x1000. Tests that touch raw bytes first add their objects to the
 * definition, then attach the calibration, and set values last.
 */
#include "ecu/definition/Axis.h"
#include "ecu/definition/AxisPosition.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace vorncom;
using namespace vorncom::test;

namespace {

vorn::String ax(const char* s) { return vorn::String(s); }

// A table-like value of n bytes at an address with one axis over it.
class AxisTable : public TestValue {
public:
    // The axis is kept as a plain pointer that the table does not own, so a clone points to the
    // same axis as its source.
    AxisTable(Vyn* vyn, const vorn::String& name, const EcuDataRef& ref, int n, const MetaObject* channelAxis)
        : TestValue(vyn, name, ref, kObjTable), m_n(n), m_axis(channelAxis) {}
    MetaObject* clone() const override { return new AxisTable(*this); }
    int axisCount(ICalibration* = nullptr) const override { return 1; }
    int64_t siteCount(ICalibration* = nullptr) const override { return m_n; }
    // The index is ignored because there is a single axis. The const_cast is needed because the
    // interface hands out a mutable object while the test passes a const one.
    MetaObject* axis(int, ICalibration* = nullptr) const override { return const_cast<MetaObject*>(m_axis); }

private:
    int m_n;
    const MetaObject* m_axis;
};

// The index must match exactly, the fraction to within 1e-9 because it comes from a division. No
// position at all is index -1 with fraction 0.
void expectPosition(const AxisPosition& p, int index, double fraction, const std::string& why) {
    EXPECT_EQ(p.index, index) << why;
    EXPECT_NEAR(p.fraction, fraction, 1e-9) << why;
}

}  // namespace

// Breakpoint i is start + i x offset, so the eight run from 500 to 4000.
TEST(Axis, ComputedBreakpoints) {
    TestDefinition def;
    Axis axis(def.vyn.get());
    axis.setCount(8);
    axis.setFixedStart(Var(500.0));
    axis.setFixedOffset(Var(500.0));
    EXPECT_EQ(axis.siteCount(), 8);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(axis.getReal(SiteIndex{i}).toDouble(), 500.0 + 500.0 * i);
        EXPECT_EQ(axis.getRaw(SiteIndex{i}).toDouble(), double(i)) << "the raw value is the breakpoint number";
    }
    Var lower, upper;
    // The upper limit lies one step beyond the last breakpoint: 500 + 8 x 500 = 4500, not 4000.
    axis.realLimits(&lower, &upper, SiteIndex::empty(), 1, nullptr);
    EXPECT_DOUBLE_EQ(lower.toDouble(), 500.0);
    EXPECT_DOUBLE_EQ(upper.toDouble(), 4500.0);
    EXPECT_FALSE(axis.isFloatingPoint());

    axis.setFixedOffset(Var(0.0));
    EXPECT_DOUBLE_EQ(axis.getReal(SiteIndex{3}).toDouble(), 503.0) << "an offset of 0 is used as 1";
}

TEST(Axis, OptionDrivenCountStartAndOffset) {
    TestDefinition def;
    // The three one-byte options lie at consecutive addresses, so they are bytes 0, 1 and 2 of the
    // memory, which is where the raw check further down looks.
    auto* count = def.add(new TestValue(def.vyn.get(), ax("count"), {0x1000, 1, 0}, kObjOption));
    auto* start = def.add(new TestValue(def.vyn.get(), ax("start"), {0x1001, 1, 0}, kObjOption));
    auto* offset = def.add(new TestValue(def.vyn.get(), ax("offset"), {0x1002, 1, 0}, kObjOption));
    count->setMultiplier(Var(0.1));
    count->setFloatingPoint(true);
    offset->setMultiplier(Var(10.0));
    def.attach();
    // Raw 67 times 0.1 reads as 6.7, and the axis cuts the fraction off instead of rounding. The
    // start reads as 100 and the offset as 5 x 10 = 50, which puts site 2 at 100 + 2 x 50 = 200.
    count->setRaw(Var(uint8_t(67)));
    start->setRaw(Var(uint8_t(100)));
    offset->setRaw(Var(uint8_t(5)));

    Axis axis(def.vyn.get());
    axis.setCountOption(count->vynIndex());
    axis.setStartOption(start->vynIndex());
    axis.setOffsetOption(offset->vynIndex());
    EXPECT_EQ(axis.siteCount(), 6) << "a count option reading 6.7 gives 6 sites";
    EXPECT_DOUBLE_EQ(axis.getReal(SiteIndex{0}).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(axis.getReal(SiteIndex{2}).toDouble(), 200.0);
    EXPECT_TRUE(axis.hasVariableSize());

    // Setting one breakpoint of a computed axis solves for the offset and leaves the start alone.
    // The new offset of 100 is stored as raw 100 / 10 = 10, and it moves the other breakpoints
    // too: site 1 goes from 150 to 200.
    ASSERT_TRUE(axis.setReal(Var(400.0), SiteIndex{3}));
    EXPECT_EQ(def.bytes()[2], 10) << "(400 - 100) / 3 = 100 is the offset option's real value";
    EXPECT_DOUBLE_EQ(axis.getReal(SiteIndex{1}).toDouble(), 200.0);

    // While an option supplies the start or the offset, a fixed value is refused with an exception
    // instead of quietly taking the option's place.
    EXPECT_THROW(axis.setFixedStart(Var(1.0)), vorn::Exception);
    EXPECT_THROW(axis.setFixedOffset(Var(1.0)), vorn::Exception);
    EXPECT_EQ(axis.startOptionIndex(), start->vynIndex()) << "the option stays";
}

TEST(Axis, TableAxisNamesAndCounts) {
    TestDefinition def;
    auto* rpm = def.add(new TestValue(def.vyn.get(), ax("RPM"), {0x1080, 2, 0}, kObjChannel));
    // This axis belongs to the table and is not added to the definition; it is what gives the
    // table's sites their channel, and so the second half of the composed name.
    Axis channelAxis(def.vyn.get());
    channelAxis.setSourceIndex(rpm->vynIndex());
    channelAxis.setCount(10);
    auto* table = def.add(new AxisTable(def.vyn.get(), ax("Boost Map"), {0x1010, 1, 0}, 10, &channelAxis));
    def.attach();

    Axis axis(def.vyn.get());
    // With this kind the source index means a table instead of a channel, so count, name and
    // values are all taken through the table.
    axis.setKind(Axis::kFlagged | Axis::kTableAxis);
    axis.setSourceIndex(table->vynIndex());
    axis.setCount(12);
    EXPECT_EQ(axis.siteCount(), 10) << "the table's sites bound the count";
    EXPECT_EQ(axis.name().ToStdString(), "Boost Map: RPM");
    // The channel's name now equals the table's apart from case, and the composed name gives it
    // once instead of twice. The name follows the rename, although it had been composed before.
    rpm->setName(ax("boost map"));
    EXPECT_EQ(axis.name().ToStdString(), "Boost Map");

    // The table starts at 0x1010 with one byte per site, so site 3 is at 0x1013, byte 0x13 of the
    // memory.
    def.bytes()[0x13] = 42;
    EXPECT_EQ(axis.getRaw(SiteIndex{3}).toDouble(), 42.0) << "values come from the table";

    Axis copy(axis);
    EXPECT_TRUE(copy.text(4).isEmpty()) << "a copy's composed name starts empty";
}

// The channel is found in steps: the selector's value picks an enumeration entry, and the entry's
// text is matched with a channel name regardless of case, so "load" finds "Load".
TEST(Axis, IndirectChannelResolvedAgainInACopy) {
    TestDefinition def;
    auto* e = def.add(new Enumeration(def.vyn.get()));
    e->addEntry(ax("rpm"), Var(int32_t(0)));
    e->addEntry(ax("load"), Var(int32_t(1)));
    auto* selector = def.add(new TestValue(def.vyn.get(), ax("selector"), {0x1000, 1, 0}, kObjOption));
    selector->setEnumerationIndex(0);
    auto* rpm = def.add(new TestValue(def.vyn.get(), ax("RPM"), {0x1080, 2, 0}, kObjChannel));
    auto* load = def.add(new TestValue(def.vyn.get(), ax("Load"), {0x1082, 2, 0}, kObjChannel));
    def.attach();

    Axis axis(def.vyn.get());
    axis.setIndirectChannelOption(selector->vynIndex());
    EXPECT_EQ(axis.axisChannel(), rpm);
    selector->setRaw(Var(uint8_t(1)));
    EXPECT_EQ(axis.axisChannel(), load) << "a changed option value resolves again";
    // The copy is made while the axis points to Load, and the selector is then turned back. The
    // copy has to look the channel up anew; one that had kept the earlier result would still
    // answer Load.
    Axis copy(axis);
    selector->setRaw(Var(uint8_t(0)));
    EXPECT_EQ(copy.axisChannel(), rpm);
    EXPECT_EQ(copy.channelIndex(), rpm->vynIndex());
}

// The index is the nearest breakpoint and the fraction the signed distance from it, in widths of
// the gap. 700 is (700 - 500) / 500 = 0.4 above index 0, while 750 is exactly halfway and goes to
// the upper breakpoint as -0.5. Past the ends the outermost gap sets the scale and the fraction
// stops at half a gap: 2000 would be 1.0 and becomes 0.5.
TEST(AxisPosition, BreakpointSearch) {
    TestAxis points({500.0, 1000.0, 1500.0});
    const struct {
        double value;
        int index;
        double fraction;
    } cases[] = {{500, 0, 0},     {750, 1, -0.5}, {700, 0, 0.4},   {1200, 1, 0.4}, {1600, 2, 0.2},
                 {2000, 2, 0.5},  {300, 0, -0.4}, {-100, 0, -0.5}, {1500, 2, 0},   {9000, 2, 0.5}};
    for (const auto& c : cases)
        expectPosition(positionOnBreakpoints(points, Var(c.value)), c.index, c.fraction, std::to_string(c.value));
    expectPosition(positionOnBreakpoints(TestAxis({}), Var(1.0)), -1, 0, "no breakpoints");
}

// The position is (value - start) / step, rounded to the nearest index: 1750 gives 2.5, which goes
// up to index 3 with -0.5. Past the ends the fraction stops at a quarter step here, not at half as
// in the search over listed breakpoints, so 300 gives -0.25 instead of -0.4.
TEST(AxisPosition, ComputedAxis) {
    TestDefinition def;
    Axis axis(def.vyn.get());
    axis.setCount(8);
    axis.setFixedStart(Var(500.0));
    axis.setFixedOffset(Var(500.0));
    const struct {
        double value;
        int index;
        double fraction;
    } cases[] = {{1750, 3, -0.5}, {1600, 2, 0.2}, {300, 0, -0.25}, {5000, 7, 0.25}, {500, 0, 0}};
    for (const auto& c : cases)
        expectPosition(positionOnAxis(axis, Var(c.value)), c.index, c.fraction, std::to_string(c.value));
    // The step is passed directly here, so the rule of Axis that takes an offset of 0 as 1 does
    // not apply, and a zero step has no position.
    expectPosition(positionOnComputedAxis(0.0, 0.0, 8, Var(1.0)), -1, 0, "a zero step");
    expectPosition(positionOnComputedAxis(0.0, 10.0, 8, Var(std::nan(""))), -1, 0, "a NaN value has no position");
    expectPosition(positionOnComputedAxis(0.0, 10.0, 8, Var(HUGE_VAL)), 7, 0.25, "infinity is past the end");
    // Without a channel there is no scaling to turn a raw value into a real one, so there is no
    // position either.
    expectPosition(rawPositionOnAxis(axis, Var(uint16_t(3))), -1, 0, "no live channel");
}

TEST(AxisPosition, RawValueThroughTheChannelAndAlongADimension) {
    TestDefinition def;
    auto* rpm = def.add(new TestValue(def.vyn.get(), ax("RPM"), {0x1080, 2, 0}, kObjChannel));
    rpm->setMultiplier(Var(10.0));
    Axis axis(def.vyn.get());
    axis.setSourceIndex(rpm->vynIndex());
    axis.setCount(8);
    axis.setFixedStart(Var(500.0));
    axis.setFixedOffset(Var(500.0));
    // The channel scales raw 160 by 10, and (1600 - 500) / 500 = 2.2 gives index 2 with 0.2. The
    // definition is not attached yet; the scaling alone is enough.
    expectPosition(rawPositionOnAxis(axis, Var(uint16_t(160))), 2, 0.2, "raw 160 is 1600 rpm");

    TestAxis column({10.0, 20.0, 30.0});
    auto* table = def.add(new TestMap(def.vyn.get(), ax("t"), {0x1010, 1, 0}, {&column}));
    def.attach();
    // The table's own bytes are set to 10, 20 and 30, the same figures as the breakpoints of its
    // axis.
    for (int i = 0; i < 3; ++i) def.bytes()[0x10 + i] = uint8_t(10 * (i + 1));
    AxisPosition p;
    ASSERT_TRUE(positionAlongDimension(*table, 0, Var(25.0), p));
    expectPosition(p, 2, -0.5, "halfway between 20 and 30 goes to the upper breakpoint");
    ASSERT_TRUE(positionAlongDimension(*table, 0, Var(12.0), p));
    expectPosition(p, 0, 0.2, "near the first breakpoint");
    // The table has one axis, so dimension 1 does not exist and the function reports that by
    // returning false.
    EXPECT_FALSE(positionAlongDimension(*table, 1, Var(25.0), p));
}

// A count option holds what the calibration says: a count no int holds, or
// none at all, gives no sites rather than one of undefined conversion.
TEST(Axis, ACountOptionBeyondAnIntOrNoNumberGivesNoSites) {
    // The option is a four-byte float, so the calibration can hold a count that is negative,
    // infinite, NaN or far too large. Near 2^31 floats lie 128 apart: 2147483520 is the last one
    // that fits an int, and the next, 2147483648, already gives no sites. Valid counts lose their
    // fraction, as with 12.9 and 12.
    TestDefinition def;
    auto* count = def.add(new TestValue(def.vyn.get(), ax("count"), {0x1000, 4, 0}, kObjOption));
    count->setFloatingRaw(true);
    count->setFloatingPoint(true);
    def.attach();
    Axis axis(def.vyn.get());
    axis.setCountOption(count->vynIndex());
    const struct {
        float raw;
        int64_t sites;
    } cases[] = {
        {12.9f, 12},
        {0.0f, 0},
        {-3.0f, 0},
        {std::nanf(""), 0},
        {1e30f, 0},
        {-1e30f, 0},
        {INFINITY, 0},
        {2147483520.0f, 2147483520},
        {2147483648.0f, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(count->setRaw(Var(c.raw))) << c.raw;
        Var real;
        count->getReal(real, SiteIndex::empty(), nullptr, nullptr);
        // This makes sure that a NaN really arrives as the option's real value, so that the 0
        // sites below come from the axis and not from a value lost on the way.
        ASSERT_EQ(std::isnan(real.toDouble()), std::isnan(c.raw)) << c.raw;
        EXPECT_EQ(axis.siteCount(), c.sites) << c.raw;
    }
}

// Two axes of 65,536 sites have 2^32 sites, counted in 64 bits: in an int
// they came out as 0. The byte size that no int holds is the largest one,
// not a small size wrapped round.
TEST(Axis, AnObjectsSitesAreCountedIn64Bits) {
    // The test asks for sizes alone and reads no values, so the maps can be far larger than the
    // memory behind them.
    TestDefinition def;
    const TestAxis wide(std::vector<double>(65536, 0.0));
    const TestAxis small(std::vector<double>(3, 0.0));
    auto* huge = def.add(new TestMap(def.vyn.get(), ax("Huge"), {0x1000, 2, 0}, {&wide, &wide}));
    auto* cube = def.add(new TestMap(def.vyn.get(), ax("Cube"), {0x1000, 1, 0}, {&wide, &wide, &small}));
    auto* plain = def.add(new TestMap(def.vyn.get(), ax("Plain"), {0x1000, 2, 0}, {&small, &small}));
    def.attach();
    // 65536 x 65536 = 2^32, whose lower 32 bits are all zero; cut to an int it would look like an
    // empty object.
    EXPECT_EQ(huge->siteCount(), int64_t(1) << 32);
    EXPECT_EQ(cube->siteCount(), int64_t(3) << 32);
    EXPECT_EQ(plain->siteCount(), 9);
    // 2^32 sites of two bytes each need 2^33 bytes, so the answer stops at INT32_MAX. The plain
    // map stays exact with 9 x 2 = 18.
    EXPECT_EQ(huge->totalByteSize(), INT32_MAX);
    EXPECT_EQ(plain->totalByteSize(), 18);
    const Dimensions dims = huge->dimensions();
    ASSERT_EQ(dims.count(), 2);
    EXPECT_EQ(dims.size(0), 65536u);
    EXPECT_EQ(dims.size(1), 65536u);
    // intSites brings a 64-bit count into the range from 0 to INT32_MAX: too large a count becomes
    // the maximum, a negative one 0, and others pass unchanged.
    EXPECT_EQ(intSites(huge->siteCount()), INT32_MAX);
    EXPECT_EQ(intSites(-5), 0);
    EXPECT_EQ(intSites(9), 9);
}
