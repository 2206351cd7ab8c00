/*
 * Checks how channel display settings are rounded, coloured, changed and limited, without any
 * window. The table makes a record the first time a name is asked for, and that first request also
 * takes the next palette colour, so the order of calls matters. Setters return whether anything
 * changed, and the signals are counted against those answers. Limits are gathered in passes:
 * beginLimits() starts afresh, and each mergeLimits() then widens the record of the named channel.
 */
#include "logdata/config/ChannelSettings.h"

#include "logdata/config/Palette.h"

#include <gtest/gtest.h>

using vorn::String;
using namespace yev;

TEST(ChannelSettingsTest, NiceRanges) {
    struct Case {
        double low, high, niceLow, niceHigh;
    };
    // Ranges grow outward to round numbers: -3.7..7.2 becomes -5..10 and -120..-80 becomes
    // -150..-50. A reversed pair such as 37, 12 is put in order first and gives 0..50, while a
    // range without width, 4..4, is left alone.
    for (const Case& c : {Case{-3.7, 7.2, -5, 10}, Case{12, 37, 0, 50}, Case{4, 4, 4, 4}, Case{37, 12, 0, 50},
                          Case{0, 0.37, 0, 0.5}, Case{-120, -80, -150, -50}, Case{0.0012, 0.0017, 0.001, 0.002},
                          Case{101, 199, 100, 200}}) {
        // niceRange() changes its arguments in place, so it works on copies and the failure text
        // can still show the input.
        double lo = c.low, hi = c.high;
        niceRange(lo, hi);
        EXPECT_NEAR(lo, c.niceLow, 1e-12) << c.low << ".." << c.high;
        EXPECT_NEAR(hi, c.niceHigh, 1e-12) << c.low << ".." << c.high;
    }
    // Zero has no size to round and gives 1. Otherwise the size is rounded up and the sign kept,
    // so -30 becomes -50, while 10 is round already and stays.
    EXPECT_DOUBLE_EQ(niceStep(0), 1);
    EXPECT_DOUBLE_EQ(niceStep(-30), -50);
    EXPECT_DOUBLE_EQ(niceStep(1.5), 2);
    EXPECT_DOUBLE_EQ(niceStep(10), 10);
}

TEST(ChannelSettingsTest, NewNamesTakePaletteColoursInFirstUseOrderAndWrap) {
    Palette palette;
    palette.setChannelCount(8);
    // The table is given a pointer to the palette, which is declared first and so outlives it.
    ChannelSettingsTable table(&palette);
    for (int i = 0; i < 8; ++i) {
        const ChannelName name = String(L"ch%0").arg(i);
        EXPECT_EQ(packedColour(table.settings(name).colour), palette.colourValue(uint32_t(i), 0)) << i;
    }
    // All eight colours are taken, so the ninth name starts again at colour 0.
    EXPECT_EQ(packedColour(table.settings(String(L"ninth")).colour), palette.colourValue(0, 0));
    // Asking again finds the record; no colour is used up.
    EXPECT_EQ(packedColour(table.settings(String(L"ch3")).colour), palette.colourValue(3, 0));
    // The tenth name gets colour 1, the one after the ninth's; had the second request for ch3
    // counted as a new name, it would be colour 2.
    EXPECT_EQ(packedColour(table.settings(String(L"tenth")).colour), palette.colourValue(1, 0));

    const ChannelSettings fresh = ChannelSettings();
    EXPECT_EQ(fresh.decimalPlaces, -1);
    EXPECT_EQ(fresh.interpolation, Interpolation::Default);
    EXPECT_TRUE(fresh.zeroOffset);
    EXPECT_EQ(interpolationName(Interpolation::MultiSelect), String(L"MultiSelect"));
    // A value outside the enumeration gives an empty name.
    EXPECT_EQ(interpolationName(Interpolation(7)), String());
}

