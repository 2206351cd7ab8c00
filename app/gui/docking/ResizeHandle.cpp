/*
 * Turns mouse movement at the border of a rectangle into new rectangles for a target, and draws
 * the shaped frame that offers such a border around a window. Free functions do the geometry; the
 * tracker feeds them pointer positions and hands the result to its target. When the frame is in
 * use, the tracker's target is the frame itself, which strips its margin, forwards the rectangle
 * to the real target and then reads back what was accepted. Rectangles and drag points are in
 * screen coordinates, move zones in client coordinates of the window that gets the mouse.
 */
#include "app/gui/docking/ResizeHandle.h"

#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace vorn {

namespace {

constexpr int kBand = 10;
constexpr int kHandle = 10;
constexpr int kAlpha = 127;

// Pixels by which a handle window stands out on each side of its target. handleToTarget repeats
// these numbers as literals, so both have to change together.
int marginOf(bool thin) { return thin ? 10 : 6; }

}  // namespace

// ---- arithmetic ----

int resizeEdgesAt(const wxPoint& p, const wxSize& size, const wxRect& moveZone) {
    const int w = size.x, h = size.y;
    int edges = 0;
    // Each band is tested by itself, so a corner collects two flags: in a 100 by 60 target the
    // point (95, 3) gives ResizeTop | ResizeRight. Below 20 pixels opposite bands overlap and can
    // set both flags of an axis, which moveEdges treats as a shift.
    if (wxRect(0, 0, w, kBand).Contains(p)) edges |= ResizeTop;
    if (wxRect(0, h - kBand, w, kBand).Contains(p)) edges |= ResizeBottom;
    if (wxRect(0, 0, kBand, h).Contains(p)) edges |= ResizeLeft;
    if (wxRect(w - kBand, 0, kBand, h).Contains(p)) edges |= ResizeRight;
    if (!moveZone.IsEmpty() && moveZone.Contains(p)) edges = ResizeMove;
    return edges;
}

wxStockCursor resizeCursorFor(int edges) {
    switch (edges) {
    case ResizeTop:
    case ResizeBottom: return wxCURSOR_SIZENS;
    case ResizeLeft:
    case ResizeRight: return wxCURSOR_SIZEWE;
    case ResizeTop | ResizeLeft:
    case ResizeBottom | ResizeRight: return wxCURSOR_SIZENWSE;
    case ResizeLeft | ResizeBottom:
    case ResizeTop | ResizeRight: return wxCURSOR_SIZENESW;
    case ResizeMove: return wxCURSOR_SIZING;
    // Reached for no edge and for opposite pairs such as left with right, which a narrow target
    // can produce.
    default: return wxCURSOR_ARROW;
    }
}

wxRect moveEdges(const wxRect& rect, int edges, int dx, int dy) {
    wxRect r = rect;
    const auto axis = [](int& pos, int& size, bool lead, bool trail, int d) {
        // ResizeMove holds both edges of both axes, so a move takes this branch twice and keeps
        // the size.
        if (lead && trail) {
            pos += d;
        } else if (lead) {
            // The position takes up exactly what the size gives away, so the trailing edge stays
            // put. At position 100 and size 50, a d of 60 is cut to size 1 at position 149.
            const int next = std::max(1, size - d);
            pos += size - next;
            size = next;
        } else if (trail) {
            size = std::max(1, size + d);
        }
    };
    axis(r.x, r.width, (edges & ResizeLeft) != 0, (edges & ResizeRight) != 0, dx);
    axis(r.y, r.height, (edges & ResizeTop) != 0, (edges & ResizeBottom) != 0, dy);
    return r;
}

wxRect handleToTarget(const wxRect& handle, bool thin) {
    wxRect r = handle;
    // Takes the margin of targetToHandle off again: a thin handle at 40 with size 120 gives a
    // target at 50 with size 100. Thin sizes up to 19 have no room for two margins and become 1.
    const auto axis = [thin](int& pos, int& size) {
        if (thin) {
            if (size > 19) {
                pos += 10;
                size -= 20;
            } else {
                pos += 10;
                size = 1;
            }
        } else if (size > 22) {
            // Reached from 23 upward: 112 at position 44 becomes 100 at position 50.
            pos += 6;
            size -= 12;
        }
    };
    axis(r.x, r.width);
    axis(r.y, r.height);
    return r;
}

