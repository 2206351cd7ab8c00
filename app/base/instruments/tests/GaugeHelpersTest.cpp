// The gauges' shared helpers: threshold defaults and copies, the gradient
// table, opacity, rounding and clamping tables, and text measurement with
// AGG's FreeType engine on a fixed Debian font.
#include "app/base/instruments/GaugeHelpers.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Gradient.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace vorn {
namespace {

using vorncom::Var;

// A fixed font file keeps the measured widths the same from run to run, whatever fonts the desktop
// has chosen.
const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(GaugeThreshold, StartsSolidRedWithTheGreenOrangeRedGradientAndCopiesAllFields) {
    GaugeThreshold fresh;
    EXPECT_EQ(fresh.shading, GaugeThreshold::Solid);
    EXPECT_EQ(fresh.minimum, 0);
    EXPECT_EQ(fresh.maximum, 0);
    EXPECT_EQ(fresh.colour.value(), SmartColour("Named/Red").value());
    EXPECT_EQ(fresh.colour.value().red, 255);
    SmartGradient expected;
    // Parsed from its name rather than written out as stops, so the default is compared with the
    // predefined gradient itself.
    ASSERT_TRUE(parseSmartGradient(String("Predefined/GreenOrangeRed"), expected));
    EXPECT_EQ(fresh.gradient.gradient(), expected.gradient());
    EXPECT_EQ(fresh.gradient.gradient().stopCount(), 3);

    // Every field gets a value unlike its default, so that a copy which forgets one shows the
    // default instead.
    GaugeThreshold changed;
    changed.minimum = 10;
    changed.maximum = 90;
    changed.colour.setColour(ColourRgba{1, 2, 3, 4});
    changed.gradient.setGradient(Gradient(SmartColour(ColourRgba{0, 0, 0, 255}), SmartColour(ColourRgba{255, 255, 255, 255})));
    changed.shading = GaugeThreshold::GradientFill;
    // The loop runs over two copies, one made by the copy constructor and one by assignment to an
    // existing threshold, the latter through a function called on the spot.
    for (const GaugeThreshold& copy : {GaugeThreshold(changed), [&] {
             GaugeThreshold assigned;
             assigned = changed;
             return assigned;
         }()}) {
        EXPECT_EQ(copy.minimum, 10);
        EXPECT_EQ(copy.maximum, 90);
        EXPECT_EQ(copy.colour.value(), (ColourRgba{1, 2, 3, 4}));
        EXPECT_EQ(copy.gradient.gradient(), changed.gradient.gradient());
        EXPECT_EQ(copy.shading, GaugeThreshold::GradientFill);
    }
}

TEST(GaugeHelpers, ValueEntryOptionsStartWithTheirFixedWordBothSwitchesOnAndNotSet) {
    const ValueEntryOptions options;
    EXPECT_EQ(options.flags, 0x10000000u);
    EXPECT_EQ(options.decimals, 0);
    EXPECT_EQ(options.width, 0);
    EXPECT_TRUE(options.allowEmpty);
    EXPECT_TRUE(options.showUnits);
    EXPECT_EQ(options.emptyText, String("Not Set"));
}

// Entry i is the gradient at i / 256, so entry 128 is exactly the middle, and the last one, at 255
// / 256, does not reach the end colour. Dividing by 255 would shift every entry but the first.
TEST(GaugeHelpers, GradientTableTakesEntryIAtIOver256) {
    const ColourRgba black{0, 0, 0, 255};
    const ColourRgba white{255, 255, 255, 255};
    SmartGradient gradient{Gradient(SmartColour(black), SmartColour(white))};
    GradientTable table;
    // A colour that the gradient cannot produce, so that an entry left unfilled would stand out.
    table.fill(ColourRgba{9, 9, 9, 9});
    fillGradientTable(gradient, table);
    EXPECT_EQ(table[0], black);
    const Gradient& g = gradient.gradient();
    for (int i : {1, 128, 255}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i], g.colourAt(i / 256.0));
    }
    // The last entry is short of the end stop.
    EXPECT_NE(table[255], white);
    EXPECT_LT(table[255].red, 255);

    // The threshold's own default gradient runs green, orange, red.
    GaugeThreshold threshold;
    // The table is used again as it is, because filling overwrites what the earlier gradient left.
    fillGradientTable(threshold.gradient, table);
    EXPECT_GT(table[0].green, table[0].red);
    EXPECT_GT(table[255].red, table[255].green);
}

