// The round gauge's window-free arithmetic: the dial's measures for bitmap
// sizes and centring flags, the tick scale, label decimals, value texts,
// the effective range, value angles and the label box's edge point.
#include "app/base/instruments/TachoMetrics.h"

#include "app/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

using vorncom::Var;

TachoSource rangeOf(double minimum, double maximum, double multiplier = 1.0) {
    TachoSource source;
    source.range = TachoRange{Var(minimum), Var(maximum)};
    source.multiplier = multiplier;
    return source;
}

// The box side starts from the smaller bitmap dimension, here 250 of 400 x 250, and each axis then
// applies its own scale. A centred axis gets half the spare length as offset: (400 - 250) / 2 =
// 75, and the centre lies half a box further, at 75 + 125 = 200.
TEST(TachoMetrics, MeasuresFollowTheBitmapTheScalesAndTheCentringFlags) {
    // The columns are bitmap size, centring flags and scales as input, then the expected box,
    // offsets, centre and radius. The offsets are doubles although the box is whole pixels,
    // because half a spare pixel must survive.
    struct Case {
        int w, h;
        bool centreX, centreY;
        double scaleX, scaleY;
        int width, height;
        double offsetX, offsetY, cx, cy, radius;
    };
    // With a flag off, the offset on that axis is 0 and the dial sits at the left or top edge. In
    // the last row 201 * 0.5 = 100.5 is cut to a width of 100, but the offset keeps the fraction:
    // (201 - 100) / 2 = 50.5, so the centre is 100.5 and the radius 50.
    const Case cases[] = {
        {400, 250, true, true, 1, 1, 250, 250, 75, 0, 200, 125, 125},
        {400, 250, false, true, 1, 1, 250, 250, 0, 0, 125, 125, 125},
        {250, 400, true, true, 1, 1, 250, 250, 0, 75, 125, 200, 125},
        {250, 400, true, false, 1, 1, 250, 250, 0, 0, 125, 125, 125},
        // Unequal scales: the box is an ellipse, the radius its smaller half.
        {200, 200, true, true, 1, 0.5, 200, 100, 0, 50, 100, 100, 50},
        {201, 201, true, true, 0.5, 1, 100, 201, 50.5, 0, 100.5, 100.5, 50},
    };
    for (const Case& c : cases) {
        TachoStyle style;
        style.centerXView = c.centreX;
        style.centerYView = c.centreY;
        style.scaleX = c.scaleX;
        style.scaleY = c.scaleY;
        const TachoMetrics m = computeTachoMetrics(style, rangeOf(0, 100), c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " flags " << c.centreX << c.centreY);
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
        EXPECT_DOUBLE_EQ(m.offsetX, c.offsetX);
        EXPECT_DOUBLE_EQ(m.offsetY, c.offsetY);
        EXPECT_DOUBLE_EQ(m.centerX, c.cx);
        EXPECT_DOUBLE_EQ(m.centerY, c.cy);
        EXPECT_DOUBLE_EQ(m.radius, c.radius);
        // The tick and label radii are fixed fractions of the dial radius, so they follow the
        // smaller half of an ellipse too. A radius of 125 gives ticks from 118.75 inwards to
        // 106.25 or 112.5, with labels at 109.375.
        EXPECT_DOUBLE_EQ(m.tickOuterRadius, 0.95 * c.radius);
        EXPECT_DOUBLE_EQ(m.majorTickInnerRadius, 0.85 * c.radius);
        EXPECT_DOUBLE_EQ(m.minorTickInnerRadius, 0.9 * c.radius);
        EXPECT_DOUBLE_EQ(m.labelRadius, 0.875 * c.radius);
    }
    const TachoMetrics m = computeTachoMetrics(TachoStyle(), rangeOf(0, 100), 300, 300);
    // The end angle is kept as 405 degrees, not wrapped to 45, so that end minus start gives the
    // sweep of 270 directly and angles grow steadily along the scale.
    EXPECT_DOUBLE_EQ(m.startAngle, 135 * M_PI / 180);
    EXPECT_DOUBLE_EQ(m.endAngle, 405 * M_PI / 180);
    EXPECT_DOUBLE_EQ(m.sweep, 270 * M_PI / 180);
    EXPECT_EQ(m.minimum, 0);
    EXPECT_EQ(m.maximum, 100);
}

