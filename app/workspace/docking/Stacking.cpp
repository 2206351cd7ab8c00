#include "app/workspace/docking/Stacking.h"

#include <wx/window.h>
#include <wx/wupdlock.h>

namespace vorn {

void restackOnTop(wxWindow* window) {
    wxWindow* parent = window ? window->GetParent() : nullptr;
    if (!parent || window->IsTopLevel()) {
        if (window) window->Raise();
        return;
    }
    const wxWindowList& siblings = parent->GetChildren();
    if (!siblings.empty() && siblings.GetLast()->GetData() == window) return;
    wxWindowUpdateLocker freeze(parent);
    const wxRect rect = window->GetRect();
    const bool shown = window->IsShown();
    auto* holder = new wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(0, 0));
    holder->Hide();
    window->Reparent(holder);
    window->Reparent(parent);
    holder->Destroy();
    window->SetSize(rect);
    window->Show(shown);
}

int stackingIndex(const wxWindow* window) {
    const wxWindow* parent = window ? window->GetParent() : nullptr;
    return parent ? parent->GetChildren().IndexOf(const_cast<wxWindow*>(window)) : -1;
}

}  // namespace vorn
