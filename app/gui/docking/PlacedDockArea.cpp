/*
 * Keeps dock components at free rectangles inside a scrolled window and shows one page of them at
 * a time. m_components lists the components of all pages, while each page and the default page
 * list their own, so adding or removing one has to reach both. Rectangles are stored in page
 * coordinates; componentToWindow and windowToComponent shift them by the scroll offset. A drag
 * runs through onDragStart, onDragMove, onDrop and onDragEnd, which share m_dragSource, m_dragged
 * and m_dropController. The window creates the area in its constructor and deletes it in its
 * destructor.
 */
#include "app/gui/docking/PlacedDockArea.h"

#include "app/gui/docking/DockDrop.h"
#include "app/gui/docking/DockLayoutArchive.h"
#include "app/gui/docking/DockedWindow.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Stacking.h"

#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>

namespace vorn {

namespace {

// The comparison is strict: an edge 9 pixels away snaps, one 10 pixels away does not.
constexpr int kSnapDistance = 10;
// Taken for an axis on which a new component states neither a best nor a least size.
constexpr int kDefaultSize = 200;

// Compares plain pointers, so a null c would match an empty entry; insertChild and dock rule out
// null before they ask.
bool contains(const std::vector<RefCountedGuardedPtr<DockComponent>>& list, const DockComponent* c) {
    return std::any_of(list.begin(), list.end(),
                       [c](const RefCountedGuardedPtr<DockComponent>& e) { return e.get() == c; });
}

// Empty entries do occur: replaceChild leaves them behind while the area is disposing, and loading
// can produce them.
void eraseDead(std::vector<RefCountedGuardedPtr<DockComponent>>& list) {
    std::erase_if(list, [](const RefCountedGuardedPtr<DockComponent>& e) { return !e; });
}

// Snaps one coordinate: the near edge of the target first, then its far one.
bool snapNear(int targetNear, int targetFar, int value, int& out) {
    // With targetNear at 100, values from 91 to 109 become 100. On a miss out is left alone, and
    // value is a copy, so callers may pass the same variable for both.
    if (std::abs(targetNear - value) < kSnapDistance) {
        out = targetNear;
        return true;
    }
    if (std::abs(targetFar - value) < kSnapDistance) {
        out = targetFar;
        return true;
    }
    return false;
}

// The pixel of a fraction of a span, truncated. A fraction made from a pixel
// (x / (W - 1)) gives that pixel back: the product may fall a rounding error
// short of it, which plain truncation would turn into a pixel of drift at
// every load.
int stretchedPixel(int span, double fraction) {
    // With a span of 101, pixel 29 is stored as 0.29; 100 * 0.29 comes out just below 29 in
    // doubles, and the small addend lifts it back over 29 before floor.
    return int(std::floor((span - 1) * fraction + 1e-7));
}

}  // namespace

// ---- construction ----

PlacedDockArea::PlacedDockArea(PlacedDockAreaWindow* window) : DockArea(Placed), m_window(window) { init(); }

PlacedDockArea::~PlacedDockArea() {
    withdrawFromAllAreas();
    // The tracker must not call a handler that is gone.
    if (isDragging()) gui::wx::DragEventHandler::instance().finishDrag(true);
    if (SelectedWindowsFrame* frame = m_selectionFrame.get()) frame->Destroy();
    // A component that someone else still holds outlives the area, so its link back is cut; one
    // that already has another parent is left as it is.
    for (RefCountedGuardedPtr<DockComponent>& c : m_components)
        if (c && c->parent() == this) c->setParent(nullptr);
    // The components go here, each destroying its view, while the area's
    // own lists are already empty: a view asking the area on its way out
    // walks no list that is being torn down.
    std::vector<RefCountedGuardedPtr<DockComponent>> components;
    components.swap(m_components);
    std::vector<Page> pages;
    pages.swap(m_pages);
    Page defaultPage;
    std::swap(defaultPage, m_defaultPage);
    // The drag may hold a reference too; it is dropped before the lists so that the components go
    // when the lists are cleared.
    m_dragged = RefCountedGuardedPtr<DockComponent>();
    components.clear();
    pages.clear();
    defaultPage.components.clear();
}

void PlacedDockArea::init() {
    // Overlapping children clip one another by their stacking order, which
    // Raise and Lower set; there is no separate clip-siblings style here.
    m_window->m_area = this;
    // The page scrolls by single pixels, so that any view's whole rectangle
    // can be brought into sight (a coarser unit leaves a view as high as
    // the page, placed off the unit, short at one edge); an arrow or wheel
    // step still moves it by a line of several pixels.
    m_window->SetScrollRate(1, 1);
    // The step is 50 pixels at 100 percent scaling and 75 at 150 percent; it is never less than 1,
    // or the arrows would not scroll.
    m_window->m_lineStep = std::max(1, gui::wx::dpiScalePercent(m_window) * 50 / 100);
    m_rubberBand.setWindow(m_window);
    m_rubberBand.rectChanged.connect([this](const wxRect& rect) { selectInRect(rect); }, m_window);
    m_rubberBand.finished.connect([this] { updateOverlays(); }, m_window);
    // Keeps UI update events coming to this window even when the program sends them only to
    // windows that ask; the window's handler uses them to notice that it was moved on the screen.
    m_window->SetExtraStyle(m_window->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
}

// ---- children ----

void PlacedDockArea::getChildren(std::vector<DockComponent*>& out) {
    // Answers for all pages, shown or not, and leaves out empty entries.
    out.clear();
    for (const RefCountedGuardedPtr<DockComponent>& c : m_components)
        if (c) out.push_back(c.get());
}

// Counts empty entries as well, so childAt accepts each index below this number but may answer
// null for it.
int PlacedDockArea::childCount() const { return int(m_components.size()); }

DockComponent* PlacedDockArea::childAt(int index) const {
    return index >= 0 && index < int(m_components.size()) ? m_components[size_t(index)].get() : nullptr;
}

bool PlacedDockArea::isInComponents(const DockComponent* component) const { return contains(m_components, component); }

void PlacedDockArea::updateFlags() {
    DockArea::updateFlags();
    for (RefCountedGuardedPtr<DockComponent>& c : m_components)
        if (c) c->updateFlags();
}

// Puts a component on the current page, or moves it if it is there already; false only for null.
// The parameter is a counted copy, which keeps the component alive while it is between its old
// parent and this one.
bool PlacedDockArea::insertChild(RefCountedGuardedPtr<DockComponent> child, int index) {
    DockComponent* c = child.get();
    if (!c) return false;
    std::vector<RefCountedGuardedPtr<DockComponent>>& page = currentPage().components;
    const auto at = std::find_if(page.begin(), page.end(), [c](const auto& e) { return e.get() == c; });
    if (at == page.end()) {
        // Done before the insertion point is worked out: if the old parent is this area too, the
        // removal can change the lists.
        c->removeFromParent();
        // A negative index or one past the end appends.
        const size_t point = index >= 0 && size_t(index) < page.size() ? size_t(index) : page.size();
        page.insert(page.begin() + long(point), child);
        if (!isInComponents(c)) m_components.push_back(child);
        c->setArea(this);
        c->setParent(this);
        c->setVisible(isVisible());
    } else {
        // The index counts in the list without the component. In A, B, C, moving A to 2 first
        // leaves B, C and then appends, giving B, C, A.
        page.erase(at);
        const size_t point = index >= 0 && size_t(index) < page.size() ? size_t(index) : page.size();
        page.insert(page.begin() + long(point), child);
    }
    // While the area disposes, layout waits; onDragEnd applies the geometry once dispose is
    // through.
    if (!m_disposing) applyGeometry();
    emitChanged();
    return true;
}

void PlacedDockArea::replaceChild(RefCountedGuardedPtr<DockComponent> oldChild,
                                  RefCountedGuardedPtr<DockComponent> newChild) {
    // Three cases: a new child takes over the old one's slots, a removal during dispose only
    // empties them, and any other removal erases them. The page list and m_components are treated
    // alike, so they stay in step.
    DockComponent* old = oldChild.get();
    std::vector<RefCountedGuardedPtr<DockComponent>>* lists[] = {&currentPage().components, &m_components};
    if (DockComponent* fresh = newChild.get()) {
        // Overwriting in place keeps the order of the page, which an erase and insert would have
        // to restore.
        for (auto* list : lists)
            for (RefCountedGuardedPtr<DockComponent>& e : *list)
                if (e.get() == old) e = newChild;
        fresh->setArea(this);
        fresh->setParent(this);
    } else if (m_disposing) {
        // The entries are emptied, not erased, so the lists keep their length until dispose calls
        // removeDead.
        for (auto* list : lists)
            for (RefCountedGuardedPtr<DockComponent>& e : *list)
                if (e.get() == old) e = RefCountedGuardedPtr<DockComponent>();
        if (old && old->parent() == this) old->setParent(nullptr);
    } else {
        for (auto* list : lists) std::erase_if(*list, [old](const auto& e) { return e.get() == old; });
        // A component of another page leaves its page too.
        for (Page& page : m_pages) std::erase_if(page.components, [old](const auto& e) { return e.get() == old; });
        std::erase_if(m_defaultPage.components, [old](const auto& e) { return e.get() == old; });
        if (old && old->parent() == this) old->setParent(nullptr);
    }
    if (!m_disposing) applyGeometry();
    emitChanged();
}

// Taking in itself or one of its own ancestors would close a loop in the tree. Null passes this
// test.
bool PlacedDockArea::canContain(DockComponent* other) { return other != this && !(other && other->isAncestorOf(this)); }

void PlacedDockArea::dispose() {
    m_disposing = true;
    // Works on a copy, because a child's dispose can come back through replaceChild and change the
    // list; the copy also keeps each child alive during its own call.
    std::vector<RefCountedGuardedPtr<DockComponent>> page = currentPage().components;
    for (RefCountedGuardedPtr<DockComponent>& c : page)
        if (c) c->dispose();
    m_disposing = false;
    // Clears out the entries that replaceChild emptied while m_disposing was set.
    removeDead();
}

void PlacedDockArea::removeDead() {
    eraseDead(currentPage().components);
    eraseDead(m_components);
}

void PlacedDockArea::moveWindowsTo(DockedWindowList& list) {
    DockArea::moveWindowsTo(list);
    // Covers the current page only; removePage collects the windows of its page itself.
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components)
        if (c) c->moveWindowsTo(list);
}

DockComponent* PlacedDockArea::hitTest(int x, int y, DockComponent* excluded) {
    // The topmost of the answering windows: the toolkit keeps siblings in
    // stacking order, the last child on top.
    const wxWindowList& children = m_window->GetChildren();
    DockComponent* best = nullptr;
    int bestRank = -1;
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components) {
        if (!c) continue;
        DockComponent* found = c->hitTest(x, y, excluded);
        wxWindow* w = found ? found->window() : nullptr;
        if (!w) continue;
        // The window found may lie several levels down. Only direct children of the area's window
        // have comparable ranks, so climb to that level; a window outside this tree, such as one
        // in a frame of its own, drops out.
        wxWindow* child = w;
        while (child && child->GetParent() != m_window) child = child->GetParent();
        if (!child) continue;
        const int rank = children.IndexOf(child);
        // Strictly greater, so of two answers below the same direct child the first one stays.
        if (rank > bestRank) {
            bestRank = rank;
            best = found;
        }
    }
    return best;
}

