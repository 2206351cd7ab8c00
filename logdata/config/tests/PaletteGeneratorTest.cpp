/*
 * Checks how PaletteGenerator turns a seed, two variance ranges and a background into palette
 * colours. The tests work inwards out: first the hash and the seeds, then the brightness and hue
 * lists that prepare() builds, the wrapping and the band around the background, and last the
 * colours themselves. Settings go in through the constructor, and prepare() comes before the lists
 * or colour() are read, while generate() fills a whole Palette in one call. Unusable ranges and
 * tolerances are expected as std::domain_error.
 */
#include "logdata/config/PaletteGenerator.h"

#include "framework/core/SmartColour.h"
#include "logdata/config/Palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using vorn::ColourRgba;
using yev::ColourRestrictions;
using yev::Palette;
using yev::PaletteGenerator;
using yev::PaletteGeneratorSettings;
using yev::VarianceRange;

namespace {

uint32_t packed(uint8_t r, uint8_t g, uint8_t b) { return vorn::packRgba(ColourRgba{r, g, b, 255}); }

// Gives the message of the domain error that f throws, or an empty string when it throws nothing,
// so comparing with a message also fails if no error came. Other exception types pass through to
// the test.
std::string domainError(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::domain_error& e) {
        return e.what();
    }
    return {};
}

}  // namespace

// Expected values were worked out apart from this code, from the hash's
// definition.
TEST(PaletteGenerator, NoiseAndClockSeeds) {
    EXPECT_EQ(PaletteGenerator::noise(0), 1376312589u);
    EXPECT_EQ(PaletteGenerator::noise(57), 854329141u);
    EXPECT_EQ(PaletteGenerator::noise(12345), 2032478005u);
    EXPECT_EQ(PaletteGenerator::seedFromClock(0), 7981);
    EXPECT_EQ(PaletteGenerator::seedFromClock(123456789), 76365);
    // This seed has no fixed expected value, so just its range is checked: 0 up to but not
    // including 100000.
    const int32_t seed = PaletteGenerator::newSeed();
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, 100000);
}

