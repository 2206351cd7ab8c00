#pragma once
// Turns a window (typically the label beside a numeric edit or a knob) into a
// handle that changes a number by dragging up or down: one step per pixel,
// Shift for ten (Shift and Ctrl for a hundred) steps, Ctrl for a tenth. The
// pointer is hidden and kept at the press point, so a long drag never runs
// into the edge of the screen.

#include "framework/core/Signal.h"
#include "framework/gui/controls/Buddyable.h"

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace vorn::gui::wx {

// Emitted when any controller begins or ends a drag; listeners may retarget
// controllers on the start (a label that finds its control late).
Signal<>& dragValueStarted();
Signal<>& dragValueEnded();

class DragValueController : public wxEvtHandler {
public:
    struct Owned {};
    // The handle's event bindings own this controller and delete it with them.
    DragValueController(wxWindow* handle, Owned);
    // Whoever holds the controller deletes it.
    explicit DragValueController(wxWindow* handle);
    ~DragValueController() override;

    DragValueController(const DragValueController&) = delete;
    DragValueController& operator=(const DragValueController&) = delete;

    // Returns whether buddy is set; without one the target is cleared.
    bool setTarget(wxWindow* window, Buddyable* buddy);
    bool setTarget(wxWindow* window);

    wxWindow* handle() const { return m_handle; }
    wxWindow* target() const { return m_target.get(); }
    bool isDragging() const { return m_dragging; }
    wxPoint startPosition() const { return m_startPosition; }

    void stopDragging();

private:
    void bindHandle(wxObject* userData);
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onHandleDestroyed(wxWindowDestroyEvent& event);
    bool targetUsable() const;
    void endDrag();

    wxWindow* m_handle;
    wxPoint m_startPosition{0, 0};
    bool m_dragging = false;
    wxWeakRef<wxWindow> m_target;
    Buddyable* m_buddy = nullptr;
    // Set once the handle is being destroyed: nothing touches it after.
    bool m_handleGone = false;
};

// Creates a controller owned by the handle's bindings; false (and nothing
// made) when the target has no value interface.
bool attachDragValueController(wxWindow* handle, wxWindow* target);
bool attachDragValueController(Buddyable* target, wxWindow* handle);

// The process-wide invisible cursor shown during a drag.
const wxCursor& hiddenDragCursor();

}  // namespace vorn::gui::wx
