/*
 * Draws the round gauge into a caller's pixel buffer in two passes. drawStatic clears the target
 * and paints bezels, face, threshold bands, labels and ticks; drawDynamic clears nothing and
 * blends the value text, needle, hub and gloss over the picture it finds. Both work out their
 * metrics anew from the style, the range overrides and the source object, so the needle fits the
 * scale only if these and the target size are unchanged between the passes. The setters and the
 * property model edit that state and end in announce. Text goes through one shared context whose
 * size is set before measuring, and m_drawn keeps what the passes drew.
 */
#include "app/gui/instruments/TachoRenderer.h"

#include "app/base/tables/ParameterHandler.h"
#include "app/gui/instruments/GaugeThresholds.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/core/Translator.h"

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_arc.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vorn {

namespace {

using Format = agg::pixfmt_rgb24;
using Base = agg::renderer_base<Format>;

constexpr double kPi = 3.14159265358979323846;

// Where wchar_t has 32 bits, a character above 0xFFFF becomes one '?' instead of a surrogate pair.
// Where it has 16 bits the test is never true and surrogates pass through as they are.
std::u16string utf16(const String& text) {
    std::u16string out;
    for (wchar_t ch : std::wstring(text.wc_str())) out.push_back(ch > 0xFFFF ? u'?' : char16_t(ch));
    return out;
}

// An ellipse that a later opaque fill covers whole: pixels whose centres lie
// this far inside it are painted over without blending, so their colour
// need not be worked out.
struct Hidden {
    // The centre and the half axes, already shrunk by the margin. A default object has on false
    // and hides nothing.
    double cx = 0, cy = 0, a = 0, b = 0;
    bool on = false;

    // The ellipse's interior, kept clear of its anti-aliased rim and of the
    // chords of its polygon.
    static Hidden inside(double cx, double cy, double a, double b) {
        const double shortest = std::min(a, b);
        // Two pixels for the blended rim, plus a share for the polygon's flat sides: with 100
        // sides a chord lies about 0.0005 of the radius inside the true curve, so 0.001 covers it.
        // Half axes of 100 give a margin of 2.1.
        const double margin = 2 + 0.001 * std::max(a, b);
        // Written as a negation so that a NaN size also hides nothing, as does an ellipse too
        // small to have an interior.
        if (!(shortest > margin)) return {};
        // Scaling both axes by one factor takes the margin off the shorter one and at least as
        // much off the longer. It also keeps both above zero, which columns() needs for its
        // division by b.
        const double s = 1 - margin / shortest;
        return Hidden{cx, cy, a * s, b * s, true};
    }
    // The hidden run [from, to) of the pixel columns of row y.
    void columns(int y, int& from, int& to) const {
        from = to = 0;
        if (!on) return;
        const double dy = (y + 0.5 - cy) / b;
        const double left = 1 - dy * dy;
        // Rows above or below the ellipse keep the empty run 0, 0.
        if (!(left > 0)) return;
        const double half = a * std::sqrt(left);
        // A column counts when its centre, px + 0.5, lies within the chord. With cx 100 and half
        // 50 this gives from = 50 and to = 150, so columns 50 to 149.
        from = int(std::ceil(cx - half - 0.5));
        to = int(std::floor(cx + half - 0.5)) + 1;
    }
};

// A fill whose colour each pixel asks of a function of its centre.
template <class F>
class FunctionSpan {
public:
    using color_type = agg::rgba8;
    // The colour function is held by reference and must outlive the rendering call; the hidden
    // ellipse is copied.
    explicit FunctionSpan(const F& colour, const Hidden& hidden = {}) : m_colour(colour), m_hidden(hidden) {}
    // AGG calls this once before the first scanline; there is nothing to set up.
    void prepare() {}
    void generate(agg::rgba8* span, int x, int y, unsigned length) {
        int from = 0, to = 0;
        m_hidden.columns(y, from, to);
        for (unsigned i = 0; i < length; ++i) {
            const int px = x + int(i);
            // Hidden pixels get opaque black as a filler. It would stay visible unless a later
            // opaque fill covers it, so pass a Hidden only for an area that is about to be painted
            // over.
            span[i] = px >= from && px < to ? agg::rgba8(0, 0, 0, 255) : m_colour(px + 0.5, y + 0.5);
        }
    }

private:
    const F& m_colour;
    Hidden m_hidden;
};

// One drawing over a picture: the rasterizer, the scanline, the renderers.
class Painter {
public:
    // Attaches to the caller's memory without copying it, so drawing changes the target at once
    // and the pixels must outlive the painter.
    explicit Painter(const GaugePixels& pixels)
        : m_buffer(pixels.data, unsigned(pixels.width), unsigned(pixels.height), pixels.stride),
          m_format(m_buffer),
          m_base(m_format),
          m_solid(m_base) {}

    agg::rendering_buffer& buffer() { return m_buffer; }

    // The colour's alpha is dropped: a clear replaces the old pixels and does not blend with them.
    void clear(const ColourRgba& c) { m_base.clear(agg::rgba8(c.red, c.green, c.blue, 255)); }

    // The rasterizer's own add_path leaves its vertex unset before the first
    // read, which optimised builds warn about.
    template <class Path>
    void add(Path& path) {
        // Drops the outline left by the previous path; without this, successive fills would add
        // up.
        m_raster.reset();
        double x = 0, y = 0;
        path.rewind(0);
        for (unsigned cmd = path.vertex(&x, &y); !agg::is_stop(cmd); cmd = path.vertex(&x, &y))
            m_raster.add_vertex(x, y, cmd);
    }

    template <class Path>
    void fill(Path& path, const agg::rgba8& colour) {
        // A fully transparent fill would change no pixel, so the rasterizing is skipped.
        if (colour.a == 0) return;
        add(path);
        m_solid.color(colour);
        agg::render_scanlines(m_raster, m_scanline, m_solid);
    }
    template <class Path, class F>
    void fillWith(Path& path, const F& colour, const Hidden& hidden = {}) {
        add(path);
        // The span and its allocator live just for this call. Transparent colours get no shortcut
        // as in fill, since the colour is known only pixel by pixel.
        FunctionSpan<F> span(colour, hidden);
        agg::span_allocator<agg::rgba8> allocator;
        agg::render_scanlines_aa(m_raster, m_scanline, m_base, allocator, span);
    }
    // One solid colour a row: the runs a row covers whole are blended as
    // lines of one colour.
    template <class Path, class F>
    void fillRows(Path& path, const F& colour) {
        add(path);
        // False for a path that covers nothing. The bounds read next are meaningful only after
        // this call has succeeded, and the scanline must be sized from them before the sweep.
        if (!m_raster.rewind_scanlines()) return;
        m_scanline.reset(m_raster.min_x(), m_raster.max_x());
        while (m_raster.sweep_scanline(m_scanline)) {
            // Asks once a row, at the row's centre, so the colour function may depend on y alone.
            const agg::rgba8 c = colour(m_scanline.y() + 0.5);
            if (c.a != 0) agg::render_scanline_aa_solid(m_scanline, m_base, c);
        }
    }
    template <class Path>
    void stroke(Path& path, double width, const agg::rgba8& colour) {
        // The converter refers to the path and builds the outline while fill reads it. The width
        // is the full width in pixels, half on either side of the path.
        agg::conv_stroke<Path> outline(path);
        outline.width(width);
        fill(outline, colour);
    }
    template <class Path, class F>
    void strokeWith(Path& path, double width, const F& colour) {
        agg::conv_stroke<Path> outline(path);
        outline.width(width);
        fillWith(outline, colour);
    }

private:
    // Declaration order matters: the format points to the buffer, the base to the format and the
    // solid renderer to the base, so each must be constructed after the one it uses.
    agg::rendering_buffer m_buffer;
    Format m_format;
    Base m_base;
    agg::renderer_scanline_aa_solid<Base> m_solid;
    agg::rasterizer_scanline_aa<> m_raster;
    agg::scanline_u8 m_scanline;
};

bool opaque(const GradientTable& table) {
    // One translucent entry is enough to make the answer false, because the disc below would show
    // through at that shade.
    return std::all_of(table.begin(), table.end(), [](const ColourRgba& c) { return c.alpha == 255; });
}

inline agg::rgba8 tableEntry(const GradientTable& table, double fraction) {
    // Fraction 0.5 gives entry 128. Fraction 1 would give 256 and is clamped to 255, as is
    // anything beyond, such as a pixel outside a radial fill's radius.
    const int i = std::clamp(int(fraction * 256), 0, 255);
    const ColourRgba& c = table[std::size_t(i)];
    return agg::rgba8(c.red, c.green, c.blue, c.alpha);
}

// Colour by the angle around (cx, cy) in a frame turned by `turn`: the
// fraction |a| / pi of the table.
auto conic(const GradientTable& table, double cx, double cy, double turn) {
    // The first entry lies in direction -turn and the last one opposite, with the two halves
    // mirrored by fabs. A turn of -4 pi / 3 puts the first entry at 240 degrees and the last at
    // 60. The table is captured by reference, so it must not be refilled before the fill has run.
    const double c = std::cos(turn), s = std::sin(turn);
    return [&table, cx, cy, c, s](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        const double rx = dx * c - dy * s, ry = dx * s + dy * c;
        return tableEntry(table, std::fabs(std::atan2(ry, rx)) / kPi);
    };
}

auto radial(const GradientTable& table, double cx, double cy, double r) {
    return [&table, cx, cy, r](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        // A zero or negative radius takes the first entry everywhere and avoids the division.
        return tableEntry(table, r > 0 ? d / r : 0);
    };
}

// Draws a text with its top left at (x, y).
void drawText(Painter& painter, GaugeTextContext& text, double x, double y, const String& s, const agg::rgba8& c) {
    text.draw(painter.buffer(), x, y, utf16(s), c);
}

}  // namespace

String tachoFontFile() { return String("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"); }

// ---- the range overrides' text ----

String TachoLimitPolicy::toText(const vorncom::Var& value) const {
    // Undefined means no override and shows as empty text; parseText turns blank text back into
    // undefined, so the two agree.
    if (value.isUndefined()) return String();
    return formatValueText(value, -1);
}

bool TachoLimitPolicy::parseText(const String& text, vorncom::Var& out) const {
    const String t = text.trimmed();
    if (t.empty()) {
        out = vorncom::Var();
        return true;
    }
    double d = 0;
    // ToCDouble expects a decimal point whatever the locale, so "12.5" is read and "12,5" refused.
    // On refusal out keeps its old value.
    if (!t.ToCDouble(&d)) return false;
    out = vorncom::Var(d);
    return true;
}

bool TachoLimitPolicy::fromVariant(const Variant& value, vorncom::Var& out) const {
    bool ok = false;
    const String text = value.toString(&ok);
    // Variants go through their text, so typed and stored values obey the same rules. One that has
    // no text form is refused before any parsing.
    return ok && parseText(text, out);
}

// A text field can be left blank, which parseText reads as no override.
void TachoLimitPolicy::describeEditor(PropertyEditorRequest& request) const { request.kind = PropertyEditorKind::Text; }

// ---- settings ----

TachoRenderer::TachoRenderer(ParameterHandler* source, const TachoStyle* defaults) : GaugeRenderer(source) {
    // The defaults are copied once, so later changes to them do not reach this gauge. With null,
    // the style keeps its own initial values.
    if (defaults) m_style = *defaults;
    try {
        m_text = std::make_unique<GaugeTextContext>(tachoFontFile());
    } catch (const std::exception&) {
        // Without the font the dial draws without its texts.
        m_text.reset();
    }
}

TachoRenderer::~TachoRenderer() = default;

void TachoRenderer::announce() {
    // Listeners run by changed() may delete this gauge. The guard then turns null, and
    // layoutModified, a member, is not touched.
    GuardedPtr<GuardedObject> alive(this);
    changed();
    if (alive && layoutModified) layoutModified();
}

void TachoRenderer::onPropertyChanged() { announce(); }

void TachoRenderer::setMinimum(const vorncom::Var& value) {
    // An equal value ends here without an announcement, so a control that writes back the value it
    // was just given sets off no further round. setThresholds does likewise.
    if (TachoLimitPolicy::sameValue(value, m_minimum)) return;
    m_minimum = value;
    announce();
}

void TachoRenderer::setMaximum(const vorncom::Var& value) {
    if (TachoLimitPolicy::sameValue(value, m_maximum)) return;
    m_maximum = value;
    announce();
}

void TachoRenderer::setMultiplier(double value) {
    // Announces on every call, even when the value is the same as before; setInnerLabel does too.
    m_multiplier = value;
    announce();
}

void TachoRenderer::setInnerLabel(const String& text) {
    m_innerLabel = text;
    announce();
}

void TachoRenderer::setThresholds(const GaugeThresholdList& list) {
    if (list == m_thresholds) return;
    if (&list != &m_thresholds) m_thresholds = list;
    announce();
}

void TachoRenderer::defineStyleProperties(PropertyModel& model, TachoStyle& style, const std::vector<const char*>& keys,
                                          std::function<void()> onChange, GuardedPtr<GuardedObject> alive,
                                          Property* parent) {
    // The policies compare against a fresh TachoStyle, not against the style being edited or the
    // defaults handed to the constructor.
    const TachoStyle defaults;
    // Remembers whether an owner was given at all. Later a null guard alone could mean either no
    // owner or a deleted one; without an owner the style itself must outlive the model.
    const bool guarded = bool(alive);
    for (const char* key : keys) {
        const TachoStyleField* field = findTachoStyleField(String(key));
        // A key that is not in the field table is skipped silently, so a misspelt name shows up as
        // a missing row and not as an error.
        if (!field) continue;
        const String label = tr(field->label);
        const String help = field->help[0] ? tr(field->help) : String();
        TachoStyle* s = &style;
        // Captured by value in the accessors below, since the model can outlive the gauge. Once
        // the owner is gone, getters return zero or false and setters do nothing.
        const auto live = [alive, guarded] { return !guarded || bool(alive); };
        if (auto member = std::get_if<double TachoStyle::*>(&field->member)) {
            RealPropertyPolicy policy(defaults.*(*member), PropertyPolicy::SaveIfChanged);
            policy.maxDecimals = 1;
            model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                field->key, label, help, policy, [s, m = *member, live] { return live() ? s->*m : 0.0; },
                [s, m = *member, live, onChange](const double& v) {
                    if (!live()) return;
                    s->*m = v;
                    // Comes last: a listener may delete the owner, and nothing of the style is
                    // touched afterwards.
                    onChange();
                }),
                parent);
        } else if (auto member = std::get_if<int TachoStyle::*>(&field->member)) {
            using P = PropertyPolicyWithDefault<int, SignedIntPolicy>;
            model.addProperty(makeFunctionProperty<int, P>(
                field->key, label, help, P(defaults.*(*member), PropertyPolicy::SaveIfChanged),
                [s, m = *member, live] { return live() ? s->*m : 0; },
                [s, m = *member, live, onChange](const int& v) {
                    if (!live()) return;
                    s->*m = v;
                    onChange();
                }),
                parent);
        } else if (auto member = std::get_if<bool TachoStyle::*>(&field->member)) {
            using P = PropertyPolicyWithDefault<bool, YesNoPolicy>;
            model.addProperty(makeFunctionProperty<bool, P>(
                field->key, label, help, P(defaults.*(*member), PropertyPolicy::SaveIfChanged),
                [s, m = *member, live] { return live() && s->*m; },
                [s, m = *member, live, onChange](const bool& v) {
                    if (!live()) return;
                    s->*m = v;
                    onChange();
                }),
                parent);
        } else if (auto member = std::get_if<SmartColour TachoStyle::*>(&field->member)) {
            // Colours and gradients hand over the address of the style's member instead of a
            // getter and setter, so the style must stay in place while the model is in use. Edits
            // are reported through valueChanged.
            auto* property = new SmartColourProperty(String(field->key), label, &(s->*(*member)), help);
            property->valueChanged.connect([live, onChange](const SmartColour&) {
                if (live()) onChange();
            });
            model.addProperty(RCPtr<Property>(property), parent);
        } else if (auto member = std::get_if<SmartGradient TachoStyle::*>(&field->member)) {
            auto* property = new SmartGradientProperty(String(field->key), label, &(s->*(*member)), help);
            property->valueChanged.connect([live, onChange](const SmartGradient&) {
                if (live()) onChange();
            });
            model.addProperty(RCPtr<Property>(property), parent);
        }
    }
}

