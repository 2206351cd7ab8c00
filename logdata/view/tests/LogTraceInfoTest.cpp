/*
 * Checks how one trace's settings become a value range, layer colours, saved text and pixel
 * positions. The range and colour tests fill a ChannelsModel, let updateRange or
 * resolveGlobalColour copy the outcome into the config, and then read the config. Those calls have
 * to be repeated after a model change, because the colour getters are given no model and see only
 * what was last resolved. The archive tests pass a config through XML text in memory, and
 * valueToPixel is tested on plain numbers.
 */
#include "logdata/view/LogTraceInfo.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace yev {
namespace {

// The two colours differ in red, green and blue, so a packed comparison shows which source won.
const vorn::ColourRgba kUser{10, 200, 30, 255};
const vorn::ColourRgba kGlobal{250, 5, 6, 255};

// Stores the bounds exactly as given, even with low above high, so that a reversed pair reaches
// updateRange unordered.
void setLimits(ChannelsModel& model, const vorn::String& name, double low, double high) {
    ChannelSettings& s = model.settings(name);
    s.limitMinimum = BoundSetting{true, low, 0};
    s.limitMaximum = BoundSetting{true, high, 0};
}

TEST(LogTraceInfoTest, RangeComesFromChannelOrUserBoundsAsTyped) {
    struct Case {
        bool autoMinMax;
        double channelLow, channelHigh;
        double userLow, userHigh;
        double wantLow, wantHigh;
    };
    // In each row the source that should lose holds other numbers than the expected range, so
    // reading the wrong one fails. In the third row channel limits -2 and 8 are ignored and the
    // user's 10 and 5 come out still reversed.
    const Case cases[] = {
        {true, -2, 8, 0, 1, -2, 8},
        {true, 8, -2, 0, 1, -2, 8},    // a reversed channel range is ordered
        {false, -2, 8, 10, 5, 10, 5},  // the user's bounds are never reordered
        {false, -2, 8, 3, 4, 3, 4},
    };
    for (const Case& c : cases) {
        ChannelsModel model;
        setLimits(model, vorn::String(L"RPM"), c.channelLow, c.channelHigh);
        LogTraceInfoConfig config;
        config.channel = vorn::String(L"RPM");
        config.autoMinMax = c.autoMinMax;
        config.userMinimum = c.userLow;
        config.userMaximum = c.userHigh;
        config.updateRange(&model);
        EXPECT_EQ(config.minimum, c.wantLow) << c.autoMinMax << " " << c.channelLow;
        EXPECT_EQ(config.maximum, c.wantHigh) << c.autoMinMax << " " << c.channelLow;
        // The channel's own pair is ordered in every row, also when the user's bounds supply the
        // range.
        EXPECT_LE(config.channelMinimum, config.channelMaximum);
    }
}

TEST(LogTraceInfoTest, UnknownChannelGetsARecordAndKeepsItsLastRange) {
    // The model starts empty, so the record found at the end was added by updateRange. With no
    // limits to read, the range stays 0 to 1.
    ChannelsModel model;
    LogTraceInfoConfig config;
    config.channel = vorn::String(L"New");
    config.updateRange(&model);
    EXPECT_EQ(config.minimum, 0.0);
    EXPECT_EQ(config.maximum, 1.0);
    EXPECT_EQ(model.table().all().count(vorn::String(L"New")), 1u);
}

TEST(LogTraceInfoTest, LayerColoursFollowGlobalThenOverrideThenPalette) {
    Palette palette;
    Layers layers;
    // Layer 1 shades the trace's own colour.
    layers.setColourMode(1, LayerColourMode::MainLayer);
    const uint32_t user = vorn::packRgba(kUser);
    const uint32_t global = vorn::packRgba(kGlobal);

    LogTraceInfoConfig config;
    config.channel = vorn::String(L"Speed");
    // The user colour is set while colourOverride is still off, so the palette checks below also
    // show that a stored colour has no effect by itself.
    config.userColour.setColour(kUser);

    // No fixed colour: the palette, through the layer styles when there are.
    EXPECT_EQ(config.layerColour(palette, nullptr, 2, 0), palette.colourValue(2, 0));
    EXPECT_EQ(config.layerColour(palette, nullptr, 2, 1), palette.colourValue(2, 1));
    EXPECT_EQ(config.layerColour(palette, &layers, 2, 1), layers.style(1).colourFor(2, 1, palette));
    EXPECT_EQ(packedColour(config.mainColour(palette, nullptr, 2)), palette.colourValue(2, 0));

    config.colourOverride = true;
    EXPECT_EQ(config.layerColour(palette, &layers, 2, 0), user);
    // Layer 0 shows the fixed colour unchanged, while layer 1 passes it through its style and must
    // differ.
    EXPECT_EQ(config.layerColour(palette, &layers, 2, 1), layers.style(1).adjust(user));
    EXPECT_NE(config.layerColour(palette, &layers, 2, 1), user);
    // Without layer styles nothing can shade the fixed colour, so layer 1 falls back to the
    // palette even with the override on.
    EXPECT_EQ(config.layerColour(palette, nullptr, 2, 1), palette.colourValue(2, 1));
    EXPECT_EQ(packedColour(config.mainColour(palette, &layers, 2)), user);

    // "Global Colour on all channels" wins over the override.
    ChannelsModel model;
    model.settings(config.channel).colour.setColour(kGlobal);
    model.setGlobalColourOnAll(true);
    config.resolveGlobalColour(model);
    EXPECT_TRUE(config.globalColourApplies);
    EXPECT_EQ(config.layerColour(palette, &layers, 2, 0), global);
    EXPECT_EQ(packedColour(config.mainColour(palette, &layers, 2)), global);

    model.setGlobalColourOnAll(false);
    config.resolveGlobalColour(model);
    EXPECT_FALSE(config.globalColourApplies);
    EXPECT_EQ(config.layerColour(palette, &layers, 2, 0), user);
    // The channel's own switch is enough when the switch for all channels is off.
    model.setUseGlobalColour(config.channel, true);
    config.resolveGlobalColour(model);
    EXPECT_TRUE(config.globalColourApplies);
}

vorn::String save(LogTraceInfoConfig& config) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        // The inner scope ends the element before toString runs, so the text holds a complete
        // trace element.
        vorn::ArchiveElement e(out, L"trace");
        config.serializeTrace(out);
    }
    vorn::String text;
    out.toString(text, false);
    return text;
}