TEST(PaletteGenerator, PreparedBrightnessAndHueLists) {
    struct Case {
        const char* what;
        int32_t seed;
        bool sequential;
        uint32_t background;
        uint32_t position;
        std::vector<uint32_t> brightness;
        std::vector<uint32_t> hue;
    };
    // Both shuffled cases hold the same ten brightness values in a different order: the walk down
    // from 191 in steps of 19 to 96, then on from the wrapped 203 to 184, 165 and 146. Their hues
    // lie 36 apart but start from different offsets, 7 for seed 0 and 20 for seed 42 at position
    // 1.
    const Case cases[] = {
        // Dark background walks down from the maximum; 77 lies below 80 and
        // wraps with the unsigned remainder to 203, not to 207.
        {"sequential, black", 0, true, packed(0, 0, 0), 0,
         {191, 172, 153, 134, 115, 96, 203},
         {79, 115, 151, 187, 223, 259, 295}},
        {"sequential, white", 0, true, packed(255, 255, 255), 0, {99, 118, 137}, {79, 115, 151}},
        {"shuffled, seed 0", 0, false, packed(0, 0, 0), 0,
         {153, 165, 191, 146, 115, 184, 134, 172, 203, 96},
         {151, 7, 79, 43, 223, 331, 187, 115, 295, 259}},
        {"shuffled, seed 42, position 1", 42, false, packed(0, 0, 0), 1,
         {115, 146, 191, 203, 153, 184, 172, 134, 165, 96},
         {308, 128, 164, 20, 236, 56, 200, 272, 92, 344}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteGeneratorSettings s;
        s.seed = c.seed;
        s.brightness.sequential = c.sequential;
        s.hue.sequential = c.sequential;
        s.background = c.background;
        PaletteGenerator g(s);
        // The expected list sets the count to prepare, so a case may check a short run, such as
        // the three values on white.
        g.prepare(c.position, uint32_t(c.brightness.size()));
        EXPECT_EQ(g.brightnessValues(), c.brightness);
        EXPECT_EQ(g.hueValues(), c.hue);
    }
}

TEST(PaletteGenerator, WrappingAndItsDomainErrors) {
    const VarianceRange range{80, 210, 19, false};
    // The width is 130. As an unsigned 32-bit number, 77 - 80 is 4294967293, whose remainder by
    // 130 is 123, and 80 + 123 gives 203. The upper end is outside the range: 210 - 80 leaves
    // remainder 0 and so gives 80.
    EXPECT_EQ(PaletteGenerator::wrap(77, range), 203u);
    EXPECT_EQ(PaletteGenerator::wrap(210, range), 80u);
    EXPECT_EQ(PaletteGenerator::wrap(100, range), 100u);
    // Equal ends give the minimum, whatever the value.
    EXPECT_EQ(PaletteGenerator::wrap(400, VarianceRange{90, 90, 36, false}), 90u);
    EXPECT_EQ(domainError([] { PaletteGenerator::wrap(5, VarianceRange{10, 9, 1, false}); }), "Invalid variance range");

    // A hue range with equal ends holds every hue at it.
    PaletteGeneratorSettings s;
    s.hue = VarianceRange{90, 90, 36, true};
    PaletteGenerator g(s);
    g.prepare(0, 4);
    EXPECT_EQ(g.hueValues(), (std::vector<uint32_t>{90, 90, 90, 90}));

    // The hue range in s is still the valid one with equal ends, so the error here comes from the
    // brightness range, whose minimum of 100 is above its maximum of 99.
    s.brightness = VarianceRange{100, 99, 1, true};
    EXPECT_EQ(domainError([&] { PaletteGenerator(s).prepare(0, 1); }), "Invalid variance range");
}

// The band reaches the tolerance to each side of the background brightness and is cut off at 0 and
// 255. With the default of 32, brightness 20 gives 0 to 52 and brightness 255 gives 223 to 255.
TEST(PaletteGenerator, BackgroundBand) {
    PaletteGeneratorSettings s;
    s.background = packed(20, 20, 20);
    PaletteGenerator dark(s);
    EXPECT_EQ(dark.lowerBound(), 0u);
    EXPECT_EQ(dark.upperBound(), 52u);
    EXPECT_NO_THROW(dark.checkBackground());

    s.background = packed(255, 255, 255);
    PaletteGenerator white(s);
    EXPECT_EQ(white.lowerBound(), 223u);
    EXPECT_EQ(white.upperBound(), 255u);

    s.background = packed(0, 0, 0);
    s.tolerance = 0;
    EXPECT_EQ(domainError([&] { PaletteGenerator(s).checkBackground(); }),
              "Invalid background brightness tolerance value");

    // On a dark background a value in the band restarts from the top.
    s.tolerance = 32;
    s.background = packed(100, 100, 100);
    s.brightness = VarianceRange{0, 255, 19, true};
    PaletteGenerator grey(s);
    // The band around 100 runs from 68 to 132. Walking down from 255 in steps of 19 gives 236,
    // 217, 198, 179, 160 and 141; the next value, 122, is inside the band, so slot 6 starts again
    // at 236.
    grey.prepare(0, 20);
    for (uint32_t v : grey.brightnessValues()) EXPECT_TRUE(v < 68 || v > 132) << v;
    EXPECT_EQ(grey.brightnessValues()[6], 236u);
}

TEST(PaletteGenerator, FillsThePaletteReproducibly) {
    Palette palette;
    palette.setChannelCount(10);
    palette.setLayerCount(2);
    PaletteGeneratorSettings s;
    PaletteGenerator(s).generate(palette);
    EXPECT_EQ(palette.colourValue(0, 0), packed(0, 238, 121));
    EXPECT_EQ(palette.colourValue(1, 0), packed(255, 128, 111));

    std::vector<uint32_t> first;
    for (uint32_t c = 0; c < 10; ++c)
        for (uint32_t p = 0; p < 2; ++p) first.push_back(palette.colourValue(c, p));
    // The second run writes over the same palette with equal settings, seed included, so each of
    // the 20 cells must come out as before.
    PaletteGenerator(s).generate(palette);
    std::vector<uint32_t> second;
    for (uint32_t c = 0; c < 10; ++c)
        for (uint32_t p = 0; p < 2; ++p) second.push_back(palette.colourValue(c, p));
    EXPECT_EQ(first, second);

    // Each position has its own seeding.
    bool differ = false;
    // One differing channel is enough, as two layers may by chance agree in some of them.
    for (uint32_t c = 0; c < 10; ++c) differ |= palette.colourValue(c, 0) != palette.colourValue(c, 1);
    EXPECT_TRUE(differ);
}

TEST(PaletteGenerator, ChannelModesTieComponents) {
    struct Case {
        ColourRestrictions::Mode mode;
        int a, b;  // component indexes that must be equal; -1 none
    };
    const Case cases[] = {{ColourRestrictions::RedEqualsGreen, 0, 1},
                          {ColourRestrictions::GreenEqualsBlue, 1, 2},
                          {ColourRestrictions::RedEqualsBlue, 0, 2}};
    for (const Case& c : cases) {
        PaletteGeneratorSettings s;
        s.mode = c.mode;
        PaletteGenerator g(s);
        // Ten slots are prepared, and the loop below draws ten colours from them, one for each
        // call of colour().
        g.prepare(0, 10);
        for (int i = 0; i < 10; ++i) {
            const ColourRgba col = g.colour();
            const uint8_t v[3] = {col.red, col.green, col.blue};
            // The brightness pull moves all three by the same fraction, so
            // tied components stay within one of each other.
            EXPECT_LE(std::abs(int(v[c.a]) - int(v[c.b])), 1) << int(c.mode) << " slot " << i;
        }
    }

    Palette palette;
    palette.setChannelCount(8);
    palette.setLayerCount(3);
    PaletteGeneratorSettings s;
    // Grey is checked through generate() and the stored cells, and unlike the tied pairs above it
    // allows no difference between the components.
    s.mode = ColourRestrictions::Grayscale;
    PaletteGenerator(s).generate(palette);
    for (uint32_t c = 0; c < 8; ++c)
        for (uint32_t p = 0; p < 3; ++p) {
            const ColourRgba col = vorn::unpackRgba(palette.colourValue(c, p));
            EXPECT_EQ(col.red, col.green);
            EXPECT_EQ(col.green, col.blue);
        }
}

TEST(PaletteGenerator, ABadRangeLeavesThePaletteAlone) {
    Palette palette;
    palette.setChannelCount(4);
    palette.setLayerCount(2);
    std::vector<uint32_t> before;
    for (uint32_t c = 0; c < 4; ++c) before.push_back(palette.colourValue(c, 0));
    PaletteGeneratorSettings s;
    s.hue = VarianceRange{300, 200, 10, false};
    // The range runs backwards, from 300 to 200. generate() has to throw before it writes a cell,
    // or the palette would be left half filled; the first layer is compared to show this.
    EXPECT_THROW(PaletteGenerator(s).generate(palette), std::domain_error);
    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(palette.colourValue(c, 0), before[c]);
}