// Two counts are checked: the major divisions drawn on the dial and the ticks of the value scale.
// They differ only in the automatic case, where 0..7 takes eight whole steps while the dial keeps
// its 11 divisions.
TEST(TachoMetrics, TickCountsAndAutomaticSteps) {
    struct Case {
        int majorTicks;
        double minimum, maximum, multiplier;
        int majorCount, scaleCount;
        double step, first, last;
    };
    // With a given count the step is the span over the count less one: 100 / 5 = 20 and 5 / 10 =
    // 0.5. For 12345 the end is rounded to 12300 first, and 12300 / 2 gives 6150. A single tick
    // leaves no interval to divide by, so that row pins the step separately and keeps both ends.
    const Case cases[] = {
        // 0 asks for an automatic step over 11 major divisions.
        {0, 0, 7000, 0.001, 11, 8, 1, 0, 7},
        {6, 0, 100, 1, 6, 6, 20, 0, 100},
        {11, 0, 5, 1, 11, 11, 0.5, 0, 5},
        // First and last rounded to three significant digits.
        {3, 0, 12345, 1, 3, 3, 6150, 0, 12300},
        {1, -50, 150, 1, 1, 1, 500, -50, 150},
    };
    for (const Case& c : cases) {
        TachoStyle style;
        style.majorTicks = c.majorTicks;
        const TachoMetrics m = computeTachoMetrics(style, rangeOf(c.minimum, c.maximum, c.multiplier), 300, 300);
        SCOPED_TRACE(testing::Message() << "major_ticks " << c.majorTicks << " over " << c.minimum << ".."
                                        << c.maximum);
        EXPECT_EQ(m.majorTickCount, c.majorCount);
        // The angle step divides the sweep by the count itself, unlike the value step: six ticks
        // are 270 / 6 = 45 degrees apart, while their values step by 100 / 5.
        EXPECT_DOUBLE_EQ(m.majorAngleStep, m.sweep / c.majorCount);
        EXPECT_EQ(m.scale.count, c.scaleCount);
        EXPECT_DOUBLE_EQ(m.scale.step, c.step);
        EXPECT_DOUBLE_EQ(m.scale.first, c.first);
        EXPECT_DOUBLE_EQ(m.scale.last, c.last);
    }
}

// A setting of zero or more is used as it stands. A negative one asks for the decimals the tick
// step needs, up to what the object shows, and stays negative when there is no object.
TEST(TachoMetrics, LabelDecimalsComeFromTheSettingOrTheObjectAndTheTickStep) {
    tables_test::ItemGridWorld w;
    w.coolant->setFormatText(String("#.000"));
    // The row with steps of 0.001 relies on this limit of three, so a changed fixture stops the
    // test here instead of failing later with a puzzling count.
    ASSERT_EQ(w.coolant->decimalPlaces(&w.ecu), 3) << "the fixture's object shows three decimals";
    struct Case {
        int setting;
        bool object;
        double minimum, maximum;
        int majorTicks;
        int expected;
    };
    const Case cases[] = {
        {-1, true, 0, 5, 11, 1},   // steps of 0.5
        {-1, true, 0, 1, 5, 2},    // steps of 0.25
        {-1, true, 0, 0.01, 11, 3},  // 0.001 steps, limited to the object's 3
        {-1, true, 0, 100, 11, 0}, // whole steps
        {2, true, 0, 5, 11, 2},    // the setting wins
        {-1, false, 0, 5, 11, -1}, // no object keeps the negative setting
        {0, false, 0, 5, 11, 0},
    };
    for (const Case& c : cases) {
        TachoStyle style;
        style.tickDecimalPlaces = c.setting;
        style.majorTicks = c.majorTicks;
        TachoSource source = rangeOf(c.minimum, c.maximum);
        // Object and calibration are set as a pair, because the object's decimals are looked up
        // for a given calibration.
        if (c.object) {
            source.object = w.coolant;
            source.calibration = &w.ecu;
        }
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.object << " " << c.maximum);
        EXPECT_EQ(computeTachoMetrics(style, source, 200, 200).labelDecimals, c.expected);
    }
}