wxRect targetToHandle(const wxRect& target, bool thin) {
    wxRect r = target;
    return r.Inflate(marginOf(thin));
}

std::vector<wxRect> handleSquares(const wxSize& size, bool movable) {
    const int w = size.x, h = size.y;
    std::vector<wxRect> squares;
    for (const wxPoint& p : {wxPoint(0, 0), wxPoint(w / 2 - 5, 0), wxPoint(w - 10, 0), wxPoint(0, h / 2 - 5),
                             wxPoint(w - 10, h / 2 - 5), wxPoint(0, h - 10), wxPoint(w / 2 - 5, h - 10),
                             wxPoint(w - 10, h - 10)})
        squares.emplace_back(p, wxSize(kHandle, kHandle));
    // Starts just right of the top-left square. moveZone and the arrow lines in onPaint use the
    // same place, so the three have to change together.
    if (movable) squares.emplace_back(11, 0, kHandle, kHandle);
    return squares;
}

std::vector<wxRect> handleBars(const wxSize& size) {
    const int w = size.x, h = size.y;
    // Each bar is three pixels thick. For a height of 112 the top bar covers rows 4 to 6 and the
    // bottom one rows 106 to 108.
    return {wxRect(4, 4, w - 10, 3), wxRect(w - 6, 4, 3, h - 10), wxRect(4, h - 6, w - 10, 3),
            wxRect(4, 4, 3, h - 10)};
}

wxRegion handleRegion(const wxSize& size, bool thin, bool movable) {
    wxRegion region;
    if (!thin)
        for (const wxRect& bar : handleBars(size)) region.Union(bar);
    for (const wxRect& square : handleSquares(size, movable)) {
        // Two copies, one shifted left and one up, widen the square by a pixel each way but leave
        // out its top-left and bottom-right corner pixels.
        region.Union(wxRect(square.x - 1, square.y, kHandle, kHandle));
        region.Union(wxRect(square.x, square.y - 1, kHandle, kHandle));
    }
    return region;
}

// ---- tracker ----

void ResizeDragTracker::setEdges(int edges) {
    // Spares the window a new cursor on every motion over the same edge.
    if (edges == m_edges) return;
    m_edges = edges;
    if (m_window) m_window->SetCursor(wxCursor(resizeCursorFor(edges)));
}

