/*
 * Builds colours from a repeatable number sequence and writes them into a palette cell by cell.
 * For each layer position, generate() has prepare() build one list of brightness values and one of
 * hues, then calls colour() once per channel slot to combine the next entry of each. The draws go
 * through next() and its shared counter, which seedFor() resets from position and seed, so the
 * order of draws is part of the result. colour() depends on the lists and read indices that
 * prepare() leaves behind.
 */
#include "logdata/config/PaletteGenerator.h"

#include "framework/core/SmartColour.h"
#include "logdata/config/Palette.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace yev {

namespace {

constexpr uint32_t kRandomMax = 2147483647u;

// The cast drops the fraction, so a result can fall just short of the exact blend.
uint8_t toward(uint8_t from, uint8_t to, double fraction) {
    return uint8_t((double(to) - double(from)) * fraction + double(from));
}

// Gives the fully saturated colour of a hue in degrees. Hue 90 is sector 1 with f = 0.5, so red is
// 127, green 255 and blue 0.
vorn::ColourRgba hsvColour(float hue) {
    const float h = hue / 60.0f;
    const float sector = std::floor(h);
    const float f = h - sector;
    int i = int(sector);
    if (i > 5) i = 5;
    if (i < 0) i = 0;
    float r = 0, g = 0, b = 0;
    const float q = 1.0f - f;
    switch (i) {
    case 0: r = 1, g = f, b = 0; break;
    case 1: r = q, g = 1, b = 0; break;
    case 2: r = 0, g = 1, b = f; break;
    case 3: r = 0, g = q, b = 1; break;
    case 4: r = f, g = 0, b = 1; break;
    default: r = 1, g = 0, b = q; break;
    }
    return vorn::ColourRgba{uint8_t(r * 255.0f), uint8_t(g * 255.0f), uint8_t(b * 255.0f), 255};
}

}  // namespace

PaletteGenerator::PaletteGenerator(const PaletteGeneratorSettings& settings) : m_settings(settings) {
    m_background = brightnessOf(vorn::unpackRgba(settings.background));
    const uint32_t tolerance = uint32_t(settings.tolerance);
    // Brightness 100 with tolerance 32 gives the band 68 to 132. A tolerance at or above the
    // brightness gives 0, since the unsigned subtraction would otherwise wrap to a huge bound.
    m_lowerBound = settings.tolerance >= 0 && tolerance < m_background ? m_background - tolerance : 0;
    const int64_t upper = int64_t(m_background) + settings.tolerance;
    m_upperBound = upper > 255 ? 255u : upper < 0 ? 0u : uint32_t(upper);
}

uint32_t PaletteGenerator::noise(uint32_t x) {
    const uint32_t y = x ^ (x << 13);
    return (y * (y * y * 15731u + 789221u) + 1376312589u) & kRandomMax;
}

uint32_t PaletteGenerator::brightnessOf(const vorn::ColourRgba& c) {
    return (299u * c.red + 587u * c.green + 114u * c.blue) / 1000u;
}

uint32_t PaletteGenerator::wrap(uint32_t v, const VarianceRange& range) {
    if (range.maximum < range.minimum) throw std::domain_error("Invalid variance range");
    const uint32_t minimum = uint32_t(range.minimum);
    if (range.maximum == range.minimum) return minimum;
    const uint32_t width = uint32_t(range.maximum) - minimum;
    // With the range 80 to 210, 229 becomes 99. 61 becomes 187, not 191, because 61 - 80 wraps at
    // 2^32 before the remainder by 130 is taken.
    return minimum + (v - minimum) % width;
}

int32_t PaletteGenerator::seedFromClock(uint32_t ticks) {
    PaletteGenerator g{PaletteGeneratorSettings{}};
    g.m_counter = noise(ticks * 57u);
    return int32_t(g.next() % 100000u);
}

int32_t PaletteGenerator::newSeed() {
    // 100-nanosecond intervals since 1601, the form the stored seeds came from.
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const uint64_t ticks = uint64_t(since1970.count() / 100) + 116444736000000000ull;
    // The cast keeps the low 32 bits, which repeat about every 429 seconds.
    return seedFromClock(uint32_t(ticks));
}

uint32_t PaletteGenerator::next() {
    const uint32_t r = noise(m_counter * 57u);
    ++m_counter;
    return r;
}

void PaletteGenerator::seedFor(uint32_t position) {
    m_counter = noise((position * 1000u + uint32_t(m_settings.seed)) * 57u);
}

void PaletteGenerator::checkBackground() const {
    // Equal bounds count as empty too, so a tolerance of 0 throws for every background.
    if (m_lowerBound >= m_upperBound) throw std::domain_error("Invalid background brightness tolerance value");
}

void PaletteGenerator::stepBrightness() {
    const uint32_t step = uint32_t(m_settings.brightness.step);
    m_currentBrightness = m_darkBackground ? m_currentBrightness - step : m_currentBrightness + step;
    m_currentBrightness = wrap(m_currentBrightness, m_settings.brightness);
}

void PaletteGenerator::stepHue() {
    m_currentHue = wrap(m_currentHue + uint32_t(m_settings.hue.step), m_settings.hue);
}