// The window's Show does the rest: it shows or hides the pages and the selection frame along with
// itself.
void PlacedDockArea::show(bool visible) { m_window->Show(visible); }

bool PlacedDockArea::isEmpty() const {
    // A page makes the area count as in use even if nothing is docked on it.
    if (!m_pages.empty()) return false;
    for (const RefCountedGuardedPtr<DockComponent>& c : currentPage().components)
        if (c) return false;
    return DockArea::isEmpty();
}

DockComponent* PlacedDockArea::findComponentOfInfo(DockedWindowInfo* info) {
    // Searches all pages, so the answer may be hidden at the moment; showPageOf brings its page
    // forward.
    for (RefCountedGuardedPtr<DockComponent>& c : m_components)
        if (c)
            if (DockComponent* found = c->findComponentOfInfo(info)) return found;
    return nullptr;
}

DockComponent* PlacedDockArea::findComponentOfWindow(wxWindow* window) {
    for (RefCountedGuardedPtr<DockComponent>& c : m_components)
        if (c)
            if (DockComponent* found = c->findComponentOfWindow(window)) return found;
    return nullptr;
}

// Counts within the current page, unlike childAt, whose index runs over the components of all
// pages. A component of another page gives -1.
int PlacedDockArea::indexOfChild(DockComponent* child) const {
    const auto& page = currentPage().components;
    for (size_t i = 0; i < page.size(); ++i)
        if (page[i].get() == child) return int(i);
    return -1;
}

// ---- area ----

wxWindow* PlacedDockArea::hostWindow() const { return m_window; }

// Empties the current page only; the components of other pages stay in m_components.
void PlacedDockArea::clear() {
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components) {
        if (!c) continue;
        if (c->parent() == this) c->setParent(nullptr);
        // The page's own entry still holds the component here, so c stays valid while it is erased
        // from the other list.
        std::erase_if(m_components, [&c](const auto& e) { return e.get() == c.get(); });
    }
    currentPage().components.clear();
    DockArea::clear();
}

// The view start is in scroll units, hence the product. Scrolled by 30 units of one pixel, a
// component at x 100 appears at x 70 in the window.
wxRect PlacedDockArea::componentToWindow(const wxRect& rect) const {
    int ux = 0, uy = 0, sx = 0, sy = 0;
    m_window->GetScrollPixelsPerUnit(&ux, &uy);
    m_window->GetViewStart(&sx, &sy);
    return wxRect(rect.x - sx * ux, rect.y - sy * uy, rect.width, rect.height);
}

// The inverse of componentToWindow: x 70 in the window is x 100 on a page scrolled by 30.
wxRect PlacedDockArea::windowToComponent(const wxRect& rect) const {
    int ux = 0, uy = 0, sx = 0, sy = 0;
    m_window->GetScrollPixelsPerUnit(&ux, &uy);
    m_window->GetViewStart(&sx, &sy);
    return wxRect(rect.x + sx * ux, rect.y + sy * uy, rect.width, rect.height);
}

void PlacedDockArea::childRaised() {
    // The window's own scroll bars stay above the component just raised.
    std::vector<wxWindow*> bars;
    // Restacking can reorder the child list, so the bars are gathered before the first one is
    // moved.
    for (wxWindow* child : m_window->GetChildren())
        if (dynamic_cast<wxScrollBar*>(child)) bars.push_back(child);
    for (wxWindow* bar : bars) gui::wx::restackOnTop(bar);
}

