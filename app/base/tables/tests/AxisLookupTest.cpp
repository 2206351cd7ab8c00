/*
 * Checks how an axis lookup turns an input into the nearest site and a signed fraction of the
 * distance to its neighbour. The two static searches are tested on plain numbers first; the later
 * tests run whole lookups on the axes of a small test definition, covering raw and real inputs,
 * caching, inverse lookups and a definition that goes away. A derived lookup counts real searches,
 * which makes cache hits visible.
 */
#include "app/base/tables/AxisLookup.h"

#include "app/base/tables/tests/TablesFixture.h"

#include <gtest/gtest.h>

using tables_test::TablesWorld;
using vorncom::Var;

namespace {

// Counts the searches that get past the caches.
class SpyLookup : public AxisLookup {
public:
    using AxisLookup::AxisLookup;
    int searches = 0;

protected:
    // Counts first and then defers to the real search, so the answers are unchanged; a lookup that
    // leaves the counter alone was served from a cache.
    bool search(Search kind, double input, int& index, double& fraction) override {
        ++searches;
        return AxisLookup::search(kind, input, index, fraction);
    }
};

struct Found {
    int index;
    double fraction;
};

// The -9 start values are neither a site nor the -1 of a failed lookup, so an output that was not
// written shows up in the comparison.
Found real(AxisLookup& lookup, double input) {
    Found f{-9, -9.0};
    EXPECT_TRUE(lookup.lookupReal(Var(input), &f.index, &f.fraction)) << input;
    return f;
}

}  // namespace

// An input exactly between two sites belongs to the upper one: 500 gives site 1 with -0.5. The
// fraction is relative to the gap the input lies in, so 2900 between 2000 and 4000 gives 900 /
// 2000 = 0.45. Past either end it is held at half a site, however far out the input is.
TEST(AxisLookup, BreakpointSearchGivesTheNearestSiteAndASignedFraction) {
    const std::vector<double> points{0.0, 1000.0, 2000.0, 4000.0};
    struct Case {
        double input;
        int index;
        double fraction;
    } const cases[] = {
        {-5.0, 0, -0.5},  {0.0, 0, 0.0},     {250.0, 0, 0.25},  {500.0, 1, -0.5},   {750.0, 1, -0.25},
        {2000.0, 2, 0.0}, {2900.0, 2, 0.45}, {3000.0, 3, -0.5}, {4000.0, 3, 0.0},   {9000.0, 3, 0.5},
    };
    for (const Case& c : cases) {
        int index = -9;
        double fraction = -9.0;
        ASSERT_TRUE(AxisLookup::searchBreakpoints(points, c.input, index, fraction)) << c.input;
        EXPECT_EQ(index, c.index) << c.input;
        EXPECT_NEAR(fraction, c.fraction, 1e-12) << c.input;
    }
    int index = 0;
    double fraction = 0.0;
    // Without breakpoints there is no site to name, and the search fails.
    EXPECT_FALSE(AxisLookup::searchBreakpoints({}, 1.0, index, fraction));
}

// The axis starts at 500 in steps of 500, so its 16 sites end at 8000. The quarter limit holds
// only outside: 300 would be -0.4 and becomes -0.25, while 1250 between two sites keeps its -0.5.
TEST(AxisLookup, ComputedAxesClampAtAQuarterSite) {
    struct Case {
        double input;
        int index;
        double fraction;
    } const cases[] = {
        {400.0, 0, -0.2}, {300.0, 0, -0.25}, {1250.0, 2, -0.5}, {1400.0, 2, -0.2}, {8100.0, 15, 0.2}, {8200.0, 15, 0.25},
    };
    for (const Case& c : cases) {
        int index = -9;
        double fraction = -9.0;
        ASSERT_TRUE(AxisLookup::searchComputed(500.0, 500.0, 16, c.input, index, fraction)) << c.input;
        EXPECT_EQ(index, c.index) << c.input;
        EXPECT_NEAR(fraction, c.fraction, 1e-12) << c.input;
    }
    int index = 0;
    double fraction = 0.0;
    // A step of 0 cannot be divided by; the search fails and overwrites the index with -1.
    EXPECT_FALSE(AxisLookup::searchComputed(500.0, 0.0, 16, 600.0, index, fraction));
    EXPECT_EQ(index, -1);
}

TEST(AxisLookup, LooksUpTheAxesOfAModelByRawAndRealInput) {
    TablesWorld world;
    AxisLookup rpm(world.model(world.fuel), 0);
    AxisLookup load(world.model(world.fuel), 1);
    EXPECT_FALSE(rpm.inverseFlag());
    Found f = real(rpm, 1250.0);
    EXPECT_EQ(f.index, 2);
    EXPECT_NEAR(f.fraction, -0.5, 1e-12);
    // A raw channel value goes through the channel's scaling first.
    int index = -9;
    // The fraction pointer may be null when only the site is wanted.
    EXPECT_TRUE(rpm.lookup(Var(uint16_t(3100)), &index, nullptr));
    EXPECT_EQ(index, 5);
    f = real(load, 125.0);
    EXPECT_EQ(f.index, 11);
    EXPECT_NEAR(f.fraction, 0.25, 1e-12);

    // An axis with breakpoints of its own: below the first one.
    AxisLookup boost(world.model(world.boost), 0);
    f = real(boost, -100.0);
    EXPECT_EQ(f.index, 0);
    // Half a site rather than a quarter: this axis follows the breakpoint rule, not that of the
    // computed axes.
    EXPECT_NEAR(f.fraction, -0.5, 1e-12);
    f = real(boost, 4500.0);
    EXPECT_EQ(f.index, 4);
    EXPECT_NEAR(f.fraction, -0.5, 1e-12);
}

