#pragma once
// Renderers of the rotary knob. A renderer attaches itself to the knob's
// canvas and draws whenever the canvas needs a new picture.
#include "framework/core/GuardedPtr.h"

#include <wx/bitmap.h>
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

}  // namespace vorn::gui::gfx
