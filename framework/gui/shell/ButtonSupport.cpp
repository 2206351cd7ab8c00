/*
 * Finds the live top-level window above a control and builds OK and Cancel buttons, both through
 * one helper so that they choose their look by the same rule.
 */
#include "framework/gui/shell/ButtonSupport.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Button.h"

#include <wx/toplevel.h>

namespace vorn::gui::wx {

wxTopLevelWindow* GetTLWParentIfNotBeingDeleted(wxWindow* window) {
    for (wxWindow* w = window; w; w = w->GetParent()) {
        // Tested before the top-level check, so a top-level window that is itself being deleted
        // gives null too.
        if (w->IsBeingDeleted()) return nullptr;
        if (w->IsTopLevel()) return static_cast<wxTopLevelWindow*>(w);
    }
    // A null window also ends here, since the loop body then never runs.
    throw InternalException(String("logic error in GetTLWParentIfNotBeingDeleted()"));
}

namespace {

Button* standardButton(wxWindow* parent, const wxString& label, wxWindowID id, const Icon& icon,
                       const wxBitmap& bitmap) {
    if (icon.hasSource()) return new Button(parent, icon, label, 0, id);
    if (bitmap.IsOk()) return new Button(parent, Icon(bitmap), label, 0, id);
    return new Button(parent, label, 0, id);
}

}  // namespace

Button* createOkButton(wxWindow* parent, const wxString& label) {
    return standardButton(parent, label, wxID_OK, Button::defaultOkIcon(), Button::defaultOkBitmap());
}

Button* createCancelButton(wxWindow* parent, const wxString& label) {
    // With the escape id left at wxID_ANY, Dialog::onButtonEvent rejects on a button event
    // carrying wxID_CANCEL.
    return standardButton(parent, label, wxID_CANCEL, Button::defaultCancelIcon(), Button::defaultCancelBitmap());
}

}  // namespace vorn::gui::wx