// Swaps each element with one at or before it. For k = 3 the draws 2147483646 and 2147483647 are
// rejected, as they would favour remainders 0 and 1; for k = 2 every draw is accepted because 2^31
// divides evenly.
void PaletteGenerator::shuffle(std::vector<uint32_t>& values) {
    for (std::size_t i = 1; i < values.size(); ++i) {
        const uint32_t k = uint32_t(i + 1);
        uint32_t f = next();
        // Redraw the top partial bucket so every position is equally likely.
        while (!(f / k < kRandomMax / k || kRandomMax % k == k - 1)) f = next();
        const std::size_t j = f % k;
        if (j != i) std::swap(values[i], values[j]);
    }
}

void PaletteGenerator::prepare(uint32_t position, uint32_t channelSlots) {
    m_brightnessValues.clear();
    m_hueValues.clear();
    seedFor(position);
    m_darkBackground = m_background < 127;
    // Dark backgrounds start at the maximum and step down, others start at the minimum and step
    // up. The first step comes before the first value is stored, so with 80 to 210 by 19 the first
    // candidate is 191 or 99.
    m_currentBrightness = uint32_t(m_darkBackground ? m_settings.brightness.maximum : m_settings.brightness.minimum);
    m_currentHue = uint32_t(double(next()) * 360.0 / 2147483647.0);
    for (uint32_t c = 0; c < channelSlots; ++c) {
        // A value inside the background band restarts from the maximum and steps again. The tenth
        // try is accepted wherever it lands, so the loop ends even when the whole range lies
        // inside the band.
        for (int tries = 10;;) {
            stepBrightness();
            if (--tries == 0) break;
            if (inBand(m_currentBrightness)) {
                m_currentBrightness = uint32_t(m_settings.brightness.maximum);
                stepBrightness();
            }
            if (!inBand(m_currentBrightness)) break;
        }
        stepHue();
        m_brightnessValues.push_back(m_currentBrightness);
        m_hueValues.push_back(m_currentHue);
    }
    // Reseeding before each shuffle makes both lists, which have equal length, undergo the same
    // permutation, so brightness and hue stay paired as generated. It also means that making one
    // list sequential leaves the order of the other unchanged.
    seedFor(position);
    if (!m_settings.brightness.sequential) shuffle(m_brightnessValues);
    seedFor(position);
    if (!m_settings.hue.sequential) shuffle(m_hueValues);
    m_brightnessIndex = 0;
    m_hueIndex = 0;
}

vorn::ColourRgba PaletteGenerator::colour() {
    if (m_hueValues.empty() || m_brightnessValues.empty()) return vorn::kOpaqueBlack;
    m_currentHue = m_hueValues[m_hueIndex];
    m_hueIndex = (m_hueIndex + 1) % m_hueValues.size();
    m_currentBrightness = m_brightnessValues[m_brightnessIndex];
    m_brightnessIndex = (m_brightnessIndex + 1) % m_brightnessValues.size();

    vorn::ColourRgba c = hsvColour(float(m_currentHue));
    switch (m_settings.mode) {
    case ColourRestrictions::RedEqualsGreen: c.red = c.green = uint8_t((c.red + c.green) / 2); break;
    case ColourRestrictions::GreenEqualsBlue: c.green = c.blue = uint8_t((c.green + c.blue) / 2); break;
    case ColourRestrictions::RedEqualsBlue: c.red = c.blue = uint8_t((c.red + c.blue) / 2); break;
    case ColourRestrictions::Grayscale: c.red = c.green = c.blue = uint8_t(((c.red + c.blue) / 2 + c.blue) / 2); break;
    default: break;
    }

    const uint32_t target = m_currentBrightness;
    // Each pass blends toward white or black by the remaining brightness gap over 256, which
    // closes part of the gap, so several passes are needed. Pure red has brightness 76; for target
    // 191 the first pass gives 255, 114, 114 with brightness 156. Components made equal by the
    // mode stay equal, as they blend by the same fraction.
    for (int pass = 0; pass < 16; ++pass) {
        const uint32_t y = brightnessOf(c);
        if (y == target) break;
        const double fraction = std::abs(double(target) - double(y)) / 256.0;
        const vorn::ColourRgba to = y < target ? vorn::ColourRgba{255, 255, 255, 255} : vorn::kOpaqueBlack;
        c = vorn::ColourRgba{toward(c.red, to.red, fraction), toward(c.green, to.green, fraction),
                             toward(c.blue, to.blue, fraction), toward(c.alpha, to.alpha, fraction)};
    }
    return c;
}

void PaletteGenerator::generate(Palette& palette) {
    checkBackground();
    const uint32_t slots = palette.channelCount();
    const uint32_t positions = palette.layerCount();
    for (uint32_t position = 0; position < positions; ++position) {
        prepare(position, slots);
        // Each colour() call consumes one list entry, so slots must be filled in ascending order.
        for (uint32_t c = 0; c < slots; ++c) palette.setColour(c, position, vorn::SmartColour(colour()));
    }
}

}  // namespace yev
