/*
 * Runs a build callback and turns whatever it throws into an error box over the parent window; the
 * result is true only when the callback finished normally.
 */
#include "app/editors/graphs/LogMapBuildErrorBox.h"

#include "app/core/base/AutomationBoxes.h"
#include "app/editors/graphs/base/LogMapBuildErrors.h"

#include <wx/defs.h>

#include <exception>

bool runLogMapBuild(wxWindow* parent, const std::function<void()>& build) {
    std::exception_ptr error;
    try {
        build();
        return true;
    } catch (...) {  // every failure of the build reaches its user
        error = std::current_exception();
    }
    vorn::appMessageBox(logMapBuildErrorText(error), wxOK | wxICON_ERROR, parent);
    return false;
}
