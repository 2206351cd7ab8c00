#pragma once
// Giving a window the keyboard focus in a GUI test. SetFocus only asks: the
// toolkit reports the focus as given at once, but the focus event itself
// comes from the X server later, on a loaded machine after the test has
// gone on, and whatever listens for focus changes (a popup that closes when
// the focus leaves) then sees it arrive late.

#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <chrono>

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

// Whether the focus is settled in the window or a child of it: the
// application has seen its focus event, the toolkit's own focus (what
// wxWindow::FindFocus answers the program) is there too, and the X server
// has given the window's top-level window the focus. Until the server has,
// a focus event for another window sent before (a dialog that took the
// focus as it opened) may still come and move the focus back.
inline bool focusSettledIn(wxWindow* window) {
    if (!focusReached(window)) return false;
    wxWindow* toolkit = wxWindow::FindFocus();
    if (!toolkit || (toolkit != window && !window->IsDescendant(toolkit))) return false;
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    return !top || top->IsActive();
}

// Moves the focus into the window as a click would, its top-level window
// brought to the front first unless it is the active one: SetFocus alone
// only picks the focused child of a top-level window that is not active. Without a window manager
// the raise is also what gives the top-level window the X server's focus
// for itself, as a manager gives it to the window it activates; until then
// the keyboard follows the pointer. Runs the loop until the focus has
// settled in the window or a child of it (focusSettledIn), asking again now
// and then should the server have dropped the request. The loop may handle
// events after its last look: the focus must still be there once it has
// returned.
inline bool focusIntoAndWait(wxWindow* window, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    // An active top-level window is not raised again: the X server would
    // take its focus away and give it back, and the toolkit would move the
    // focus out of the window and in again after the wait has ended.
    const auto ask = [window] {
        wxWindow* top = wxGetTopLevelParent(window);
        auto* topLevel = dynamic_cast<wxTopLevelWindow*>(top);
        if (top && !(topLevel && topLevel->IsActive())) top->Raise();
        window->SetFocus();
    };
    ask();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto asked = std::chrono::steady_clock::now();
    do {
        runLoopUntil([&] {
            if (focusSettledIn(window)) return true;
            if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(2)) {
                ask();
                asked = std::chrono::steady_clock::now();
            }
            return false;
        }, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (focusSettledIn(window)) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Types a key through the X server and runs the loop until its release has
// reached the application: the press, and all it did at once, was handled
// before it. False when the release did not come within the limit.
inline bool typeKeyAndWait(int key, int modifiers = wxMOD_NONE,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    int released = 0;
    const gui::wx::AppEventFilter watch([&](wxEvent& event) {
        if (event.GetEventType() == wxEVT_KEY_UP && static_cast<wxKeyEvent&>(event).GetKeyCode() == key) ++released;
        return -1;
    });
    wxUIActionSimulator().Char(key, modifiers);
    return runLoopUntil([&] { return released > 0; }, limit);
}

}  // namespace vorn::testing_support