void TachoRenderer::defineProperties(PropertyModel& model) {
    GuardedPtr<GuardedObject> alive(this);
    // Style edits reach announce through onPropertyChanged; the entries for limits, multiplier,
    // thresholds and inner label call their setters, which announce themselves.
    const auto changedNow = [this, alive] {
        if (alive) onPropertyChanged();
    };
    const auto into = [&](Property* category, const std::vector<const char*>& keys) {
        defineStyleProperties(model, m_style, keys, changedNow, alive, category);
    };
    Property* top = nullptr;
    into(top, {"show_value"});
    model.addProperty(makeFunctionProperty<vorncom::Var, TachoLimitPolicy>(
        "minimum", tr("Minimum"), tr("Minimum value."), TachoLimitPolicy(PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive ? m_minimum : vorncom::Var(); },
        [this, alive](const vorncom::Var& v) {
            if (alive) setMinimum(v);
        }));
    model.addProperty(makeFunctionProperty<vorncom::Var, TachoLimitPolicy>(
        "maximum", tr("Maximum"), tr("Maximum value."), TachoLimitPolicy(PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive ? m_maximum : vorncom::Var(); },
        [this, alive](const vorncom::Var& v) {
            if (alive) setMaximum(v);
        }));
    RealPropertyPolicy multiplierPolicy(1.0, PropertyPolicy::SaveIfChanged);
    multiplierPolicy.maxDecimals = 2;
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
        "multiplier", tr("Multiplier"),
        tr("Values are multipled by the given value before display. RPM would typically be multiplied by 0.001 for a "
           "x1000 tacho."),
        multiplierPolicy, [this, alive] { return alive ? m_multiplier : 1.0; },
        [this, alive](const double& v) {
            if (alive) setMultiplier(v);
        }));
    model.addProperty(makeThresholdsProperty(
        "threshold_markers", tr("Threshold Markers"), tr("Colored threshold ranges around the dial."),
        [this, alive]() -> GaugeThresholdList { return alive ? m_thresholds : GaugeThresholdList(); },
        [this, alive](const GaugeThresholdList& list) {
            if (alive) setThresholds(list);
        }));
    into(top, {"major_ticks", "minor_ticks"});
    Property* label = model.findOrAddCategory(String("label"), tr("Label"));
    into(label, {"font_size", "inner_font_size", "value_font_size", "tick_decimal_places", "value_decimal_places"});
    model.addProperty(makeFunctionProperty<String, StringPropertyPolicy>(
                          "inner_label", tr("Inner Label"),
                          tr("Label in the center of the tacho.  Leave blank for default display."),
                          StringPropertyPolicy(PropertyPolicy::SaveIfChanged),
                          [this, alive] { return alive ? m_innerLabel : String(); },
                          [this, alive](const String& v) {
                              if (alive) setInnerLabel(v);
                          }),
                      label);
    // Nothing is put into this category here; the call makes sure that it exists before "style" is
    // looked up.
    model.findOrAddCategory(String("data"), tr("Data"));
    Property* style = model.findOrAddCategory(String("style"), tr("Style"));
    into(style, {"center_x_view", "center_y_view", "center_x", "center_y", "scale_x", "scale_y", "label_x", "label_y",
                 "value_x", "value_y", "arm_length", "start_angle", "end_angle", "tick_radius", "tick_radius_minor",
                 "tick_radius_major", "bezel_width_outer", "bezel_width_inner", "background_colour", "tick_colour",
                 "tick_opacity", "armature_colour", "armature_opacity", "armature_glow_colour",
                 "armature_glow_opacity", "label_colour", "label_opacity", "inner_label_colour",
                 "inner_label_opacity", "value_colour", "value_opacity", "gloss_colour", "gloss_opacity",
                 "face_gradient", "arm_base_gradient", "arm_base_bevel_gradient", "bezel_gradient",
                 "bezel_inner_gradient"});
}

