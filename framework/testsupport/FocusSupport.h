#pragma once
// Giving a window the keyboard focus in a GUI test. SetFocus only asks: the
// toolkit reports the focus as given at once, but the focus event itself
// comes from the X server later, on a loaded machine after the test has
// gone on, and whatever listens for focus changes (a popup that closes when
// the focus leaves) then sees it arrive late.

#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <wx/toplevel.h>
#include <wx/window.h>

namespace vorn::testing_support {

// Focuses the window and runs the loop until the application has seen the
// focus event; false when it did not come within the limit.
inline bool focusAndWait(wxWindow* window, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    window->SetFocus();
    return runLoopUntil([window] { return gui::wx::App::instance().focusWindow() == window; }, limit);
}

// Whether the focus event last seen was for the window or one of its children.
inline bool focusReached(const wxWindow* window) {
    for (wxWindow* at = gui::wx::App::instance().focusWindow(); at; at = at->GetParent())
        if (at == window) return true;
    return false;
}

// Moves the focus into the window as a click would, its top-level window
// brought to the front first: SetFocus alone only picks the focused child of
// a top-level window that is not the active one. Runs the loop until the
// focus event has reached the window or a child of it.
inline bool focusIntoAndWait(wxWindow* window, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    if (wxWindow* top = wxGetTopLevelParent(window)) top->Raise();
    window->SetFocus();
    return runLoopUntil([window] { return focusReached(window); }, limit);
}

}  // namespace vorn::testing_support
