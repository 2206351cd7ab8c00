#pragma once
// A soft drop shadow around a top-level window: a click-through frame that
// follows its target's place, size and visibility by watching every event
// the application filters. The shadow needs per-pixel alpha, which X11 only
// gives with a compositor: without one the decorator keeps its geometry but
// never shows.
#include <wx/bitmap.h>
#include <wx/frame.h>

namespace vorn::gui::wx {

struct ShadowParams {
    // Reach outside the target on every side, and the blur radius.
    int radius = 0;
    // Opacity of the shadow's core (alpha strength x 255, at most 255).
    double strength = 1.0;
    int reserved1 = 0;
    int reserved2 = 0;
    wxBitmap shadowImage;
};

class ShadowDecoratorFrame : public wxFrame {
public:
    ShadowDecoratorFrame(wxWindow* target, const ShadowParams& params);
    ~ShadowDecoratorFrame() override;

    // The listener's work after any event; two comparisons when nothing changed.
    int onAnyEvent(wxEvent& event);
    void syncVisibility();
    void updateGeometry();

    const wxRect& targetRect() const { return m_targetRect; }
    const wxRect& holeRect() const { return m_holeRect; }
    const wxBitmap& buffer() const { return m_buffer; }
    bool recordedShown() const { return m_shown; }
    int renderCount() const { return m_renders; }
    double opacity() const { return m_opacity; }
    // Whether this display can show per-pixel alpha windows.
    static bool canShowShadows();

private:
    void render();
    void onPaint(wxPaintEvent& event);

    wxWindow* m_target;
    ShadowParams m_params;
    wxBitmap m_buffer;
    wxRect m_targetRect{0, 0, 0, 0};
    wxRect m_holeRect{0, 0, 0, 0};
    bool m_listening = false;
    bool m_shown = false;
    int m_renders = 0;
    double m_opacity = 0.5;
};

// A frame that owns a shadow decorator and removes it with itself.
class ShadowFrame : public wxFrame {
public:
    ShadowFrame(wxWindow* parent, const wxString& title, long style, const ShadowParams& params);
    ~ShadowFrame() override;

    ShadowDecoratorFrame* decorator() const { return m_decorator; }

private:
    ShadowDecoratorFrame* m_decorator = nullptr;
};

}  // namespace vorn::gui::wx
