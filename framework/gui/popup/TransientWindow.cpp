/*
 * Shows a popup and closes it through several triggers that meet in dismiss(). popup() hands App a
 * listener that ends in filterEvent() and connects to its focus signal; stopWatching() undoes
 * both, from dismiss() and from the destructor. Keys take a separate path through onKey(), which
 * asks the owner before acting on Escape.
 */
#include "framework/gui/popup/TransientWindow.h"

#include "framework/gui/shell/App.h"

namespace vorn::gui::wx {

TransientWindow::TransientWindow(wxWindow* owner, wxWindow* parent) : m_owner(owner), m_container(this) {
    wxPopupWindow::Create(parent, wxBORDER_SIMPLE | wxWANTS_CHARS);
    Bind(wxEVT_KEY_DOWN, &TransientWindow::onKey, this);
    Bind(wxEVT_KEY_UP, &TransientWindow::onKey, this);
    Bind(wxEVT_CHAR, &TransientWindow::onKey, this);
}

// m_owner stays null here, so onKey() forwards nothing and Escape closes the popup directly.
TransientWindow::TransientWindow(wxWindow* parent) : m_container(this) {
    wxPopupWindow::Create(parent, wxBORDER_NONE);
    Bind(wxEVT_KEY_DOWN, &TransientWindow::onKey, this);
    Bind(wxEVT_KEY_UP, &TransientWindow::onKey, this);
    Bind(wxEVT_CHAR, &TransientWindow::onKey, this);
}

TransientWindow::~TransientWindow() { stopWatching(); }

int TransientWindow::listener(void* context, wxEvent& event) {
    return static_cast<TransientWindow*>(context)->filterEvent(event);
}

bool TransientWindow::isInside(wxWindow* window) const {
    for (; window; window = window->GetParent())
        if (window == m_container) return true;
    return false;
}

void TransientWindow::popup() {
    Show();
    if (App* app = App::instancePointer()) {
        if (!m_listening) {
            app->addListener({this, &TransientWindow::listener});
            m_listening = true;
        }
        m_focusConnection = app->focusChanged.connect(this, &TransientWindow::onFocusChanged);
    }
}

void TransientWindow::stopWatching() {
    m_focusConnection.disconnect();
    if (!m_listening) return;
    // Names the same pair of object and function that popup() registered. When App is already
    // gone, clearing the flag is enough.
    if (App* app = App::instancePointer()) app->removeListener({this, &TransientWindow::listener});
    m_listening = false;
}

void TransientWindow::dismiss() {
    if (HasCapture()) ReleaseMouse();
    // Watching ends before the window hides, so focus or capture changes caused by hiding do not
    // lead back into dismiss().
    stopWatching();
    Hide();
    if (m_onDismiss) {
        // The callback may destroy the popup; it runs from a copy.
        const std::function<void()> callback = m_onDismiss;
        callback();
    }
}

int TransientWindow::filterEvent(wxEvent& event) {
    if (!IsShown()) return -1;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN) {
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (!window) return -1;
        const wxPoint screen = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
        // The press still reaches its target.
        if (!GetScreenRect().Contains(screen)) dismiss();
    } else if (type == wxEVT_ACTIVATE_APP) {
        if (!static_cast<wxActivateEvent&>(event).GetActive()) dismiss();
    } else if (type == wxEVT_MOUSE_CAPTURE_CHANGED || type == wxEVT_SIZING) {
        // isInside() is false for null, so an event whose object is not a window closes the popup
        // as well.
        if (!isInside(wxDynamicCast(event.GetEventObject(), wxWindow))) dismiss();
    }
    return -1;
}

void TransientWindow::onFocusChanged(wxWindow*, wxWindow* now) {
    // A null window means that the focus went to no known window; the popup stays open then.
    if (now && !isInside(now)) dismiss();
}

void TransientWindow::onKey(wxKeyEvent& event) {
    // The owner's handler may destroy this popup. The guard tells, and after that only the event,
    // which belongs to the caller, is touched.
    GuardedPtr<TransientWindow> self(this);
    bool handled = false;
    if (m_owner) {
        event.Skip(false);
        handled = m_owner->GetEventHandler()->ProcessEvent(event);
    }
    event.Skip(!handled);
    if (!self.get()) return;
    // Only the press: the owner may have taken it and leave the character.
    if (!handled && event.GetEventType() == wxEVT_KEY_DOWN && event.GetKeyCode() == WXK_ESCAPE) {
        event.Skip(false);
        dismiss();
    }
}

}  // namespace vorn::gui::wx
