#pragma once
// Running a GUI operation whose errors go to the user: the parent window of
// the error box and the call that shows what the operation threw.
#include <functional>

class wxWindow;

namespace vorn {

// The parent for error boxes: the top-level window of the window with the
// keyboard focus, else of the application's top window; null when there is
// neither or its parent chain holds no top-level window.
wxWindow* activeTopWindow();

// Runs the operation. False when it returns normally; when it throws, the
// error is shown with appErrorBox (wxOK) over parent and the answer is true.
bool guardedCall(wxWindow* parent, const std::function<void()>& operation);

}  // namespace vorn
