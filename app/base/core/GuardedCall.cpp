/*
 * Runs a GUI operation and turns whatever it throws into an error box, with a helper that finds a
 * top-level parent window for such boxes.
 */
#include "app/base/core/GuardedCall.h"

#include "app/base/core/AutomationBoxes.h"
#include "framework/core/Exception.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/window.h>

#include <exception>

namespace vorn {

wxWindow* activeTopWindow() {
    wxWindow* window = wxWindow::FindFocus();
    // wxTheApp is null while no application object exists, so it is tested before use.
    if (!window && wxTheApp) window = wxTheApp->GetTopWindow();
    while (window && !window->IsTopLevel()) window = window->GetParent();
    return window;
}

bool guardedCall(wxWindow* parent, const std::function<void()>& operation) {
    try {
        operation();
        return false;
    } catch (...) {  // callback boundary: the error goes to the user's box
        appErrorBox(exceptionText(std::current_exception()), wxOK, parent);
        return true;
    }
}

}  // namespace vorn