// ---- the data source ----

TachoSource TachoRenderer::sourceValues() const {
    TachoSource s;
    ParameterHandler* handler = source();
    vorncom::Var lo, hi;
    // Without an object lo and hi stay undefined, and the range has to come from the overrides and
    // whatever effectiveTachoRange falls back on.
    const bool hasSource = handler && handler->object();
    // The object's own limits (its defined range, else its raw range).
    if (hasSource) handler->object()->limits(&lo, &hi, handler->ecu());
    s.range = effectiveTachoRange(m_minimum, m_maximum, hasSource, lo, hi);
    s.multiplier = m_multiplier;
    // Borrowed pointers, meant for the drawing or measuring at hand and not to be kept.
    s.object = hasSource ? handler->object() : nullptr;
    s.calibration = hasSource ? handler->ecu() : nullptr;
    return s;
}

TachoMetrics TachoRenderer::metrics(int width, int height) const {
    // The same computation as in both drawing passes, so for the same size the result matches the
    // picture.
    return computeTachoMetrics(m_style, sourceValues(), width, height);
}

vorncom::Var TachoRenderer::currentValue() const {
    ParameterHandler* handler = source();
    if (!handler || !handler->object()) return vorncom::Var();
    vorncom::Var value = handler->lastLiveValue();
    // The last live value wins; the handler's own value is asked for only while no live one is
    // there. Without an object the result is undefined.
    if (value.isUndefined()) handler->value(value);
    return value;
}

