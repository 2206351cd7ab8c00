/*
 * Provides the visual aids for selecting and moving components in a dock area: a rubber band, a
 * frame over the selected components and a red outline made of four thin child windows. The band
 * and the selection frame pass themselves to the shared drag handler, which calls them back as the
 * drag starts, moves and ends. The band reports the rectangle it spans, in window coordinates; the
 * selection frame turns the pointer's path into coarse steps and asks its owner to make them. Both
 * shape their windows with aidRegion, depending on whether translucent windows are available.
 */
#include "app/gui/docking/RubberBand.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Stacking.h"

#include <wx/dcclient.h>
#include <wx/nonownedwnd.h>

#include <algorithm>
#include <cstdlib>

namespace vorn {

namespace {

constexpr long kAidStyle =
    wxBORDER_NONE | wxFRAME_SHAPED | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;
constexpr int kAidAlpha = 159;
constexpr int kStep = 5;

// The system highlight colour, theme-aware.
wxColour highlightColour() { return gui::wx::themeColour(13); }

void prepareAid(wxFrame* frame, bool translucent) {
    frame->SetBackgroundColour(highlightColour());
    if (translucent) frame->SetTransparent(kAidAlpha);
}

}  // namespace

// ---- arithmetic ----

wxRect rubberBandRect(const wxPoint& start, const wxPoint& current, const wxRect& windowOnScreen) {
    const int left = std::min(start.x, current.x), right = std::max(start.x, current.x);
    const int top = std::min(start.y, current.y), bottom = std::max(start.y, current.y);
    // Both end points count, hence the added 1: a press without movement spans one pixel. From
    // (110, 120) to (130, 100) over a 200 by 200 window at (100, 100), the result is (10, 0) with
    // size 21 by 21.
    wxRect spanned(left, top, right - left + 1, bottom - top + 1);
    spanned.Intersect(windowOnScreen);
    if (spanned.IsEmpty()) return wxRect(0, 0, 0, 0);
    spanned.Offset(-windowOnScreen.x, -windowOnScreen.y);
    return spanned;
}

void SelectionStepper::start(const wxPoint& point) {
    lastX = point.x;
    lastY = point.y;
    // A debt left from an earlier drag must not hold back the new one.
    blockedX = blockedY = 0;
}

namespace {

// The step's share after what is owed toward the top or left is paid.
int payOwed(int step, int& blocked) {
    // A negative blocked is distance to the left or top that was asked for but not made. The way
    // back pays it first, so the selection waits until the pointer has caught up. With -10 owed, a
    // step of 5 moves nothing and leaves -5; a following step of 10 then moves 5.
    if (step > 0 && blocked < 0) {
        if (std::abs(blocked) > step) {
            blocked += step;
            return 0;
        }
        const int move = step + blocked;
        blocked = 0;
        return move;
    }
    return step;
}

}  // namespace

void SelectionStepper::moveTo(const wxPoint& point, const std::function<void(int& dx, int& dy)>& move) {
    // Division truncates toward zero, so 13 gives 10 and -7 gives -5. The last position advances
    // by the step only, and the remaining 3 or -2 count toward the next call.
    const int sx = (point.x - lastX) / kStep * kStep;
    const int sy = (point.y - lastY) / kStep * kStep;
    lastX += sx;
    lastY += sy;
    const int askX = payOwed(sx, blockedX);
    const int askY = payOwed(sy, blockedY);
    if (askX == 0 && askY == 0) return;
    int doneX = askX, doneY = askY;
    move(doneX, doneY);
    // The callback writes back how far it really went. If -10 was asked and -4 done, -6 is owed.
    blockedX += askX - doneX;
    blockedY += askY - doneY;
}

wxRegion aidRegion(const wxRect& rect, bool translucent, int ring) {
    wxRegion region(rect);
    // A translucent aid may cover its whole rectangle, while an opaque one would hide what lies
    // below and is cut to a ring. Where the ring leaves no inside, the rectangle stays solid: with
    // a ring of 4, that is up to 8 pixels wide or high.
    if (translucent || rect.width <= 2 * ring || rect.height <= 2 * ring) return region;
    wxRect inside = rect;
    region.Subtract(inside.Deflate(ring));
    return region;
}

std::vector<wxRect> outlineLines(const wxSize& size) {
    if (size.x <= 0 || size.y <= 0) return {};
    // Top, bottom, left, right. An empty size gives no lines, which setRect uses to collapse the
    // outline.
    return {wxRect(0, 0, size.x, 1), wxRect(0, size.y - 1, size.x, 1), wxRect(0, 0, 1, size.y),
            wxRect(size.x - 1, 0, 1, size.y)};
}

bool aidFramesTranslucent(wxWindow* window) {
    // Asks the top-level window that holds the given one; null gives false.
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    return top && top->CanSetTransparent();
}

// ---- rubber band ----

RubberHintFrame::RubberHintFrame(wxWindow* window)
    : wxFrame(window, wxID_ANY, wxString(), window->GetScreenPosition(), wxSize(0, 0), kAidStyle,
              "RubberHintFrame"),
      m_translucent(aidFramesTranslucent(window)) {
    gui::wx::keepFromWindowManager(this);
    prepareAid(this, m_translucent);
    Bind(wxEVT_PAINT, &RubberHintFrame::onPaint, this);
}

void RubberHintFrame::setHintRect(const wxRect& rect) {
    // The rectangle is used as frame coordinates, which works because onDragStart lays the frame
    // over the window's client area.
    SetShape(aidRegion(rect, m_translucent));
    m_hintRect = rect;
    Refresh();
    // Paints at once, so the outline keeps up with the pointer instead of waiting for the next
    // paint event.
    Update();
}

void RubberHintFrame::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.DrawRectangle(m_hintRect);
}