// Half of 255 is 127.5 and gives 127; 201 * 0.999 is 200.799 and gives 200, where rounding would
// give 201. A factor of 2 would make 400, which is held at 255 rather than wrapping around in the
// byte.
TEST(GaugeHelpers, OpacityScalesAlphaOnlyAndTruncates) {
    struct Case {
        ColourRgba colour;
        double opacity;
        unsigned alpha;
    } cases[] = {
        {{10, 20, 30, 255}, 1.0, 255},
        {{10, 20, 30, 255}, 0.5, 127},
        {{10, 20, 30, 201}, 0.999, 200},
        {{10, 20, 30, 100}, 0.0, 0},
        // Out-of-range factors stay within a byte.
        {{10, 20, 30, 200}, 2.0, 255},
        {{10, 20, 30, 200}, -1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        const agg::rgba8 pixel = colourWithOpacity(SmartColour(c.colour), c.opacity);
        EXPECT_EQ(pixel.r, 10);
        EXPECT_EQ(pixel.g, 20);
        EXPECT_EQ(pixel.b, 30);
        EXPECT_EQ(pixel.a, c.alpha);
    }
}

// With two digits 1234.5 is scaled to 12.345, rounded to 12 and scaled back to 1200. A tie goes
// away from zero on both sides, so -150 becomes -200 and -7.25 becomes -7.3. 99.96 carries over
// into a further digit and becomes 100.
TEST(GaugeHelpers, RoundsToSignificantDigitsHalfAwayFromZero) {
    struct Case {
        double x;
        int digits;
        double expected;
    } cases[] = {
        {1234.5, 2, 1200},  {-0.0456, 1, -0.05}, {0, 3, 0},        {0.0456, 1, 0.05},
        {150, 2, 150},      {-150, 1, -200},     {250, 1, 300},    {99.96, 3, 100},
        {1, 1, 1},          {-7.25, 2, -7.3},    {123456, 3, 123000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " to " << c.digits);
        // The tolerance is relative because scaling by powers of ten is not exact in binary. For
        // an expected 0 it is 0 too, so that case must be exact.
        EXPECT_NEAR(roundToSignificantDigits(c.x, c.digits), c.expected, std::fabs(c.expected) * 1e-12);
    }
    EXPECT_TRUE(std::isnan(roundToSignificantDigits(std::numeric_limits<double>::quiet_NaN(), 2)));

    // Truncation drops the fraction on either side of zero: -2.7 gives -2, where rounding down
    // would give -3.
    const double truncated[][2] = {{2.7, 2}, {-2.7, -2}, {-0.5, 0}, {3, 3}};
    for (const auto& t : truncated) EXPECT_EQ(truncateTowardZero(t[0]), t[1]) << t[0];
}

// The order of the two tests shows only when the bounds are crossed, lower 15 and upper 10. 12 is
// above 10 and becomes 10 with no look at the lower bound; 5 is not above 10 but is below 15, so
// it becomes 15.
TEST(GaugeHelpers, ClampTestsTheUpperBoundFirstWithTypedComparisons) {
    struct Case {
        const char* name;
        Var value, lower, upper, expected;
    } cases[] = {
        {"inside", Var(5), Var(0), Var(10), Var(5)},
        {"above", Var(11), Var(0), Var(10), Var(10)},
        {"below", Var(-1), Var(0), Var(10), Var(0)},
        {"double against integers", Var(10.5), Var(0), Var(10), Var(10)},
        {"lower above upper, value above both", Var(20), Var(15), Var(10), Var(10)},
        {"lower above upper, value between", Var(12), Var(15), Var(10), Var(10)},
        {"lower above upper, value below both", Var(5), Var(15), Var(10), Var(15)},
        {"unsigned 64-bit beyond the signed range", Var(uint64_t(1) << 63), Var(0), Var(uint64_t(10)),
         Var(uint64_t(10))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Var result = clampVar(c.value, c.lower, c.upper);
        EXPECT_TRUE(result == c.expected);
        // The result is one of the three inputs with its type unchanged: 10.5 cut at the integer
        // 10 is an integer. The comparison must not convert first either, as 10.5 taken as an
        // integer would not be above 10, and 2 to the 63rd taken as signed would be negative.
        EXPECT_EQ(result.type(), c.expected.type());
    }
}

class GaugeText : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing font gives this
    // message and not a series of wrong sizes.
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(kFont)) << "fonts-dejavu-core is a build dependency"; }
};