TEST(ChannelSettingsTest, SettersTellOnlyOfChanges) {
    ChannelSettingsTable table;
    int properties = 0, alarms = 0;
    std::vector<bool> global;
    std::vector<String> interpolations;
    vorn::SignalConnection c1 = table.propertiesChanged.connect([&] { ++properties; });
    vorn::SignalConnection c2 = table.alarmsChanged.connect([&] { ++alarms; });
    vorn::SignalConnection c3 = table.globalColourChanged.connect([&](bool on) { global.push_back(on); });
    vorn::SignalConnection c4 = table.interpolationChanged.connect([&](const ChannelName& n) { interpolations.push_back(n); });
    const ChannelName rpm(L"Engine Speed");

    EXPECT_TRUE(table.setDecimalPlaces(rpm, 2));
    EXPECT_FALSE(table.setDecimalPlaces(rpm, 2));
    EXPECT_TRUE(table.setUseGlobalColour(rpm, true));
    EXPECT_TRUE(table.usesGlobalColour(rpm));
    EXPECT_FALSE(table.usesGlobalColour(String(L"other")));
    EXPECT_TRUE(table.setGlobalColourOnAll(true));
    // The switch for all channels also covers a channel that was not set itself.
    EXPECT_TRUE(table.usesGlobalColour(String(L"other")));
    EXPECT_FALSE(table.setGlobalColourOnAll(true));
    // Three calls changed something: the decimal places, the channel's own colour flag and the
    // switch for all. The repeated calls add nothing, and of the two colour setters just the
    // switch for all sends globalColourChanged.
    EXPECT_EQ(properties, 3);
    EXPECT_EQ(global, (std::vector<bool>{true}));

    const BoundSetting high{true, 7000, 3};
    EXPECT_TRUE(table.setAlarmLimits(rpm, BoundSetting{}, high));
    EXPECT_FALSE(table.setAlarmLimits(rpm, BoundSetting{}, high));
    EXPECT_EQ(alarms, 1);

    EXPECT_TRUE(table.setInterpolation(rpm, Interpolation::Linear));
    EXPECT_FALSE(table.setInterpolation(rpm, Interpolation::Linear));
    EXPECT_EQ(interpolations, (std::vector<String>{rpm}));
    EXPECT_TRUE(table.setZeroOffset(rpm, false));
    EXPECT_FALSE(table.settings(rpm).zeroOffset);
    EXPECT_TRUE(table.setGlobalZeroOffset(false));
    EXPECT_FALSE(table.globalZeroOffset());
}

// Two logs with a channel of the same name: one record, whose limits are
// the union of both channels' view bounds.
TEST(ChannelSettingsTest, LimitsAreTheUnionOfTheViewBounds) {
    ChannelSettingsTable table;
    const ChannelName speed(L"Speed");
    ChannelLimits first;
    first.recordedMinimum = -3.7;
    first.recordedMaximum = 7.2;
    ChannelLimits second;
    second.recordedMinimum = 2;
    second.recordedMaximum = 37;

    table.beginLimits();
    table.mergeLimits(speed, first);
    table.mergeLimits(speed, second);
    const ChannelSettings& s = table.settings(speed);
    // The first log supplies the lower end, -3.7 rounded to -5, and the second the upper end, 37
    // rounded to 50.
    EXPECT_DOUBLE_EQ(s.dataMinimum.value, -5);
    EXPECT_DOUBLE_EQ(s.dataMaximum.value, 50);
    EXPECT_DOUBLE_EQ(s.limitMinimum.value, -5);
    EXPECT_DOUBLE_EQ(s.limitMaximum.value, 50);

    // A fixed lower view bound for a single channel.
    table.setViewRange(speed, BoundSetting{true, 10, 3}, BoundSetting{});
    // A new pass with the second log alone: the fixed 10 replaces the lower limit, while the upper
    // one still comes from the rounded data.
    table.beginLimits();
    table.mergeLimits(speed, second);
    EXPECT_DOUBLE_EQ(table.settings(speed).limitMinimum.value, 10);
    EXPECT_DOUBLE_EQ(table.settings(speed).limitMaximum.value, 50);

    // Each view mode picks its own source.
    ChannelLimits sources;
    // Every minimum differs, so the resulting limit shows which source the mode picked.
    sources.recordedMinimum = 1;
    sources.recordedMaximum = 9;
    sources.sensorMinimum = -100;
    sources.typeMinimum = -1000;
    sources.ownMinimum = -7;
    struct Case {
        int32_t mode;
        double limit;
    };
    // Mode 0 takes the recorded minimum unrounded, 1 the sensor's, 2 the type's and 3 the value in
    // the bound itself. Mode 9 ends up at the channel's own minimum, -7. Each turn needs its own
    // beginLimits(), or the -1000 of mode 2 would remain the lowest value for the modes after it.
    for (const Case& c : {Case{0, 1}, Case{1, -100}, Case{2, -1000}, Case{3, 42}, Case{4, 0}, Case{9, -7}}) {
        table.setViewRange(speed, BoundSetting{true, 42, c.mode}, BoundSetting{});
        table.beginLimits();
        table.mergeLimits(speed, sources);
        EXPECT_DOUBLE_EQ(table.settings(speed).limitMinimum.value, c.limit) << c.mode;
    }
    // With the bound switched off, its value 42 and its mode are both ignored.
    table.setViewRange(speed, BoundSetting{false, 42, 3}, BoundSetting{});
    table.beginLimits();
    table.mergeLimits(speed, sources);
    EXPECT_DOUBLE_EQ(table.settings(speed).limitMinimum.value, 0);  // the rounded data minimum

    table.mergeLimits(String(), sources);  // a channel without a name counts for nothing
    EXPECT_EQ(table.all().count(String()), 0u);
}
