/*
 * Lets a window or a sizer serve as a page, held as one pointer and a flag for its kind. Between
 * windows, containment is searched upward through the parents; below a sizer it is searched
 * downward through the items. contains() picks the search from the kinds of both pages.
 */
#include "framework/gui/shell/TabPage.h"

#include <wx/sizer.h>
#include <wx/window.h>

namespace vorn::gui::wx {

namespace {

bool windowWithin(const wxWindow* outer, const wxWindow* inner) {
    for (const wxWindow* w = inner; w; w = w->GetParent())
        if (w == outer) return true;
    return false;
}

bool sizerHoldsSizer(const wxSizer* outer, const wxSizer* inner) {
    if (!outer) return false;
    for (const wxSizerItem* item : outer->GetChildren()) {
        const wxSizer* nested = item->GetSizer();
        if (nested && (nested == inner || sizerHoldsSizer(nested, inner))) return true;
    }
    return false;
}

bool sizerHoldsWindow(const wxSizer* outer, const wxWindow* window) {
    for (const wxSizerItem* item : outer->GetChildren()) {
        // An item window counts when it is the target or an ancestor of it, so a control deep
        // inside a panel is found too.
        if (const wxWindow* w = item->GetWindow(); w && windowWithin(w, window)) return true;
        if (const wxSizer* nested = item->GetSizer(); nested && sizerHoldsWindow(nested, window)) return true;
    }
    return false;
}

}  // namespace

TabPage TabPage::ofWindow(wxWindow* window) { return TabPage(true, window); }
TabPage TabPage::ofSizer(wxSizer* sizer) { return TabPage(false, sizer); }

wxToolTip* TabPage::toolTip() const {
    wxWindow* w = window();
    return w ? w->GetToolTip() : nullptr;
}

bool TabPage::show(bool on) const {
    if (!pointer) return false;
    // Show() returns false when the window already has that state, whereas a sizer page reports
    // true each time.
    if (wxWindow* w = window()) return w->Show(on);
    sizer()->ShowItems(on);
    return true;
}

bool TabPage::contains(const TabPage& other) const {
    if (!pointer || !other.pointer) return false;
    if (*this == other) return true;
    if (wxWindow* w = window()) {
        if (wxWindow* o = other.window()) return windowWithin(w, o);
        const wxSizer* own = w->GetSizer();
        return own && (own == other.sizer() || sizerHoldsSizer(own, other.sizer()));
    }
    // The pointer was tested above, which sizerHoldsWindow relies on, as it reads outer unchecked.
    if (wxWindow* o = other.window()) return sizerHoldsWindow(sizer(), o);
    return sizerHoldsSizer(sizer(), other.sizer());
}

}  // namespace vorn::gui::wx
