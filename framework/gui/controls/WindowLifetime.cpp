/*
 * Puts a window's destruction into the message-delegate queue, so destroyLater() returns with the
 * window still alive. The queued closure holds only a weak reference and, where there is one, a
 * guarded marker child, and does nothing once either is gone.
 */
#include "framework/gui/controls/WindowLifetime.h"

#include "framework/core/MessageDelegate.h"

namespace vorn::gui::wx {

DestroyLaterBody::DestroyLaterBody(wxWindow* parent)
    : wxWindow(parent, 5999, wxDefaultPosition, wxDefaultSize, wxTRANSPARENT_WINDOW, wxString("panel")) {
    Hide();
}

void DestroyLaterClosure::operator()() const {
    if (hasBody && !body.isAlive()) return;
    if (wxWindow* target = window.get()) target->Destroy();
}

void destroyLater(wxWindow* window) {
    if (!window) return;
    DestroyLaterClosure closure;
    closure.window = window;
    // Windows of their own drawing have a client area to hold the marker.
    if (window->m_wxwindow) {
        closure.body = new DestroyLaterBody(window);
        closure.hasBody = true;
    }
    MessageDelegateServer::instance().post(new MessageDelegate0<DestroyLaterClosure>(closure));
}

}  // namespace vorn::gui::wx
