/*
 * Creates the pickers that edit colour and gradient properties, and writes each choice back to the
 * property. One picker per kind is kept for reuse and lent to one editor at a time; a request that
 * comes while it is lent gets a picker of its own. createEditor() obtains the picker and bind()
 * ties it to the property, until releaseSharedColourPicker() cuts the tie and parks the shared
 * one.
 */
#include "framework/gui/colour/ColourPropertyEditor.h"

#include "framework/core/SmartColourProperty.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/colour/GradientPicker.h"

#include <wx/app.h>

namespace vorn::gui::wx {

namespace {

// What differs between the colour and the gradient editor.
struct ColourKind {
    using Picker = ColourPicker;
    using Value = SmartColour;
    using PropertyType = SmartColourProperty;
    static Picker* make(wxWindow* parent, long style) { return new ColourPicker(parent, style); }
    static Value* valueOf(PropertyType* p) { return p->colour; }
    static void load(Picker* picker, const Value& value) { picker->setColour(value); }
};

struct GradientKind {
    using Picker = GradientPicker;
    using Value = SmartGradient;
    using PropertyType = SmartGradientProperty;
    static Picker* make(wxWindow* parent, long) { return new GradientPicker(parent); }
    static Value* valueOf(PropertyType* p) { return p->gradient; }
    static void load(Picker* picker, const Value& value) { picker->setGradient(value); }
};

template <class K>
struct Shared {
    GuardedPtr<typename K::Picker> picker;
    bool inUse = false;
};

template <class K>
Shared<K>& shared() {
    static Shared<K> s;
    return s;
}

template <class K>
void bind(typename K::Picker* picker, typename K::PropertyType* property) {
    GuardedPtr<typename K::Picker> guardedPicker(picker);
    GuardedPtr<Property> target(property);
    typename K::Value* value = K::valueOf(property);
    // Loaded before connecting, so that showing the current value is not written back as a choice.
    K::load(picker, *value);
    picker->changed.connect(
        [guardedPicker, target, value](const typename K::Value& chosen) {
            try {
                *value = chosen;
            } catch (const CircularReferenceError&) {
                // The assignment was refused, so the picker is reloaded from the property's value
                // and does not go on showing the refused choice.
                if (auto* p = guardedPicker.get()) K::load(p, *value);
                return;
            }
            Property* p = target.get();
            if (!p) return;
            // A value back at its default makes the property inherited. Otherwise, the first own
            // value, say red, ends the inheritance, and a second one, say blue, finds it ended and
            // just notifies.
            if (p->isDefault())
                p->setInherited(true);
            else if (p->isInherited())
                p->setInherited(false);
            else
                p->notifyChanged();
        },
        picker);
}

template <class K>
wxWindow* createEditor(const PropertyEditorRequest& request) {
    auto* property = dynamic_cast<typename K::PropertyType*>(request.property);
    if (!property || !K::valueOf(property) || !request.parent) return nullptr;
    Shared<K>& s = shared<K>();
    typename K::Picker* picker = nullptr;
    bool lent = false;
    if (!s.inUse) {
        // Made on first use, and again if the earlier one was destroyed. A reused picker keeps the
        // style it was made with.
        if (!s.picker) s.picker = K::make(request.parent, request.style);
        picker = s.picker.get();
        picker->Reparent(request.parent);
        picker->Show();
        s.inUse = lent = true;
    } else {
        picker = K::make(request.parent, request.style);
    }
    try {
        // If binding fails, a lent picker is handed back for the next request and an extra one is
        // destroyed.
        bind<K>(picker, property);
    } catch (...) {  // clean up and rethrow
        if (lent)
            releaseSharedColourPicker(picker);
        else
            picker->Destroy();
        throw;
    }
    return picker;
}

template <class K>
bool release(wxWindow* editor) {
    Shared<K>& s = shared<K>();
    // The null test matters: with no shared picker yet, a null editor would compare equal to it.
    // False means the editor is not this kind's shared picker.
    if (!editor || editor != s.picker.get()) return false;
    typename K::Picker* picker = s.picker.get();
    picker->Hide();
    // Removes the connection bind() made with the picker as its receiver; otherwise the next loan
    // would still write to this property.
    picker->changed.disconnect(picker);
    // Child windows die with their parent, so the picker moves to the top window to outlive the
    // one it was lent to.
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr; top && top != picker->GetParent())
        picker->Reparent(top);
    s.inUse = false;
    return true;
}

}  // namespace

// Null until an editor has been created; asking does not make one.
ColourPicker* sharedColourPicker() { return shared<ColourKind>().picker.get(); }
GradientPicker* sharedGradientPicker() { return shared<GradientKind>().picker.get(); }

wxWindow* createColourPropertyEditor(const PropertyEditorRequest& request) { return createEditor<ColourKind>(request); }

wxWindow* createGradientPropertyEditor(const PropertyEditorRequest& request) {
    return createEditor<GradientKind>(request);
}

bool releaseSharedColourPicker(wxWindow* editor) {
    return release<ColourKind>(editor) || release<GradientKind>(editor);
}

}  // namespace vorn::gui::wx
