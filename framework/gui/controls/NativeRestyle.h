#pragma once
// Word of the toolkit styling a native control anew. GTK applies a font set
// on a native control when it next styles it, at a time of its own, and
// only from then on measures the control with it: whoever keeps a
// control's measured size follows it here.

#include <functional>

class wxWindow;

namespace vorn::gui::wx {

// Calls back every time GTK has styled the window's widget, or a widget
// inside it, anew (as after a new font). The callback lives as long as the
// widgets and may be called while its window is taken down.
void whenRestyled(wxWindow* window, std::function<void()> callback);

}  // namespace vorn::gui::wx