// Infinities and NaN are turned into text before any decimals apply, for float and double values
// alike, and an empty Var reads as NaN. A negative count shows the digits the value needs, so
// 2.125 stays whole and 3.0 loses its point. Integer values ignore the count: -42 with 3 decimals
// is still -42.
TEST(TachoMetrics, ValueTexts) {
    tables_test::ItemGridWorld w;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Var value;
        int decimals;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {Var(inf), -1, L"\u221E"},
        {Var(-inf), 2, L"-\u221E"},
        {Var(std::nan("")), -1, L"NaN"},
        {Var(), -1, L"NaN"},
        {Var(float(inf)), -1, L"\u221E"},
        {Var(2.5), 2, L"2.50"},
        {Var(2.5), 0, L"2"},
        {Var(2.125), -1, L"2.125"},
        {Var(3.0), -1, L"3"},
        {Var(int32_t(-42)), 3, L"-42"},
        {Var(uint16_t(6500)), -1, L"6500"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatValueText(c.value, c.decimals), String(c.expected));
    // RPM has whole values: a floating value shows as its integer.
    ASSERT_FALSE(w.rpm->isFloatingPoint(&w.ecu));
    // The fraction is cut towards zero, not rounded: 1234.9 gives 1234 and -7.5 gives -7. The
    // object's whole values also override the two decimals asked for.
    EXPECT_EQ(formatValueText(Var(1234.9), 2, w.rpm, &w.ecu), String("1234"));
    EXPECT_EQ(formatValueText(Var(-7.5), -1, w.rpm, &w.ecu), String("-7"));
}

TEST(TachoMetrics, EffectiveRangeAndAngles) {
    // An empty Var stands for a bound that was not set, which differs from a bound set to zero.
    const Var none;
    struct Case {
        Var lo, hi;
        bool source;
        double expectedLo, expectedHi;
    };
    // Each unset bound is replaced on its own, so 10 with no maximum becomes 10..140. Without a
    // source there is nothing to take over, and the unset maximum reads as 0.
    const Case cases[] = {
        {Var(10.0), Var(90.0), true, 10, 90},
        {Var(0.0), Var(0.0), true, -40, 140},  // both zero: the object's range
        {none, Var(90.0), true, -40, 90},
        {Var(10.0), none, true, 10, 140},
        {none, none, true, -40, 140},
        {Var(10.0), none, false, 10, 0},
    };
    for (const Case& c : cases) {
        const TachoRange r = effectiveTachoRange(c.lo, c.hi, c.source, Var(-40.0), Var(140.0));
        EXPECT_EQ(tachoVarToDouble(r.minimum), c.expectedLo);
        EXPECT_EQ(tachoVarToDouble(r.maximum), c.expectedHi);
    }
    const TachoStyle style;
    const double start = 135 * M_PI / 180;
    // The angle is the start plus the value's share of the sweep: 50 of 0..100 gives 135 + 0.5 *
    // 270 = 270 degrees. Values outside the range stop at the nearer end, so 1e9 gives 405 and -5
    // gives 135.
    EXPECT_DOUBLE_EQ(tachoValueAngle(style, 0, 0, 100), start);
    EXPECT_DOUBLE_EQ(tachoValueAngle(style, 50, 0, 100), 270 * M_PI / 180);
    EXPECT_DOUBLE_EQ(tachoValueAngle(style, 100, 0, 100), 405 * M_PI / 180);
    EXPECT_DOUBLE_EQ(tachoValueAngle(style, 1e9, 0, 100), 405 * M_PI / 180);
    EXPECT_DOUBLE_EQ(tachoValueAngle(style, -5, 0, 100), start);
    // No usable span: the needle rests at the start, never at a NaN angle.
    for (const auto& [lo, hi] : {std::pair{5.0, 5.0}, std::pair{0.0, std::numeric_limits<double>::infinity()},
                                 std::pair{std::nan(""), 1.0}})
        EXPECT_DOUBLE_EQ(tachoValueAngle(style, 3, lo, hi), start);
    EXPECT_DOUBLE_EQ(tachoValueAngle(style, std::nan(""), 0, 100), start);
    // The payload carries a float's bits, so it must be read as a float and then widened. The
    // exact comparison therefore uses a widened float literal; M_PI would differ in the later
    // digits.
    EXPECT_EQ(tachoVarToDouble(Var::fromPayload(vorncom::kTypeFloat, 0x40490FDB)), double(3.14159274f));
}

