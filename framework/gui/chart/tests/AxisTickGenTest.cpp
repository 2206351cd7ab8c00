/*
 * Checks axis tick generation against a metrics with a fixed character size, so steps, positions
 * and label gaps can be worked out by hand. The linear helper sets up a generator from a range, a
 * pixel length and a spacing; collect then walks it with restart() and next() and sorts what comes
 * out. Many tests also read the generator's fields directly, or overwrite them to reach a state
 * that setup would not choose. One test measures a real screen font and compares counts of
 * measurings, and the last two check computeScaleStep, which needs no generator.
 */
#include "framework/gui/chart/AxisTickGen.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <wx/dcscreen.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorn::gui::wx {
namespace {

// Every character is 6 x 10 pixels; counts the batches.
class FakeMetrics : public AxisTickGenMetrics {
public:
    void begin() override { ++begins; }
    void end() override { ++ends; }
    wxSize textExtent(const String& text) override { return wxSize(int(text.length()) * charWidth, 10); }
    // Tests widen this to make labels collide: at 12 a six-character label takes 72 pixels instead
    // of 36.
    int charWidth = 6;
    int begins = 0;
    int ends = 0;
};

// The labels do not run parallel to the majors: a label is added just for ticks that next()
// reports as labelled, so the two vectors can differ in length.
struct Ticks {
    std::vector<double> majors;
    std::vector<double> minors;
    std::vector<String> labels;
};

// The walk starts with restart(), so a generator can be collected more than once. next() has
// already moved index past the tick it reports, which is why the current tick is index - 1.
Ticks collect(AxisTickGen& gen) {
    Ticks out;
    gen.restart();
    bool minor, labelled;
    int position;
    while (gen.next(minor, labelled, position)) {
        const int i = gen.index - 1;
        // A tick beyond the end of the range is dropped. The 1e-9 keeps a last tick whose computed
        // value lands just above max through rounding.
        if (gen.valueOf(i) > gen.max + 1e-9) continue;
        (minor ? out.minors : out.majors).push_back(gen.valueOf(i));
        if (labelled) {
            String text;
            gen.currentLabel(text);
            out.labels.push_back(text);
        }
    }
    return out;
}

// The spacings and fixedDecimals are assigned before setup, which derives the ticks from them.
// Both spacings get the same value, so a time axis and a plain one differ through the time flag
// alone. The axis is horizontal and not logarithmic.
AxisTickGen linear(double min, double max, unsigned length, int spacing, bool time = false, bool fixed = false) {
    AxisTickGen gen;
    gen.minSpacing = spacing;
    gen.minSpacingTime = spacing;
    gen.fixedDecimals = fixed;
    gen.setup(length, std::make_shared<FakeMetrics>(), time, true, false, min, max);
    return gen;
}

TEST(AxisTickGen, NiceStepsTable) {
    // A step is rounded up to 1, 2, 5 or 10 times a power of ten, and the subdivisions follow the
    // leading digit: 0.03 becomes 0.05 with 5 parts, 1250 becomes 2000 with 2. The sign is kept,
    // and 0 gives 1 instead of failing in a logarithm.
    struct Case {
        double in;
        double step;
        int subdivisions;
    } cases[] = {{1, 1, 1}, {1.5, 2, 2}, {3, 5, 5}, {7, 10, 10}, {0.03, 0.05, 5}, {-1.25, -2, 2}, {0, 1, 1},
                 {1250, 2000, 2}};
    for (const auto& c : cases) {
        int sub = 0;
        EXPECT_DOUBLE_EQ(AxisTickGen::niceDecimalStep(c.in, sub), c.step) << c.in;
        EXPECT_EQ(sub, c.subdivisions) << c.in;
    }
}

TEST(AxisTickGen, DecimalStepsSubdivisionsAndAlignment) {
    // 400 pixels, spacing 48: 8 intervals, raw 1.25 becomes 2 with 2 parts.
    AxisTickGen gen = linear(0, 10, 400, 48);
    EXPECT_DOUBLE_EQ(gen.majorStep, 2);
    EXPECT_EQ(gen.subdivisions, 2);
    EXPECT_DOUBLE_EQ(gen.step, 1);
    Ticks t = collect(gen);
    EXPECT_EQ(t.majors, (std::vector<double>{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(t.minors, (std::vector<double>{1, 3, 5, 7, 9}));
    // Value 5 on 0 to 10 over 400 pixels lies at 5 / 10 x 400 = 200.
    EXPECT_EQ(gen.positionOf(5), 200);

    // -7 ... 13 with a major step of 5 and minor step 1: tick 0 at -7.
    AxisTickGen shifted = linear(-7, 13, 400, 100);
    ASSERT_DOUBLE_EQ(shifted.majorStep, 5);
    EXPECT_DOUBLE_EQ(shifted.valueOf(0), -7);
    EXPECT_EQ(shifted.firstMajor, 2);
    Ticks s = collect(shifted);
    EXPECT_EQ(s.majors, (std::vector<double>{-5, 0, 5, 10}));
    EXPECT_EQ(shifted.zeroPosition(), 140);
}

TEST(AxisTickGen, TimeStepsAndTexts) {
    AxisTickGen gen = linear(0, 5000, 400, 60, true);
    // 6 intervals: raw 833 -> 9 x 10^2 (a > 6) with 3 parts.
    EXPECT_DOUBLE_EQ(gen.majorStep, 900);
    EXPECT_EQ(gen.subdivisions, 3);
    String text;
    // Minutes are padded to two digits once there is an hour part: 3725 is 1 h, 2 min and 5 s, so
    // "1h02:05", while 75 stays "1:15". Seconds have two digits in all rows.
    struct Case {
        double v;
        const char* text;
    } cases[] = {{75, "1:15"}, {5, "0:05"}, {3725, "1h02:05"}, {5000, "1h23:20"}, {600, "10:00"}, {0, "0:00"}};
    for (const auto& c : cases) {
        gen.formatValue(c.v, text);
        EXPECT_EQ(text, String(c.text)) << c.v;
    }
    int sub = 0;
    AxisTickGen big = linear(0, 5000, 400, 60, true);
    EXPECT_DOUBLE_EQ(big.niceTimeStep(1200, sub), 1500);
    EXPECT_EQ(sub, 1);
    // 4000 goes up to 6000 in 6 parts of 1000, while 1200 above goes to 1500 undivided.
    EXPECT_DOUBLE_EQ(big.niceTimeStep(4000, sub), 6000);
    EXPECT_EQ(sub, 6);
    // Short ranges use decimal steps.
    AxisTickGen small = linear(0, 100, 400, 60, true);
    // 100 over 6 intervals is 16.7, which the decimal rule raises to 20.
    EXPECT_DOUBLE_EQ(small.majorStep, 20);
}

TEST(AxisTickGen, FixedDecimalsLeaveLongerLabelsEmpty) {
    // Majors 0.25, 0.5, 0.75, 1: decimals 1, so 0.25 and 0.75 have no label.
    AxisTickGen gen = linear(0.25, 1, 400, 100, false, true);
    // The tick fields are set by hand to get quarters, then chooseDecimals() runs again, because
    // the value from setup belongs to the ticks that setup made.
    gen.first = 0.25;
    gen.step = 0.25;
    gen.subdivisions = 1;
    gen.firstMajor = 0;
    gen.lastIndex = 4;
    gen.chooseDecimals();
    EXPECT_EQ(gen.decimals, 1);
    // Whole majors need no decimals; one half among them needs one.
    AxisTickGen whole = linear(0, 10, 400, 40, false, true);
    EXPECT_EQ(whole.decimals, 0);
    AxisTickGen halves = linear(0, 2, 400, 40, false, true);
    // 2 over 10 intervals is 0.2. The label cases below rely on the one decimal that this step
    // leads to, so the test stops here if the step differs.
    ASSERT_DOUBLE_EQ(halves.majorStep, 0.2);
    EXPECT_EQ(halves.decimals, 1);
    String text;
    // With one decimal fixed, 0.25 would have to be rounded, so its text is empty instead of a
    // misleading "0.3" or "0.2". Values that fit are padded, as in "1.0".
    struct Case {
        double v;
        const char* text;
    } cases[] = {{0.25, ""}, {0.5, "0.5"}, {0.75, ""}, {1, "1.0"}, {0, "0.0"}};
    for (const auto& c : cases) {
        gen.formatValue(c.v, text);
        EXPECT_EQ(text, String(c.text)) << c.v;
    }
    // Without fixed decimals the general format.
    AxisTickGen general = linear(0, 1, 400, 100);
    general.formatValue(0.25, text);
    EXPECT_EQ(text, String("0.25"));
    EXPECT_EQ(AxisTickGen::decimalPlaces(0.125), 3);
    // A remainder of 1e-10 counts as rounding noise, so the value is taken as whole.
    EXPECT_EQ(AxisTickGen::decimalPlaces(3.0000000001), 0);
}

TEST(AxisTickGen, SumsThatShouldBeZeroReadZero) {
    // 1.4 over 10 intervals is 0.14, giving majors 0.2 apart and minors 0.1 apart. In doubles -0.7
    // + 7 x 0.1 leaves about 1e-16, which would otherwise be labelled with an exponent instead of
    // "0".
    AxisTickGen gen = linear(-0.7, 0.7, 400, 40);
    Ticks t = collect(gen);
    for (double v : t.majors) EXPECT_TRUE(v == 0 || std::fabs(v) > 1e-6) << v;
    EXPECT_NE(std::find(t.labels.begin(), t.labels.end(), String("0")), t.labels.end());
}

TEST(AxisTickGen, LabelStrideKeepsLabelsApart) {
    // Majors every 40 pixels with 1-character labels: every one labelled.
    AxisTickGen gen = linear(0, 10, 400, 40);
    EXPECT_EQ(gen.labelEvery, 1);
    // 12-pixel characters and labels like "100000": 72 pixels per label.
    auto metrics = std::make_shared<FakeMetrics>();
    metrics->charWidth = 12;
    AxisTickGen wide;
    wide.minSpacing = 40;
    wide.setup(400, metrics, false, true, false, 100000, 1100000);
    // The majors lie 40 pixels apart but a six-character label needs 72, so some majors must go
    // without one.
    ASSERT_GT(wide.labelEvery, 1);
    EXPECT_EQ(metrics->begins, metrics->ends);
    // Labelled majors start at least 5 pixels after the previous one ends.
    wide.restart();
    bool minor, labelled;
    // The start value far to the left lets the first label pass the gap check.
    int position, previousEnd = -1000;
    String text;
    while (wide.next(minor, labelled, position)) {
        // Ticks from lastIndex on are left out of the gap check, along with unlabelled ones.
        if (!labelled || wide.index - 1 > wide.lastIndex - 1) continue;
        wide.currentLabel(text);
        EXPECT_GE(position - previousEnd, 5);
        previousEnd = position + int(text.length()) * 12;
    }
    // Vertical axes measure heights unless the labels are turned.
    AxisTickGen vertical;
    vertical.minSpacing = 40;
    vertical.setup(400, metrics, false, false, false, 100000, 1100000);
    // The same metrics and range as above, but a height of 10 fits easily into 40 pixels, so no
    // label is skipped.
    EXPECT_EQ(vertical.labelEvery, 1);
}

TEST(AxisTickGen, LogarithmicDecades) {
    AxisTickGen gen;
    // Three decades share 300 pixels, 100 each. Tick 10 is the start value 1 and the ten ticks
    // before it belong to the decade below, which lies off the axis.
    gen.setup(300, std::make_shared<FakeMetrics>(), false, true, true, 1, 1000);
    EXPECT_EQ(gen.subdivisions, 10);
    EXPECT_EQ(gen.firstMajor, 10);
    EXPECT_EQ(gen.majorCount, 3);
    EXPECT_EQ(gen.lastIndex, 51);
    EXPECT_DOUBLE_EQ(gen.valueOf(10), 1);
    // Inside a decade the ticks are evenly spaced in value: from 1 to 10 in ten parts of 0.9, so
    // five parts on is 1 + 4.5 = 5.5.
    EXPECT_DOUBLE_EQ(gen.valueOf(15), 5.5);
    EXPECT_DOUBLE_EQ(gen.valueOf(20), 10);
    EXPECT_DOUBLE_EQ(gen.valueOf(30), 100);
    EXPECT_EQ(gen.positionOf(10), 0);
    EXPECT_EQ(gen.positionOf(20), 100);
    EXPECT_EQ(gen.positionOf(40), 300);
    EXPECT_LT(gen.positionOf(5), 0);
    EXPECT_TRUE(gen.isMinor(5));
    EXPECT_FALSE(gen.isMinor(30));
    // A logarithmic axis has no zero, which is reported as -1.
    EXPECT_EQ(gen.zeroPosition(), -1);
}

TEST(AxisTickGen, MendedInputsComputeNoTicks) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Empty, reversed, NaN and infinite ranges, and logarithmic ones starting at or below 0, must
    // leave nothing to walk. The last row is extreme but valid and has to yield a bounded number
    // of ticks; the cap of 100000 in the loop turns an endless walk into a failed check.
    struct Case {
        double min, max;
        bool log;
    } cases[] = {{5, 5, false}, {5, 1, false}, {nan, 1, false}, {0, nan, false}, {0, inf, false}, {-inf, 0, false},
                 {0, 100, true}, {-1, 100, true}, {1e-300, 1e308, false}};
    for (const auto& c : cases) {
        AxisTickGen gen;
        gen.minSpacing = 40;
        gen.setup(400, std::make_shared<FakeMetrics>(), false, true, c.log, c.min, c.max);
        gen.restart();
        bool minor, labelled;
        int position, count = 0;
        while (gen.next(minor, labelled, position) && count < 100000) ++count;
        if (c.min == 1e-300)
            EXPECT_LT(count, 1000);  // a huge but finite range still ends
        else
            EXPECT_EQ(count, 0) << c.min << " " << c.max << " " << c.log;
    }
}

TEST(AxisTickGen, ZeroLengthKeepsPreviousTicks) {
    AxisTickGen gen = linear(0, 10, 400, 48);
    const int last = gen.lastIndex;
    // With no pixels there is no interval count to divide by, so setup stores the new range but
    // leaves the ticks of the previous one in place.
    gen.setup(0, std::make_shared<FakeMetrics>(), false, true, false, 0, 1000);
    EXPECT_EQ(gen.lastIndex, last);
    EXPECT_DOUBLE_EQ(gen.max, 1000);
    EXPECT_EQ(gen.zeroPosition(), 0);
}

TEST(AxisTickGen, MidTicksAndLongestLabel) {
    // Ten parts per major: tick 5 after each major is the middle one.
    AxisTickGen gen = linear(0, 100, 400, 300);
    ASSERT_EQ(gen.subdivisions, 10);
    EXPECT_TRUE(gen.isMidTick(5));
    EXPECT_FALSE(gen.isMidTick(4));
    // Tick 10 is the next major itself, so it does not count as a middle tick.
    EXPECT_FALSE(gen.isMidTick(10));
    AxisTickGen two = linear(0, 10, 400, 48);
    EXPECT_FALSE(two.isMidTick(1));  // two parts have no middle tick
    String longest;
    // The majors are 20 apart, and "-100" with its minus sign is longer than labels such as "-80"
    // or "0".
    AxisTickGen mixed = linear(-100, 10, 400, 48);
    mixed.longestLabel(longest);
    EXPECT_EQ(longest, String("-100"));
}

TEST(AxisTickGen, CurrentLabelIfFitsDropsTouchingLabels) {
    AxisTickGen gen = linear(0, 1000, 400, 40);
    gen.restart();
    bool minor, labelled;
    int position, extent;
    String text;
    std::vector<String> shown;
    while (gen.next(minor, labelled, position)) {
        if (minor) continue;
        // Asked for each major, whatever the labelled flag says. A label that does not fit must
        // come back as an empty text, or the previous one would be counted again.
        gen.currentLabelIfFits(extent, text);
        if (!text.empty()) shown.push_back(text);
    }
    // "100" is 18 pixels at 40-pixel spacing: all fit; "1000" at 400 too.
    EXPECT_GE(shown.size(), 10u);
    auto metrics = std::make_shared<FakeMetrics>();
    metrics->charWidth = 20;
    // The metrics is swapped without a new setup, so the ticks stay 100 apart in value and 40 in
    // pixels while "100" now takes 60 pixels. The first label has no neighbour before it and
    // therefore still appears.
    gen.metrics = metrics;
    gen.restart();
    shown.clear();
    while (gen.next(minor, labelled, position)) {
        if (minor) continue;
        gen.currentLabelIfFits(extent, text);
        if (!text.empty()) shown.push_back(text);
    }
    EXPECT_LT(shown.size(), 8u);
    EXPECT_EQ(shown.front(), String("0"));
}

// A text is laid out on the screen once per font: a second measuring, by
// another metrics of the same font, inside a batch or not, or by an axis
// set up again over the same range, gives the screen's extent without
// measuring again; another font is measured on its own.
TEST(AxisTickGen, ScreenExtentsAreMeasuredOncePerFontAndAreTheScreensOwn) {
    const wxFont font(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
    const String text("8.0625 kept label");
    // The counter is shared by all metrics objects, so the test compares differences from this
    // value. The text must not have been measured in this font earlier in the process.
    const uint64_t before = AxisTickGenMetricsWxFont::measuredCount();
    AxisTickGenMetricsWxFont first(font);
    first.begin();
    const wxSize extent = first.textExtent(text);
    first.end();
    EXPECT_EQ(AxisTickGenMetricsWxFont::measuredCount(), before + 1);
    wxScreenDC dc;
    dc.SetFont(font);
    EXPECT_EQ(extent, dc.GetTextExtent(text));
    EXPECT_GT(extent.x, 0);

    AxisTickGenMetricsWxFont second(font);
    EXPECT_EQ(second.textExtent(text), extent);
    second.begin();
    EXPECT_EQ(second.textExtent(text), extent);
    second.end();
    EXPECT_EQ(AxisTickGenMetricsWxFont::screenExtent(font, text), extent);
    EXPECT_EQ(AxisTickGenMetricsWxFont::measuredCount(), before + 1);

    const wxFont larger = font.Scaled(2.0f);
    const wxSize large = AxisTickGenMetricsWxFont::screenExtent(larger, text);
    EXPECT_GT(large.x, extent.x);
    EXPECT_EQ(AxisTickGenMetricsWxFont::measuredCount(), before + 2);

    AxisTickGen gen;
    gen.setup(900, font, false, true, false, 0.0, 123.456);
    const Ticks once = collect(gen);
    // Taken after the first setup and walk, when the labels of this range have been measured. An
    // equal count after the second setup shows that it reused those extents.
    const uint64_t measured = AxisTickGenMetricsWxFont::measuredCount();
    gen.setup(900, font, false, true, false, 0.0, 123.456);
    EXPECT_EQ(AxisTickGenMetricsWxFont::measuredCount(), measured);
    const Ticks twice = collect(gen);
    EXPECT_EQ(once.majors, twice.majors);
    EXPECT_EQ(once.labels, twice.labels);
}

TEST(AxisTickGen, ChartMetricsWithoutRendererThrowTheirText) {
    ChartAxisTickGenMetrics metrics;
    try {
        metrics.begin();
        // Reached if begin() does not throw. The explicit try block is used because the message is
        // checked as well as the type.
        FAIL();
    } catch (const InternalException& e) {
        EXPECT_EQ(e.message(), String("ChartAxisTickGenMetrics: Invalid renderer pointer"));
    }
}

TEST(ScaleStep, StepsAreOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double min, max;
        // A count of 2 or more fixes the step as range / (count - 1): 0 to 8 with 5 ticks gives 2.
        // With 0 or 1 the pixels decide: 8 x 40 / 400 = 0.8 is needed, so the step is 1 with 9
        // ticks.
        int count;
        double spacing, first, last;
        double step;
        int ticks;
    } cases[] = {
        {0, 100, 0, 32, 0, 400, 10, 11},
        // Exactly 10 is needed: not more than the candidate 10, so 20.
        {0, 100, 0, 40, 0, 400, 20, 6},
        {0, 1, 0, 30, 0, 100, 0.5, 3},
        {0, 8, 5, 30, 0, 100, 2, 5},
        {0, 8, 1, 40, 0, 400, 1, 9},
        {-50, 50, 0, 20, 10, 210, 20, 6},
        {0, 1e-3, 0, 30, 0, 100, 5e-4, 3},
        // The ends are rounded to three significant digits first.
        {0.12345, 1.2345, 2, 10, 0, 100, 1.23 - 0.123, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " count " << c.count << " spacing " << c.spacing);
        const ScaleStep s = computeScaleStep(c.min, c.max, c.count, c.spacing, c.first, c.last);
        EXPECT_NEAR(s.step, c.step, 1e-12);
        EXPECT_EQ(s.count, c.ticks);
        EXPECT_EQ(s.minimumTickSpacing, c.spacing);
        EXPECT_EQ(s.firstPixel, c.first);
        EXPECT_EQ(s.lastPixel, c.last);
    }
    const ScaleStep rounded = computeScaleStep(0.12345, 1.2345, 2, 10, 0, 100);
    EXPECT_NEAR(rounded.start, 0.123, 1e-15);
    EXPECT_NEAR(rounded.end, 1.23, 1e-15);
}

TEST(ScaleStep, AHugeNeedStopsAfterAHundredDecadesAndDegenerateScalesGiveNoCount) {
    // 1e100 per 40 pixels is past 1e-6 x 10^100: the needed distance itself.
    const ScaleStep huge = computeScaleStep(0, 1e102, 0, 40, 0, 400);
    // The need is 1e102 x 40 / 400 = 1e101, which is used unrounded. The tolerance of 1e88 looks
    // large but is a relative 1e-13.
    EXPECT_NEAR(huge.step, 1e101, 1e88);
    EXPECT_EQ(huge.count, 11);
    // Within the decades: 3e90 needed gives the candidate 5e90.
    EXPECT_NEAR(computeScaleStep(0, 3e91, 0, 40, 0, 400).step, 5e90, 5e80);

    // No range and no pixels give no ticks, a range without pixels gives one, and a reversed range
    // gives none.
    EXPECT_EQ(computeScaleStep(0, 0, 0, 40, 0, 0).count, 0);
    EXPECT_EQ(computeScaleStep(0, 100, 0, 40, 0, 0).count, 1);
    EXPECT_EQ(computeScaleStep(100, 0, 0, 40, 0, 400).count, 0);
}

}  // namespace
}  // namespace vorn::gui::wx
