/*
 * Draws a rotary knob into the canvas's bitmap in two styles, a plain track with a value arc, and
 * a scaled ring with limit zones and a caption. Attaching registers the draw method with the
 * canvas and takes colours from the window. A drawing first erases the bitmap through a wx device
 * context, then copies it to an RGB image whose bytes the AGG library paints directly, and finally
 * replaces the bitmap with the result. Angles start straight down and grow clockwise on screen, so
 * 180 degrees is the top.
 */
#include "framework/gui/grids/KnobRenderer.h"

#include "framework/core/SmartColour.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/grids/Canvas.h"

#include <agg_arc.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>

namespace vorn::gui::gfx {

namespace {

agg::rgba8 toRgba8(const SimpleKnobRenderer::Colour& c) {
    auto channel = [](double v) { return agg::int8u(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return agg::rgba8(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

}  // namespace

// Position 0 gives 30 degrees, 0.5 gives 180 (the top) and 1 gives 330, which leaves a 60-degree
// gap at the bottom.
double SimpleKnobRenderer::angleOf(double position) { return M_PI / 6 + position * 5 * M_PI / 3; }

void SimpleKnobRenderer::attach(wx::Canvas& canvas, wx::Knob* knob) {
    m_knob = knob;
    canvas.attach(knob, this, &SimpleKnobRenderer::draw);
    updateColours(knob);
}

void SimpleKnobRenderer::updateColours(wxWindow* window) {
    const wxColour c = window->GetBackgroundColour();
    m_background = {c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, 1.0};
    m_pointer = {0, 0, 0, 1};
    m_track = {0.3, 0.3, 0.3, 1};
    m_value = {1.0, 0.2, 0.2, 1};
}

void SimpleKnobRenderer::draw(wxBitmap& bitmap) {
    if (!m_knob || !bitmap.IsOk()) return;
    // Taken anew for each picture, so a changed window background is followed.
    updateColours(m_knob);
    {
        // The block ends the device context's hold on the bitmap before it is converted below.
        wxMemoryDC dc(bitmap);
        m_knob->eraseBackground(dc);
    }
    // The buffer may be larger than the size in use.
    const int width = std::min(m_knob->GetClientSize().x, bitmap.GetWidth());
    const int height = std::min(m_knob->GetClientSize().y, bitmap.GetHeight());
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    if (cx <= 1 || cy <= 1) return;

    wxImage image = bitmap.ConvertToImage();
    // The stride is that of the whole image while the extent is the client size, so drawing is
    // clipped to the top-left part in use.
    agg::rendering_buffer buffer(image.GetData(), unsigned(width), unsigned(height), image.GetWidth() * 3);
    agg::pixfmt_rgb24 format(buffer);
    agg::renderer_base<agg::pixfmt_rgb24> base(format);
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_p8 sl;

    const double v = m_knob->position();
    const double R = std::min(cx - 1, cy - 1);
    const double w = R / 2;
    // Centre line of a band R/2 wide. For a 50-pixel square R is 24, w is 12 and r is 18, so the
    // band covers radii 12 to 24.
    const double r = R - R / 4;
    auto point = [&](double angle, double radius) {
        // Minus sine and plus cosine, because y grows downwards: angle 0 lies below the centre and
        // a quarter turn lies to its left.
        return std::pair<double, double>(cx - radius * std::sin(angle), cy + radius * std::cos(angle));
    };
    auto stroke = [&](agg::path_storage& path, double strokeWidth, const Colour& colour) {
        // arc_to stores Bezier segments; they must be flattened to lines before the stroke can
        // outline them.
        agg::conv_curve<agg::path_storage> curve(path);
        agg::conv_stroke<agg::conv_curve<agg::path_storage>> line(curve);
        line.width(strokeWidth);
        ras.reset();
        ras.add_path(line);
        agg::render_scanlines_aa_solid(ras, sl, base, toRgba8(colour));
    };

    const auto start = point(M_PI / 6, r);
    {
        agg::path_storage track;
        const auto end = point(11 * M_PI / 6, r);
        track.move_to(start.first, start.second);
        // The track spans 300 degrees, so the large-arc flag is needed; without it the arc would
        // take the short way across the gap.
        track.arc_to(r, r, 0, true, true, end.first, end.second);
        stroke(track, w, m_track);
    }
    const double a = angleOf(v);
    // At 0 the arc would have no length. A position outside 0..1 gets no arc either, but the
    // pointer is still drawn.
    if (v > 0 && v <= 1) {
        agg::path_storage arc;
        arc.move_to(start.first, start.second);
        // Past the top the arc is split there, so neither piece exceeds 150 degrees and the
        // large-arc flag can stay false.
        if (a > M_PI) arc.arc_to(r, r, 0, false, true, cx, cy - r);
        const auto end = point(a, r);
        arc.arc_to(r, r, 0, false, true, end.first, end.second);
        // One unit wider than the track, to cover its anti-aliased edges.
        stroke(arc, w + 1, m_value);
    }
    {
        agg::path_storage pointer;
        const auto tip = point(a, R);
        pointer.move_to(cx, cy);
        pointer.line_to(tip.first, tip.second);
        ras.gamma(agg::gamma_none());
        stroke(pointer, 2.0, m_pointer);
    }
    bitmap = wxBitmap(image, 24);
}

}  // namespace vorn::gui::gfx

// ---------------------------------------------------------------- encoder

namespace vorn::gui::gfx {

namespace {

agg::rgba8 toAgg(const wxColour& c) { return agg::rgba8(c.Red(), c.Green(), c.Blue(), 255); }

wxColour fromAgg(const agg::rgba8& c) { return wxColour(c.r, c.g, c.b); }

// c1 + (c2 - c1) x f per channel, in 256ths as the library blends.
wxColour blend(const wxColour& c1, const wxColour& c2, double f) {
    return fromAgg(toAgg(c1).gradient(toAgg(c2), std::clamp(f, 0.0, 1.0)));
}

// Moves each channel about 5 percent towards white in whole numbers: 192 becomes 195, and 255
// stays.
wxColour lightened(const wxColour& c) {
    auto up = [](unsigned char v) { return static_cast<unsigned char>(v + (255 - v) * 13 / 255); };
    return wxColour(up(c.Red()), up(c.Green()), up(c.Blue()));
}

constexpr double kTop = M_PI;
constexpr double kEndAngle = EncoderKnobRenderer::kStartAngle + EncoderKnobRenderer::kSweep;

}  // namespace

void EncoderKnobRenderer::attach(wx::Canvas& canvas, wx::Knob* knob) {
    m_knob = knob;
    canvas.attach(knob, this, &EncoderKnobRenderer::draw);
    updateColours(knob);
}

void EncoderKnobRenderer::updateColours(wxWindow* window) {
    const wxColour back = window->GetBackgroundColour();
    // Weighted brightness in thousandths: a grey of 60 gives 60000, below 128000, so the
    // foreground is white; a grey of 128 gets black.
    const bool dark = back.Red() * 299 + back.Green() * 587 + back.Blue() * 114 < 128 * 1000;
    const wxColour fore = dark ? *wxWHITE : *wxBLACK;
    colours.background = back;
    colours.pointer = fore;
    colours.text = fore;
    colours.track = blend(back, fore, 0.25);
    colours.fadedText = blend(back, fore, 0.5);
    const ColourRgba line = SmartColour("Preferences/GaugeLine").value();
    const ColourRgba limit = SmartColour("Preferences/GaugeLimitLine").value();
    colours.line = wxColour(line.red, line.green, line.blue);
    colours.limit = wxColour(limit.red, limit.green, limit.blue);
}

// Only stores the values; the next drawing shows them. Fade 0 gives the text colour and 1 the
// faded one.
void EncoderKnobRenderer::setCaption(const String& text, double fade) {
    m_caption = text;
    m_captionFade = fade;
}

void EncoderKnobRenderer::draw(wxBitmap& bitmap) {
    if (!m_knob || !bitmap.IsOk()) return;
    {
        wxMemoryDC dc(bitmap);
        m_knob->eraseBackground(dc);
    }
    State state;
    state.position = m_knob->position();
    // Offset and scale let the renderer find where the value zero lies on the ring.
    state.minimum = m_knob->offset();
    state.range = m_knob->scale();
    const auto limits = m_knob->normalizedLimits();
    state.lowLimit = limits.first;
    state.highLimit = limits.second;
    state.enabled = m_knob->IsEnabled();
    state.active = m_knob->isDragging();
    state.highlight = m_knob->isHovered() ? 1 : 0;
    render(bitmap, m_knob->GetClientSize(), state, wx::dpiScalePercent(m_knob));
}

void EncoderKnobRenderer::stroke(agg::rendering_buffer& buffer, double width, const wxColour& colour) {
    agg::pixfmt_rgb24 format(buffer);
    agg::renderer_base<agg::pixfmt_rgb24> base(format);
    agg::conv_stroke<agg::path_storage> line(m_path);
    line.width(width);
    // The rasterizer is shared between strokes; without the reset, the previous outline would be
    // filled again in this colour.
    m_rasterizer.reset();
    m_rasterizer.add_path(line);
    agg::render_scanlines_aa_solid(m_rasterizer, m_scanline, base, toAgg(colour));
}

void EncoderKnobRenderer::strokeArc(agg::rendering_buffer& buffer, double cx, double cy, double radius, double from,
                                    double to, double width, const wxColour& colour) {
    // Skips empty and reversed spans, and NaN too, so callers may pass a zone of no length.
    if (!(to > from)) return;
    m_path.remove_all();
    // Angles from straight down map to the library's from the x axis by a
    // quarter turn. An arc over the top is two arcs joined there, so that it
    // always runs along the ring.
    auto addArc = [&](double a, double b) {
        agg::arc arc(cx, cy, radius, radius, a + M_PI / 2, b + M_PI / 2, true);
        // join_path continues the existing line, so the two arcs form one stroke without a seam at
        // the top. It also makes the clearing of the path above necessary.
        m_path.join_path(arc);
    };
    if (from < kTop && to > kTop) {
        addArc(from, kTop);
        addArc(kTop, to);
    } else {
        addArc(from, to);
    }
    stroke(buffer, width, colour);
}

void EncoderKnobRenderer::render(wxBitmap& bitmap, const wxSize& client, const State& state, int dpiPercent) {
    if (!bitmap.IsOk()) return;
    const int side = std::min({client.x, client.y, bitmap.GetWidth(), bitmap.GetHeight()});
    const double s = side;
    // Integer arithmetic: 125 percent still gives 2 pixels, 150 gives 3.
    const double w = 2 * dpiPercent / 100;
    // Too small for a ring: at 100 percent a side of 8 or less leaves the bitmap as it was.
    if (!(w < s / 2 - w)) return;
    const double cx = s / 2;
    const double cy = s / 2;
    const double t = std::max(w, 0.08 * s);
    // Keeps the thickest ring w inside the square. For side 100 and w 2, t is 8 and r is 44, so
    // the value arc reaches radius 48.
    const double r = s / 2 - w - t / 2;
    const double thin = std::max(w, t / 2);
    const double p = std::clamp(state.position, 0.0, 1.0);
    // The position of value zero: minimum -10 with range 20 gives 0.5, the top. A minimum of zero
    // or more makes the knob unipolar.
    const double zero = state.range != 0 ? -state.minimum / state.range : 0;
    const bool bipolar = zero > 1e-20;
    const bool limited = state.lowLimit < state.highLimit;

    wxImage image = bitmap.ConvertToImage();
    agg::rendering_buffer buffer(image.GetData(), unsigned(side), unsigned(side), image.GetWidth() * 3);

    strokeArc(buffer, cx, cy, r, kStartAngle, kEndAngle, thin,
              state.enabled ? colours.track : lightened(colours.track));
    if (limited) {
        const wxColour zone = blend(colours.background, colours.limit, 0.5);
        strokeArc(buffer, cx, cy, r, kStartAngle, angleOf(state.lowLimit), thin, zone);
        strokeArc(buffer, cx, cy, r, angleOf(state.highLimit), kEndAngle, thin, zone);
    }
    {
        // If the whole range is negative, zero lies beyond the end and is capped there.
        const double from = bipolar ? angleOf(std::min(zero, 1.0)) : kStartAngle;
        const double to = angleOf(p);
        const bool outside = limited && (p < state.lowLimit || p > state.highLimit);
        // Below zero the value arc runs backwards, so its ends are ordered for strokeArc: zero 0.5
        // and position 0.25 give 110 to 180 degrees.
        strokeArc(buffer, cx, cy, r, std::min(from, to), std::max(from, to), t,
                  outside ? colours.limit : colours.line);
    }
    {
        // The pointer runs from 40 to 100 percent of e, which stays inside the ring's inner edge
        // and off the centre.
        const double e = 0.9 * (r - t / 2);
        const double a = angleOf(p);
        m_path.remove_all();
        m_path.move_to(cx - 0.4 * e * std::sin(a), cy + 0.4 * e * std::cos(a));
        m_path.line_to(cx - e * std::sin(a), cy + e * std::cos(a));
        stroke(buffer, thin / 2, blend(colours.pointer, colours.line, state.active ? 1.0 : state.highlight));
    }
    // Must precede the caption: the image was copied before any text, so assigning it later would
    // wipe the text out.
    bitmap = wxBitmap(image, 24);

    if (m_caption.empty()) return;
    const int fontSize = side / 2;
    // The font is rebuilt only when the side changes its pixel height, half the side.
    if (!m_captionFont.IsOk() || fontSize != m_captionFontSize) {
        m_captionFont = wxFont(wxFontInfo(wxSize(0, fontSize)).FaceName("Arial").Bold());
        m_captionFontSize = fontSize;
    }
    wxMemoryDC dc(bitmap);
    dc.SetFont(m_captionFont);
    dc.SetTextForeground(blend(colours.text, colours.fadedText, m_captionFade));
    const wxSize extent = dc.GetTextExtent(m_caption);
    dc.DrawText(m_caption, int(s / 2 - extent.x / 2.0 - 2), int(s / 2 - extent.y / 2.0 + 2));
}

}  // namespace vorn::gui::gfx
