#pragma once
// Destroying windows safely: destroyLater destroys a window from the GUI
// thread's message-delegate queue once the current event has been handled;
// ScopedWindow destroys a dialog when the scope that made it ends, unless the
// dialog is gone already.

#include "framework/core/GuardedPtr.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace vorn::gui::wx {

// The invisible child that marks a window as scheduled for destruction; it
// goes with its parent, so its guarded pointer tells whether the window is
// still there. GTK's native controls cannot hold child windows: for them the
// weak reference alone tells it.
class DestroyLaterBody : public wxWindow, public GuardedObject {
public:
    explicit DestroyLaterBody(wxWindow* parent);
};

// What the queued destruction carries.
struct DestroyLaterClosure {
    wxWeakRef<wxWindow> window;
    GuardedPtr<DestroyLaterBody> body;  // null for a native control
    bool hasBody = false;

    // Destroys the window when both it and its marker are still there.
    void operator()() const;
};

// Schedules the window's destruction and returns at once; null does nothing.
// GUI thread only.
void destroyLater(wxWindow* window);

// Destroys the window at the end of the scope unless it is gone already.
template <class T>
class ScopedWindow {
public:
    explicit ScopedWindow(T* window) : m_window(window) {}
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;
    ~ScopedWindow() {
        if (T* window = m_window.get()) window->Destroy();
        m_window.Release();
    }

    T* get() const { return m_window.get(); }
    T* operator->() const { return m_window.get(); }

private:
    wxWeakRef<T> m_window;
};

}  // namespace vorn::gui::wx
