#pragma once
// What the gauges share around their vector drawing: the threshold record
// that colours a range of a dial, the colour table of a gradient, colours
// with opacity in the renderer's pixel form, rounding to significant digits,
// the clamp of typed numbers, and the measurement of a block of text with the
// renderer's FreeType font engine. GUI thread only.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"
#include "framework/core/String.h"
#include "framework/services/text/TextConversions.h"  // roundToSignificantDigits

#include <agg_color_rgba.h>
#include <agg_rendering_buffer.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

// One coloured range of a gauge dial; a gauge draws its list in order.
class GaugeThreshold : public GuardedObject {
public:
    enum Shading : int { Solid = 0, GradientFill = 1 };

    // Solid "Named/Red"; the gradient "Predefined/GreenOrangeRed".
    GaugeThreshold();
    GaugeThreshold(const GaugeThreshold& other);
    GaugeThreshold& operator=(const GaugeThreshold& other);

    double minimum = 0;
    double maximum = 0;
    SmartColour colour;
    SmartGradient gradient;
    int shading = Solid;

    // All five fields; a NaN bound never equals anything.
    bool operator==(const GaugeThreshold& other) const;
    bool operator!=(const GaugeThreshold& other) const { return !(*this == other); }
};

using ShadingType = GaugeThreshold::Shading;
// Equal when the same bands come in the same order.
using GaugeThresholdList = std::vector<GaugeThreshold>;

// "Solid", "Gradient"; the empty text for a value without a name.
String shadingTypeText(int shading);
// Exact names only; anything else gives Solid and ok false.
int shadingTypeFromText(const String& text, bool* ok = nullptr);
// The named values in ascending value order.
const std::vector<std::pair<String, int>>& shadingTypeEntries();

using GradientTable = std::array<ColourRgba, 256>;

// Entry i is the gradient's colour at i / 256: the last entry is taken at
// 255/256, not at the end stop.
void fillGradientTable(const SmartGradient& gradient, GradientTable& table);

// Red, green and blue as they are; alpha times the opacity, truncated (and
// kept within 0..255). Solid thresholds draw with opacity 1.
agg::rgba8 colourWithOpacity(const SmartColour& colour, double opacity);
agg::rgba8 colourWithOpacity(const ColourRgba& colour, double opacity);

// ceil for negative x, floor otherwise.
double truncateTowardZero(double x);
// upper when value > upper, else lower when value < lower, else value, by
// the typed comparisons; the upper test comes first.
vorncom::Var clampVar(const vorncom::Var& value, const vorncom::Var& lower, const vorncom::Var& upper);

// The options a value-entry field carries: the value fields of a gauge's
// properties (its minimum, its maximum) and the general value edit control.
struct ValueEntryOptions {
    ValueEntryOptions();

    uint32_t flags = 0x10000000;
    int32_t decimals = 0;
    int32_t width = 0;
    bool allowEmpty = true;
    bool showUnits = true;
    // Shown while the field holds no value.
    String emptyText;
};

// The text style of a text context.
struct GaugeTextStyle {
    double height = 12;
    double lineStep = 12;
    double wrapMargin = 12;
    double baselineOffset = 0;
    bool kerning = false;
    bool wrapping = false;
    String faceName;
};

struct TextExtent {
    int width = 0;
    int height = 0;
    friend bool operator==(const TextExtent&, const TextExtent&) = default;
};

// One vector-text state: a FreeType font engine on a font file, a glyph
// cache over it rendering anti-aliased 8-bit grey glyphs, and the style.
// Moving one holder into another moves the state; the target's old state
// is destroyed.
class GaugeTextContext {
public:
    // Throws vorn::Exception "Cannot load the font %0" when the file is no
    // font FreeType reads.
    explicit GaugeTextContext(const String& fontFile);
    ~GaugeTextContext();
    GaugeTextContext(GaugeTextContext&& other) noexcept;
    GaugeTextContext& operator=(GaugeTextContext&& other) noexcept;

    GaugeTextStyle style;

    // Width and height in whole units of text of 16-bit characters, up to its
    // end or a zero. Line feeds break lines, carriage returns are ignored;
    // with wrapping on and wrapWidth >= 0 a glyph that would start at or past
    // wrapWidth - wrapMargin moves whole to a new line.
    TextExtent measure(std::u16string_view text, int wrapWidth = -1);
    // The font's descent below the baseline at the style's height, positive.
    double descent();
    // One line of text into 24-bit red-first pixels, anti-aliased, its top
    // left at (x, y): the baseline lies the height less the descent below y.
    void draw(agg::rendering_buffer& pixels, double x, double y, std::u16string_view text, const agg::rgba8& colour);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorn
