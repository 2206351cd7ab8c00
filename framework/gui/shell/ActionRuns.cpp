/*
 * Turns an exception from a user action into text for an error box or an automation caller, and
 * gives a window a sizer around one item.
 */
#include "framework/gui/shell/ActionRuns.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/defs.h>

#include <exception>

namespace vorn::gui::wx {

bool runShowingErrors(wxWindow* window, const std::function<void()>& action) {
    String text;
    try {
        // An empty function counts as success: nothing runs and the answer is false.
        if (action) action();
        return false;
    } catch (...) {
        // This error is current only inside the handler, so its text is taken here and reported
        // afterwards.
        text = exceptionText(std::current_exception());
    }
    if (automationCallDepth() != 0) {
        // The automation client reads the text; no box waits for a user.
        automationLastError() = text;
        logging::error(String("Automation call: error not shown: ") + text);
    } else {
        AppMessageBox(text, wxOK | wxICON_ERROR, window);
    }
    return true;
}

wxSizer* fillWindow(wxWindow* window, const SizerItemSpec& content) {
    if (!window) return nullptr;
    wxSizerItem* item = content.makeWindowItem();
    // With no item, setSingleItemSizer is not reached and the caller gets null.
    if (!item) return nullptr;
    return setSingleItemSizer(window, defaultSpacing(), item);
}

}  // namespace vorn::gui::wx
