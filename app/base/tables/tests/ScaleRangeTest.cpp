/*
 * Checks how a display range turns three pairs of numbers, the full limits, the defined range and
 * the data's own values, into the range a scale shows. The mode decides which pair is used, and it
 * is looked up in the range itself, then in the user preference, then in a fallback. Most tests
 * build a range by hand and ask it directly. The last one lets a table's model fill its range and
 * reads the outcome through scaleLimits, which depends on the application-wide settings, so it has
 * to put the preference back.
 */
#include "app/base/tables/ScaleMode.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/tables/tests/TablesFixture.h"
#include "framework/core/SettingEnums.h"

#include <gtest/gtest.h>

using tables_test::TablesWorld;

namespace {

// The three pairs have the same type, so their order matters: full limits, defined range, data. No
// mode is set here; that is left to the caller.
DisplayRange rangeOf(RangePair full, RangePair fixed, RangePair data) {
    DisplayRange range;
    range.setLimits(full.lower, full.upper);
    range.setDefined(fixed.lower, fixed.upper);
    range.setValues(data.lower, data.upper);
    return range;
}

}  // namespace

TEST(ScaleRange, PreferredAndFixedKeepToTheDefinedRangeInsideTheFullOne) {
    struct Case {
        int mode;
        RangePair fixed, data, shown;
    } const cases[] = {
        {kRangePreferred, {10, 90}, {20, 95}, {10, 95}},  // data beyond the top: that side follows the data
        {kRangePreferred, {10, 90}, {20, 80}, {10, 90}},  // all inside: as Fixed
        {kRangePreferred, {10, 90}, {5, 80}, {5, 90}},
        {kRangeFixed, {10, 90}, {20, 80}, {10, 90}},
        {kRangeFixed, {-10, 120}, {20, 80}, {0, 100}},  // a defined range wider than the full one
        {kRangeAuto, {10, 90}, {20, 80}, {20, 80}},
        {kRangeNone, {10, 90}, {20, 80}, {0, 100}},
    };
    // The argument of shown is the user preference. It has no effect on these rows, since a mode
    // set on the range goes first. In the row with the defined range -10 to 120, each end is cut
    // to the limits, giving 0 to 100.
    for (const Case& c : cases) {
        DisplayRange range = rangeOf({0, 100}, c.fixed, c.data);
        range.setMode(c.mode);
        EXPECT_EQ(range.shown(0), c.shown) << rangeModeText(c.mode) << " data " << c.data.lower << " .. "
                                           << c.data.upper;
    }
}

TEST(ScaleRange, WithoutADefinedRangeTheFullRangeStandsForIt) {
    struct Case {
        int mode;
        RangePair data, shown;
    } const cases[] = {
        {kRangePreferred, {20, 80}, {20, 80}},  // the data's own: no defined end pulls them out
        {kRangePreferred, {7, 7}, {7, 7}},
        {kRangePreferred, {-150, 80}, {-150, 80}},
        {kRangeFixed, {20, 80}, {-100, 100}},
    };
    for (const Case& c : cases) {
        // setDefined is deliberately not called, so defined() answers with the limits. Preferred
        // still shows just the data in that case, even -150, which lies below the lower limit of
        // -100. Fixed shows the full range.
        DisplayRange range;
        range.setLimits(-100, 100);
        range.setValues(c.data.lower, c.data.upper);
        range.setMode(c.mode);
        EXPECT_EQ(range.defined(), (RangePair{-100, 100}));
        EXPECT_EQ(range.shown(0), c.shown) << rangeModeText(c.mode) << " data " << c.data.lower << " .. "
                                           << c.data.upper;
    }
}

TEST(ScaleRange, TheModeInForceFallsBackFromTheViewToTheUserToTheRange) {
    DisplayRange range = rangeOf({0, 100}, {10, 90}, {20, 95});
    // This fallback counts only when neither the range nor the argument names a mode. Preferred
    // then combines the defined lower end 10 with the data's upper end 95.
    range.setDefaultMode(kRangePreferred);
    EXPECT_EQ(range.shown(kRangeDefault), (RangePair{10, 95})) << "the range's own fallback";
    EXPECT_EQ(range.shown(kRangeAuto), (RangePair{20, 95})) << "the user preference comes first";
    range.setMode(kRangeNone);
    EXPECT_EQ(range.shown(kRangeAuto), (RangePair{0, 100})) << "the view's own mode comes first";
    // A mode without a rule leaves the limits as they were.
    range.setMode(9);
    EXPECT_EQ(range.shown(kRangeDefault), (RangePair{0, 100}));

    DisplayRange ordered;
    // Ends given the wrong way round are exchanged, so the lower end is never above the upper.
    ordered.setValues(5, 2);
    EXPECT_EQ(ordered.values(), (RangePair{2, 5}));
}

TEST(ScaleRange, WideningTheDataRangeStaysInsideTheFullRange) {
    TablesWorld world;
    struct Case {
        RangePair data;
        const vorncom::MetaObject* object;
        RangePair widened;
    } const cases[] = {
        {{40, 60}, nullptr, {38, 62}},
        {{0, 100}, nullptr, {0, 100}},
        {{95, 99}, nullptr, {94.6, 99.4}},
        // With an object, also by the real span of raw 0 .. 255 (x 0.1).
        {{40, 60}, world.fuel, {12.5, 87.5}},
        {{10, 60}, world.fuel, {0, 90.5}},
    };
    for (const Case& c : cases) {
        DisplayRange range = rangeOf({0, 100}, {0, 100}, c.data);
        range.widenDataRange(c.object, &world.ecu);
        EXPECT_NEAR(range.values().lower, c.widened.lower, 1e-9) << c.data.lower << " .. " << c.data.upper;
        EXPECT_NEAR(range.values().upper, c.widened.upper, 1e-9) << c.data.lower << " .. " << c.data.upper;
    }
}

TEST(ScaleRange, TheModelFeedsItsRangeAndTheUserPreferenceApplies) {
    TablesWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    fuel->refreshValues();
    fuel->updateDisplayRange();
    // Cells 10.0 .. 29.1, widened by 1.91 each side and then by 25.5.
    const DisplayRange& range = fuel->displayRange();
    EXPECT_DOUBLE_EQ(range.limits().lower, 0.0);
    // The lowest cell, 10.0, minus 1.91 and 25.5 falls below zero and is held at the lower limit.
    EXPECT_NEAR(range.values().lower, 0.0, 1e-9);
    EXPECT_NEAR(range.values().upper, 29.1 + 1.91 + 25.5, 1e-9);

    UserSettings& user = appSettings().user;
    // The preference is shared by the whole process. It is restored straight after the one call
    // that needs it, so other tests do not run with Auto.
    const vorn::RangeMode kept = user.rangeMode;
    user.rangeMode = vorn::RangeModeAuto;
    const RangePair shown = scaleLimits(fuel);
    user.rangeMode = kept;
    EXPECT_NEAR(shown.upper, 29.1 + 1.91 + 25.5, 1e-9);
    // Without a model the result is a default-made pair, not a failure.
    EXPECT_EQ(scaleLimits(nullptr), RangePair{});
    EXPECT_NE(scaleModeHelpText().Find(L"Preferred: Like 'Fixed'"), wxNOT_FOUND);
}
