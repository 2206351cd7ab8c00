/*
 * Queues a window's destruction through the application, skipping one already gone by then;
 * without an application object it happens at once.
 */
#include "framework/gui/grids/EditorFactory.h"

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace vorn::gui::wx {

void destroyLater(wxWindow* window) {
    if (!window) return;
    if (!wxTheApp) {
        window->Destroy();
        return;
    }
    wxWeakRef<wxWindow> target(window);
    wxTheApp->CallAfter([target] {
        if (target) target->Destroy();
    });
}

}  // namespace vorn::gui::wx