wxRect PlacedDockArea::screenRect() const { return m_window->GetScreenRect(); }

wxRect PlacedDockArea::layoutRect() const { return wxRect(wxPoint(0, 0), m_window->GetClientSize()); }

bool PlacedDockArea::dockComponent(DockComponent* component, int position, DockComponent* target) {
    // Successive dockings step 20 pixels right and down, so that new windows do not cover each
    // other fully. With a client height of 300 a point at y 100 is still used, while 120 starts
    // again at the corner.
    m_insertionPoint = m_cascadePoint;
    m_cascadePoint += wxPoint(20, 20);
    if (m_cascadePoint.y > m_window->GetClientSize().y - 200) m_cascadePoint = wxPoint(0, 0);
    return DockArea::dockComponent(component, position, target);
}

bool PlacedDockArea::dock(IDragDockSource* source, DockComponent*, int) {
    if (!source) return false;
    // The loop lays out, raises and activates for each component; the lock keeps these steps from
    // showing one by one.
    wxWindowUpdateLocker freeze(m_window);
    std::vector<RefCountedGuardedPtr<DockComponent>> list;
    // Asks with true first, as onDragStart does, and with false only if that yields nothing.
    source->takeComponents(this, true, list);
    if (list.empty()) source->takeComponents(this, false, list);
    bool inserted = false;
    for (RefCountedGuardedPtr<DockComponent>& entry : list) {
        DockComponent* c = entry.get();
        // A component this area already holds is passed over, so moving one within the area
        // returns false here; onDrop accounts for that with m_dragged.
        if (!c || isInComponents(c)) continue;
        if (DockArea* other = c->area(); other && other != this) c->removeFromParent();
        currentPage().components.push_back(entry);
        m_components.push_back(entry);
        c->setArea(this);
        c->setParent(this);
        // Comes before insertionSize, which reads the best and least sizes from the layout record.
        c->updateSizeHints();
        const wxSize wanted = insertionSize(*c);
        const int width = wanted.x, height = wanted.y;
        const wxPoint at = m_insertionPoint.x < 0 || m_insertionPoint.y < 0 ? wxPoint(0, 0) : m_insertionPoint;
        // Both corners are inclusive pixels and are clamped separately, so a component that
        // reaches over the edge is cut, not moved. With a virtual width of 500, x 400 and width
        // 200, the right corner goes from 599 to 499 and the width becomes 100.
        int x1 = at.x, y1 = at.y, x2 = at.x + width - 1, y2 = at.y + height - 1;
        clampPoint(x1, y1);
        clampPoint(x2, y2);
        c->setGeometry(x1, y1, std::max(1, x2 - x1 + 1), std::max(1, y2 - y1 + 1), 3);
        // componentPlaced gets the insertion point by address and so can move it on for the next
        // component of the list.
        if (list.size() > 1) componentPlaced(c, &m_insertionPoint);
        c->setVisible(isVisible());
        // Applied inside the loop, so the component has its rectangle before it is raised and
        // activated.
        applyGeometry();
        c->bringToFront();
        c->activate();
        inserted = true;
    }
    if (inserted) emitChanged();
    return inserted;
}

// The larger of best and least size decides. A best of -1 with a least of 120 gives 120; if both
// are negative the size is unknown and 200 is used.
wxSize PlacedDockArea::insertionSize(const DockComponent& component) {
    const DockLayoutRecord& record = component.layout();
    const int width = std::max({record.horz.best, record.horz.min, -1});
    const int height = std::max({record.vert.best, record.vert.min, -1});
    return wxSize(width < 0 ? kDefaultSize : width, height < 0 ? kDefaultSize : height);
}

void PlacedDockArea::scrollIntoSight(const wxRect& rect) {
    int ux = 0, uy = 0, sx = 0, sy = 0;
    m_window->GetScrollPixelsPerUnit(&ux, &uy);
    m_window->GetViewStart(&sx, &sy);
    const wxSize visible = m_window->GetClientSize();
    if (visible.x <= 0 || visible.y <= 0) return;
    // The least scroll that shows the far edge, and no further than the
    // near edge: a rectangle larger than what shows shows its top-left part.
    const auto start = [](int at, int length, int current, int shown, int unit) {
        // A unit of 0 means the axis does not scroll.
        if (unit < 1) return current;
        const int from = current * unit;
        if (at >= from && at + length <= from + shown) return current;
        // The division rounds up so that the far edge is fully in. With unit 1, 300 pixels shown
        // and the page at 0, a rectangle at 350 of length 100 gives 150; of length 400 it would
        // give 450, which the next line brings back to 350.
        int value = at + length > from + shown ? (at + length - shown + unit - 1) / unit : current;
        if (at < value * unit) value = at / unit;
        return std::max(0, value);
    };
    const int x = start(rect.x, rect.width, sx, visible.x, ux), y = start(rect.y, rect.height, sy, visible.y, uy);
    // Skips a needless scroll and repaint when the rectangle is in sight already.
    if (x == sx && y == sy) return;
    m_window->Scroll(x, y);
    updateOverlays();
}

void PlacedDockArea::clampPoint(int& x, int& y) {
    // The limit is the whole scrollable page, not the part in sight; the last pixel is the size
    // less one, so a width of 500 allows 0 to 499.
    const wxSize virtualSize = m_window->GetVirtualSize();
    if (x < 1) x = 0;
    if (y < 1) y = 0;
    if (x >= virtualSize.x) x = virtualSize.x - 1;
    if (y >= virtualSize.y) y = virtualSize.y - 1;
}

// Called after a component's selected flag was changed from outside, as a Ctrl click on a docked
// window's panel does. The list is rebuilt from the flags first, since the frame is shown or
// removed by it.
void PlacedDockArea::selectionChanged() {
    refreshSelection();
    updateSelectionFrames(!m_selection.empty());
}

// Read from the layout record, not from a window, so the result is in page coordinates and does
// not depend on scrolling.
wxRect PlacedDockArea::rectOf(const DockComponent* c) const {
    const DockLayoutRecord& r = c->layout();
    return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
}

// Each flagged edge is snapped on its own: 0x1 is the top, 0x10 the left, 0x100 the bottom and
// 0x1000 the right. The area comes first among the targets and the first one in reach wins. The
// excluded component is the one being moved, which would otherwise snap to its own place.
wxRect PlacedDockArea::constrainResize(const wxRect& rect, int edgeFlags, DockComponent* excluded) {
    std::vector<wxRect> targets{layoutRect()};
    for (const RefCountedGuardedPtr<DockComponent>& c : currentPage().components)
        if (c && c.get() != excluded) targets.push_back(rectOf(c.get()));
    wxRect r = rect;
    if (edgeFlags & 0x1)
        for (const wxRect& t : targets)
            if (snapNear(t.y, t.y + t.height - 2, r.y, r.y)) break;
    if (edgeFlags & 0x10)
        for (const wxRect& t : targets)
            if (snapNear(t.x, t.x + t.width - 2, r.x, r.x)) break;
    // The right edge is a derived value, so the result goes back into the width. With x 10 and
    // width 95 the edge is 104; a target at 100 pulls it there and leaves a width of 91.
    if (edgeFlags & 0x1000)
        for (const wxRect& t : targets) {
            int right = r.x + r.width - 1;
            if (snapNear(t.x, t.x + t.width - 2, right, right)) {
                r.width = right - r.x + 1;
                break;
            }
        }
    if (edgeFlags & 0x100)
        for (const wxRect& t : targets) {
            int bottom = r.y + r.height - 1;
            if (snapNear(t.y, t.y + t.height - 2, bottom, bottom)) {
                r.height = bottom - r.y + 1;
                break;
            }
        }
    return r;
}

