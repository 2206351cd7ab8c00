/*
 * Checks the set of address ranges that a definition object occupies, along with the observed
 * limits of a parameter and the overlap rules between objects. Ranges are added, merged and cut,
 * then compared in the set's own order through a flat list of tuples. The object tests build their
 * parameters and tables inside a small test definition, whose contents the dependency and overlap
 * queries draw on.
 */
#include "ecu/definition/DataRefSet.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

using namespace vorncom;
using namespace vorncom::test;

namespace {

std::vector<std::tuple<uint32_t, uint32_t, uint16_t>> listed(const DataRefSet& set) {
    std::vector<std::tuple<uint32_t, uint32_t, uint16_t>> out;
    for (const EcuDataRef& r : set.ranges()) out.emplace_back(r.address, r.size, r.extension);
    return out;
}

using Ranges = std::vector<std::tuple<uint32_t, uint32_t, uint16_t>>;

}  // namespace

TEST(DataRefSet, MergesSortsAndSubtracts) {
    DataRefSet set;
    set.add({0x110, 0x10, 0});
    set.add({0x100, 0x10, 0});
    set.add({0x100, 0x10, 1});
    set.add({0x200, 0, 0});
    set.add({kNoEcuAddress, 4, 0});
    // Five ranges go in and two remain: the two neighbours become 0x100 to 0x120, the one with
    // extension 1 stays apart, and those without a size or an address are ignored.
    EXPECT_EQ(listed(set), (Ranges{{0x100, 0x20, 0}, {0x100, 0x10, 1}})) << "touching ranges merge, extensions never";
    // 0x11F is the last byte of the merged range and 0x120 the first one behind it.
    EXPECT_TRUE(set.overlaps({0x11F, 1, 0}));
    EXPECT_FALSE(set.overlaps({0x120, 8, 0}));
    EXPECT_FALSE(set.overlaps({0x110, 8, 2}));
    EXPECT_TRUE(set.coversFromStart({0x100, 0x18, 0}));
    EXPECT_FALSE(set.coversFromStart({0x104, 4, 0})) << "only a range that begins at the start counts";

    // A cut in the middle leaves two pieces: removing 0x108 to 0x10C keeps 8 bytes before it and
    // 0x14 after it. The same addresses under extension 1 are never touched.
    const struct {
        EcuDataRef cut;
        Ranges left;
    } cases[] = {
        {{0x100, 0x4, 0}, {{0x104, 0x1C, 0}, {0x100, 0x10, 1}}},
        {{0x108, 0x4, 0}, {{0x100, 0x8, 0}, {0x10C, 0x14, 0}, {0x100, 0x10, 1}}},
        {{0x0F0, 0x40, 0}, {{0x100, 0x10, 1}}},
        {{0x300, 0x4, 0}, {{0x100, 0x20, 0}, {0x100, 0x10, 1}}},
    };
    for (const auto& c : cases) {
        DataRefSet copy = set;
        copy.subtract(c.cut);
        EXPECT_EQ(listed(copy), c.left) << std::hex << c.cut.address;
    }
}

TEST(DataRefSet, CollectsAnObjectAndItsDependencies) {
    TestDefinition def;
    auto* rpm = def.add(new Parameter(def.vyn.get(), vorn::String("rpm"), {0x1080, 2, 0}));
    auto* table = def.add(new Table(def.vyn.get(), vorn::String("t"), {0x1010, 1, 0}));
    table->xAxis().setCount(4);
    // The link from the axis to rpm is what brings the 2 bytes at 0x1080 into the set; the table's
    // own 4 bytes are four cells of 1 byte.
    table->xAxis().setSourceIndex(rpm->vynIndex());
    DataRefSet set;
    set.assign(table);
    EXPECT_EQ(listed(set), (Ranges{{0x1010, 4, 0}, {0x1080, 2, 0}}));
    // Assigning replaces what was collected before, so a null object empties the set.
    set.assign(nullptr);
    EXPECT_TRUE(set.isEmpty());
}

TEST(Parameter, ObservedRange) {
    TestDefinition def;
    auto* ch = def.add(new Parameter(def.vyn.get(), vorn::String("t"), {0x1080, 1, 0}));
    ch->setMultiplier(Var(0.5));
    ch->setFloatingPoint(true);
    def.attach();
    for (double v : {3.0, 7.0, 1.0}) ch->observe(Var(v));
    EXPECT_DOUBLE_EQ(ch->observedRealMin().toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(ch->observedRealMax().toDouble(), 7.0);
    // Only the minimum starts afresh; the maximum of 7 survives the reset.
    ch->resetObservedMin();
    ch->observe(Var(5.0));
    EXPECT_DOUBLE_EQ(ch->observedRealMin().toDouble(), 5.0) << "after a reset the next value is the minimum";
    EXPECT_DOUBLE_EQ(ch->observedRealMax().toDouble(), 7.0);

    ch->setModifierMapIndex(3);
    // Index 3 moves to 6 while the call returns 5, so the return value must not be taken for the
    // new index.
    EXPECT_EQ(ch->renumberModifierMap(2, 5), 5);
    EXPECT_EQ(ch->modifierMapIndex(), 6);
    EXPECT_EQ(ch->renumberModifierMap(1, 0), 5);
}

TEST(EcuObject, SharedBitsAndOverlaps) {
    TestDefinition def;
    auto make = [&](const char* name, uint32_t address, uint32_t size, uint64_t mask) {
        auto* o = def.add(new Parameter(def.vyn.get(), vorn::String(name), {address, size, 0}));
        o->setBitMask(mask);
        return o;
    };
    auto* low = make("low", 0x1000, 1, 0x0F);
    auto* high = make("high", 0x1000, 1, 0xF0);
    auto* mid = make("mid", 0x1000, 1, 0x18);
    auto* whole = make("whole", 0x1000, 2, 0);
    auto* apart = make("apart", 0x1004, 1, 0);
    // Sharing needs a common bit, overlapping only a common address. 0x0F and 0xF0 have none, 0x0F
    // and 0x18 meet in 0x08, and a mask of 0 counts as all bits. An object neither shares with nor
    // overlaps itself.
    const struct {
        const EcuObject* a;
        const EcuObject* b;
        bool shares, overlaps;
    } cases[] = {{low, high, false, true},  {low, mid, true, true},    {whole, low, true, true},
                 {low, whole, true, true},  {low, low, false, false}, {whole, apart, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.a->sharesData(*c.b), c.shares) << c.a->plainName() << "/" << c.b->plainName();
        EXPECT_EQ(c.a->overlaps(*c.b), c.overlaps) << c.a->plainName() << "/" << c.b->plainName();
    }
    EXPECT_EQ(low->overlappingObjects(), (std::vector<EcuObject*>{high, mid, whole}));
    EXPECT_TRUE(apart->overlappingObjects().empty());
}
