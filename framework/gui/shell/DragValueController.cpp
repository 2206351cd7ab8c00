#include "framework/gui/shell/DragValueController.h"

#include <wx/cursor.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vorn::gui::wx {

Signal<>& dragValueStarted() {
    static Signal<> signal;
    return signal;
}

Signal<>& dragValueEnded() {
    static Signal<> signal;
    return signal;
}

const wxCursor& hiddenDragCursor() {
    // A single black pixel whose mask colour is black draws nothing.
    static const wxCursor cursor = [] {
        wxImage image(1, 1);
        image.SetRGB(0, 0, 0, 0, 0);
        image.SetMaskColour(0, 0, 0);
        return wxCursor(image);
    }();
    return cursor;
}

DragValueController::DragValueController(wxWindow* handle, Owned) : m_handle(handle) { bindHandle(this); }

DragValueController::DragValueController(wxWindow* handle) : m_handle(handle) { bindHandle(nullptr); }

void DragValueController::bindHandle(wxObject* userData) {
    if (!m_handle) return;
    if (userData) {
        // The handle's event table deletes the user data, and with it this
        // controller, when the handle goes. Functor bindings name no sink,
        // so wx never reaches back into the controller while it clears the
        // table that is deleting it.
        m_handle->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { onMouse(e); });
        m_handle->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { onMouse(e); });
        m_handle->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { onMouse(e); });
        m_handle->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == m_handle) {
                stopDragging();
                m_handleGone = true;
            }
            e.Skip();
        });
        m_handle->Bind(
            wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent& e) { onCaptureLost(e); }, wxID_ANY, wxID_ANY,
            userData);
    } else {
        m_handle->Bind(wxEVT_MOUSE_CAPTURE_LOST, &DragValueController::onCaptureLost, this);
        m_handle->Bind(wxEVT_LEFT_DOWN, &DragValueController::onMouse, this);
        m_handle->Bind(wxEVT_LEFT_UP, &DragValueController::onMouse, this);
        m_handle->Bind(wxEVT_MOTION, &DragValueController::onMouse, this);
        m_handle->Bind(wxEVT_DESTROY, &DragValueController::onHandleDestroyed, this);
    }
    m_handle->SetCursor(wxCursor(wxCURSOR_SIZENS));
}

DragValueController::~DragValueController() {
    // A plain controller's method bindings are dropped by wx itself when
    // this handler goes.
    if (!m_handleGone) stopDragging();
    m_target = nullptr;
}

void DragValueController::onHandleDestroyed(wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == m_handle) {
        stopDragging();
        m_handleGone = true;
    }
    event.Skip();
}

bool DragValueController::setTarget(wxWindow* window, Buddyable* buddy) {
    m_buddy = buddy;
    if (buddy)
        m_target = window;
    else
        m_target = nullptr;
    return buddy != nullptr;
}

bool DragValueController::setTarget(wxWindow* window) { return setTarget(window, dynamic_cast<Buddyable*>(window)); }

bool DragValueController::targetUsable() const {
    wxWindow* target = m_target.get();
    // IsEnabled also answers false when a parent up to the top-level window
    // is disabled.
    return target && target->IsEnabled();
}

void DragValueController::onCaptureLost(wxMouseCaptureLostEvent&) { stopDragging(); }

void DragValueController::endDrag() {
    m_dragging = false;
    if (m_handleGone) return;
    m_handle->SetCursor(wxCursor(wxCURSOR_SIZENS));
    m_handle->WarpPointer(m_startPosition.x, m_startPosition.y);
    if (m_handle->HasCapture()) m_handle->ReleaseMouse();
}

void DragValueController::stopDragging() {
    if (!m_dragging) return;
    endDrag();
    dragValueEnded()();
}

void DragValueController::onMouse(wxMouseEvent& event) {
    // Never skipped: the handle itself does not see the drag.
    if (event.LeftDown() && !m_dragging) {
        m_startPosition = event.GetPosition();
        m_dragging = true;
        // Listeners may retarget this controller now, so the target is
        // looked at only afterwards.
        dragValueStarted()();
        if (m_handleGone) return;
        if (targetUsable()) {
            m_handle->SetCursor(hiddenDragCursor());
            if (!m_handle->HasCapture()) m_handle->CaptureMouse();
        } else {
            m_dragging = false;
        }
        return;
    }
    if (event.LeftUp() && m_dragging) {
        // Ends the drag even when the target went away or was disabled in
        // the meantime, so the pointer never stays hidden and captured.
        stopDragging();
        return;
    }
    if (!targetUsable()) return;
    if (!m_dragging || event.GetEventType() != wxEVT_MOTION) return;

    const int dy = event.GetPosition().y - m_startPosition.y;
    if (dy == 0) return;
    const Buddyable::Range range = m_buddy->rangeFunction ? m_buddy->rangeFunction() : m_buddy->range();
    double change = double(dy) * range.step;
    if (event.ShiftDown()) {
        change *= 10.0;
        if (event.ControlDown()) change *= 10.0;
    } else if (event.ControlDown()) {
        change *= 0.1;
    }
    double current = m_target ? m_buddy->value() : 0.0;
    if (std::isnan(current)) current = 0.0;
    // Moving the pointer up raises the value.
    const double proposed = current - change;
    // Every motion then carries the distance since the previous one.
    m_handle->WarpPointer(m_startPosition.x, m_startPosition.y);
    const double clamped = proposed > range.maximum ? range.maximum : std::max(range.minimum, proposed);
    if ((clamped != current || std::isnan(clamped)) && m_target) m_buddy->setValue(clamped);
}

bool attachDragValueController(wxWindow* handle, wxWindow* target) {
    auto* buddy = dynamic_cast<Buddyable*>(target);
    if (!buddy || !handle) return false;
    auto* controller = new DragValueController(handle, DragValueController::Owned{});
    controller->setTarget(target, buddy);
    return true;
}

bool attachDragValueController(Buddyable* target, wxWindow* handle) {
    auto* window = dynamic_cast<wxWindow*>(target);
    if (!window || !handle) return false;
    auto* controller = new DragValueController(handle, DragValueController::Owned{});
    controller->setTarget(window, target);
    return true;
}

}  // namespace vorn::gui::wx
