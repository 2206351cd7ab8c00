#pragma once
// The row of tabs under a docked window that holds several views in one
// place: a click on a tab brings its view forward. As a drag source it
// hands one page over (a press on a tab and a drag): the page leaves its tab
// while it is dragged, comes
// back as the active page when the drag is cancelled, and on a drop goes
// into a docked window of its own.

#include "app/gui/docking/DockEvents.h"
#include "framework/core/GuardedPtr.h"

#include <wx/window.h>

#include <vector>

namespace vorn {

class DockedWindow;
class DockedWindowInfo;
class DockedWindowList;

// Tab height: the larger of 20 scaled pixels and the text height plus 4
// scaled pixels on both sides.
int dockTabHeight(int textHeight, int scalePercent);

// The tabs along a strip of the client rectangle: each page's tab width
// (0 for a page without a tab, which gets an empty rectangle); inactive
// tabs one pixel lower, neighbours share one pixel, cut to the strip.
std::vector<wxRect> layoutDockTabs(const wxRect& client, const std::vector<int>& widths, int activeIndex);

class DockTabStrip : public wxWindow, public IDragDockSource, public GuardedObject {
public:
    static constexpr int kBottomPadding = 5;

    DockTabStrip(wxWindow* parent, DockedWindow* window);
    ~DockTabStrip() override;

    DockedWindowInfo* tabAt(const wxPoint& point) const;
    const std::vector<wxRect>& tabRects() const { return m_tabRects; }
    DockedWindowInfo* draggedPage() const { return m_draggedPage.get(); }
    // The active page leaves its tab for a drag, the next page becoming
    // active (what a drag of the strip begins with).
    bool takeActivePageForDrag();
    // Drops any page still marked as dragged.
    void forgetDraggedPage();

    // ---- drag source ----
    void dragEnded(bool notDropped) override;
    int32_t dragData() override { return 0; }
    void takeComponents(DockArea* area, bool peek, std::vector<RefCountedGuardedPtr<DockComponent>>& out) override;
    // Takes the active page out for the drag; null where the area allows
    // no docking drags.
    wxWindow* createDragFrame(DockArea* area) override;
    void dragLayout(DockLayoutRecord& out) override;

    // Starts a docking drag of the active page through the area's drag
    // handler, where the area allows one.
    void beginDrag(int button, const wxPoint& screenPoint);

private:
    DockedWindowList* pages() const;
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onActiveChanged(DockedWindowInfo*, DockedWindowInfo*) { Refresh(); }

    GuardedPtr<DockComponent> m_window;
    std::vector<wxRect> m_tabRects;
    RCPtr<DockedWindowInfo> m_draggedPage;
};

}  // namespace vorn