RubberBandSelect::~RubberBandSelect() {
    // The drag handler was given a pointer to this object in start, so a running drag has to end
    // before the object is gone.
    if (isDragging()) gui::wx::DragEventHandler::instance().finishDrag(true);
    destroyHint();
}

void RubberBandSelect::start(int button, const wxPoint& screenPoint) {
    gui::wx::startDrag(this, button, screenPoint, nullptr);
}

void RubberBandSelect::onDragStart(const wxPoint& point) {
    destroyHint();
    const wxPoint pressed = gui::wx::DragEventHandler::instance().info().startPosition;
    // The band starts where the button went down, not where the drag was recognised. Only when
    // both coordinates are negative does the present point stand in; (-5, 20) is kept.
    m_start = pressed.x < 0 && pressed.y < 0 ? point : pressed;
    // Without a window no hint frame exists, and the move and drop handlers then do nothing.
    if (!m_window) return;
    m_hintFrame = new RubberHintFrame(m_window);
    m_hintFrame->Hide();
    m_hintFrame->SetSize(wxRect(m_window->GetScreenPosition(), m_window->GetClientSize()), wxSIZE_AUTO);
}

void RubberBandSelect::onDragMove(const wxPoint& point) {
    if (!m_hintFrame || !m_window) return;
    const wxRect onScreen(m_window->GetScreenPosition(), m_window->GetClientSize());
    const wxRect rect = rubberBandRect(m_start, point, onScreen);
    // The shape is set before the first Show, so the frame does not appear at full size for a
    // moment.
    m_hintFrame->setHintRect(rect);
    m_hintFrame->Show();
    rectChanged(rect);
}

bool RubberBandSelect::onDrop(bool, const wxPoint&) {
    if (!m_hintFrame) return false;
    finished();
    return true;
}

void RubberBandSelect::onDragEnd(bool, const wxPoint&) { destroyHint(); }

void RubberBandSelect::onClick(const wxPoint&) { clicked(gui::wx::DragEventHandler::instance().info()); }

void RubberBandSelect::destroyHint() {
    if (!m_hintFrame) return;
    RubberHintFrame* frame = m_hintFrame;
    // Cleared before Destroy, which deletes a top-level window only later; until then nothing here
    // can reach the old frame, and a second call does nothing.
    m_hintFrame = nullptr;
    frame->Destroy();
}

// ---- selection frame ----

SelectedWindowsFrame::SelectedWindowsFrame(ISelectionOwner* owner)
    : wxFrame(owner->selectionWindow(), wxID_ANY, wxString(), owner->selectionWindow()->GetScreenPosition(),
              wxSize(0, 0), kAidStyle, "SelectedWindowsFrame"),
      m_owner(owner),
      m_translucent(aidFramesTranslucent(owner->selectionWindow())) {
    // The owner is kept as a plain pointer and used by every handler bound below, so it has to
    // outlive this frame.
    prepareAid(this, m_translucent);
    SetCursor(wxCursor(wxCURSOR_SIZING));
    Bind(wxEVT_LEFT_DOWN, &SelectedWindowsFrame::onLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { m_owner->clearSelection(); });
    Bind(wxEVT_CHAR_HOOK, &SelectedWindowsFrame::onKey, this);
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { m_owner->showSelectionContextMenu(); });
}

