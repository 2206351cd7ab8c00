#pragma once
// The aids of layout editing on a placed area: the rubber band that drags
// out a rectangle to select components, the frame over the selected windows
// that moves them in steps of 5 pixels, and the one-pixel outline round the
// active sizer. The area decides what is selected and how far a selection
// may move; these pieces draw, track the mouse and report.
//
// Aid frames are translucent where the window system composites; where it
// does not (a plain X server) they are shaped to a ring 2 pixels wide so
// that they never hide what they mark.

#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/DragDrop.h"

#include <wx/frame.h>
#include <wx/region.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorn {

// ---- arithmetic, free of windows ----

// The rectangle spanned by two screen points (both corners included),
// cut to the window's screen rectangle and moved into its coordinates.
wxRect rubberBandRect(const wxPoint& start, const wxPoint& current, const wxRect& windowOnScreen);

// Turns mouse positions into selection moves of whole 5-pixel steps; the
// rest carries into the next move, and a push past the edge that the area
// refused is owed before the selection moves back.
struct SelectionStepper {
    int lastX = 0, lastY = 0;
    int blockedX = 0, blockedY = 0;

    void start(const wxPoint& point);
    // move asks the area to move by (dx, dy) and leaves what it really did.
    void moveTo(const wxPoint& point, const std::function<void(int& dx, int& dy)>& move);
};

// The visible part of an aid over rect: the whole rectangle where the
// window system blends, else its ring of the given width.
wxRegion aidRegion(const wxRect& rect, bool translucent, int ring = 2);
// The four one-pixel lines along the edges of a client area of that size.
std::vector<wxRect> outlineLines(const wxSize& size);

// Whether aid frames can be translucent here.
bool aidFramesTranslucent(wxWindow* window);

// ---- windows ----

// A borderless frame over the area window shaped to the dragged rectangle.
class RubberHintFrame : public wxFrame {
public:
    explicit RubberHintFrame(wxWindow* window);
    // Makes the rectangle (frame coordinates) the frame's visible shape.
    void setHintRect(const wxRect& rect);
    const wxRect& hintRect() const { return m_hintRect; }
    bool translucent() const { return m_translucent; }

private:
    void onPaint(wxPaintEvent& event);
    wxRect m_hintRect{0, 0, 0, 0};
    bool m_translucent = false;
};

class RubberBandSelect : public gui::wx::IDragHandler {
public:
    RubberBandSelect() = default;
    ~RubberBandSelect() override;
    RubberBandSelect(const RubberBandSelect&) = delete;
    RubberBandSelect& operator=(const RubberBandSelect&) = delete;

    void setWindow(wxWindow* window) { m_window = window; }
    wxWindow* window() const { return m_window; }
    // A drag through the drag engine from the screen point.
    void start(int button, const wxPoint& screenPoint);
    RubberHintFrame* hintFrame() const { return m_hintFrame; }

    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    bool isImmediateDrag(const wxPoint&) override { return true; }
    void onClick(const wxPoint& point) override;

    // In the window's coordinates.
    Signal<const wxRect&> rectChanged;
    Signal<> finished;
    Signal<const gui::wx::DragInfo&> clicked;

private:
    void destroyHint();
    wxWindow* m_window = nullptr;
    RubberHintFrame* m_hintFrame = nullptr;
    wxPoint m_start;
};

// What the selection frame asks of the area that owns the selection.
class ISelectionOwner {
public:
    virtual ~ISelectionOwner() = default;
    virtual wxWindow* selectionWindow() const = 0;
    // Point in the area window's coordinates.
    virtual void deselectAt(const wxPoint& point) = 0;
    virtual void clearSelection() = 0;
    virtual void showSelectionContextMenu() = 0;
    // Moves by at most (dx, dy) and leaves what it really moved.
    virtual void moveSelection(int& dx, int& dy) = 0;
    virtual void suspendScrollUpdates(bool suspend) = 0;
};

// A borderless frame lying exactly over the area window, shaped to the
// selected windows; dragging it moves the selection.
class SelectedWindowsFrame : public wxFrame, public gui::wx::IDragHandler {
public:
    explicit SelectedWindowsFrame(ISelectionOwner* owner);
    // The selected rectangles in the frame's (the area window's) coordinates.
    void setSelectionRects(const std::vector<wxRect>& rects);
    bool translucent() const { return m_translucent; }
    const SelectionStepper& stepper() const { return m_stepper; }
    int dragDepth() const { return m_dragDepth; }

    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool, const wxPoint&) override { return true; }
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    bool isImmediateDrag(const wxPoint&) override { return true; }

private:
    void onLeftDown(wxMouseEvent& event);
    void onKey(wxKeyEvent& event);
    wxPoint toArea(const wxPoint& screenPoint) const;

    ISelectionOwner* m_owner;
    int m_dragDepth = 0;
    SelectionStepper m_stepper;
    bool m_translucent = false;
};

// The one-pixel red rectangle round the active sizer: four one-pixel child
// windows of the parent, since child windows cannot be shaped here; the top
// line takes the focus for the outline.
class DockSizerOutline {
public:
    explicit DockSizerOutline(wxWindow* parent);
    ~DockSizerOutline();
    DockSizerOutline(const DockSizerOutline&) = delete;
    DockSizerOutline& operator=(const DockSizerOutline&) = delete;

    // The rectangle outlined, in the parent's coordinates.
    void setRect(const wxRect& rect);
    void show(bool shown);
    void raise();
    void setFocus();
    // The lines in the parent's coordinates, in the order top, bottom, left,
    // right.
    std::vector<wxRect> lines() const;
    wxWindow* focusWindow() const;

private:
    std::vector<wxWeakRef<wxWindow>> m_lines;
};

}  // namespace vorn
