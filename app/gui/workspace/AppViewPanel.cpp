#include "app/gui/workspace/AppViewPanel.h"

namespace vorn {

AppViewPanel::AppViewPanel(wxWindow* parent, long style, const wxString& name)
    : AppViewWindow<gui::wx::Panel>(parent, style, name) {
    SetMinSize(wxSize(20, 20));
}

AppViewPanel::AppViewPanel(wxWindow* parent, const wxString& name) : AppViewPanel(parent, 0, name) {}

bool isShownWithAncestors(wxWindow* window) {
    if (!window) return false;
    for (wxWindow* w = window; w; w = w->GetParent())
        if (!w->IsShown()) return false;
    return true;
}

}  // namespace vorn