bool TachoRenderer::isLive() const { return source() && source()->object() && source()->isEcuLive(); }

void TachoRenderer::useFontSize(double size) {
    if (!m_text) return;
    // The counter rises only on a real change of size, while the context's height and line step
    // are written on every call. Without a font nothing is recorded.
    if (size != m_fontSize) {
        m_fontSize = size;
        ++m_fontSizeChanges;
    }
    m_text->style.height = size;
    m_text->style.lineStep = size;
}

// ---- the static layer ----

void TachoRenderer::drawStatic(const GaugePixels& target) {
    if (!target.ok()) return;
    Painter painter(target);
    const TachoStyle& st = m_style;
    painter.clear(st.backgroundColour.value());
    const TachoSource src = sourceValues();
    const TachoMetrics m = computeTachoMetrics(st, src, target.width, target.height);
    // Reset ahead of the early return further down, so that the record never mixes this pass with
    // an earlier one.
    m_drawn.tickLabels.clear();
    m_drawn.bandCount = 0;
    const double hw = m.width / 2.0, hh = m.height / 2.0;
    const double frameTurn = -4 * kPi / 3;
    // The bezels and the face, back to front. Each later disc that is
    // opaque hides the middle of the ones below it, whose angle-dependent
    // colours are then worked out only where they show.
    GradientTable table, innerTable, faceTable;
    // Filled before any disc is drawn, because hiddenBy must know whether the face is opaque while
    // the bezels below it are being painted.
    fillGradientTable(st.faceGradient, faceTable);
    const bool innerBezel = st.bezelWidthInner != 0;
    if (innerBezel) fillGradientTable(st.bezelInnerGradient, innerTable);
    // Both widths are measured from the outer rim, so they do not add up. An outer width of 0.05
    // and an inner one of 0.1 put the inner bezel at 0.95 and the face at 0.9 of the half size.
    const double innerK = 1 - st.bezelWidthOuter, faceK = 1 - st.bezelWidthInner;
    const auto hiddenBy = [&](bool withInner) {
        // The discs share a centre, so the larger opaque one settles what is hidden. With an
        // opaque bezel at 0.95 and an opaque face at 0.9, k is 0.95; if neither is opaque, k is 0
        // and every pixel is worked out.
        double k = opaque(faceTable) ? faceK : 0;
        if (withInner && opaque(innerTable)) k = std::max(k, innerK);
        return k > 0 ? Hidden::inside(m.centerX, m.centerY, hw * k, hh * k) : Hidden{};
    };
    if (st.bezelWidthOuter != 0) {
        fillGradientTable(st.bezelGradient, table);
        agg::ellipse outline(m.centerX, m.centerY, hw, hh, 100);
        painter.fillWith(outline, conic(table, m.centerX, m.centerY, frameTurn), hiddenBy(innerBezel));
    }
    if (innerBezel) {
        agg::ellipse inner(m.centerX, m.centerY, hw * innerK, hh * innerK, 100);
        // The extra half turn puts the inner bezel's first shade opposite the outer one's. It
        // passes false because it cannot be hidden by itself, just by the face.
        painter.fillWith(inner, conic(innerTable, m.centerX, m.centerY, frameTurn + kPi), hiddenBy(false));
    }
    {
        agg::ellipse face(m.centerX, m.centerY, hw * faceK, hh * faceK, 100);
        painter.fillWith(face, radial(faceTable, m.centerX, m.centerY, hw * faceK));
    }
    // Bands and ticks need a usable range.
    const double span = m.maximum - m.minimum;
    // NaN differs from 0, so the finite test is needed to catch it. A reversed range has a
    // negative span and stays usable.
    const bool usable = span != 0 && std::isfinite(span);
    if (usable) {
        // The band is a thick stroke along its middle radius. Radii of 0.8 and 0.9 with a half
        // width of 100 give r = 85 and width 10, which covers 80 to 90.
        const double r = (st.tholdRadiusInner + st.tholdRadiusOuter) / 2 * hw;
        const double width = std::fabs(st.tholdRadiusInner - st.tholdRadiusOuter) * hw;
        for (const GaugeThreshold& band : m_thresholds) {
            const double a0 = tachoBandAngle(m, band.minimum);
            const double a1 = tachoBandAngle(m, band.maximum);
            // Skips empty and reversed bands, and NaN angles through the negation, so a1 - a0 is
            // above zero when the shading divides by it.
            if (!(a1 > a0) || width <= 0) continue;
            agg::arc arc(m.centerX, m.centerY, r, r, a0, a1, true);
            if (band.shading == GaugeThreshold::GradientFill) {
                fillGradientTable(band.gradient, table);
                const double cx = m.centerX, cy = m.centerY;
                painter.strokeWith(arc, width, [&table, cx, cy, a0, a1](double x, double y) {
                    const double a = std::atan2(std::floor(y) - cy, std::floor(x) - cx);
                    // atan2 gives -pi to pi while a band may run past pi, so the loop adds full
                    // turns. For a0 = 3.0 and a pixel at -3.0, d goes from -6 to about 0.283.
                    double d = a - a0;
                    while (d < 0) d += 6.283185307179586;
                    // A fraction past 1 wraps to the start of the table instead of staying at its
                    // end. For t = 0.5 the next line gives 2040 * 256 / 4080 = entry 128.
                    const double t = std::fmod(d / (a1 - a0), 1.0);
                    const int entry = std::clamp(int(t * 4080) * 256 / 4080, 0, 255);
                    const ColourRgba& c = table[std::size_t(entry)];
                    return agg::rgba8(c.red, c.green, c.blue, 255);
                });
            } else {
                const ColourRgba& c = band.colour.value();
                painter.stroke(arc, width, agg::rgba8(c.red, c.green, c.blue, 255));
            }
            ++m_drawn.bandCount;
        }
    }
    if (m_text) {
        const String label = !m_innerLabel.empty() ? m_innerLabel
                             : src.object           ? src.object->name()
                                                    : String();
        if (!label.empty()) {
            // A size of zero or less means the inner label follows the general font size.
            useFontSize(st.innerFontSize > 0 ? st.innerFontSize : st.fontSize);
            const TextExtent e = m_text->measure(utf16(label));
            drawText(painter, *m_text, st.labelX * m.width + m.offsetX - e.width / 2.0,
                     st.labelY * m.height + m.offsetY - e.height / 2.0, label,
                     colourWithOpacity(st.innerLabelColour, st.innerLabelOpacity));
        }
    }
    // The inner label may have left another size in the shared context, and the tick labels below
    // are measured with this one.
    useFontSize(st.fontSize);
    const TickScale& axis = m.scale;
    const double axisSpan = axis.last - axis.first;
    // The tick scale has its own ends, so a usable range alone does not rule out an empty axis,
    // and angleOf divides by this span.
    if (!usable || axis.count < 1 || axisSpan == 0 || !std::isfinite(axisSpan)) return;
    const auto angleOf = [&](double v) { return m.startAngle + (v - axis.first) * m.sweep / axisSpan; };
    const double rMid = (m.minorTickInnerRadius + m.majorTickInnerRadius) / 2;
    agg::path_storage minor, major;
    if (st.minorTicks >= 1) {
        // minorTicks is the number of steps between two major ticks. Five major ticks with 4 steps
        // give 17 marks, among them those that fall on the major ticks.
        const int n = st.minorTicks * (axis.count - 1) + 1;
        const double step = n > 1 ? (axis.last - axis.first) / (n - 1) : 0;
        // The fixed cap bounds the path's size whatever the settings ask for.
        for (int j = 0; j < n && j < 100000; ++j) {
            const double a = angleOf(axis.first + j * step);
            // An even number of steps has a mark halfway, which is drawn to a middle length: with
            // 4 steps those are j = 2, 6, 10. An odd number has none.
            const bool middle = st.minorTicks % 2 == 0 && j % st.minorTicks == st.minorTicks / 2;
            const double inner = middle ? rMid : m.minorTickInnerRadius;
            minor.move_to(m.centerX + m.tickOuterRadius * std::cos(a), m.centerY + m.tickOuterRadius * std::sin(a));
            minor.line_to(m.centerX + inner * std::cos(a), m.centerY + inner * std::sin(a));
        }
    }
    const bool wholeNumbers = src.object && !src.object->isFloatingPoint(src.calibration);
    const agg::rgba8 labelColour = colourWithOpacity(st.labelColour, st.labelOpacity);
    for (int i = 0; i < axis.count; ++i) {
        const double v = axis.value(i);
        const double a = angleOf(v);
        const double ox = m.centerX + m.tickOuterRadius * std::cos(a), oy = m.centerY + m.tickOuterRadius * std::sin(a);
        const double ix = m.centerX + m.majorTickInnerRadius * std::cos(a),
                     iy = m.centerY + m.majorTickInnerRadius * std::sin(a);
        major.move_to(ox, oy);
        major.line_to(ix, iy);
        const String text = wholeNumbers ? tachoIntegerTickLabel(axis, i) : formatValueText(vorncom::Var(v), m.labelDecimals);
        // Recorded before the test for empty text or a missing font, so entry i belongs to major
        // tick i.
        m_drawn.tickLabels.push_back(text);
        if (text.empty() || !m_text) continue;
        const TextExtent e = m_text->measure(utf16(text));
        // The label's box has 5 pixels of space on each side, which the + 5 in the drawing call
        // below takes into account.
        const double bw = e.width + 10;
        const double bh = std::trunc(e.height - m_text->descent()) + 10;
        const double len = std::hypot(ix - ox, iy - oy);
        const double dx = len > 0 ? (ix - ox) / len : 0, dy = len > 0 ? (iy - oy) / len : 0;
        // (dx, dy) points inwards along the tick, so the negated direction asks for the box point
        // that faces the tick. Laying that point on the tick's inner end keeps the label inside
        // the scale. A tick of no length gives the direction (0, 0).
        const TachoPoint edge = tachoLabelBoxPoint(bw, bh, -dx, -dy);
        drawText(painter, *m_text, ix - edge.x + 5, iy - edge.y + 5, text, labelColour);
    }
    const agg::rgba8 tickColour = colourWithOpacity(st.tickColour, st.tickOpacity);
    // The ticks of one kind form a single path, so a translucent colour is blended once where they
    // meet. Major ticks go over the minor ones that share their angle.
    painter.stroke(minor, 1.0, tickColour);
    painter.stroke(major, 3.0, tickColour);
}

