#pragma once
// Fills every cell of a palette with generated colours: per layer position
// it walks hue and brightness through the user's ranges, keeps clear of the
// graph background's brightness, optionally ties colour components together
// and shuffles from a seed, so the same settings always give the same
// palette. One generator serves one generation.

#include "framework/core/Variant.h"

#include <cstdint>
#include <vector>

namespace yev {

class Palette;

// The range of one quantity, [minimum, maximum), walked by step.
struct VarianceRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 0;
    bool sequential = false;  // false: the generated values are shuffled
};

struct ColourRestrictions {
    enum Mode : int32_t { All = 0, RedEqualsGreen = 1, GreenEqualsBlue = 2, RedEqualsBlue = 3, Grayscale = 4 };
};

struct PaletteGeneratorSettings {
    int32_t seed = 0;
    VarianceRange brightness{80, 210, 19, false};
    VarianceRange hue{0, 360, 36, false};
    ColourRestrictions::Mode mode = ColourRestrictions::All;
    uint32_t background = 0xff000000u;  // packed, red in the low byte
    int32_t tolerance = 32;
};

class PaletteGenerator {
public:
    explicit PaletteGenerator(const PaletteGeneratorSettings& settings);

    // The integer noise hash the random sequence is built on; 31-bit results.
    static uint32_t noise(uint32_t x);
    // (299 R + 587 G + 114 B) / 1000.
    static uint32_t brightnessOf(const vorn::ColourRgba& colour);
    // v wrapped into [minimum, maximum) with an unsigned remainder, so a
    // value below the minimum does not land where a signed modulo puts it.
    // A range with equal ends gives its minimum. Throws std::domain_error
    // "Invalid variance range" when maximum < minimum.
    static uint32_t wrap(uint32_t v, const VarianceRange& range);
    // A seed in 0 to 99999 drawn from the given clock value (the low 32
    // bits of a count of 100-nanosecond intervals), and from the clock now.
    static int32_t seedFromClock(uint32_t ticks);
    static int32_t newSeed();

    uint32_t next();
    void seedFor(uint32_t position);

    uint32_t lowerBound() const { return m_lowerBound; }
    uint32_t upperBound() const { return m_upperBound; }
    // Throws std::domain_error "Invalid background brightness tolerance
    // value" when the band around the background is empty.
    void checkBackground() const;

    // Prepares position L for the given number of channel slots; the lists
    // hold one brightness and one hue per slot.
    void prepare(uint32_t position, uint32_t channelSlots);
    const std::vector<uint32_t>& brightnessValues() const { return m_brightnessValues; }
    const std::vector<uint32_t>& hueValues() const { return m_hueValues; }
    // The colour of the next channel slot of the prepared position.
    vorn::ColourRgba colour();

    // Checks the band, then fills every cell with a fixed colour; range
    // errors are thrown before the first cell changes.
    void generate(Palette& palette);

private:
    void shuffle(std::vector<uint32_t>& values);
    bool inBand(uint32_t v) const { return m_lowerBound <= v && v <= m_upperBound; }
    void stepBrightness();
    void stepHue();

    PaletteGeneratorSettings m_settings;
    uint32_t m_lowerBound = 0;
    uint32_t m_upperBound = 0;
    uint32_t m_currentBrightness = 0;
    uint32_t m_currentHue = 0;
    std::size_t m_brightnessIndex = 0;
    std::size_t m_hueIndex = 0;
    bool m_darkBackground = false;
    std::vector<uint32_t> m_brightnessValues;
    std::vector<uint32_t> m_hueValues;
    uint32_t m_counter = 1376312589u;
    uint32_t m_background = 0;
};

}  // namespace yev
