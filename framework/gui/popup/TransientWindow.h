#pragma once
// An owned popup window (not a top-level frame) that closes by itself: on a
// press outside it, when the focus moves to a window outside it, when the
// application loses activation, or when another window takes the mouse
// capture or is being resized. Its key events go to its owner first, so the
// owner's keyboard handling runs while the popup has the keys; Escape left
// unhandled by the owner closes it. Pickers, the auto-complete list and
// combo boxes drop these down. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <wx/popupwin.h>

#include <functional>

namespace vorn::gui::wx {

class TransientWindow : public wxPopupWindow, public GuardedObject {
public:
    // With a simple border and all keys; the owner gets the key events.
    TransientWindow(wxWindow* owner, wxWindow* parent);
    // Without border or owner.
    explicit TransientWindow(wxWindow* parent);
    ~TransientWindow() override;

    // Shows the popup and starts watching the application.
    void popup();
    // Hides it, stops watching, then calls the dismiss callback.
    void dismiss();
    void setOnDismiss(std::function<void()> callback) { m_onDismiss = std::move(callback); }

    wxWindow* owner() const { return m_owner; }
    bool listening() const { return m_listening; }
    // The window itself or one of its descendants.
    bool isInside(wxWindow* window) const;

    // The application listener; it always lets the event go on.
    int filterEvent(wxEvent& event);

private:
    static int listener(void* context, wxEvent& event);
    void onKey(wxKeyEvent& event);
    void onFocusChanged(wxWindow* previous, wxWindow* now);
    void stopWatching();

    wxWindow* m_owner = nullptr;
    wxWindow* m_container = nullptr;
    std::function<void()> m_onDismiss;
    bool m_listening = false;
    SignalConnection m_focusConnection;
};

}  // namespace vorn::gui::wx