void SelectedWindowsFrame::setSelectionRects(const std::vector<wxRect>& rects) {
    wxRegion shape;
    // One shape holds all rectangles, so a press on any of them drags the whole selection. An
    // empty list gives an empty region, with which wxWidgets restores the plain rectangular shape.
    for (const wxRect& rect : rects) shape.Union(aidRegion(rect, m_translucent));
    SetShape(shape);
}

wxPoint SelectedWindowsFrame::toArea(const wxPoint& screenPoint) const {
    return m_owner->selectionWindow()->ScreenToClient(screenPoint);
}

void SelectedWindowsFrame::onLeftDown(wxMouseEvent& event) {
    const wxPoint inFrame = event.GetPosition();
    // With Control held the click only deselects and no drag begins.
    if (event.ControlDown()) {
        m_owner->deselectAt(inFrame);
        return;
    }
    gui::wx::startDrag(this, gui::wx::mouseButtonOf(event), ClientToScreen(inFrame), nullptr);
}

void SelectedWindowsFrame::onKey(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE)
        m_owner->clearSelection();
    else
        event.Skip();
}

void SelectedWindowsFrame::onDragStart(const wxPoint& point) {
    const wxPoint start = toArea(gui::wx::DragEventHandler::instance().info().startPosition);
    // Falls back to the present point only when the press position is negative on both axes.
    m_stepper.start(start.x >= 0 || start.y >= 0 ? start : toArea(point));
    // The depth counter makes suspension a pair: the first start suspends and the matching last
    // end resumes, even if starts are nested.
    if (m_dragDepth++ == 0) m_owner->suspendScrollUpdates(true);
}

void SelectedWindowsFrame::onDragMove(const wxPoint& point) {
    // moveSelection may shorten dx and dy through the references; the stepper books the difference
    // as owed.
    m_stepper.moveTo(toArea(point), [this](int& dx, int& dy) { m_owner->moveSelection(dx, dy); });
}

void SelectedWindowsFrame::onDragEnd(bool, const wxPoint&) {
    if (m_dragDepth > 0 && --m_dragDepth == 0) m_owner->suspendScrollUpdates(false);
}

// ---- sizer outline ----

DockSizerOutline::DockSizerOutline(wxWindow* parent) {
    for (int i = 0; i < 4; ++i) {
        auto* line = new gui::wx::Panel(parent, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE,
                                        "DockSizerOutline");
        line->SetBackgroundColour(*wxRED);
        if (i == 0) line->setFocusOverride(0);
        // The parent owns the lines as its children and may destroy them first. The weak
        // references then turn null, which is why each use below checks them.
        m_lines.emplace_back(line);
    }
}

DockSizerOutline::~DockSizerOutline() {
    for (wxWeakRef<wxWindow>& line : m_lines)
        if (wxWindow* w = line.get()) w->Destroy();
}

void DockSizerOutline::setRect(const wxRect& rect) {
    const std::vector<wxRect> local = outlineLines(rect.GetSize());
    // Lines are placed relative to the parent: for a rectangle at (20, 30) of size 100 by 50, the
    // bottom line lands at (20, 79).
    for (size_t i = 0; i < m_lines.size(); ++i) {
        wxWindow* w = m_lines[i].get();
        if (!w) continue;
        if (i < local.size())
            w->SetSize(wxRect(local[i].GetPosition() + rect.GetPosition(), local[i].GetSize()));
        else
            w->SetSize(wxRect(rect.GetPosition(), wxSize(0, 0)));
    }
}

void DockSizerOutline::show(bool shown) {
    for (wxWeakRef<wxWindow>& line : m_lines)
        if (wxWindow* w = line.get()) w->Show(shown);
}

void DockSizerOutline::raise() {
    for (wxWeakRef<wxWindow>& line : m_lines)
        if (wxWindow* w = line.get()) w->Raise();
}

void DockSizerOutline::setFocus() {
    if (wxWindow* w = focusWindow()) w->SetFocus();
}

// The first line stands for the whole outline in matters of focus; null once it has been
// destroyed.
wxWindow* DockSizerOutline::focusWindow() const { return m_lines.empty() ? nullptr : m_lines.front().get(); }

std::vector<wxRect> DockSizerOutline::lines() const {
    std::vector<wxRect> out;
    for (const wxWeakRef<wxWindow>& line : m_lines)
        if (wxWindow* w = line.get()) out.push_back(w->GetRect());
    return out;
}

}  // namespace vorn