void ResizeDragTracker::handleMouse(wxMouseEvent& event) {
    // Comes first so that every early return below still lets the event go on.
    event.Skip();
    if (!m_target || !m_window) return;
    const wxPoint pointer = m_window->ClientToScreen(event.GetPosition());
    const auto edgesHere = [&] {
        const wxRect r = m_target->rect();
        // The zone is left out because it is in client coordinates, while this point is relative
        // to the target; edgesWithZone tests it separately.
        return resizeEdgesAt(pointer - r.GetPosition(), r.GetSize(), wxRect());
    };
    const auto edgesWithZone = [&] {
        const wxRect zone = m_target->moveZone();
        if (!zone.IsEmpty() && zone.Contains(event.GetPosition())) return int(ResizeMove);
        return edgesHere();
    };
    // During a drag the edges stay as they were pressed, even when the pointer leaves the window
    // or crosses another band.
    if (!m_dragging) {
        if (event.Leaving()) {
            m_edges = 0;
            m_window->SetCursor(wxNullCursor);
            return;
        }
        if (event.Moving()) setEdges(edgesWithZone());
    }
    if (event.LeftDown()) {
        const wxRect zone = m_target->moveZone();
        // The target gets the first chance at a press in the zone. If it declines, edgesWithZone
        // yields ResizeMove and the tracker shifts the rectangle itself.
        if (!zone.IsEmpty() && zone.Contains(event.GetPosition()) && m_target->beginMove(1, pointer)) return;
        const int edges = edgesWithZone();
        setEdges(edges);
        if (edges == 0) return;
        // Without the capture, motion and the release would be missed once the pointer leaves the
        // window.
        if (!m_window->HasCapture()) m_window->CaptureMouse();
        m_dragging = true;
        m_start = m_last = pointer;
        return;
    }
    if (event.LeftUp() && m_dragging) {
        m_dragging = false;
        setEdges(edgesWithZone());
        // Only a capture still held is released and reported here; a lost one is reported by
        // handleCaptureLost.
        if (m_window->HasCapture()) {
            m_window->ReleaseMouse();
            m_target->resizeEnded();
        }
        return;
    }
    if (event.Dragging() && m_dragging) {
        const int dx = pointer.x - m_last.x, dy = pointer.y - m_last.y;
        if (dx == 0 && dy == 0) return;
        const wxRect before = m_target->rect();
        // Alt is read on each motion, so constraints can be switched in the middle of a drag.
        const int flags = (m_edges & ~ResizeIgnoreConstraints) | (event.AltDown() ? ResizeIgnoreConstraints : 0);
        m_target->resize(flags, moveEdges(before, m_edges, dx, dy));
        const wxRect after = m_target->rect();
        // The pointer is followed only as far as the edges really went, so a
        // refused part is not lost when the pointer comes back.
        const auto moved = [](int edges, int lead, int trail, int beforeStart, int beforeEnd, int afterStart,
                              int afterEnd, int d) {
            // If the pointer goes 15 to the right and the left edge only 10, m_last advances by 10
            // and the other 5 count again next time. An axis without a held edge advances by the
            // whole distance.
            if (edges & lead) return afterStart - beforeStart;
            if (edges & trail) return afterEnd - beforeEnd;
            return d;
        };
        m_last.x += moved(m_edges, ResizeLeft, ResizeRight, before.x, before.GetRight(), after.x, after.GetRight(), dx);
        m_last.y +=
            moved(m_edges, ResizeTop, ResizeBottom, before.y, before.GetBottom(), after.y, after.GetBottom(), dy);
    }
}

void ResizeDragTracker::handleCaptureLost() {
    // The capture is already gone, so nothing is released, but the target still has to hear that
    // the resize is over.
    if (m_dragging) {
        m_dragging = false;
        if (m_target) m_target->resizeEnded();
    }
    m_edges = 0;
    if (m_window) m_window->SetCursor(wxNullCursor);
}

// ---- handle window ----

ResizeHandleWin::ResizeHandleWin(wxWindow* parent, const int* options)
    : wxFrame(parent, wxID_ANY, wxString(), parent ? parent->GetScreenPosition() : wxDefaultPosition,
              wxDefaultSize, wxBORDER_NONE | wxFRAME_SHAPED | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR,
              "ResizeHandleWin"),
      m_tracker(this),
      m_options(options ? *options : 0) {
    SetBackgroundColour(*wxWHITE);
    if (CanSetTransparent()) SetTransparent(kAlpha);
    // Called on wxFrame because this class's Show compares with m_shown, which is already false,
    // and would do nothing.
    wxFrame::Show(false);
    // Asks for update events even where the application limits them to windows with this style;
    // followTarget depends on them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    // The event is only the tick of the check.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) { followTarget(); });
    Bind(wxEVT_KEY_DOWN, &ResizeHandleWin::onKey, this);
    Bind(wxEVT_PAINT, &ResizeHandleWin::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ResizeHandleWin::onMouse, this);
    Bind(wxEVT_LEFT_UP, &ResizeHandleWin::onMouse, this);
    Bind(wxEVT_MOTION, &ResizeHandleWin::onMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &ResizeHandleWin::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_tracker.handleCaptureLost(); });
}

ResizeHandleWin::~ResizeHandleWin() {
    // wxWidgets does not allow a window to be destroyed while it holds the capture.
    if (HasCapture()) ReleaseMouse();
}