// Cuts off what sticks out and does not shift the rest: y -5 with height 50 becomes y 0 with
// height 45. The near sides come first, because the far checks use the corrected origin.
wxRect PlacedDockArea::constrainMove(const wxRect& rect, int edgeFlags) {
    const wxSize virtualSize = m_window->GetVirtualSize();
    wxRect r = rect;
    if ((edgeFlags & 0x1) && r.y < 0) {
        r.height += r.y;
        r.y = 0;
    }
    if ((edgeFlags & 0x10) && r.x < 0) {
        r.width += r.x;
        r.x = 0;
    }
    if ((edgeFlags & 0x1000) && r.x + r.width > virtualSize.x) r.width = virtualSize.x - r.x;
    if ((edgeFlags & 0x100) && r.y + r.height > virtualSize.y) r.height = virtualSize.y - r.y;
    return r;
}

// Hands each component of the current page the rectangle it already has, with 3 as the last
// argument where the stretch and fill steps pass 0. Switching stretch mode on and changing the
// page both end with this.
void PlacedDockArea::resizeFinished() {
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components)
        if (c) {
            const DockLayoutRecord& r = c->layout();
            c->setGeometry(r.horz.position, r.vert.position, r.horz.size, r.vert.size, 3);
        }
}

// ---- moving by drag ----

void PlacedDockArea::startMoveDrag(IDragDockSource* source, int button, const wxPoint& screenPoint) {
    // Must come before startDrag: onDragStart uses the stored source and falls back on the drag
    // information only without one.
    beginMove(source);
    gui::wx::startDrag(this, button, screenPoint, source);
}

void PlacedDockArea::beginMove(IDragDockSource* source) { m_dragSource = source; }

void PlacedDockArea::onDragStart(const wxPoint& point) {
    m_dragged = RefCountedGuardedPtr<DockComponent>();
    const gui::wx::DragInfo& info = gui::wx::DragEventHandler::instance().info();
    // A drag that was not begun by startMoveDrag, such as one coming from elsewhere, carries its
    // source in the drag information.
    if (!m_dragSource) m_dragSource = dynamic_cast<IDragDockSource*>(info.source);
    m_dragMouseStart = info.startPosition;
    // A start with both coordinates negative counts as not given; the first point then takes its
    // place.
    if (m_dragMouseStart.x < 0 && m_dragMouseStart.y < 0) m_dragMouseStart = point;
    if (!m_dragSource) return;
    DockSourceQueryEvent query(m_dragSource);
    query.dragEntered = true;
    m_dragSource->querySource(query);
    std::vector<RefCountedGuardedPtr<DockComponent>> list;
    m_dragSource->takeComponents(this, true, list);
    if (list.empty() || !list.front()) {
        // Nothing of this area moves yet (a tab's page): its frame follows
        // the pointer and the drop makes the component.
        wxWindow* frame = m_dragSource->createDragFrame(this);
        setCurrentDragFrame(frame);
        if (frame) {
            moveCurrentDragFrame(point);
            setInsertionPoint(frame->GetScreenPosition());
        }
    } else {
        // Only the first component of the list follows the pointer.
        m_dragged = list.front();
        // The place at the start is kept because onDragMove works out each position from it.
        m_dragStart = wxPoint(m_dragged->layout().horz.position, m_dragged->layout().vert.position);
        m_dragged->bringToFront();
    }
    m_dropController = std::make_unique<DockDropController>(this);
    m_dropController->dragOver(info);
}

void PlacedDockArea::onDragMove(const wxPoint& point) {
    if (wxWindow* frame = currentDragFrame()) {
        moveCurrentDragFrame(point);
        setInsertionPoint(frame->GetScreenPosition());
    } else if (DockComponent* c = m_dragged.get()) {
        // Measured from the start of the drag, so clamping and snapping do not add up from move to
        // move. A component that began at 100 is at 130 once the pointer has gone 30 pixels to the
        // right.
        int x = m_dragStart.x + point.x - m_dragMouseStart.x;
        int y = m_dragStart.y + point.y - m_dragMouseStart.y;
        clampPoint(x, y);
        const wxRect moved(x, y, c->layout().horz.size, c->layout().vert.size);
        const wxRect snapped = constrainResize(moved, 0x1111, c);
        // Only the position is taken from the snapped rectangle; the size stays. A near edge that
        // snapped wins. If only the right edge did, say from 204 to 200 with a width of 100, x
        // becomes 101.
        if (snapped != moved) {
            if (snapped.x != moved.x) x = snapped.x;
            else if (snapped.GetRight() != moved.GetRight()) x = snapped.GetRight() - moved.width + 1;
            if (snapped.y != moved.y) y = snapped.y;
            else if (snapped.GetBottom() != moved.GetBottom()) y = snapped.GetBottom() - moved.height + 1;
        }
        c->setGeometry(x, y, moved.width, moved.height, 3);
        c->applyGeometry();
    }
    // Lets the controller bring its drop hint up to date with the pointer.
    if (m_dropController) m_dropController->dragOver(gui::wx::DragEventHandler::instance().info());
}

bool PlacedDockArea::onDrop(bool cancelled, const wxPoint&) {
    destroyCurrentDragFrame();
    std::unique_ptr<DockDropController> controller = std::move(m_dropController);
    bool dropped = false;
    if (!cancelled && m_dragSource) {
        // Target and position are copied out before the controller is destroyed, and the counted
        // pointer keeps the target alive through the drop.
        RefCountedGuardedPtr<DockComponent> target(controller ? controller->hintTarget() : nullptr);
        const int position = controller ? controller->hintPosition() : DockNone;
        controller.reset();
        if (DockComponent* into = target.get()) {
            wxWindowUpdateLocker freeze(m_window);
            dropped = into->drop(m_dragSource, position);
            if (dropped) {
                // The source learns of the drop only after the target has accepted it.
                DockSourceQueryEvent query(m_dragSource);
                query.dropped = true;
                query.position = position;
                m_dragSource->querySource(query);
            }
        } else {
            // A component moved by the drag has its place already.
            dropped = drop(m_dragSource, DockInside) || m_dragged;
        }
    }
    // Covers the cancelled drop, where the controller was not released above.
    controller.reset();
    updateVirtualSize();
    return dropped;
}

void PlacedDockArea::onDragEnd(bool, const wxPoint&) {
    // Releases whatever is still held, whether or not the drop was carried out. dispose comes
    // after the references are dropped, and the geometry after dispose, because changes made
    // during it skip the layout.
    m_dropController.reset();
    destroyCurrentDragFrame();
    m_dragged = RefCountedGuardedPtr<DockComponent>();
    m_dragSource = nullptr;
    dispose();
    applyGeometry();
}

// ---- pages ----

