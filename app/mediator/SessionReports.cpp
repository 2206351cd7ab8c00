#include "app/mediator/SessionReports.h"

#include "app/core/base/AutomationBoxes.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

void showSessionErrorBox(const vorn::String& text) {
    wxWindow* parent = wxGetActiveWindow();
    if (parent) parent = wxGetTopLevelParent(parent);
    if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
    vorn::appMessageBox(text, wxOK | wxICON_ERROR, parent);
}