// The default line height is 12. The baseline offset moves the glyphs and adds nothing to the
// extent, while a fractional height is rounded up, 20.25 to 21, so that the text is not cut off.
TEST_F(GaugeText, EmptyTextIsZeroWideAndOneLineHigh) {
    GaugeTextContext context{String(kFont)};
    EXPECT_EQ(context.measure(u""), (TextExtent{0, 12}));
    context.style.baselineOffset = 3.5;
    EXPECT_EQ(context.measure(u""), (TextExtent{0, 12}));
    context.style.height = 20.25;
    EXPECT_EQ(context.measure(u""), (TextExtent{0, 21}));
}

// The height is one line plus a step for each line break, and the width is that of the widest
// line, not of the last. The text with the embedded zero is given its length of 11, since a plain
// literal would already end at the zero before measure saw it.
TEST_F(GaugeText, LinesStackByTheLineStepAndTheWidestLineGivesTheWidth) {
    GaugeTextContext context{String(kFont)};
    const TextExtent one = context.measure(u"Engine");
    // A loose bound on purpose: the exact width depends on the font engine, and the comparisons
    // below need only the relation between widths.
    EXPECT_GT(one.width, 20);
    EXPECT_EQ(one.height, 12);
    const TextExtent two = context.measure(u"Eng\nEngine");
    EXPECT_EQ(two, (TextExtent{one.width, 24}));
    // Carriage returns are ignored.
    EXPECT_EQ(context.measure(u"Eng\r\nEngine\r"), two);
    // A zero ends the text.
    EXPECT_EQ(context.measure(std::u16string_view(u"Engine\0tail", 11)), one);
    context.style.lineStep = 15;
    // Two line breaks make two steps of 15 below a first line of 12, which is 42. The empty middle
    // line takes its step like the others.
    EXPECT_EQ(context.measure(u"a\n\nb").height, 12 + 30);
}

TEST_F(GaugeText, WrappingMovesTheCrossingGlyphWholeToANewLine) {
    GaugeTextContext context{String(kFont)};
    // The wider of the two letters bounds any line that holds a single glyph.
    const int widest = std::max(context.measure(u"a").width, context.measure(u"b").width);
    // Measured while wrapping is still off, as the yardstick for the cases in which nothing may
    // break.
    const int row = context.measure(u"abab").width;

    context.style.wrapping = true;
    // Without a wrap width nothing breaks.
    EXPECT_EQ(context.measure(u"abab", -1), (TextExtent{row, 12}));
    // A limit of one unit past the margin: every glyph after the first on a
    // line starts a new one.
    const TextExtent tall = context.measure(u"abab", 13);
    // Four glyphs give four lines of 12. The first glyph of a line stays even when it crosses the
    // limit; moving it on as well would never end.
    EXPECT_EQ(tall.height, 12 * 4);
    // No line holds more than one glyph, so the width falls back to that of a single letter.
    EXPECT_LE(tall.width, widest);
    // A wide limit breaks nothing; off, the width is ignored.
    EXPECT_EQ(context.measure(u"abab", 1000), (TextExtent{row, 12}));
    context.style.wrapping = false;
    EXPECT_EQ(context.measure(u"abab", 13), (TextExtent{row, 12}));
}