PlacedDockArea::Page& PlacedDockArea::addPage(const std::string& id) {
    // Lookups return the first match, so a second page with the same id could not be reached.
    if (findPage(id)) throw Exception(String("Page ID already exists"));
    m_pages.push_back(Page{id, {}});
    // The reference holds only until the list of pages changes again.
    return m_pages.back();
}

PlacedDockArea::Page* PlacedDockArea::findPage(const std::string& id) {
    for (Page& page : m_pages)
        if (page.id == id) return &page;
    return nullptr;
}

int PlacedDockArea::pageIndex(const std::string& id) const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].id == id) return int(i);
    return -1;
}

void PlacedDockArea::movePage(const std::string& id, int newIndex) {
    const int from = pageIndex(id);
    if (from < 0 || from == newIndex) return;
    Page page = std::move(m_pages[size_t(from)]);
    m_pages.erase(m_pages.begin() + from);
    // The index is meant for the list without the moved page, whose size means the end. In A, B,
    // C, moving A to 2 gives B, C, A.
    const int to = std::clamp(newIndex, 0, int(m_pages.size()));
    m_pages.insert(m_pages.begin() + to, std::move(page));
    if (m_currentPageIndex == from) m_currentPageIndex = to;
}

void PlacedDockArea::removePage(int index) {
    if (index < 0 || index >= int(m_pages.size())) return;
    {
        DockedWindowList windows;  // the views go with it
        // The windows are gathered first and destroyed in a second loop, so no component is asked
        // for its windows while they are going.
        for (RefCountedGuardedPtr<DockComponent>& c : m_pages[size_t(index)].components)
            if (c) c->moveWindowsTo(windows);
        for (const RCPtr<DockedWindowInfo>& info : windows.infos())
            if (wxWindow* w = info->window()) w->Destroy();
    }
    for (RefCountedGuardedPtr<DockComponent>& c : m_pages[size_t(index)].components) {
        // The page still holds the component, so the reference c outlives this erase.
        std::erase_if(m_components, [&c](const auto& e) { return e.get() == c.get(); });
        if (c && c->parent() == this) c->setParent(nullptr);
    }
    m_pages.erase(m_pages.begin() + index);
    // With three pages and page 1 shown, removing it shows the former page 2. Removing page 2
    // while it is shown finds no page at its index and goes to the default page.
    if (index == m_currentPageIndex) {
        // The page that takes its index, or the default page.
        if (m_currentPageIndex >= int(m_pages.size())) m_currentPageIndex = -1;
        showPages(isVisible());
        applyGeometry();
        pageChanged();
    } else {
        if (index < m_currentPageIndex) --m_currentPageIndex;  // the shown page stays shown
        applyGeometry();
    }
}

void PlacedDockArea::clearPages() {
    // The page lists go first; m_components still holds the components while their parent links
    // are cut. The index is reset before clear, which works on the current page, by then the empty
    // default one.
    m_pages.clear();
    m_defaultPage.components.clear();
    for (RefCountedGuardedPtr<DockComponent>& c : m_components)
        if (c && c->parent() == this) c->setParent(nullptr);
    m_components.clear();
    m_currentPageIndex = -1;
    clear();
}

PlacedDockArea::Page& PlacedDockArea::currentPage() {
    // An index out of range means the default page, so there is a page to return in any case. The
    // reference into m_pages must not be kept across adding or removing pages.
    return m_currentPageIndex >= 0 && m_currentPageIndex < int(m_pages.size()) ? m_pages[size_t(m_currentPageIndex)]
                                                                              : m_defaultPage;
}

const PlacedDockArea::Page& PlacedDockArea::currentPage() const {
    return const_cast<PlacedDockArea*>(this)->currentPage();
}

// Any index out of range selects the default page. Choosing the page already shown lays it out
// again but does not report a page change.
void PlacedDockArea::setCurrentPage(int index) {
    if (index < 0 || index >= int(m_pages.size())) index = -1;
    const int old = m_currentPageIndex;
    m_currentPageIndex = index;
    {
        wxWindowUpdateLocker freeze(m_window);
        showPages(isVisible());
        // Posted and not run at once, so it measures the page after the layout below and runs once
        // for several requests.
        postVirtualSizeUpdate();
        if (m_stretchMode)
            applyStretchLayout();
        else
            applyGeometry();
        resizeFinished();
        if (old != index) pageChanged();
    }
    // Stands outside the locker's block, since a frozen window does not redraw.
    m_window->Refresh();
    m_window->Update();
}

// An empty id selects the default page. An unknown id changes nothing; both return -1, so the
// result alone does not tell them apart.
int PlacedDockArea::setCurrentPageById(const std::string& id) {
    if (id.empty()) {
        setCurrentPage(-1);
        return -1;
    }
    const int index = pageIndex(id);
    if (index < 0) return -1;
    setCurrentPage(index);
    return index;
}

// Finds nested components as well, through their ancestor on the page. The default page has no
// index, so its components give -1, like unknown ones.
int PlacedDockArea::pageOfComponent(DockComponent* component) const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        for (const RefCountedGuardedPtr<DockComponent>& c : m_pages[i].components)
            if (c && (c.get() == component || c->isAncestorOf(component))) return int(i);
    return -1;
}

// A result of -1 leads to the default page, which is right for its own components.
void PlacedDockArea::showPageOf(DockComponent* component) { setCurrentPage(pageOfComponent(component)); }

void PlacedDockArea::showPages(bool visible) {
    Page& current = currentPage();
    // The pages are compared by address, as the current one is either an element of m_pages or the
    // default page.
    const auto hideAll = [&current](Page& page) {
        if (&page == &current) return;
        for (RefCountedGuardedPtr<DockComponent>& c : page.components)
            if (c) c->setVisible(false);
    };
    // The others are hidden before the current page is shown, so two pages are not visible
    // together. With visible false nothing remains shown.
    for (Page& page : m_pages) hideAll(page);
    hideAll(m_defaultPage);
    for (RefCountedGuardedPtr<DockComponent>& c : current.components)
        if (c) c->setVisible(visible);
}

// ---- layout ----

void PlacedDockArea::setStretchMode(bool on) {
    m_stretchMode = on;
    if (on) resizeFinished();
}

void PlacedDockArea::layoutContent() {
    // Components that fill the area get their rectangle before it is applied, and the scrolled
    // size is last because it is the union of the rectangles.
    applyFillParent();
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components)
        if (c) c->applyGeometry();
    updateVirtualSize();
}

