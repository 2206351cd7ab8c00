// The bar gauge's value axis: the scale taken from the channel and kept
// against edits, positions on the scale, and the label size in pixels and
// points.

#include "app/base/instruments/BarAxisSettings.h"

#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/PropertyModel.h"

#include <gtest/gtest.h>

using vorn::String;
using vorncom::Var;

// The scale has two sources, the channel and the user's edits. An edit replaces one end only, and
// a new channel discards the edits and brings both of its own ends.
TEST(BarAxisSettings, TheChannelsLimitsUntilTheUserEditsThemAndUntilAnotherChannel) {
    // RPM spans its two raw bytes, 0 to 65535; Coolant half of that.
    tables_test::ItemGridWorld w;
    int told = 0;
    // The callback counts changes. Nothing has been set yet, so construction itself must not call
    // it, or the count at the end would be 4.
    BarAxisSettings axis([&](BarAxisSettings&) { ++told; });
    EXPECT_EQ(axis.minimum(), 0.0);
    EXPECT_EQ(axis.maximum(), 1.0);
    axis.setObject(w.rpm, &w.ecu);
    EXPECT_EQ(axis.maximum(), 65535.0);
    axis.setMinimum(500.0);
    EXPECT_EQ(axis.minimum(), 500.0);
    EXPECT_EQ(axis.maximum(), 65535.0);
    axis.setObject(w.coolant, &w.ecu);
    // The 500 set for the first channel is gone: it belonged to that channel's scale and would be
    // meaningless on another.
    EXPECT_EQ(axis.minimum(), 0.0);
    EXPECT_EQ(axis.maximum(), 32768.0);
    // One call for each of the two channels and one for the edited minimum. Setting a channel
    // changes both ends but is told once.
    EXPECT_EQ(told, 3);
}

TEST(BarAxisSettings, ADefinedRangeOfTheChannelIsTheScaleAndTheMinimumAndMaximumDefaults) {
    tables_test::ItemGridWorld w;
    w.rpm->setLimits(Var(uint16_t(500)), Var(uint16_t(8000)));
    BarAxisSettings axis;
    axis.setObject(w.rpm, &w.ecu);
    EXPECT_EQ(axis.minimum(), 500.0);
    EXPECT_EQ(axis.maximum(), 8000.0);
    vorn::PropertyModel model;
    axis.defineProperties(model, nullptr);
    for (const char* key : {"minimum", "maximum"}) {
        ASSERT_NE(model.findProperty(String(key)), nullptr) << key;
        // The default follows the channel rather than the fixed 0 and 1, so a scale nobody edited
        // counts as unchanged although it reads 500 to 8000.
        EXPECT_TRUE(model.findProperty(String(key))->isDefault()) << key << ": the channel's range is the default";
    }
}

TEST(BarAxisSettings, PositionsOnTheScale) {
    tables_test::ItemGridWorld w;
    BarAxisSettings axis;
    bool outside = false;
    // Without an object there is no scale to place 0.5 on, even though it lies between the initial
    // 0 and 1.
    EXPECT_EQ(axis.position(Var(0.5), &outside), 0.0);
    EXPECT_TRUE(outside) << "no object";
    axis.setObject(w.rpm, &w.ecu);
    axis.setMinimum(-50.0);
    axis.setMaximum(150.0);
    // The span is 200 wide, so -20 lies at (-20 + 50) / 200 = 0.15. Both ends count as inside;
    // beyond them the position stops at 0 or 1 and only the flag tells that the value was cut.
    const struct {
        double value;
        double position;
        bool outside;
    } cases[] = {{-20.0, 0.15, false}, {-50.0, 0.0, false}, {150.0, 1.0, false},
                 {-60.0, 0.0, true},   {400.0, 1.0, true},  {50.0, 0.5, false}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(axis.position(Var(c.value), &outside), c.position) << c.value;
        EXPECT_EQ(outside, c.outside) << c.value;
    }
    // The span is now 0 and the division above has no answer. Every value then sits at 0 and is
    // not called outside, not even 1000.
    axis.setMaximum(-50.0);
    EXPECT_EQ(axis.position(Var(1000.0), &outside), 0.0) << "minimum equal to maximum";
    EXPECT_FALSE(outside);
}

TEST(BarAxisSettings, LabelSizeInPixelsAndPoints) {
    double dpi = 96;
    // The resolution comes from a callback that reads the local variable, so the test can change
    // it under a living axis.
    BarAxisSettings axis({}, [&] { return dpi; });
    axis.setLabelFontSize(12);
    // A point is 1/72 inch: 12 pixels at 96 dots per inch are 12 * 72 / 96 = 9 points.
    EXPECT_DOUBLE_EQ(axis.labelFontPoints(), 9.0);
    axis.setLabelFontPoints(9);
    EXPECT_DOUBLE_EQ(axis.labelFontSize(), 12.0);
    dpi = 144;
    // The size is kept in pixels and the points are worked out on each call: the same 12 pixels at
    // 144 dots per inch are 6 points.
    EXPECT_DOUBLE_EQ(axis.labelFontPoints(), 6.0) << "the resolution is asked again";

    vorn::PropertyModel model;
    axis.defineProperties(model, nullptr);
    for (const wchar_t* key : {L"minimum", L"maximum", L"ticks_major", L"label_font_size", L"label_font_size_pts"})
        EXPECT_NE(model.findProperty(String(key)), nullptr) << String(key);
    model.findProperty(String(L"ticks_major"))->setValue(String(L"5"));
    EXPECT_EQ(axis.majorTicks(), 5);
}
