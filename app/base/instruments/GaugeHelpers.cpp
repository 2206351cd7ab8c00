/*
 * Gives the gauges their threshold record, colour conversions, and text measuring and drawing with
 * AGG and FreeType. Measuring and drawing share one font engine and glyph cache inside State, and
 * read style afresh on each call, so a changed height takes effect at the next one. measure and
 * descent bring the engine to that height; draw relies on descent for it. A context that was moved
 * from has no State: it draws nothing and measures text as if it had no glyphs.
 */
#include "app/base/instruments/GaugeHelpers.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Translator.h"

#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_pixfmt_rgb.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>

#include <algorithm>
#include <cmath>

namespace vorn {

ValueEntryOptions::ValueEntryOptions() : emptyText(tr("Not Set")) {}

GaugeThreshold::GaugeThreshold() : colour("Named/Red") {
    // The predefined group is filled on first need; a threshold made before
    // the settings defined it still gets its gradient.
    definePredefinedGradients();
    parseSmartGradient(String("Predefined/GreenOrangeRed"), gradient);
}

// A new field has to be added here, in the assignment and in operator==, as all three name the
// fields one by one.
GaugeThreshold::GaugeThreshold(const GaugeThreshold& other)
    : GuardedObject(other),
      minimum(other.minimum),
      maximum(other.maximum),
      colour(other.colour),
      gradient(other.gradient),
      shading(other.shading) {}

// Assigns only the five fields; the GuardedObject base of the target is left as it is.
GaugeThreshold& GaugeThreshold::operator=(const GaugeThreshold& other) {
    if (this == &other) return *this;
    minimum = other.minimum;
    maximum = other.maximum;
    colour = other.colour;
    gradient = other.gradient;
    shading = other.shading;
    return *this;
}

bool GaugeThreshold::operator==(const GaugeThreshold& other) const {
    return minimum == other.minimum && maximum == other.maximum && colour == other.colour &&
           gradient == other.gradient && shading == other.shading;
}

const std::vector<std::pair<String, int>>& shadingTypeEntries() {
    static const std::vector<std::pair<String, int>> entries{{String("Solid"), GaugeThreshold::Solid},
                                                             {String("Gradient"), GaugeThreshold::GradientFill}};
    return entries;
}

String shadingTypeText(int shading) {
    for (const auto& [name, value] : shadingTypeEntries())
        if (value == shading) return name;
    return String();
}

int shadingTypeFromText(const String& text, bool* ok) {
    for (const auto& [name, value] : shadingTypeEntries())
        if (name == text) {
            if (ok) *ok = true;
            return value;
        }
    if (ok) *ok = false;
    return GaugeThreshold::Solid;
}

void fillGradientTable(const SmartGradient& gradient, GradientTable& table) {
    const Gradient& g = gradient.gradient();
    // Dividing by 256 puts entry 128 at exactly 0.5.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = g.colourAt(static_cast<double>(i) / 256.0);
}

agg::rgba8 colourWithOpacity(const ColourRgba& c, double opacity) {
    // Clamped before the cast, because converting a negative or too large double to unsigned is
    // undefined. Alpha 255 at opacity 0.5 gives 127.5 and so 127; alpha 200 at opacity 2 gives 400
    // and so 255.
    const double alpha = std::clamp(static_cast<double>(c.alpha) * opacity, 0.0, 255.0);
    return agg::rgba8(c.red, c.green, c.blue, static_cast<unsigned>(alpha));
}

agg::rgba8 colourWithOpacity(const SmartColour& colour, double opacity) {
    return colourWithOpacity(colour.value(), opacity);
}

double truncateTowardZero(double x) { return x < 0 ? std::ceil(x) : std::floor(x); }

// With crossed bounds the order of the tests shows: for lower 8 and upper 3, a value of 5 gives 3
// but a value of 2 gives 8.
vorncom::Var clampVar(const vorncom::Var& value, const vorncom::Var& lower, const vorncom::Var& upper) {
    if (value > upper) return upper;
    if (value < lower) return lower;
    return value;
}

// The cache is built on the engine, so engine has to be declared first: it is then constructed
// before the cache and destroyed after it. engineHeight is the height last given to the engine,
// and -1 makes the first use set it.
struct GaugeTextContext::State {
    agg::font_engine_freetype_int32 engine;
    agg::font_cache_manager<agg::font_engine_freetype_int32> cache{engine};
    double engineHeight = -1;
};

GaugeTextContext::GaugeTextContext(const String& fontFile) : m_state(std::make_unique<State>()) {
    const std::string path = toNativePath(fontFile);
    // The grey 8-bit rendering chosen here is what draw expects, as it renders only glyphs of that
    // data type.
    if (!m_state->engine.load_font(path.c_str(), 0, agg::glyph_ren_agg_gray8))
        throw Exception(tr("Cannot load the font %0").arg(fontFile));
    m_state->engine.hinting(false);
    // Pixels run downwards; advances, all that measuring uses, are the same.
    m_state->engine.flip_y(true);
    m_state->engine.transform(agg::trans_affine());
}

GaugeTextContext::~GaugeTextContext() = default;
GaugeTextContext::GaugeTextContext(GaugeTextContext&& other) noexcept = default;
GaugeTextContext& GaugeTextContext::operator=(GaugeTextContext&& other) noexcept = default;

TextExtent GaugeTextContext::measure(std::u16string_view text, int wrapWidth) {
    const double H = style.height;
    const double L = style.lineStep;
    const double M = style.wrapMargin;
    const double D = style.baselineOffset;
    const bool wrap = style.wrapping && wrapWidth >= 0;
    // With wrapWidth 100 and a margin of 12 the limit is 88: a glyph starting at 87 stays on the
    // line, one starting at 88 moves down.
    const double limit = static_cast<double>(wrapWidth) - M;

    double x = 0;
    // y starts at the first baseline and D is added back at the end, so D cancels out of the
    // height. With the default style, empty text measures 12 high and two lines measure 24.
    double y = H - D;
    double widest = 0;
    if (m_state) {
        State& s = *m_state;
        if (s.engineHeight != H) {
            s.engine.height(H);
            s.engineHeight = H;
        }
        // Kerning works on the last two glyphs fetched, so those left from an earlier text are
        // forgotten first.
        s.cache.reset_last_glyph();
        for (const char16_t ch : text) {
            if (ch == 0) break;
            if (ch == u'\r') {
            } else if (ch == u'\n') {
                x = 0;
                s.cache.reset_last_glyph();
                y += L;
            } else if (const agg::glyph_cache* glyph = s.cache.glyph(ch)) {
                // Has to follow the glyph call, which makes this glyph the current one of the pair
                // to kern.
                if (style.kerning) s.cache.add_kerning(&x, &y);
                // The glyph that crosses the line moves whole to the next.
                if (wrap && x >= limit) {
                    x = 0;
                    y += L;
                }
                x += glyph->advance_x;
                y += glyph->advance_y;
            }
            // Taken after each character, since a line break sets x back to 0.
            widest = std::max(widest, x);
        }
    }
    return TextExtent{static_cast<int>(std::ceil(widest)), static_cast<int>(std::ceil(y + D))};
}

double GaugeTextContext::descent() {
    if (!m_state) return 0;
    State& s = *m_state;
    if (s.engineHeight != style.height) {
        s.engine.height(style.height);
        s.engineHeight = style.height;
    }
    return std::fabs(s.engine.descender());
}

void GaugeTextContext::draw(agg::rendering_buffer& pixels, double x, double y, std::u16string_view text,
                            const agg::rgba8& colour) {
    if (!m_state || colour.a == 0) return;
    State& s = *m_state;
    // The descent call also sets the engine to the style's height, which has to happen before a
    // glyph is fetched. With y 10, height 12 and descent 3 the baseline is at 19.
    const double baseline = y + style.height - descent();
    agg::pixfmt_rgb24 format(pixels);
    agg::renderer_base<agg::pixfmt_rgb24> base(format);
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_rgb24>> solid(base);
    solid.color(colour);
    double penX = x;
    double penY = baseline;
    s.cache.reset_last_glyph();
    for (const char16_t ch : text) {
        // Stops at the first line feed, where measure goes on to the next line.
        if (ch == 0 || ch == u'\n') break;
        if (ch == u'\r') continue;
        const agg::glyph_cache* glyph = s.cache.glyph(ch);
        if (!glyph) continue;
        if (style.kerning) s.cache.add_kerning(&penX, &penY);
        // Places the cached glyph at the pen; the adaptor and scanline rendered next work on the
        // glyph set here, so this is repeated for each one.
        s.cache.init_embedded_adaptors(glyph, penX, penY);
        if (glyph->data_type == agg::glyph_data_gray8)
            agg::render_scanlines(s.cache.gray8_adaptor(), s.cache.gray8_scanline(), solid);
        penX += glyph->advance_x;
        penY += glyph->advance_y;
    }
}

}  // namespace vorn
