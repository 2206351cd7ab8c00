#pragma once
// The engine that lets a window's own scroll bars be drawn and driven as
// skinned bars: it reads the window's scroll position, thumb and range into
// two skins, answers presses, thumb drags and held presses (repeating every
// 100 ms while the pointer stays in the area) with SetScrollPos and
// scroll-window events to the window, and paints the skins. On GTK a
// window's bars are GTK widgets beside its client area, so the owner says
// where the skins lie (setSkinRect); until then they take strips at the
// right and bottom of the client area.

#include "framework/gui/grids/ScrollBar.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <memory>

namespace vorn::gui::wx {

class ScrollBarOverride {
public:
    explicit ScrollBarOverride(wxWindow* window);
    ~ScrollBarOverride();
    ScrollBarOverride(const ScrollBarOverride&) = delete;
    ScrollBarOverride& operator=(const ScrollBarOverride&) = delete;

    ScrollBarSkin& skin(int orientation) { return orientation == wxVERTICAL ? m_vertical : m_horizontal; }
    void setSkinRect(int orientation, const wxRect& rect);
    // Reads both skins from the window's scroll state.
    void updateFromWindow();
    // Paints the visible skins and the corner between them; false when none is visible.
    bool paint(wxDC& dc);
    // A press at a point of the window: thumb drag or a click on an area.
    bool mouseDown(int orientation, const wxPoint& point);
    void dragTo(const wxPoint& point);
    void handleClick(ScrollBarSkin& skin, const wxPoint& point);
    // Ends tracking: the timer goes, drags end, the window hears the final position.
    void endTracking();
    int trackingOrientation() const { return m_trackingOrientation; }
    bool hasTimer() const { return m_timer != nullptr; }
    // Where the pointer is, in the window's coordinates (tests replace it).
    std::function<wxPoint()> pointer;

private:
    void scrollTo(ScrollBarSkin& skin, int position, wxEventType type);
    void defaultRect(ScrollBarSkin& skin);

    wxWeakRef<wxWindow> m_window;
    ScrollBarSkin m_vertical{wxVERTICAL};
    ScrollBarSkin m_horizontal{wxHORIZONTAL};
    bool m_rectSet[2] = {false, false};
    int m_trackingOrientation = 0;
    int m_dragStartCoord = 0;
    int m_dragStartPosition = 0;
    bool m_grabbed = false;
    std::unique_ptr<ScrollTimer> m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The name the HTML view and the text edits know it by.
using NativeScrollBarPainter = ScrollBarOverride;

}  // namespace vorn::gui::wx
