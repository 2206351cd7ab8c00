#pragma once
// Two small pieces the program's windows share: the guard through which a
// user action that may throw shows its error instead of ending the program,
// and the one-line layout that makes a single content fill a window.
//
// GUI thread only.

#include <functional>

class wxSizer;
class wxWindow;

namespace vorn::gui::wx {

class SizerItemSpec;

// Runs the action: false when it returns. When it throws, the error's text
// (a vorn::Exception's message, another standard exception's what() read as
// UTF-8, else the translated "Unspecified Exception") is shown in the
// application's error box (OK, error icon) on window, kept as the call's
// error text instead while an automation call runs, and the answer is true.
// Nothing is thrown on.
bool runShowingErrors(wxWindow* window, const std::function<void()>& action);

// The content, as the builder makes its item, becomes the window's only
// item: a vertical box holding it with proportion 1, expanded, with the
// program's default spacing on all sides; the box sets the window's size
// hints. Returns the box.
wxSizer* fillWindow(wxWindow* window, const SizerItemSpec& content);

}  // namespace vorn::gui::wx
