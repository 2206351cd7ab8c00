#pragma once
// Renderers of the rotary knob. A renderer attaches itself to the knob's
// canvas and draws whenever the canvas needs a new picture.
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

namespace vorn::gui::wx {
class Canvas;
class Knob;
}  // namespace vorn::gui::wx

namespace vorn::gui::gfx {

class KnobRenderer : public RCObject {
public:
    virtual void hook() {}
    virtual void attach(wx::Canvas& canvas, wx::Knob* knob) = 0;
    virtual void updateColours(wxWindow* window) = 0;
};

using KnobRendererPtr = RCPtr<KnobRenderer>;

// A grey 300-degree track, a red arc up to the value and a black pointer,
// drawn anti-aliased.
class SimpleKnobRenderer : public KnobRenderer {
public:
    struct Colour {
        double r, g, b, a;
    };
    void attach(wx::Canvas& canvas, wx::Knob* knob) override;
    void updateColours(wxWindow* window) override;
    void draw(wxBitmap& bitmap);

    // The angle of a position, from straight down, clockwise on screen.
    static double angleOf(double position);

private:
    Colour m_background{1, 1, 1, 1};
    Colour m_pointer{0, 0, 0, 1};
    Colour m_track{0.3, 0.3, 0.3, 1};
    Colour m_value{1.0, 0.2, 0.2, 1};
    wx::Knob* m_knob = nullptr;
};

// An encoder ring: a track from 40 to 320 degrees (through the top), the
// zones outside the value's limits, a value arc from the start (or from zero
// on a bipolar knob) and a pointer, with an optional caption in the middle.
// The knob fills the top-left square of its client area.
class EncoderKnobRenderer : public KnobRenderer {
public:
    struct State {
        double position = 0;  // 0..1
        double minimum = 0;
        double range = 1;
        double lowLimit = 0;  // positions; limits are shown when low < high
        double highLimit = 0;
        bool enabled = true;
        bool active = false;
        double highlight = 0;  // 0..1
    };
    struct Colours {
        wxColour background{255, 255, 255};
        wxColour track{192, 192, 192};
        wxColour pointer{0, 0, 0};
        wxColour line{255, 200, 0};
        wxColour limit{255, 0, 0};
        wxColour text{0, 0, 0};
        wxColour fadedText{128, 128, 128};
    };

    static constexpr double kStartAngle = 0.6981317007977319;  // 40 degrees
    static constexpr double kSweep = 4.886921905584122;        // 280 degrees

    void attach(wx::Canvas& canvas, wx::Knob* knob) override;
    // Background and a contrasting foreground from the window; the value and
    // limit colours from the gauge preferences.
    void updateColours(wxWindow* window) override;
    // The attached knob's picture: its background, then the ring.
    void draw(wxBitmap& bitmap);
    // The ring over what the bitmap holds, for a client area of the given size.
    void render(wxBitmap& bitmap, const wxSize& client, const State& state, int dpiPercent);

    void setCaption(const String& text, double fade);
    const wxFont& captionFont() const { return m_captionFont; }

    // From straight down, clockwise on screen.
    static double angleOf(double position) { return kStartAngle + kSweep * position; }

    Colours colours;

private:
    void strokeArc(agg::rendering_buffer& buffer, double cx, double cy, double radius, double from, double to,
                   double width, const wxColour& colour);
    void stroke(agg::rendering_buffer& buffer, double width, const wxColour& colour);

    wx::Knob* m_knob = nullptr;
    String m_caption;
    double m_captionFade = 0;
    wxFont m_captionFont;
    int m_captionFontSize = 0;
    // Kept between drawings: reset, not reallocated.
    agg::path_storage m_path;
    agg::rasterizer_scanline_aa<> m_rasterizer;
    agg::scanline_u8 m_scanline;
};

}  // namespace vorn::gui::gfx
