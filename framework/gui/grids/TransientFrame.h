#pragma once
// A top-level frame that floats over the application without ever taking
// the focus from the window that opened it, and closes by itself: on a
// click elsewhere, on Escape, when the application loses activation, or
// when another window takes the mouse capture or is being resized. It
// watches the application's events through an application listener while
// it is shown. Subclasses hook mouse and key events. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <wx/frame.h>

#include <functional>

namespace vorn::gui::wx {

class TransientFrame : public wxFrame, public GuardedObject {
public:
    TransientFrame(wxWindow* parent, long style);
    ~TransientFrame() override;

    // A vetoable close; the listener goes when the close went through.
    void dismiss();
    void setDestroyOnClose() { m_destroyOnClose = true; }
    bool listening() const { return m_listening; }

    bool Show(bool show = true) override;
    bool Destroy() override;
    // Never takes the focus: GTK's toolkit layer focuses a window whose
    // click nobody handled, which would take it from the owner.
    void SetFocus() override {}

    // Raised with the frame when it hides, closes or is destroyed while shown.
    Signal<TransientFrame*> closed;

    // The application listener: -1 leaves the event to others, 0 ignores
    // it, 1 has processed it.
    virtual int filterEvent(wxEvent& event);

protected:
    virtual int filterMouseEvent(wxMouseEvent&) { return -1; }
    virtual int filterKeyDown(wxKeyEvent&) { return -1; }
    virtual int filterKeyUp(wxKeyEvent&) { return -1; }

private:
    static int listener(void* context, wxEvent& event);
    void onClose(wxCloseEvent& event);
    void stopListening();
    bool containsWindow(wxObject* object) const;

    bool m_listening = false;
    bool m_destroyOnClose = false;
};

// A transient frame that takes Escape (and Cancel) for itself while shown
// and tells its owner afterwards.
class EscapeReportingFrame : public TransientFrame {
public:
    using TransientFrame::TransientFrame;
    int filterEvent(wxEvent& event) override;

    std::function<void()> escaped;
};

}  // namespace vorn::gui::wx
