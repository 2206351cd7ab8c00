#include "framework/gui/colour/ColourPropertyEditor.h"

#include "framework/core/SmartColourProperty.h"
#include "framework/gui/colour/ColourPicker.h"

#include <wx/app.h>

namespace vorn::gui::wx {

namespace {

struct Shared {
    GuardedPtr<ColourPicker> picker;
    bool inUse = false;
};

Shared& shared() {
    static Shared s;
    return s;
}

void bind(ColourPicker* picker, SmartColourProperty* property) {
    GuardedPtr<ColourPicker> guardedPicker(picker);
    GuardedPtr<Property> target(property);
    picker->setColour(*property->colour);
    picker->changed.connect(
        [guardedPicker, target, colour = property->colour](const SmartColour& value) {
            try {
                *colour = value;
            } catch (const CircularReferenceError&) {
                if (ColourPicker* p = guardedPicker.get()) p->setColour(*colour);
                return;
            }
            auto* p = dynamic_cast<SmartColourProperty*>(target.get());
            if (!p) return;
            if (p->isDefault())
                p->setInherited(true);
            else if (p->isInherited())
                p->setInherited(false);
            else
                p->notifyChanged();
        },
        picker);
}

}  // namespace

ColourPicker* sharedColourPicker() { return shared().picker.get(); }

wxWindow* createColourPropertyEditor(const PropertyEditorRequest& request) {
    auto* property = dynamic_cast<SmartColourProperty*>(request.property);
    if (!property || !property->colour || !request.parent) return nullptr;
    Shared& s = shared();
    ColourPicker* picker = nullptr;
    bool lent = false;
    if (!s.inUse) {
        if (!s.picker) s.picker = new ColourPicker(request.parent, request.style);
        picker = s.picker.get();
        picker->Reparent(request.parent);
        picker->Show();
        s.inUse = lent = true;
    } else {
        picker = new ColourPicker(request.parent, request.style);
    }
    try {
        bind(picker, property);
    } catch (...) {
        if (lent)
            releaseSharedColourPicker(picker);
        else
            picker->Destroy();
        throw;
    }
    return picker;
}

bool releaseSharedColourPicker(wxWindow* editor) {
    Shared& s = shared();
    if (!editor || editor != s.picker.get()) return false;
    ColourPicker* picker = s.picker.get();
    picker->Hide();
    picker->changed.disconnect(picker);
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr; top && top != picker->GetParent())
        picker->Reparent(top);
    s.inUse = false;
    return true;
}

}  // namespace vorn::gui::wx
