#include "framework/gui/grids/KnobRenderer.h"

#include "framework/gui/controls/Knob.h"
#include "framework/gui/grids/Canvas.h"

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
    updateColours(m_knob);
    {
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
    agg::rendering_buffer buffer(image.GetData(), unsigned(width), unsigned(height), image.GetWidth() * 3);
    agg::pixfmt_rgb24 format(buffer);
    agg::renderer_base<agg::pixfmt_rgb24> base(format);
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_p8 sl;

    const double v = m_knob->position();
    const double R = std::min(cx - 1, cy - 1);
    const double w = R / 2;
    const double r = R - R / 4;
    auto point = [&](double angle, double radius) {
        return std::pair<double, double>(cx - radius * std::sin(angle), cy + radius * std::cos(angle));
    };
    auto stroke = [&](agg::path_storage& path, double strokeWidth, const Colour& colour) {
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
        track.arc_to(r, r, 0, true, true, end.first, end.second);
        stroke(track, w, m_track);
    }
    const double a = angleOf(v);
    if (v > 0 && v <= 1) {
        agg::path_storage arc;
        arc.move_to(start.first, start.second);
        if (a > M_PI) arc.arc_to(r, r, 0, false, true, cx, cy - r);
        const auto end = point(a, r);
        arc.arc_to(r, r, 0, false, true, end.first, end.second);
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