TEST_F(GaugeText, MovingAContextMovesItsFontAndAnUnreadableFontIsRefused) {
    GaugeTextContext first{String(kFont)};
    const TextExtent extent = first.measure(u"Engine");
    // The target already has a font and a style of its own, so the assignment has to replace a
    // loaded font and not just fill an empty context.
    GaugeTextContext second{String(kFont)};
    second.style.height = 30;
    second = std::move(first);
    // Setting the height makes the comparison depend on the moved font alone, whichever style the
    // context holds after the move.
    second.style.height = 12;
    EXPECT_EQ(second.measure(u"Engine"), extent);
    // The font is opened in the constructor, so an unreadable file shows there and no context
    // without a font comes to exist.
    EXPECT_THROW(GaugeTextContext{String("/nonexistent/font.ttf")}, Exception);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(GaugeThreshold, ListsAreEqualBandByBandInOrder) {
    GaugeThresholdList a(2);
    a[0].maximum = 10;
    a[1].minimum = 10;
    a[1].maximum = 20;
    GaugeThresholdList same = a;
    EXPECT_EQ(a, same);
    // The same two bands the other way round: comparing them as a set would call the lists equal.
    GaugeThresholdList swapped{a[1], a[0]};
    EXPECT_NE(a, swapped) << "order matters";
    // Each pass starts from a fresh copy and changes a single field of the second band, so a field
    // left out of the comparison is named by its number.
    for (int field = 0; field < 4; ++field) {
        GaugeThresholdList other = a;
        switch (field) {
        case 0: other[1].maximum = 21; break;
        case 1: other[1].colour.setColour(ColourRgba{0, 0, 255, 255}); break;
        case 2: other[1].shading = GaugeThreshold::GradientFill; break;
        case 3: other[1].minimum = std::nan(""); break;
        }
        EXPECT_NE(a, other) << "field " << field;
    }
    GaugeThresholdList nan = a;
    nan[0].minimum = std::nan("");
    // A NaN is unequal even to itself, so a list with such a bound differs from itself too. Code
    // that compares lists to find out whether something changed will see a change each time.
    EXPECT_NE(nan, nan) << "a NaN bound never equals";
    EXPECT_EQ(shadingTypeText(GaugeThreshold::Solid), String("Solid"));
    EXPECT_EQ(shadingTypeText(GaugeThreshold::GradientFill), String("Gradient"));
    // A number that is no shading gives an empty text instead of an error.
    EXPECT_EQ(shadingTypeText(7), String());
    bool ok = true;
    EXPECT_EQ(shadingTypeFromText(String("Gradient"), &ok), int(GaugeThreshold::GradientFill));
    EXPECT_TRUE(ok);
    // The comparison respects case. An unknown text falls back to Solid, which is also a valid
    // answer, so only the flag tells the two apart.
    EXPECT_EQ(shadingTypeFromText(String("gradient"), &ok), int(GaugeThreshold::Solid));
    EXPECT_FALSE(ok);
}

TEST_F(GaugeText, AFontInAFolderNamedBeyondAsciiIsLoaded) {
    testing_support::TempFolder folder("fonts");
    std::filesystem::create_directories(folder.path() / "Übung ø");
    // The folder and the file name both go beyond ASCII, so each part of the path has to survive
    // the way to the font engine.
    std::filesystem::copy_file(kFont, folder.path() / "Übung ø" / "schrift é 日本.ttf");
    GaugeTextContext copied{fromFsPath(folder.path() / "Übung ø" / "schrift é 日本.ttf")};
    GaugeTextContext original{String(kFont)};
    // Both contexts read the same font data, so equal extents show that the copy was really loaded
    // under its path.
    EXPECT_EQ(copied.measure(u"Engine"), original.measure(u"Engine"));
}

}  // namespace
}  // namespace vorn