// Starts from a default config, so a key that is absent or rejected shows up as its default value.
LogTraceInfoConfig load(const vorn::String& text) {
    LogTraceInfoConfig config;
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    vorn::ArchiveElement e(in, L"trace");
    // An ASSERT cannot be used in a function that returns a value, so a failed entry is reported
    // here and the untouched defaults are returned.
    EXPECT_TRUE(e.entered());
    if (e) config.serializeTrace(in);
    return config;
}

TEST(LogTraceInfoTest, TraceKeysRoundTripAndLeaveResolvedFieldsOut) {
    LogTraceInfoConfig config;
    config.kind = 0;
    config.channel = vorn::String(L"Oil Temp");
    config.minimum = -40;
    config.maximum = 150.5;
    config.drawAlarms = false;
    config.drawAlarmBounds = false;
    config.autoMinMax = false;
    config.userMinimum = 10;
    config.userMaximum = 5;
    config.percentMul = 50;
    config.percentOffset = 25;
    config.colourOverride = true;
    config.userColour.setColour(kUser);
    config.drawAxis = false;
    config.drawHLines = false;
    config.axisColumn = 2;
    // This field, globalColourApplies and verticalZoom get values unlike their defaults, so the
    // checks at the end would notice if they were saved.
    config.channelMinimum = 7;
    config.globalColourApplies = true;
    config.verticalZoom = 3;

    const vorn::String text = save(config);
    // The leading bracket makes the match start at the tag name, so user_minimum cannot pass for
    // minimum.
    for (const wchar_t* k : {L"channel", L"minimum", L"maximum", L"draw_alarms", L"draw_alarm_bounds", L"auto_minmax",
                             L"user_minimum", L"user_maximum", L"percent_mul", L"percent_offset", L"colour_override",
                             L"user_colour", L"draw_axis", L"draw_hlines", L"axis_column"})
        EXPECT_NE(text.find(vorn::String(L"<") + k), vorn::String::npos) << k;
    EXPECT_EQ(text.find(vorn::String(L"vzoom")), vorn::String::npos);

    const LogTraceInfoConfig back = load(text);
    EXPECT_EQ(back.channel, config.channel);
    EXPECT_EQ(back.minimum, -40);
    EXPECT_EQ(back.maximum, 150.5);
    EXPECT_FALSE(back.drawAlarms);
    EXPECT_FALSE(back.drawAlarmBounds);
    EXPECT_FALSE(back.autoMinMax);
    EXPECT_EQ(back.userMinimum, 10);
    EXPECT_EQ(back.userMaximum, 5);
    EXPECT_EQ(back.percentMul, 50);
    EXPECT_EQ(back.percentOffset, 25);
    EXPECT_TRUE(back.colourOverride);
    EXPECT_EQ(vorn::packRgba(back.userColour.value()), vorn::packRgba(kUser));
    EXPECT_FALSE(back.drawAxis);
    EXPECT_FALSE(back.drawHLines);
    EXPECT_EQ(back.axisColumn, 2);
    // Not written: they stay at their defaults.
    EXPECT_EQ(back.channelMinimum, 0.0);
    EXPECT_FALSE(back.globalColourApplies);
    EXPECT_EQ(back.verticalZoom, 1.0);
}

