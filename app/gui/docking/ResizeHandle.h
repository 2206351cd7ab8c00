#pragma once
// Resizing by the edges. A ResizeDragTracker watches the mouse over one
// window, tells which edges of its target the pointer is on and moves them
// while the left button is held; the target (a docked window or its panel,
// a placed area, a handle window) takes each new rectangle and may refuse
// part of it. ResizeHandleWin is the borderless, shaped frame with eight
// square handles (and optionally a move handle) around a selected window of
// a placed layout.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <wx/frame.h>
#include <wx/region.h>

#include <vector>

class wxMouseEvent;

namespace vorn {

// The edges an edge drag moves; Alt adds ResizeIgnoreConstraints.
enum ResizeEdge : int {
    ResizeTop = 0x1,
    ResizeLeft = 0x10,
    ResizeBottom = 0x100,
    ResizeRight = 0x1000,
    ResizeMove = 0x1111,
    ResizeIgnoreConstraints = 0x10000,
};

class IDragResizable {
public:
    virtual ~IDragResizable() = default;
    // The new screen rectangle of an edge drag.
    virtual void resize(int edgeFlags, const wxRect& rect) = 0;
    // The present screen rectangle.
    virtual wxRect rect() = 0;
    virtual void resizeEnded() = 0;
    // Where a press starts a move instead of a resize, in client
    // coordinates of the window that receives the mouse.
    virtual wxRect moveZone() { return wxRect(); }
    // A press in the move zone (screen point); true when the target runs its
    // own move drag.
    virtual bool beginMove(int button, const wxPoint& screenPoint) = 0;
};

// ---- arithmetic ----

// The edges under point (relative to the target's rectangle of that size);
// the move zone, when it holds the point, replaces them.
int resizeEdgesAt(const wxPoint& point, const wxSize& size, const wxRect& moveZone);
// The cursor of those edges.
wxStockCursor resizeCursorFor(int edgeFlags);
// The rectangle after the pointer moved by (dx, dy) with those edges held;
// a width or height never falls below 1.
wxRect moveEdges(const wxRect& rect, int edgeFlags, int dx, int dy);
// The target's rectangle inside a handle window's rectangle, and the handle
// window's rectangle around a target.
wxRect handleToTarget(const wxRect& handle, bool thin);
wxRect targetToHandle(const wxRect& target, bool thin);
// The handle squares and, unless thin, the four bars of a handle window of
// that size; the move handle comes last when movable.
std::vector<wxRect> handleSquares(const wxSize& size, bool movable);
std::vector<wxRect> handleBars(const wxSize& size);
// The visible and clickable part of the handle window.
wxRegion handleRegion(const wxSize& size, bool thin, bool movable);

// ---- tracker ----

class ResizeDragTracker {
public:
    explicit ResizeDragTracker(wxWindow* window = nullptr) : m_window(window) {}

    void setWindow(wxWindow* window) { m_window = window; }
    void setTarget(IDragResizable* target) { m_target = target; }
    IDragResizable* target() const { return m_target; }
    int edges() const { return m_edges; }
    bool isDragging() const { return m_dragging; }

    // Fed every mouse event of the window; the event always goes on too.
    void handleMouse(wxMouseEvent& event);
    void handleCaptureLost();

private:
    void setEdges(int edges);

    wxWindow* m_window = nullptr;
    IDragResizable* m_target = nullptr;
    int m_edges = 0;
    bool m_dragging = false;
    wxPoint m_start;
    wxPoint m_last;
};

// ---- handle window ----

class ResizeHandleWin : public wxFrame, public IDragResizable, public GuardedObject {
public:
    enum Option : int { Thin = 0x1, Movable = 0x2 };

    // options: Thin and Movable, or null for neither.
    ResizeHandleWin(wxWindow* parent, const int* options);
    ~ResizeHandleWin() override;

    void setTarget(IDragResizable* target);
    IDragResizable* handleTarget() const { return m_target; }
    void place();
    void setTargetRect(const wxRect& rect);
    const wxRect& targetRect() const { return m_targetRect; }
    bool isThin() const { return (m_options & Thin) != 0; }
    bool isMovable() const { return (m_options & Movable) != 0; }
    bool Show(bool show = true) override;
    const ResizeDragTracker& tracker() const { return m_tracker; }
    // The UI-update check that keeps the handle around its target: nothing
    // tells the handle that its target or the window holding it moved, so
    // every idle pass compares the parent's screen position and the
    // target's rectangle with what it last saw and places the handle again
    // when either changed. Without a target, hidden or without a parent it
    // does nothing.
    void followTarget();
    // The parent's screen position as the check last saw it change.
    wxPoint lastParentPosition() const { return m_parentPosition; }

    // ---- what the tracker resizes ----
    void resize(int edgeFlags, const wxRect& rect) override;
    wxRect rect() override;
    void resizeEnded() override;
    wxRect moveZone() override;
    bool beginMove(int button, const wxPoint& screenPoint) override;

    // Backspace or Delete on the handle window.
    Signal<> deleteRequested;

private:
    void onPaint(wxPaintEvent& event);
    void onKey(wxKeyEvent& event);
    void onMouse(wxMouseEvent& event);

    wxRect m_targetRect{0, 0, 0, 0};
    wxSize m_size{0, 0};
    ResizeDragTracker m_tracker;
    IDragResizable* m_target = nullptr;
    wxRegion m_region;
    int m_options = 0;
    wxPoint m_parentPosition{0, 0};
    bool m_shown = false;
    bool m_showing = false;
};

}  // namespace vorn
