#pragma once
// Moving docked windows with the mouse inside their own dock area. While a
// caption or a tab is dragged, a small caption frame follows the pointer,
// drop-site buttons stand around the area and around the component under
// the pointer, and a hint rectangle shows where the window would land. The
// area's drag handler owns one DockDropController per drag; the controller
// owns the sites and the hint. The arithmetic (where the sites go, where a
// drop would land) is free of windows so that it can be checked alone.

#include "app/gui/docking/DockComponent.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/shell/DragDrop.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <functional>
#include <vector>

namespace vorn {

class DockArea;
class DockCaption;

// ---- arithmetic, free of windows ----

struct DockSiteImageNames {
    const char* normal;
    const char* hover;
};
// The pictures of the site of a position; std::out_of_range "Unable to
// locate dock button image" for anything but Top to Insert.
const DockSiteImageNames& dockSiteImageNames(int position);

struct DockSitePlace {
    int position;
    wxPoint at;  // the site's top-left corner on the screen
};

// The gap between the sites and between the area sites and the area's
// edges: 5 pixels at 100 %, truncated.
int dockSiteGap(int scalePercent);

// The four sites of an area (Left, Right, Top, Bottom) over its screen
// rectangle; inside is the size of the Inside picture, siteSize each
// site's own.
std::vector<DockSitePlace> areaSitePlaces(const wxRect& areaOnScreen, int scalePercent, const wxSize& inside,
                                          const std::function<wxSize(int)>& siteSize);

// The sites around a component (its rectangle on the screen) for the
// positions it accepts, in the order Left, Right, Top, Bottom, Inside,
// Insert. Insert sits diagonally below right of Inside when a Bottom site
// exists, else straight below it.
std::vector<DockSitePlace> componentSitePlaces(const wxRect& targetOnScreen, int scalePercent, const wxSize& inside,
                                               const std::function<wxSize(int)>& siteSize,
                                               const std::function<bool(int)>& accepts);

// The rectangle (layout coordinates) a component with the layout record
// dragged would get when dropped at position on target: Inside gives the
// target's rectangle, Insert the target's insertion mark, the sides what a
// split of the target's place gives the new side.
wxRect predictDropRect(DockComponent* target, int position, const DockLayoutRecord& dragged,
                       const gui::wx::DragInfo& info);

// A component's rectangle in its area's layout coordinates (an area's is
// its layout rectangle).
wxRect dockComponentRect(DockComponent* component);

// ---- windows ----

// One drop-site button: a borderless tool frame showing its picture, the
// hover picture while the pointer is on it.
class DockSite : public wxFrame {
public:
    DockSite(wxWindow* parent, DockComponent* target, int position);

    DockComponent* target() const { return m_target.get(); }
    int position() const { return m_position; }
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool on);

private:
    void onPaint(wxPaintEvent& event);

    GuardedPtr<DockComponent> m_target;
    int m_position;
    bool m_highlighted = false;
    gui::wx::Icon m_normal;
    gui::wx::Icon m_hover;
};

// The rectangle where the dragged window would land, in the selection
// colour: translucent where the window system blends, else a ring.
class DockHintFrame : public wxFrame {
public:
    explicit DockHintFrame(wxWindow* parent);
    // Moves the hint over the screen rectangle and shows it.
    void showAt(const wxRect& screenRect);
    bool translucent() const { return m_translucent; }

private:
    bool m_translucent = false;
};

// The caption that follows the pointer while a window is dragged.
class DragFrame : public wxFrame {
public:
    DragFrame(wxWindow* parent, const String& title, const gui::wx::Icon& icon);
    DockCaption* caption() const { return m_caption; }
    bool translucent() const { return m_translucent; }

private:
    DockCaption* m_caption = nullptr;
    bool m_translucent = false;
};

// A drag frame as the drag's current one (the one before it is destroyed);
// the parent is the area's host window in the second form.
wxWindow* createDragFrame(wxWindow* parent, const String& title, const gui::wx::Icon& icon);
wxWindow* createDragFrame(DockArea* area, const String& title, const gui::wx::Icon& icon);
// The drag frame of the running docking drag (at most one), or null.
wxWindow* currentDragFrame();
void setCurrentDragFrame(wxWindow* frame);
void destroyCurrentDragFrame();
// The frame's top-left corner one pixel above left of the pointer, shown.
void moveCurrentDragFrame(const wxPoint& pointer);

// Windows a drop never targets: the drag frame, sites, hints and the other
// aid frames of docking.
bool isDockAidWindow(const wxWindow* window);
// The toolkit window under the screen point, looking through aid windows.
wxWindow* dockWindowAtPoint(const wxPoint& screenPoint);
// The component of the area under the screen point, leaving excluded out;
// the area itself over none of its components, null outside the area.
DockComponent* findDockTarget(DockArea* area, const wxPoint& screenPoint, DockComponent* excluded);

class DockDropController {
public:
    explicit DockDropController(DockArea* area);
    ~DockDropController();
    DockDropController(const DockDropController&) = delete;
    DockDropController& operator=(const DockDropController&) = delete;

    // The pointer moved: the site under it lights up, the sites follow the
    // component under it, and the hint follows the drop it would make.
    void dragOver(const gui::wx::DragInfo& info);

    DockComponent* hintTarget() const { return m_hintTarget.get(); }
    int hintPosition() const { return m_hintPosition; }
    DockComponent* siteTarget() const { return m_siteTarget.get(); }
    const std::vector<wxWeakRef<DockSite>>& sites() const { return m_sites; }
    DockSite* hoveredSite() const { return m_hoveredSite.get(); }
    DockHintFrame* hint() const { return m_hint.get(); }
    // How often the sites were made again (once per change of target).
    int siteBuilds() const { return m_siteBuilds; }

private:
    void showSites(DockComponent* target, const gui::wx::DragInfo& info);
    void releaseSites();
    void hideHint();

    GuardedPtr<DockComponent> m_area;
    bool m_areaSites;
    std::vector<wxWeakRef<DockSite>> m_sites;
    wxWeakRef<DockSite> m_hoveredSite;
    GuardedPtr<DockComponent> m_siteTarget;
    bool m_siteTargetSet = false;
    wxWeakRef<DockHintFrame> m_hint;
    GuardedPtr<DockComponent> m_hintTarget;
    int m_hintPosition = DockNone;
    int m_siteBuilds = 0;
};

}  // namespace vorn