void ResizeHandleWin::setTarget(IDragResizable* target) {
    // Kept as a plain pointer and read on later update events, so it has to be replaced or set to
    // null before the target goes away.
    m_target = target;
    m_tracker.setTarget(target ? static_cast<IDragResizable*>(this) : nullptr);
    if (target) place();
}

void ResizeHandleWin::place() {
    if (m_target) setTargetRect(m_target->rect());
}

void ResizeHandleWin::setTargetRect(const wxRect& rect) {
    if (rect == m_targetRect) return;
    const wxRect frame = targetToHandle(rect, isThin());
    SetSize(frame);
    // The shape depends on the size alone, so a mere move keeps it.
    if (frame.GetSize() != m_size) {
        m_size = frame.GetSize();
        m_region = handleRegion(m_size, isThin(), isMovable());
        SetShape(m_region);
    }
    m_targetRect = rect;
    Refresh();
}

bool ResizeHandleWin::Show(bool show) {
    // Showing without activation comes back here through the toolkit.
    if (m_showing) return wxFrame::Show(show);
    if (show != m_shown) {
        // While this is set, the nested Show goes straight to wxFrame. Otherwise it would enter
        // this branch again, since m_shown is updated only afterwards.
        m_showing = true;
        if (show)
            ShowWithoutActivating();
        else
            wxFrame::Show(false);
        m_showing = false;
        m_shown = show;
    }
    return true;
}

void ResizeHandleWin::followTarget() {
    if (!m_target || !m_shown) return;
    wxWindow* parent = GetParent();
    if (!parent) return;
    const wxPoint at = parent->GetScreenPosition();
    if (at != m_parentPosition) {
        m_parentPosition = at;
        place();
        return;
    }
    if (m_target->rect() != m_targetRect) place();
}

void ResizeHandleWin::resize(int edgeFlags, const wxRect& rect) {
    if (!m_target) return;
    m_target->resize(edgeFlags, handleToTarget(rect, isThin()));
    place();
}

// The tracker measures from this how far an edge went, so it has to include the same margin as the
// rectangles that resize receives.
wxRect ResizeHandleWin::rect() { return m_target ? targetToHandle(m_target->rect(), isThin()) : wxRect(); }

void ResizeHandleWin::resizeEnded() {
    if (m_target) m_target->resizeEnded();
}

wxRect ResizeHandleWin::moveZone() { return isMovable() ? wxRect(11, 0, 10, 10) : wxRect(); }

bool ResizeHandleWin::beginMove(int button, const wxPoint& screenPoint) {
    return m_target && m_target->beginMove(button, screenPoint);
}

void ResizeHandleWin::onKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // The key is consumed only when somebody listens; otherwise it goes on to other handlers.
    if ((key == WXK_BACK || key == WXK_DELETE || key == WXK_NUMPAD_DELETE) && deleteRequested.hasLiveSlots()) {
        deleteRequested();
        return;
    }
    event.Skip();
}

void ResizeHandleWin::onMouse(wxMouseEvent& event) { m_tracker.handleMouse(event); }

void ResizeHandleWin::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    const wxSize size = GetClientSize();
    if (!isThin())
        for (const wxRect& bar : handleBars(size)) dc.DrawRectangle(bar);
    const std::vector<wxRect> squares = handleSquares(size, isMovable());
    for (const wxRect& square : squares) dc.DrawRoundedRectangle(square, 1);
    if (isMovable()) {
        // A four-way arrow in fixed pixels: two lines for each shaft, then one short line for each
        // tip.
        const int lines[][4] = {{12, 4, 20, 4}, {12, 5, 20, 5}, {15, 1, 15, 9}, {16, 1, 16, 9},
                                {14, 2, 18, 2}, {14, 7, 18, 7}, {13, 3, 13, 7}, {18, 3, 18, 7}};
        for (const auto& l : lines) dc.DrawLine(l[0], l[1], l[2], l[3]);
    }
}

}  // namespace vorn