void PlacedDockArea::applyStretchLayout() {
    if (!m_stretchMode) return;
    const wxSize client = m_window->GetClientSize();
    const int W = client.x, H = client.y;
    if (W <= 0 || H <= 0) return;
    const double barW = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_window);
    const double barH = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, m_window);
    // Works in two passes over a copy of the page: the first computes all rectangles, the second
    // sets them. One component that hits a size limit stops the stretching of that axis for the
    // whole page, which is known only after the first pass.
    std::vector<RefCountedGuardedPtr<DockComponent>> page = currentPage().components;
    std::vector<wxRect> rects(page.size());
    bool stretchX = true, stretchY = true;
    for (size_t i = 0; i < page.size(); ++i) {
        DockComponent* c = page[i].get();
        if (!c || c->fillParent()) continue;
        const DockAxis& h = c->layout().horz;
        const DockAxis& v = c->layout().vert;
        // Equal fractions mean that none were set for that axis. Without them the page cannot be
        // stretched as a whole, so nothing is changed.
        if (h.frac1 == h.frac2 || v.frac1 == v.frac2) return;
        double f2x = h.frac2, f2y = v.frac2;
        // A far edge up to one and a half bar widths beyond the area counts as its border. With a
        // width of 1000 and a bar of 16 the limit is 1.024, so 1.02 becomes 1 and 1.03 stays.
        if (f2x > 1 && f2x < 1 + 1.5 * barW / W) f2x = 1;
        if (f2y > 1 && f2y < 1 + 1.5 * barH / H) f2y = 1;
        // With a width of 201, fractions 0.25 and 0.75 give pixels 50 and 150. Both belong to the
        // rectangle, so its width is 101.
        const int x1 = stretchedPixel(W, h.frac1), y1 = stretchedPixel(H, v.frac1);
        const int x2 = stretchedPixel(W, f2x), y2 = stretchedPixel(H, f2y);
        const wxRect wanted(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
        const wxRect limited = c->clampSize(wanted);
        // A difference means the component cannot take this width or place; the axis is then left
        // alone for all components, so that they keep their places relative to each other.
        if (limited.x != wanted.x || limited.width != wanted.width) stretchX = false;
        if (limited.y != wanted.y || limited.height != wanted.height) stretchY = false;
        rects[i] = limited;
    }
    if (!stretchX && !stretchY) return;
    for (size_t i = 0; i < page.size(); ++i) {
        DockComponent* c = page[i].get();
        if (!c || c->fillParent()) continue;
        const DockLayoutRecord& r = c->layout();
        // An axis that does not stretch keeps the recorded place and size.
        const int x = stretchX ? rects[i].x : r.horz.position;
        const int w = stretchX ? rects[i].width : r.horz.size;
        const int y = stretchY ? rects[i].y : r.vert.position;
        const int h = stretchY ? rects[i].height : r.vert.size;
        c->setGeometry(x, y, w, h, 0);
    }
    applyGeometry();
    updateOverlays();
}

bool PlacedDockArea::applyFillParent() {
    const wxSize client = m_window->GetClientSize();
    bool any = false;
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components)
        if (c && c->fillParent()) {
            // Sized to the visible part, so such a component adds nothing to the scrolled size.
            c->setGeometry(0, 0, client.x, client.y, 0);
            any = true;
        }
    // Lets callers skip the layout when no component follows the area's size.
    return any;
}

void PlacedDockArea::updateVirtualSize() {
    // Setting the virtual size can send size events that lead back here, and the flag stops that;
    // onSize checks it as well.
    if (m_updatingVirtualSize || m_scrollUpdateSuspension > 0) return;
    m_updatingVirtualSize = true;
    ++m_virtualSizeUpdates;
    const wxSize client = m_window->GetClientSize();
    // Starting with the visible part keeps the page from getting smaller than that. In a client
    // area of 400 by 300, a component at 350, 100 of 100 by 50 makes the page 450 by 300.
    wxRect bounds(0, 0, client.x, client.y);
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components)
        if (c) bounds.Union(rectOf(c.get()));
    m_window->SetVirtualSize(bounds.width, bounds.height);
    int ux = 0, uy = 0, sx = 0, sy = 0;
    m_window->GetScrollPixelsPerUnit(&ux, &uy);
    m_window->GetViewStart(&sx, &sy);
    // At most the least start that shows the far edge: a whole unit less
    // would leave the last pixels of the page out of reach.
    const auto clampStart = [](int start, int total, int visible, int unit) {
        if (unit < 1) return 0;
        // With 1000 pixels in all, 300 visible and unit 1, a start of 800 goes back to 700. A page
        // that fits gives 0.
        const int value = std::min(start, (total - visible + unit - 1) / unit);
        return value < 1 ? 0 : value;
    };
    // Read again, because the new virtual size may have brought or removed a scroll bar.
    const wxSize visible = m_window->GetClientSize();
    m_window->Scroll(clampStart(sx, bounds.width, visible.x, ux), clampStart(sy, bounds.height, visible.y, uy));
    m_updatingVirtualSize = false;
}

// Requests made before the posted call runs are folded into one. The flag is cleared ahead of the
// update, so a request made during it is posted anew.
void PlacedDockArea::postVirtualSizeUpdate() {
    if (m_virtualSizeUpdatePosted) return;
    m_virtualSizeUpdatePosted = true;
    // The area may be gone when the call arrives; the guarded pointer is null then.
    GuardedPtr<DockArea> self(this);
    postDelegate([self] {
        auto* area = static_cast<PlacedDockArea*>(self.get());
        if (!area) return;
        area->m_virtualSizeUpdatePosted = false;
        area->updateVirtualSize();
    });
}

void PlacedDockArea::suspendScrollUpdates(bool suspend) {
    // A count, so suspensions can nest. While it is above 0 updateVirtualSize returns at once, and
    // the call that brings it back to 0 makes up for the updates left out.
    m_scrollUpdateSuspension += suspend ? 1 : -1;
    if (m_updatingVirtualSize) return;
    updateVirtualSize();
    updateOverlays();
}

void PlacedDockArea::setInsertionPoint(const wxPoint& screenPoint) {
    const wxPoint point = m_window->ScreenToClient(screenPoint);
    const int m = gui::wx::dpiScalePercent(m_window) * 80 / 100;
    const wxSize client = m_window->GetClientSize();
    // The margin is 80 pixels at 100 percent scaling. A client width of 500 accepts x from 0 to
    // 419, and 420 falls back to the corner. Below twice the margin only the first 10 pixels are
    // accepted.
    const int w = client.x - m < m ? 10 : client.x - m;
    const int h = client.y - m < m ? 10 : client.y - m;
    m_insertionPoint = wxRect(0, 0, w, h).Contains(point) ? point : wxPoint(0, 0);
}

// ---- selection ----

void PlacedDockArea::refreshSelection() {
    std::vector<GuardedPtr<DockComponent>> found;
    std::vector<DockComponent*> stack;
    // Pushed in reverse because the stack hands out the last one first. Components are thus
    // visited in page order, each one's children before its next sibling, which gives the
    // selection a stable order to compare.
    for (auto it = currentPage().components.rbegin(); it != currentPage().components.rend(); ++it)
        if (*it) stack.push_back(it->get());
    while (!stack.empty()) {
        DockComponent* c = stack.back();
        stack.pop_back();
        if (c->isSelected()) found.emplace_back(c);
        std::vector<DockComponent*> children;
        c->getChildren(children);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    // An unchanged selection ends here without a notification, so callers may refresh as often as
    // they like. An entry whose component has died reads as null and counts as a change.
    const bool same = found.size() == m_selection.size() &&
                      std::equal(found.begin(), found.end(), m_selection.begin(),
                                 [](const auto& a, const auto& b) { return a.get() == b.get(); });
    if (same) return;
    m_selection = std::move(found);
    selectionUpdated();
}

void PlacedDockArea::selectInRect(const wxRect& rect) {
    // The band reports window coordinates while the components' rectangles are in page
    // coordinates; without this a scrolled page would select the wrong ones.
    const wxRect inComponents = windowToComponent(rect);
    bool any = false;
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components) {
        if (!c) continue;
        const bool hit = c->state() != DockState::Floating && rectOf(c.get()).Intersects(inComponents);
        const bool was = c->isSelected();
        // Set either way, so a component the band has drawn back from is deselected again.
        // Floating ones are not hit, as their place is not on the page.
        c->setSelected(hit);
        // Raised when the band first reaches it: the band reports every
        // mouse move, and restacking is not free.
        if (hit && !was) c->bringToFront();
        any = any || hit;
    }
    refreshSelection();
    updateSelectionFrames(any);
}

