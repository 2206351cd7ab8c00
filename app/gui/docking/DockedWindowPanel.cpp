/*
 * Draws the frame of a docked window and passes mouse, menu and resize input on it to the owner,
 * which is held by a guarded pointer and may be gone. setArea and setFrameShown set the two flags,
 * m_placed and m_frameShown, that decide border, painting and handles; applyFrameMode then carries
 * them into the sizer and a repaint. Edge drags reach the owner through m_tracker or through the
 * handle window that a queued call makes for a frameless panel.
 */
#include "app/gui/docking/DockedWindowPanel.h"

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/FloatFrame.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/Colours.h"

#include <wx/dc.h>
#include <wx/sizer.h>

#include <string_view>

namespace vorn {

namespace {

// Shared by every docked window, bound once to the preference colours.
const SmartColour& focusedBorderColour() {
    static const SmartColour colour("Preferences/FrameBorder");
    return colour;
}

const SmartColour& inactiveBorderColour() {
    static const SmartColour colour("Preferences/FrameBorderInactive");
    return colour;
}

// A preference colour, or the theme colour while it is not bound.
wxColour boundOr(const char* preference, int fallbackId) {
    static const SmartColour outer("Preferences/FrameMdiBorderOuter");
    static const SmartColour inner("Preferences/FrameMdiBorderInner");
    const SmartColour& smart = std::string_view(preference) == "Preferences/FrameMdiBorderOuter" ? outer : inner;
    return smart.isSet() ? gui::wx::toWxColour(smart) : gui::wx::themeColour(fallbackId);
}

// Used while a preference colour is not bound (no user settings loaded).
wxColour borderColour(bool focused) {
    const SmartColour& smart = focused ? focusedBorderColour() : inactiveBorderColour();
    if (smart.isSet()) return gui::wx::toWxColour(smart);
    return gui::wx::themeColour(focused ? 13 : 16);
}

}  // namespace

DockedWindowPanel::DockedWindowPanel(wxWindow* parent, DockedWindow* owner)
    : gui::wx::Panel(parent, wxString("DockedWindowPanel"), wxTAB_TRAVERSAL | wxNO_BORDER), m_owner(owner) {
    // The system does not erase the background in this style, so paintFrame has to cover the whole
    // client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    setPaintCallback(this, [](void* context, wxDC& dc) { static_cast<DockedWindowPanel*>(context)->paintFrame(dc); });
    m_tracker.setWindow(this);
    m_tracker.setTarget(this);
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
        Bind(type, &DockedWindowPanel::onMouse, this);
    // wxWidgets expects a window that captures the mouse to handle the loss of it, so the handler
    // stays bound while the panel is not placed and just does nothing then.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (m_placed) m_tracker.handleCaptureLost();
    });
    Bind(wxEVT_CONTEXT_MENU, &DockedWindowPanel::onContextMenu, this);
    const auto follow = [this](auto& event) {
        event.Skip();
        if (ResizeHandleWin* handles = m_handles.get()) handles->place();
    };
    Bind(wxEVT_MOVE, [follow](wxMoveEvent& event) mutable { follow(event); });
    Bind(wxEVT_SIZE, [follow](wxSizeEvent& event) mutable { follow(event); });
    applyFrameMode();
}

DockedWindowPanel::~DockedWindowPanel() {
    // The handle window goes first, then the owner is told; after forgetOwner the pointer is null
    // and nobody hears of it.
    hideHandles();
    if (DockedWindow* owner = m_owner.get()) owner->panelDestroyed();
}

void DockedWindowPanel::setFrameSizer(wxBoxSizer* sizer) {
    m_frameSizer = sizer;
    applyFrameMode();
}

void DockedWindowPanel::setFrameShown(bool shown) {
    // Set before the handles are dealt with, because shouldShowHandles reads it.
    m_frameShown = shown;
    if (shown)
        hideHandles();
    else
        updateHandles();
    applyFrameMode();
}

bool DockedWindowPanel::shouldShowHandles() const {
    const DockedWindow* owner = m_owner.get();
    const DockArea* dockArea = m_area.get();
    if (m_frameShown || !owner || !owner->isFocused() || !m_placed || !dockArea) return false;
    // Starts with the panel itself and climbs through its parents: one hidden ancestor is enough
    // to refuse the handles.
    for (const wxWindow* w = this; w; w = w->GetParent())
        if (!w->IsShown()) return false;
    auto* area = const_cast<DockArea*>(dockArea);
    if (area->hasSelection() || !area->resizeAllowed() || !area->resizeHandlesAllowed()) return false;
    return owner->state() != DockState::Floating;
}

// Hides at once but creates through a queued call, and m_handlesPending folds repeated requests
// into one. If the focus goes again before the call runs, the flag is cleared here and
// createHandlesLater finds the condition false.
void DockedWindowPanel::updateHandles() {
    if (!shouldShowHandles()) {
        hideHandles();
        m_handlesPending = false;
        return;
    }
    if (m_handlesPending) return;
    m_handlesPending = true;
    CallAfter([this] { createHandlesLater(); });
}

void DockedWindowPanel::createHandlesLater() {
    m_handlesPending = false;
    if (!shouldShowHandles()) {
        hideHandles();
        return;
    }
    // Show, hide and show again can leave two calls queued; the second must not make a second
    // handle window.
    if (m_handles) return;
    auto* handles = new ResizeHandleWin(this, nullptr);
    m_handles = handles;
    handles->setTarget(this);
    handles->Show();
    // The slot holds its own guarded pointer and does nothing once the owner is gone.
    GuardedPtr<DockedWindow> owner(m_owner.get());
    handles->deleteRequested.connect(
        [owner] {
            if (DockedWindow* window = owner.get()) window->closeActive();
        },
        this);
}

