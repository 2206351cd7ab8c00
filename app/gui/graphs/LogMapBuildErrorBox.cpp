/*
 * Keeps the failure beyond its handler and only then turns it into text, so the message box runs
 * its event loop with no exception still being handled.
 */
#include "app/gui/graphs/LogMapBuildErrorBox.h"

#include "app/base/core/AutomationBoxes.h"
#include "framework/core/Exception.h"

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
    vorn::appMessageBox(vorn::exceptionText(error), wxOK | wxICON_ERROR, parent);
    return false;
}