TEST(AxisLookup, RepeatedInputsAreAnsweredFromTheCacheUntilSomethingChanges) {
    TablesWorld world;
    SpyLookup lookup(world.model(world.fuel), 0);
    real(lookup, 1400.0);
    real(lookup, 1400.0);
    EXPECT_EQ(lookup.searches, 1);
    // Raw and real inputs are cached apart.
    lookup.lookup(Var(uint16_t(1400)), nullptr, nullptr);
    // The real 1400 is already cached, yet the first raw 1400 searches again; this second one does
    // not, which makes two searches in total.
    lookup.lookup(Var(uint16_t(1400)), nullptr, nullptr);
    EXPECT_EQ(lookup.searches, 2);

    // The edit touches a value of the table, not its axis, and still makes the cached answer
    // expire, since an inverse lookup depends on those values.
    world.setFuelReal(3, 3, 42.0);  // a calibration edit
    real(lookup, 1400.0);
    EXPECT_EQ(lookup.searches, 3);
    real(lookup, 1400.0);
    EXPECT_EQ(lookup.searches, 3);

    world.definition->bumpRevision();  // as a reload of the definition does
    real(lookup, 1400.0);
    EXPECT_EQ(lookup.searches, 4);

    // The fifth search has to give the same site as the earlier ones would: (1400 - 500) / 500 =
    // 1.8, so site 2 with -0.2.
    lookup.clearCache();
    const Found f = real(lookup, 1400.0);
    EXPECT_EQ(lookup.searches, 5);
    EXPECT_EQ(f.index, 2);
    EXPECT_NEAR(f.fraction, -0.2, 1e-12);
}

TEST(AxisLookup, InverseLookupsSearchTheObjectsValuesOrItsFunctionTable) {
    TablesWorld world;
    // "invert_lookup_y" and a computed Y axis: down the values of column 0
    // (5, 15, 25).
    AxisLookup trimY(world.model(world.trim), 1);
    AxisLookup trimX(world.model(world.trim), 0);
    EXPECT_TRUE(trimY.inverseFlag());
    EXPECT_FALSE(trimX.inverseFlag());
    // 17 lies between the values 15 and 25, a fifth of the way up from site 1.
    Found f = real(trimY, 17.0);
    EXPECT_EQ(f.index, 1);
    EXPECT_NEAR(f.fraction, 0.2, 1e-12);
    f = real(trimY, 20.0);
    EXPECT_EQ(f.index, 2);
    EXPECT_NEAR(f.fraction, -0.5, 1e-12);

    // The plain mode ignores the attribute: the computed axis 0, 1, 2.
    trimY.setMode(kAxisLookupPlain);
    // The next input repeats the 20.0 just asked, so the cache is emptied to keep the inverse
    // answer from being returned for the plain mode.
    trimY.clearCache();
    f = real(trimY, 20.0);
    EXPECT_EQ(f.index, 2);
    // 20 is far past the last site, 2, and is held at a quarter, as on other computed axes.
    EXPECT_NEAR(f.fraction, 0.25, 1e-12);
    // The mode forces an inverse lookup although this axis does not carry the flag. The input 10
    // lies past the last value, 8, and is held at half a site, as with breakpoints.
    trimX.setMode(kAxisLookupInverse);
    f = real(trimX, 10.0);  // along row 0: 5, 6, 7, 8
    EXPECT_EQ(f.index, 3);
    EXPECT_NEAR(f.fraction, 0.5, 1e-12);

    // A rising function table makes the lookup inverse: its values 0, 10,
    // 40, 100, also for a raw input scaled by the object.
    AxisLookup flow(world.model(world.flow), 0);
    EXPECT_TRUE(flow.inverseFlag());
    // 25 is midway between the values 10 and 40, so the upper site is named.
    f = real(flow, 25.0);
    EXPECT_EQ(f.index, 2);
    EXPECT_NEAR(f.fraction, -0.5, 1e-12);
    int index = -9;
    double fraction = -9.0;
    ASSERT_TRUE(flow.lookup(Var(uint8_t(128)), &index, &fraction));
    // A fraction of 0 at site 2 means the raw 128 was scaled to exactly 40.
    EXPECT_EQ(index, 2);
    EXPECT_NEAR(fraction, 0.0, 1e-12);
}

TEST(AxisLookup, AnswersFalseOnceTheDefinitionIsGone) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    auto* table = static_cast<vorncom::Table*>(
        definition->tables().append(new vorncom::Table(definition.get(), vorn::String(L"T"), {0x10, 1, 0})));
    // Four sites at 0, 10, 20 and 30, so both 12 and 30 are found as long as the definition lives.
    table->xAxis().setCount(4);
    table->xAxis().setFixedStart(Var(0.0));
    table->xAxis().setFixedOffset(Var(10.0));
    vorn::RefCountedGuardedPtr<MetaObjectModel> model(new MetaObjectModel(table, nullptr));
    AxisLookup lookup(model.get(), 0);
    EXPECT_TRUE(lookup.lookupReal(Var(12.0), nullptr, nullptr));
    definition.reset();
    int index = 7;
    // The same input was answered just before, so this shows that a cached answer does not outlive
    // the definition; the 7 must also become -1.
    EXPECT_FALSE(lookup.lookupReal(Var(12.0), &index, nullptr));
    EXPECT_EQ(index, -1);
    // An input not asked before takes the path without a cached answer and fails as well.
    EXPECT_FALSE(lookup.lookupReal(Var(30.0), nullptr, nullptr));

    AxisLookup none(nullptr, 0);
    EXPECT_FALSE(none.lookupReal(Var(1.0), nullptr, nullptr));
}
