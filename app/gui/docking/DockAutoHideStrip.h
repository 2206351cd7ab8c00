#pragma once
// The strip along one edge of the workspace that shows a tab for every page
// of every auto-hidden docked window on that side. Resting the mouse on a
// tab for a moment, or clicking it, slides the window out of the strip.

#include "app/gui/docking/DockComponent.h"
#include "framework/gui/controls/Panel.h"

#include <wx/bitmap.h>
#include <wx/timer.h>

#include <array>
#include <vector>

namespace vorn {

class WorkspaceDockArea;

// Strip thickness across its edge: the text height plus 4 scaled pixels on
// both sides, never below 20 scaled pixels.
int autoHideStripThickness(int textHeight, int scalePercent);

// Lays the tabs of a strip out along its length. lengths holds, per window,
// each page's tab length (0 for a hidden page, which gets an empty
// rectangle); neighbouring tabs share one pixel of border and each window's
// group is followed by gap pixels. Tabs are cut to the end of the strip.
std::vector<std::vector<wxRect>> layoutStripTabs(const wxRect& client, bool vertical,
                                                 const std::vector<std::vector<int>>& lengths, int gap);

// The six outline points of a tab on a strip of that side (DockTop,
// DockLeft, DockRight, DockBottom), moved one pixel out toward the edge the
// strip lies on; another side gives six points at (0, 0).
std::array<wxPoint, 6> autoHideTabOutline(const wxRect& r, int side);
// Adds amount to the x (horizontal) or y coordinate of all six points.
void offsetOutline(std::array<wxPoint, 6>& outline, int amount, bool horizontal);

class DockAutoHideStrip : public gui::wx::Panel {
public:
    DockAutoHideStrip(wxWindow* parent, WorkspaceDockArea* area, int side);
    ~DockAutoHideStrip() override;

    int side() const { return m_side; }
    bool isVertical() const { return m_side == DockLeft || m_side == DockRight; }

    // A component already on the strip is not added again.
    void add(DockComponent* component);
    // Dead entries go too.
    void remove(DockComponent* component);
    void clear();
    // Pages of every live component on the strip.
    int tabCount() const;
    bool contains(DockComponent* component) const;
    DockComponent* findComponentOfWindow(wxWindow* window) const;
    DockComponent* componentAt(const wxPoint& screenPoint);
    // The page whose tab holds the point (client coordinates), or null.
    DockedWindowInfo* pageAt(const wxPoint& point, DockComponent** component = nullptr);

    // Each page's tab from the last drawing, per entry.
    std::vector<std::vector<wxRect>> tabRects() const;
    DockedWindowInfo* hoverInfo() const { return m_hoverInfo.get(); }
    // The wait before a rested-on tab opens its window; exposed so that
    // tests can fire it.
    wxTimer& hoverTimer() { return m_hoverTimer; }
    static constexpr int kHoverDelay = 400;

    // Shows the page's window from the strip, as the hover wait ending or a
    // click does.
    void openHovered(bool focus);

private:
    struct Entry {
        RefCountedGuardedPtr<DockComponent> component;
        std::vector<wxRect> tabRects;
    };

    void markDirty();
    void redraw();
    void onPaint(wxPaintEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onTimer(wxTimerEvent& event);

    WorkspaceDockArea* m_area;
    std::vector<Entry> m_entries;
    GuardedPtr<DockComponent> m_hoverComponent;
    RCPtr<DockedWindowInfo> m_hoverInfo;
    int m_side;
    bool m_dirty = true;
    bool m_animateFlyout = true;
    wxBitmap m_buffer;
    wxTimer m_hoverTimer;
};

}  // namespace vorn