void DockedWindowPanel::hideHandles() {
    if (ResizeHandleWin* handles = m_handles.get()) {
        // Forgotten before Destroy, so code that runs during the destruction finds no handles.
        m_handles.reset();
        handles->Destroy();
    }
}

void DockedWindowPanel::applyFrameMode() {
    // Item 0 gets 4 pixels with a frame and 0 without; the new border takes effect in Layout
    // below.
    if (wxSizer* sizer = GetSizer())
        if (wxSizerItem* item = sizer->GetItem(size_t(0))) item->SetBorder(frameWidth());
    setBackgroundSmartColour(SmartColour(m_placed ? 15 : 16));
    Layout();
    Refresh();
}

// Works from the outside in, each Deflate taking one pixel off every side. A client area of 100 by
// 60 gets outlines 100, 98, 96, 94 and 92 pixels wide, and the last rectangle filled is 90 by 50.
void DockedWindowPanel::paintFrame(wxDC& dc) {
    wxRect r(wxPoint(0, 0), GetClientSize());
    wxColour fill = paintBackgroundColour();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (m_placed && m_frameShown) {
        const DockedWindow* owner = m_owner.get();
        dc.SetPen(wxPen(boundOr("Preferences/FrameMdiBorderOuter", 16)));
        dc.DrawRectangle(r);
        r.Deflate(1);
        dc.SetPen(wxPen(borderColour(owner && owner->isFocused())));
        for (int i = 0; i < 3; ++i) {
            dc.DrawRectangle(r);
            r.Deflate(1);
        }
        dc.SetPen(wxPen(boundOr("Preferences/FrameMdiBorderInner", 16)));
        dc.DrawRectangle(r);
        r.Deflate(1);
    } else if (m_placed) {
        const DockArea* dockArea = m_area.get();
        if (wxWindow* host = dockArea ? dockArea->hostWindow() : nullptr) fill = host->GetBackgroundColour();
    }
    dc.SetPen(wxPen(fill));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(r);
}

void DockedWindowPanel::onMouse(wxMouseEvent& event) {
    event.Skip();
    DockedWindow* owner = m_owner.get();
    if (!m_placed || !owner) return;
    // Returning here keeps a Ctrl click, which only selects, from also starting a drag in the
    // tracker.
    if (event.LeftDown() && event.ControlDown()) {
        owner->setSelected(true);
        if (DockArea* dockArea = owner->area()) dockArea->selectionChanged();
        return;
    }
    if (owner->canMove()) m_tracker.handleMouse(event);
}

void DockedWindowPanel::resize(int edgeFlags, const wxRect& rect) {
    if (DockedWindow* owner = m_owner.get()) owner->resize(edgeFlags, rect);
}

wxRect DockedWindowPanel::rect() {
    DockedWindow* owner = m_owner.get();
    return owner ? owner->rect() : GetScreenRect();
}

void DockedWindowPanel::resizeEnded() {
    if (DockedWindow* owner = m_owner.get()) owner->resizeEnded();
}

void DockedWindowPanel::setOwnerSize(const wxSize& size) {
    DockedWindow* owner = m_owner.get();
    if (!owner) return;
    if (FloatFrame* frame = owner->floatFrame()) {
        frame->SetSize(size);
    } else {
        const DockLayoutRecord& r = owner->layout();
        owner->setGeometry(r.horz.position, r.vert.position, size.x, size.y, 3);
    }
    owner->applyGeometry();
}

void DockedWindowPanel::setOwnerPosition(const wxPoint& position) {
    DockedWindow* owner = m_owner.get();
    if (!owner) return;
    // A floating owner's place is its frame's on the screen, as its size is.
    if (FloatFrame* frame = owner->floatFrame()) {
        // A move leaves the frame's size alone, so unlike setOwnerSize this needs no
        // applyGeometry.
        frame->Move(position);
        return;
    }
    const DockLayoutRecord& r = owner->layout();
    owner->setGeometry(position.x, position.y, r.horz.size, r.vert.size, 3);
    owner->applyGeometry();
}

bool DockedWindowPanel::beginMove(int button, const wxPoint& screenPoint) {
    DockedWindow* owner = m_owner.get();
    if (!owner) return false;
    owner->beginDrag(button, screenPoint);
    return true;
}

void DockedWindowPanel::onContextMenu(wxContextMenuEvent& event) {
    DockedWindow* owner = m_owner.get();
    RCPtr<DockedWindowInfo> active = owner ? owner->activeInfo() : RCPtr<DockedWindowInfo>();
    // A menu event that comes back while one is forwarded goes on instead.
    if (m_forwardingMenu || !active || !active->target) {
        event.Skip();
        return;
    }
    m_forwardingMenu = true;
    // The handler may destroy this panel, for instance by closing the window from the menu; the
    // flag is then no longer there to write.
    GuardedPtr<DockedWindowPanel> self(this);
    active->target->handleContextMenu(event);
    if (self) m_forwardingMenu = false;
}

void DockedWindowPanel::setArea(DockArea* area) {
    m_area = area;
    // Kept as a flag because painting, mouse handling and the handles all depend on it; a null
    // area makes it false and the border 0.
    m_placed = area && area->kind() == DockArea::Placed;
    applyFrameMode();
}

DockArea* DockedWindowPanel::area() const { return m_area.get(); }

}  // namespace vorn