void PlacedDockArea::deselectAt(const wxPoint& point) {
    // Wrapped in a rectangle of one pixel only to use the same conversion.
    const wxPoint at = windowToComponent(wxRect(point, wxSize(1, 1))).GetPosition();
    // Deselects each component under the point, including those covered by another.
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components)
        if (c && rectOf(c.get()).Contains(at)) c->setSelected(false);
    refreshSelection();
    updateSelectionFrames(!m_selection.empty());
}

void PlacedDockArea::selectComponents(const std::vector<DockComponent*>& components) {
    // Adds to the selection: components selected before stay selected, and null entries are passed
    // over.
    for (DockComponent* c : components)
        if (c) {
            c->setSelected(true);
            c->bringToFront();
        }
    refreshSelection();
    updateSelectionFrames(!m_selection.empty());
}

void PlacedDockArea::clearSelection() {
    for (GuardedPtr<DockComponent>& c : m_selection)
        if (DockComponent* live = c.get()) live->setSelected(false);
    refreshSelection();
    updateSelectionFrames(false);
}

void PlacedDockArea::closeSelection() {
    // Closing a component can change m_selection or take another selected one with it, hence the
    // copy and the check of each pointer.
    const std::vector<GuardedPtr<DockComponent>> copy = m_selection;
    for (const GuardedPtr<DockComponent>& c : copy)
        if (DockComponent* live = c.get()) live->removeFromParent();
    refreshSelection();
    updateSelectionFrames(false);
}

void PlacedDockArea::closeComponent(RefCountedGuardedPtr<DockComponent> component) {
    // The counted parameter keeps the component alive until the selection has been refreshed.
    if (DockComponent* c = component.get()) c->removeFromParent();
    refreshSelection();
    updateSelectionFrames(false);
}

// Both arguments are also results: they return the step really made, or 0 if nothing on the page
// is selected.
void PlacedDockArea::moveSelection(int& dx, int& dy) {
    int mx = INT_MAX, my = INT_MAX;
    std::vector<DockComponent*> moving;
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components)
        if (c && c->isSelected()) {
            moving.push_back(c.get());
            mx = std::min(mx, c->layout().horz.position);
            my = std::min(my, c->layout().vert.position);
        }
    if (moving.empty()) {
        dx = dy = 0;
        return;
    }
    // The leftmost component limits the step for all, so the group keeps its shape. With it at 3,
    // a step of -5 becomes -3. There is no such limit to the right or downwards, where the page
    // can grow.
    if (dx < -mx) dx = -mx;
    if (dy < -my) dy = -my;
    for (DockComponent* c : moving) {
        const DockLayoutRecord& r = c->layout();
        c->setGeometry(r.horz.position + dx, r.vert.position + dy, r.horz.size, r.vert.size, 3);
    }
    applyGeometry();
    m_window->Refresh();
    m_window->Update();
    updateOverlays();
}

void PlacedDockArea::updateSelectionFrames(bool show) {
    if (!resizeAllowed()) return;
    if (show) {
        // Made when first needed and kept until the selection frame is turned off.
        if (!m_selectionFrame) m_selectionFrame = new SelectedWindowsFrame(this);
        updateOverlays();
        m_selectionFrame->Show();
    } else if (SelectedWindowsFrame* frame = m_selectionFrame.get()) {
        // Destroy may take effect later, so the frame is hidden at once; with the pointer reset,
        // the next request makes a new one.
        frame->Hide();
        frame->Destroy();
        m_selectionFrame = nullptr;
    }
    refreshSelection();
}

void PlacedDockArea::updateOverlays() {
    positionOverlays();
    // The area is repainted at once and before the frame that lies over it.
    m_window->Update();
    if (SelectedWindowsFrame* frame = m_selectionFrame.get()) frame->Update();
}

void PlacedDockArea::positionOverlays() {
    SelectedWindowsFrame* frame = m_selectionFrame.get();
    if (!frame) return;
    std::vector<wxRect> rects;
    // The frame covers exactly the client area, so window coordinates serve as its own and the
    // scroll offset has to be taken off here.
    for (const GuardedPtr<DockComponent>& c : m_selection)
        if (DockComponent* live = c.get()) rects.push_back(componentToWindow(rectOf(live)));
    frame->SetSize(wxRect(m_window->GetScreenPosition(), m_window->GetClientSize()));
    frame->setSelectionRects(rects);
    // With nothing left to outline the frame is hidden but not destroyed.
    frame->Show(!rects.empty());
    m_window->Refresh();
    frame->Refresh();
}

wxWindow* PlacedDockArea::selectionWindow() const { return m_window; }

void PlacedDockArea::showSelectionContextMenu() {
    gui::wx::MenuPopup menu;
    menu.append(wxID_ANY, tr("&Copy"), tr("Copies the selected windows to the clipboard."), [this] { copySelection(); });
    menu.append(wxID_ANY, tr("&Deselect"), tr("Clears the window selection."), [this] { clearSelection(); });
    menu.appendSeparator();
    menu.append(wxID_ANY, tr("&Close Selected Windows"), tr("Closes all the selected windows."),
                [this] { closeSelection(); });
    // PopupMenu returns only when the menu has been closed, so the menu can live on the stack.
    m_window->PopupMenu(&menu);
}

// ---- persistence ----

void PlacedDockArea::serializePage(Archive& ar, Page& page) {
    String id = String::FromUTF8(page.id);
    // While loading, the id is replaced only if the attribute was read; otherwise the page keeps
    // the one it has.
    if (archiveStringAttribute(ar, L"id", id) && ar.isLoading()) page.id = std::string(id.utf8_str());
    ArchiveElement components(ar, L"components");
    if (!components) return;
    serializeComponentList(ar, page.components, this, this);
    // A component that could not be loaded leaves an empty entry, which is dropped here.
    if (ar.isLoading()) eraseDead(page.components);
}

void PlacedDockArea::serialize(Archive& ar) {
    archiveBoolAttribute(ar, L"is_stretch_mode", m_stretchMode);
    DockArea::serialize(ar);
    const bool loading = ar.isLoading();
    if (loading) {
        // Pages from before the load are discarded, and the index goes back to the default page,
        // which is the one shown after loading.
        m_pages.clear();
        m_currentPageIndex = -1;
    }
    serializePage(ar, m_defaultPage);
    if (loading) {
        // Starts the list afresh from the default page; each accepted page then adds its own
        // components.
        m_components = m_defaultPage.components;
        // Asked first because saving writes this element only if there are pages.
        if (ar.hasChild(L"pages")) {
            ArchiveElement pages(ar, L"pages");
            if (pages) {
                ArchiveElementIterator each(ar, String("page"));
                while (each.next()) {
                    Page page;
                    serializePage(ar, page);
                    // The first page with an id wins. The later one is reported and dropped with
                    // its components, which were not yet added to m_components; the load goes on.
                    if (findPage(page.id)) {
                        ar.reportWarning(tr("Failed to read component '%1': %2")
                                             .arg(String(String::FromUTF8(page.id)))
                                             .arg(String("Page ID already exists")));
                        continue;
                    }
                    for (RefCountedGuardedPtr<DockComponent>& c : page.components) m_components.push_back(c);
                    m_pages.push_back(std::move(page));
                }
            }
        }
        // Runs after all pages are read, because it works on the complete m_components.
        finishLoad();
    } else if (!m_pages.empty()) {
        ArchiveElement pages(ar, L"pages");
        for (Page& page : m_pages) {
            ArchiveElement element(ar, L"page");
            serializePage(ar, page);
        }
    }
}