TEST(LogTraceInfoTest, DamagedOrMissingKeysKeepTheirDefaults) {
    const LogTraceInfoConfig defaults;
    const LogTraceInfoConfig back = load(vorn::String(
        L"<trace><channel>Boost</channel><percent_mul>abc</percent_mul><axis_column>-7</axis_column>"
        L"<user_maximum>nan</user_maximum><unknown_key>3</unknown_key><user_minimum>2.5</user_minimum>"
        L"<user_colour><value>no such colour</value></user_colour></trace>"));
    EXPECT_EQ(back.channel, vorn::String(L"Boost"));
    // This key follows the damaged and unknown ones in the text, so reading it shows that they do
    // not stop the load.
    EXPECT_EQ(back.userMinimum, 2.5);
    EXPECT_EQ(back.percentMul, defaults.percentMul);
    // An out-of-range number is limited, not dropped: -7 becomes -1.
    EXPECT_EQ(back.axisColumn, -1);
    EXPECT_EQ(back.userMaximum, defaults.userMaximum);
    EXPECT_EQ(back.drawAlarms, defaults.drawAlarms);
    EXPECT_EQ(back.autoMinMax, defaults.autoMinMax);
    EXPECT_FALSE(back.userColour.isSet());
}

TEST(LogTraceInfoTest, ValueToPixelMapsAndNeverDividesByZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value, low, high, height, want;
    };
    // Pixels count down from the top, so low maps to height and high to 0. Values outside the
    // range are not clamped: 20 in 0 to 10 at height 100 gives 100 - 2 * 100 = -100. With equal
    // bounds there is no span to divide by: a value above them gives 0, any other gives height.
    const Case cases[] = {
        {0, 0, 10, 100, 100}, {10, 0, 10, 100, 0},   {5, 0, 10, 100, 50},
        {20, 0, 10, 100, -100}, {5, 10, 0, 100, 50}, {0, 10, 0, 100, 0},  // a reversed range turns the trace over
        {3, 3, 3, 100, 100}, {4, 3, 3, 100, 0},      {2, 3, 3, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueToPixel(c.value, c.low, c.high, c.height), c.want) << c.value << " " << c.low << " " << c.high;
    // A missing value stays NaN instead of turning into a drawable position, while an infinite
    // bound must still give a finite pixel.
    EXPECT_TRUE(std::isnan(valueToPixel(nan, 0, 10, 100)));
    EXPECT_TRUE(std::isfinite(valueToPixel(1, 0, std::numeric_limits<double>::infinity(), 100)));
}

}  // namespace
}  // namespace yev