// ---- the dynamic layer ----

void TachoRenderer::drawDynamic(const GaugePixels& target) {
    // Nothing is cleared here, so each new value needs a fresh static picture beneath it, or the
    // previous needle would remain.
    if (!target.ok()) return;
    Painter painter(target);
    const TachoStyle& st = m_style;
    // Without live data the needle and its glow are drawn at half their opacity, 255 becoming 127.
    // The value text, hub and gloss are not dimmed.
    const double availability = isLive() ? 1.0 : 0.5;
    agg::rgba8 needle = colourWithOpacity(st.armatureColour, st.armatureOpacity);
    needle.a = agg::int8u(needle.a * availability);
    agg::rgba8 glow = colourWithOpacity(st.armatureGlowColour, st.armatureGlowOpacity);
    glow.a = agg::int8u(glow.a * availability);
    const TachoSource src = sourceValues();
    const TachoMetrics m = computeTachoMetrics(st, src, target.width, target.height);
    // While this is undefined the needle is still drawn, resting at the minimum.
    const vorncom::Var value = currentValue();
    m_drawn.valueText.clear();
    if (st.showValue && m_text) {
        // The first size above zero wins, from value to inner label; failing both, the general
        // font size is used.
        useFontSize(st.valueFontSize > 0 ? st.valueFontSize : st.innerFontSize > 0 ? st.innerFontSize : st.fontSize);
        const String text = formatValueText(value, st.valueDecimalPlaces, src.object, src.calibration);
        m_drawn.valueText = text;
        const TextExtent e = m_text->measure(utf16(text));
        drawText(painter, *m_text, st.valueX * m.width + m.offsetX - e.width / 2.0,
                 st.valueY * m.height + m.offsetY - e.height / 2.0, text,
                 colourWithOpacity(st.valueColour, st.valueOpacity));
    }
    // The needle: a kite from the centre.
    const double angle = tachoValueAngle(st, value.isDefined() ? tachoVarToDouble(value) : m.minimum, m.minimum,
                                         m.maximum);
    const double length = st.armLength * m.radius;
    // With a radius of 100 and an arm length of 0.8 the needle is 80 long and its side points lie
    // 4 to either side of the centre.
    const double w = length * 0.05;
    double plus = angle + kPi / 2;
    if (plus >= 2 * kPi) plus -= 2 * kPi;
    double minus = angle - kPi / 2;
    if (minus < 0) minus += 2 * kPi;
    agg::path_storage kite;
    kite.move_to(m.centerX, m.centerY);
    kite.line_to(m.centerX + w * std::cos(plus), m.centerY + w * std::sin(plus));
    kite.line_to(m.centerX + length * std::cos(angle), m.centerY + length * std::sin(angle));
    kite.line_to(m.centerX + w * std::cos(minus), m.centerY + w * std::sin(minus));
    // Closing the outline lets the glow run along all of its sides; left open, the stroke would
    // miss the last one.
    kite.close_polygon();
    painter.fill(kite, needle);
    painter.stroke(kite, 1.0, glow);
    m_drawn.needleAngle = angle;
    m_drawn.needleTip = TachoPoint{m.centerX + length * std::cos(angle), m.centerY + length * std::sin(angle)};
    m_drawn.needleColour = needle;
    // The hub.
    const double h = length / 9;
    GradientTable table;
    fillGradientTable(st.armBaseBevelGradient, table);
    agg::ellipse bevel(m.centerX, m.centerY, h, h, 36);
    // The turn equals -4 pi / 3, the outer bezel's, so both are shaded from the same direction.
    painter.fillWith(bevel, conic(table, m.centerX, m.centerY, -4.1887902047863905));
    GradientTable inner;
    fillGradientTable(st.armBaseGradient, inner);
    agg::ellipse disc(m.centerX, m.centerY, 0.9 * h, 0.9 * h, 36);
    // The shading's centre lies 2h off in both x and y, so the disc shows just part of the table:
    // its own centre is 2.83h away, fraction 0.707, entry 181.
    painter.fillWith(disc, radial(inner, m.centerX - 2 * h, m.centerY - 2 * h, 4 * h));
    m_drawn.gloss = false;
    if (st.glossOpacity != 0) {
        const double hw = m.width * 0.5, hh = m.height * 0.5;
        // The ellipse's centre sits 0.15 of the half height towards smaller y, so it spans from
        // 0.85 on that side of the dial's centre to 0.55 on the other.
        agg::ellipse gloss(m.centerX, m.centerY - (0.85 * hh - 0.7 * hh), 0.8 * hw, 0.7 * hh, 36);
        const agg::rgba8 top = colourWithOpacity(st.glossColour, st.glossOpacity);
        // The fade is as long as the ellipse is high but is shifted by the hub's size, so the two
        // need not line up exactly. The clamp below holds the end values for rows outside the
        // fade.
        const double y0 = m.centerY - 2 * h - 0.7 * hh, y1 = m.centerY - 2 * h + 0.7 * hh;
        painter.fillRows(gloss, [top, y0, y1](double y) {
            const double t = y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
            const int step = std::clamp(int(t * 256), 0, 255);
            agg::rgba8 c = top;
            // The opacity falls from full at y0 to nothing at y1. Halfway, step is 128, and an
            // alpha of 200 becomes 200 * 127 / 255 = 99. The product is computed as int and so
            // does not overflow a byte.
            c.a = agg::int8u(top.a * (255 - step) / 255);
            return c;
        });
        m_drawn.gloss = true;
    }
}

}  // namespace vorn