// The direction starts at the box centre (20, 10) and need not have unit length, while the
// resulting point is measured from the box's own corner, so straight along +x gives (40, 10).
TEST(TachoMetrics, TheLabelBoxPointLiesOnItsEdgeWithCutCorners) {
    struct Case {
        double dx, dy, x, y;
    };
    // A 40 x 20 box.
    const Case cases[] = {
        {0, 1, 20, 20}, {0, -1, 20, 0}, {1, 0, 40, 10}, {-1, 0, 0, 10},
        // Through a corner: onto the 45-degree cut.
        {2, 1, 37.5, 17.5},
        // Steep: the horizontal edge, away from the corners.
        {0.2, 1, 22, 20},
    };
    // The ray (0.2, 1) reaches the edge y = 20 after ten units, at x = 20 + 0.2 * 10 = 22. The ray
    // (2, 1) would hit the corner (40, 20) and is set back by 2.5 on both axes.
    for (const Case& c : cases) {
        const TachoPoint p = tachoLabelBoxPoint(40, 20, c.dx, c.dy);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.dx << "," << c.dy;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.dx << "," << c.dy;
    }
}

TEST(TachoStyle, FortyEightKeysInSlotOrderWithTheirDefaults) {
    const auto& fields = tachoStyleFields();
    // The size is asserted first because the lines below index up to slot 47.
    ASSERT_EQ(fields.size(), 48u);
    // These samples from the start, middle and end pin the order: a key inserted or removed
    // between them shifts the later slots.
    EXPECT_STREQ(fields[0].key, "center_x_view");
    EXPECT_STREQ(fields[14].key, "major_ticks");
    EXPECT_STREQ(fields[35].key, "background_colour");
    EXPECT_STREQ(fields[47].key, "bezel_inner_gradient");
    TachoStyle changed;
    // Each value differs from its default, so the same fields can prove both that the copy took
    // them over and that the reset put them back.
    changed.fontSize = 30;
    changed.showValue = false;
    changed.majorTicks = 4;
    changed.valueColour.setColour(ColourRgba{1, 2, 3, 255});
    TachoStyle copy(changed);
    EXPECT_EQ(copy.fontSize, 30);
    EXPECT_FALSE(copy.showValue);
    EXPECT_EQ(copy.majorTicks, 4);
    EXPECT_EQ(copy.valueColour.value(), (ColourRgba{1, 2, 3, 255}));
    copy.reset();
    EXPECT_EQ(copy.fontSize, 18);
    EXPECT_TRUE(copy.showValue);
    EXPECT_EQ(copy.majorTicks, 11);
    EXPECT_EQ(copy.valueDecimalPlaces, -1);
    EXPECT_EQ(copy.valueOpacity, 0.8);
    EXPECT_NE(findTachoStyleField(String("gloss_opacity")), nullptr);
    // The range is no style key; it reaches the metrics through the source.
    EXPECT_EQ(findTachoStyleField(String("minimum")), nullptr);
}

}  // namespace
}  // namespace vorn
