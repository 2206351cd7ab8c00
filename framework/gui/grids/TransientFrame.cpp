/*
 * Ties the life of a floating frame to what happens in the rest of the application. Showing it
 * registers a static function with the App, which hands events to the virtual filterEvent; that
 * either passes them to the mouse and key hooks or calls dismiss. Dismissing goes through the
 * ordinary close event, so a handler can refuse, and onClose then hides or destroys the frame.
 * Hiding, destroying and destruction all end in stopListening, so the App is not left with a
 * pointer to a dead frame.
 */
#include "framework/gui/grids/TransientFrame.h"

#include "framework/gui/shell/App.h"

#include <gtk/gtk.h>

namespace vorn::gui::wx {

namespace {

// Double clicks count as presses because the second press of a quick pair arrives as a double
// click event in place of a button-down.
bool isPress(wxEventType type) {
    return type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN ||
           type == wxEVT_LEFT_DCLICK || type == wxEVT_MIDDLE_DCLICK || type == wxEVT_RIGHT_DCLICK;
}

bool isMouse(wxEventType type) {
    return isPress(type) || type == wxEVT_LEFT_UP || type == wxEVT_MIDDLE_UP || type == wxEVT_RIGHT_UP ||
           type == wxEVT_MOTION || type == wxEVT_ENTER_WINDOW || type == wxEVT_LEAVE_WINDOW ||
           type == wxEVT_MOUSEWHEEL;
}

}  // namespace

TransientFrame::TransientFrame(wxWindow* parent, long style) {
    wxFrame::Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style, wxS("frame"));
    // The frame never takes the focus, neither when it appears nor when it
    // is clicked.
    if (GtkWidget* widget = static_cast<GtkWidget*>(GetHandle())) {
        gtk_window_set_accept_focus(GTK_WINDOW(widget), FALSE);
        gtk_window_set_focus_on_map(GTK_WINDOW(widget), FALSE);
    }
    Bind(wxEVT_CLOSE_WINDOW, &TransientFrame::onClose, this);
}

TransientFrame::~TransientFrame() { stopListening(); }

int TransientFrame::listener(void* context, wxEvent& event) {
    return static_cast<TransientFrame*>(context)->filterEvent(event);
}

void TransientFrame::stopListening() {
    // The flag makes repeated calls harmless, as when Destroy is followed by the destructor. The
    // App itself may already be gone by then.
    if (!m_listening) return;
    if (App* app = App::instancePointer()) app->removeListener({this, &TransientFrame::listener});
    m_listening = false;
}

bool TransientFrame::Show(bool show) {
    // The shown state has to be read before wxFrame::Show changes it; hiding a hidden frame raises
    // nothing.
    if (IsShown() && !show) closed(this);
    const bool changed = wxFrame::Show(show);
    if (show && !m_listening) {
        if (App* app = App::instancePointer()) {
            app->addListener({this, &TransientFrame::listener});
            m_listening = true;
        }
    } else if (!show) {
        stopListening();
    }
    return changed;
}

bool TransientFrame::Destroy() {
    if (IsShown()) closed(this);
    stopListening();
    return wxFrame::Destroy();
}

void TransientFrame::dismiss() {
    // Close runs onClose before it returns. When a handler vetoes, it returns false and the frame
    // keeps listening, so the next press elsewhere tries again.
    if (Close(false)) stopListening();
}

void TransientFrame::onClose(wxCloseEvent&) {
    closed(this);
    if (m_destroyOnClose)
        Destroy();
    else
        Hide();
}

bool TransientFrame::containsWindow(wxObject* object) const {
    // An object that is not a window casts to null, so the loop is skipped and the answer is
    // false.
    for (auto* window = wxDynamicCast(object, wxWindow); window; window = window->GetParent())
        if (window == this) return true;
    return false;
}

int TransientFrame::filterEvent(wxEvent& event) {
    if (!IsShown()) return -1;
    const wxEventType type = event.GetEventType();
    if (isMouse(type)) {
        auto& mouse = static_cast<wxMouseEvent&>(event);
        wxPoint screen = mouse.GetPosition();
        // The mouse position is relative to the window that got the event, which may be any in the
        // application, so it is made a screen point before it is compared with the frame.
        if (auto* window = wxDynamicCast(event.GetEventObject(), wxWindow)) screen = window->ClientToScreen(screen);
        // Moves, releases and wheel turns go to the hook wherever they happen; only a press is
        // judged by its place.
        if (!isPress(type) || GetScreenRect().Contains(screen)) return filterMouseEvent(mouse);
        // A press elsewhere closes the frame and still reaches its target.
        dismiss();
        return -1;
    }
    if (type == wxEVT_KEY_DOWN) {
        auto& key = static_cast<wxKeyEvent&>(event);
        if (key.GetKeyCode() == WXK_ESCAPE || key.GetKeyCode() == WXK_CANCEL) {
            dismiss();
            // The key counts as processed even if the close was vetoed, so the focused window does
            // not act on it as well.
            return 1;
        }
        return filterKeyDown(key);
    }
    if (type == wxEVT_KEY_UP) return filterKeyUp(static_cast<wxKeyEvent&>(event));
    if (type == wxEVT_ACTIVATE_APP) {
        if (!static_cast<wxActivateEvent&>(event).GetActive()) dismiss();
        return -1;
    }
    if (type == wxEVT_MOUSE_CAPTURE_CHANGED || type == wxEVT_SIZING) {
        // A capture change or resize from the frame itself or one of its children, such as a
        // scroll bar drag inside it, must not close it.
        if (!containsWindow(event.GetEventObject())) dismiss();
        return -1;
    }
    return -1;
}

int EscapeReportingFrame::filterEvent(wxEvent& event) {
    // The key is examined before the base class runs, because that may hide the frame and IsShown
    // would then be false. The callback comes after the attempt to close, whether or not it
    // succeeded.
    bool escape = false;
    if (IsShown() && event.GetEventType() == wxEVT_KEY_DOWN) {
        const int code = static_cast<wxKeyEvent&>(event).GetKeyCode();
        escape = code == WXK_ESCAPE || code == WXK_CANCEL;
    }
    const int result = TransientFrame::filterEvent(event);
    if (escape && escaped) escaped();
    return result;
}

}  // namespace vorn::gui::wx
