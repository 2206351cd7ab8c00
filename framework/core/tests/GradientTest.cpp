/*
 * Checks a gradient as a value and through its archive form. The value tests change stops and read
 * back positions and colours, covering clamping, blending, copying and system colours. The archive
 * tests go through two helpers that wrap the same serialize call, one saving to XML text and one
 * loading from it, so a saved gradient can be loaded, compared and saved again. System colour
 * overrides outlive a single gradient, so the test that sets one also takes it off.
 */
#include "framework/core/Gradient.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/SmartGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vorn {

// gtest uses this to print colours in failed comparisons. It stays outside the unnamed namespace,
// where the same line would declare a separate function local to this test.
void PrintTo(const ColourRgba& c, std::ostream* os);

namespace {

// Takes int so that calls can use plain literals; the casts keep only the low 8 bits, so 256 would
// become 0.
ColourRgba rgba(int r, int g, int b, int a = 255) {
    return ColourRgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

const ColourRgba kBlack = rgba(0, 0, 0), kWhite = rgba(255, 255, 255);

std::vector<double> positions(const Gradient& g) {
    std::vector<double> out;
    for (int i = 0; i < g.stopCount(); ++i) out.push_back(g.stopPosition(i));
    return out;
}

TEST(GradientValue, IsAlwaysTwoStopsOrMoreFromZeroToOne) {
    Gradient empty;
    EXPECT_EQ(positions(empty), (std::vector<double>{0.0, 1.0}));
    EXPECT_FALSE(empty.stop(0).colour.isSet());
    EXPECT_TRUE(empty.isDefault());

    Gradient g{SmartColour(kBlack), SmartColour(kWhite)};
    // 1.5 is clamped to 1 and the new stop goes behind the one already there, hence index 2.
    EXPECT_EQ(g.addStop(1.5, SmartColour(rgba(1, 1, 1))), 2);
    EXPECT_EQ(positions(g), (std::vector<double>{0.0, 1.0, 1.0}));
    EXPECT_EQ(g.addStop(-3.0, SmartColour(rgba(2, 2, 2))), 1);  // after the first stop at 0
    EXPECT_EQ(positions(g), (std::vector<double>{0.0, 0.0, 1.0, 1.0}));
    EXPECT_FALSE(g.isDefault());

    Gradient three{SmartColour(kBlack), SmartColour(kWhite)};
    const int middle = three.addStop(0.5, SmartColour(rgba(9, 9, 9)));
    // Moved to 0, the middle stop still sorts behind the first one and keeps index 1.
    EXPECT_EQ(three.setStopPosition(middle, 0.0), 1);
    EXPECT_EQ(three.setStopPosition(1, 0.9), 1);
    // The end stops and an index out of range are not removed, so the count stays 3; only the
    // inner stop can go.
    three.removeStop(0);
    three.removeStop(2);
    three.removeStop(-1);
    EXPECT_EQ(three.stopCount(), 3);
    three.removeStop(1);
    EXPECT_EQ(positions(three), (std::vector<double>{0.0, 1.0}));
}

TEST(GradientValue, ColoursBlendAlongTheBiasCurve) {
    Gradient grey{SmartColour(kBlack), SmartColour(kWhite)};
    struct Case {
        double position;
        ColourRgba expected;
    } linear[] = {{-1.0, kBlack}, {0.0, kBlack}, {0.5, rgba(127, 127, 127)}, {0.25, rgba(63, 63, 63)}, {1.0, kWhite}, {2.0, kWhite}};
    // Channels are cut off, not rounded: 255 * 0.5 = 127.5 gives 127, and 255 * 0.25 = 63.75 gives
    // 63.
    for (const Case& c : linear) EXPECT_EQ(grey.colourAt(c.position), c.expected) << c.position;

    // A bias of 0.2 puts the half-way colour at 0.8.
    Gradient yellowToRed;
    yellowToRed.setTwoColours(0.2, SmartColour(rgba(255, 255, 0)), SmartColour(rgba(255, 0, 0)));
    EXPECT_EQ(yellowToRed.colourAt(0.8), rgba(255, 127, 0));
    EXPECT_GT(yellowToRed.colourAt(0.5).green, 200);

    Gradient withInvalid = grey;
    withInvalid.setInvalidColour(SmartColour(rgba(1, 2, 3)));
    EXPECT_EQ(withInvalid.colourAt(std::numeric_limits<double>::quiet_NaN()), rgba(1, 2, 3));
    EXPECT_EQ(grey.colourAt(std::numeric_limits<double>::quiet_NaN()), kBlack);  // the unset colour

    Gradient steps{SmartColour(kBlack), SmartColour(kWhite)};
    steps.addStop(0.5, SmartColour(rgba(255, 0, 0)));
    EXPECT_EQ(steps.colourAt(0.5), rgba(255, 0, 0));
    // 0.75 is half-way between the stops at 0.5 and 1, so red to white gives 127 in green and
    // blue.
    EXPECT_EQ(steps.colourAt(0.75), rgba(255, 127, 127));
}

TEST(GradientValue, CopiesShareUntilOneChanges) {
    Gradient a{SmartColour(kBlack), SmartColour(kWhite)};
    Gradient b = a;
    EXPECT_TRUE(a == b);
    // Write access through stopColour must first part b from the data it shares with a, or a would
    // change too.
    b.stopColour(0).setColour(rgba(9, 9, 9));
    EXPECT_EQ(a.colourAt(0.0), kBlack);
    EXPECT_EQ(b.colourAt(0.0), rgba(9, 9, 9));
    EXPECT_FALSE(a == b);

    Gradient c{SmartColour(kBlack), SmartColour(kWhite)};
    EXPECT_TRUE(a == c);  // equal stops, different data
    c.setStopBias(0, 0.3);
    EXPECT_FALSE(a == c);
    Gradient d{SmartColour(kBlack), SmartColour(kWhite)};
    d.addStop(0.5, SmartColour(kBlack));
    EXPECT_FALSE(a == d);
}

TEST(GradientValue, StopsThatFollowSystemColoursTakeTheirChanges) {
    Gradient g{SmartColour(15), SmartColour(kWhite)};
    setSystemColourOverride(15, rgba(10, 10, 10));
    systemColoursChanged()();
    EXPECT_EQ(g.colourAt(0.0), rgba(10, 10, 10));
    // A fully transparent override counts as none: the platform's colour is back, also for tests
    // that run later.
    setSystemColourOverride(15, rgba(0, 0, 0, 0));
    systemColoursChanged()();
    EXPECT_EQ(g.colourAt(0.0), platformSystemColour(15));
}

String saveGradient(Gradient& g) {
    ArchiveXml archive(Archive::Save);
    {
        // root lives in its own scope so that the element is closed before toString takes the
        // text.
        ArchiveElement root(archive, L"gradient");
        g.serialize(archive);
    }
    String text;
    archive.toString(text, false);
    return text;
}

bool loadGradient(const String& xml, Gradient& g) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(xml);
    ArchiveElement root(archive, L"gradient");
    // The result can be false although g has been filled with what was readable.
    return g.serialize(archive);
}

TEST(GradientArchive, WritesInvalidThenOneNodePerStopAndReadsItBack) {
    Gradient g{SmartColour("System/ButtonFace"), SmartColour(rgba(255, 128, 0))};
    g.addStop(0.25, SmartColour("Named/Red"), 0.2);
    g.setInvalidColour(SmartColour(rgba(1, 2, 3, 4)));
    const String xml = saveGradient(g);
    // Alpha is written first: rgba(1, 2, 3, 4) becomes #04010203.
    EXPECT_NE(xml.Find(L"<invalid><value>#04010203</value></invalid>"), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find(L"<node x=\"0.25\" colour=\"Named/Red\" t=\"0.2\"/>"), wxNOT_FOUND) << xml;

    Gradient back;
    EXPECT_TRUE(loadGradient(xml, back));
    EXPECT_TRUE(back == g);
    EXPECT_EQ(back.invalidColour().value(), rgba(1, 2, 3, 4));
    // The curve is derived from the bias: 1 - 1 / 0.2 = -4.
    EXPECT_EQ(back.stop(1).curve, 1.0 - 1.0 / 0.2);
    EXPECT_EQ(saveGradient(back), xml);
}

TEST(GradientArchive, ReadsTheOlderFormAndKeepsWhatItCouldRead) {
    Gradient older;
    // Here the invalid colour is an attribute of the gradient itself, and the nodes come in
    // descending order yet end up sorted.
    EXPECT_TRUE(loadGradient(String(L"<gradient value=\"#FFEE99\"><node x=\"1\" colour=\"White\" t=\"0.5\"/>"
                                    L"<node x=\"0\" colour=\"#000000\" t=\"0.5\"/></gradient>"),
                             older));
    EXPECT_EQ(older.invalidColour().value(), rgba(0xFF, 0xEE, 0x99));
    EXPECT_EQ(older.colourAt(0.0), kBlack);
    EXPECT_EQ(older.colourAt(1.0), kWhite);

    Gradient damaged;
    EXPECT_FALSE(loadGradient(String(L"<gradient><node x=\"0\" colour=\"Foo/Bar\" t=\"0.5\"/>"
                                     L"<node x=\"0.7\" colour=\"Red\" t=\"0.5\"/></gradient>"),
                              damaged));
    // The unreadable colour leaves its stop in place but unset, and the last stop is pulled from
    // 0.7 to 1.
    EXPECT_EQ(positions(damaged), (std::vector<double>{0.0, 1.0}));
    EXPECT_FALSE(damaged.stop(0).colour.isSet());
    EXPECT_EQ(damaged.stop(1).colour.text(), String(L"Named/Red"));

    Gradient none;
    EXPECT_TRUE(loadGradient(String(L"<gradient/>"), none));
    EXPECT_EQ(none.stopCount(), 2);
}

}  // namespace
}  // namespace vorn