void PlacedDockArea::finishLoad() {
    showPages(isVisible());
    // A layout without fractions gets them from the rectangles once.
    bool degenerate = false;
    wxRect united;
    for (RefCountedGuardedPtr<DockComponent>& c : currentPage().components) {
        if (!c) continue;
        const DockLayoutRecord& r = c->layout();
        // One component without fractions on either axis is enough to have them all computed
        // again.
        if (r.horz.frac1 == r.horz.frac2 || r.vert.frac1 == r.vert.frac2) degenerate = true;
        united = united.IsEmpty() ? rectOf(c.get()) : united.Union(rectOf(c.get()));
    }
    if (degenerate) {
        // The last pixel of the united rectangle, measured from 0, stands for fraction 1. If it is
        // 200, a component at 100 of size 101 gets 0.5 and 1.0, which matches how stretchedPixel
        // turns fractions into pixels.
        const double w = united.x + united.width - 1.0, h = united.y + united.height - 1.0;
        // Goes over the components of all pages, though the extent comes from the current one, and
        // replaces fractions that were there as well.
        for (RefCountedGuardedPtr<DockComponent>& c : m_components) {
            if (!c) continue;
            DockLayoutRecord& r = c->layout();
            // Avoids dividing by zero when the extent is a single pixel or nothing.
            if (w > 0) {
                r.horz.frac1 = r.horz.position / w;
                r.horz.frac2 = (r.horz.position + r.horz.size - 1.0) / w;
            }
            if (h > 0) {
                r.vert.frac1 = r.vert.position / h;
                r.vert.frac2 = (r.vert.position + r.vert.size - 1.0) / h;
            }
        }
    }
    if (m_stretchMode) {
        applyStretchLayout();
        postVirtualSizeUpdate();
    } else if (applyFillParent()) {
        applyGeometry();
    }
}

// ---- window ----

PlacedDockAreaWindow::PlacedDockAreaWindow(wxWindow* parent)
    : gui::wx::ScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxBORDER_NONE,
                              "panel") {
    // The pointer is not lost: the area's init stores it in m_area, and the window's destructor
    // deletes it.
    new PlacedDockArea(this);
    Bind(wxEVT_SIZE, &PlacedDockAreaWindow::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &PlacedDockAreaWindow::onLeftDown, this);
    for (const wxEventTypeTag<wxScrollWinEvent>& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &PlacedDockAreaWindow::onScroll, this);
    Bind(wxEVT_KEY_DOWN, &PlacedDockAreaWindow::onKey, this);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        // A move of the surrounding frame changes the screen position without a size or scroll
        // event here, while the selection frame is placed by screen coordinates. So each UI update
        // compares the position and moves the overlays only if it differs.
        const wxPoint now = GetScreenPosition();
        if (m_area && now != m_lastScreenPosition) {
            m_lastScreenPosition = now;
            m_area->updateOverlays();
        }
        event.Skip();
    });
}

PlacedDockAreaWindow::~PlacedDockAreaWindow() {
    PlacedDockArea* area = m_area;
    // Cleared before the deletion, so event handlers that run during it find no area.
    m_area = nullptr;
    delete area;
}

bool PlacedDockAreaWindow::Show(bool show) {
    const bool changed = gui::wx::ScrolledWindow::Show(show);
    // There may be no area while the window is being built or destroyed.
    if (!m_area) return changed;
    m_area->showPages(show);
    // The selection frame is a window of its own and does not hide with this one, so it is brought
    // back here and removed in the other branch.
    if (show) {
        m_area->refreshSelection();
        m_area->updateSelectionFrames(!m_area->selection().empty());
        m_area->updateOverlays();
        m_area->applyGeometry();
    } else {
        m_area->updateSelectionFrames(false);
    }
    return changed;
}

void PlacedDockAreaWindow::onSize(wxSizeEvent& event) {
    event.Skip();
    // Size events caused by updateVirtualSize itself are ignored, or the layout would feed on its
    // own scroll bars.
    if (!m_area || m_area->isUpdatingVirtualSize()) return;
    if (m_area->isStretchMode())
        m_area->applyStretchLayout();
    else if (m_area->applyFillParent())
        m_area->applyGeometry();
    // Only places the overlays, without the immediate repaint that updateOverlays adds.
    m_area->positionOverlays();
}

void PlacedDockAreaWindow::onLeftDown(wxMouseEvent& event) {
    // The area itself, not its first window: the band's selection and the
    // arrow keys that move it are the area's, and the properties panel,
    // which follows the focus, then shows the selection's properties.
    SetFocusIgnoringChildren();
    if (!m_area) return;
    // Happens even where resizing is not allowed; only the band depends on that.
    m_area->clearSelection();
    if (m_area->resizeAllowed())
        m_area->rubberBand().start(gui::wx::mouseButtonOf(event), ClientToScreen(event.GetPosition()));
}

void PlacedDockAreaWindow::onScroll(wxScrollWinEvent& event) {
    event.Skip();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_LINEUP || type == wxEVT_SCROLLWIN_LINEDOWN) {
        // The scroll helper steps one unit, a pixel here: the step goes to
        // it as the position to move to instead, from where the page is
        // (the own bar has already moved its thumb by one).
        const int orientation = event.GetOrientation();
        int sx = 0, sy = 0;
        GetViewStart(&sx, &sy);
        const int step = type == wxEVT_SCROLLWIN_LINEUP ? -m_lineStep : m_lineStep;
        // The last position at which the page still fills the view. With a range of 1000 and a
        // thumb of 300 it is 700, so a step of 50 from 680 stops at 700.
        const int last = std::max(0, GetScrollRange(orientation) - GetScrollThumb(orientation));
        // As the release of a thumb the event carries an absolute position, which the scroll
        // helper then moves to.
        event.SetEventType(wxEVT_SCROLLWIN_THUMBRELEASE);
        event.SetPosition(std::clamp((orientation == wxHORIZONTAL ? sx : sy) + step, 0, last));
    }
    // The page scrolls only after this handler has returned, so the overlays are placed in a
    // queued call, which looks for the area again in case it has gone.
    if (m_area) CallAfter([this] {
            if (m_area) m_area->updateOverlays();
        });
}

void PlacedDockAreaWindow::onKey(wxKeyEvent& event) {
    // The arrow keys move the selection one step of the selection frame.
    int dx = 0, dy = 0;
    switch (event.GetKeyCode()) {
    case WXK_LEFT: dx = -5; break;
    case WXK_RIGHT: dx = 5; break;
    case WXK_UP: dy = -5; break;
    case WXK_DOWN: dy = 5; break;
    // Other keys go on to the default handling; the arrows end here even when nothing is selected.
    default: event.Skip(); return;
    }
    // moveSelection may shorten the step at the left or top edge, so it takes the variables by
    // reference.
    if (m_area && m_area->hasSelection()) m_area->moveSelection(dx, dy);
}

}  // namespace vorn
